#pragma once

#include <cstdio>
#include <cstdlib>

// A broken property is a crash that libFuzzer records with the input that caused it; unlike
// assert, it holds in every build type.
#define FUZZ_CHECK(condition)                                                                     \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (0)
