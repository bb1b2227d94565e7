// The catch-up loop recorded and the recording replayed.
#include "fuzz_main.h"

FUZZ_WITH(fuzzcheck::recordingReplay)
