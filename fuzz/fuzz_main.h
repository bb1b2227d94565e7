#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "checks.h"

// A broken rule is a crash, so libFuzzer keeps the input that broke it.
#define FUZZ_WITH(check)                                                      \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
        const std::string broken = check(data, size);                         \
        if (!broken.empty()) {                                                \
            std::fprintf(stderr, "fuzz check failed: %s\n", broken.c_str());  \
            std::abort();                                                     \
        }                                                                     \
        return 0;                                                             \
    }
