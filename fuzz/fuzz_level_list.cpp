// The level list, "lvls/levels.txt", as any bytes at all.
#include "fuzz_main.h"

FUZZ_WITH(fuzzcheck::levelListParsing)
