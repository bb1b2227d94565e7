// Map and texture files as the TGA decoder sees them.
#include "fuzz_main.h"

FUZZ_WITH(fuzzcheck::tgaDecoding)
