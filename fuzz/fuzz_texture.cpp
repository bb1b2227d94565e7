// The texture loader's path: the file read from disk, decoded and scaled.
#include "fuzz_main.h"

FUZZ_WITH(fuzzcheck::textureDecoding)
