// A map picture loaded into the level, then run for a moment.
#include "fuzz_main.h"

FUZZ_WITH(fuzzcheck::mapLoading)
