// A keys file read, written and read back.
#include "fuzz_main.h"

FUZZ_WITH(fuzzcheck::keysFileRoundTrip)
