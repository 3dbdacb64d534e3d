#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Every target defines the libFuzzer entry point. Built with clang and
// -fsanitize=fuzzer it is fuzzed; built with the ordinary compiler and
// CorpusReplay.cpp it replays the committed corpus as a test.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

// An invariant that does not hold: say which and abort, so that the fuzzer
// keeps the input and the replay test fails.
#define FUZZ_CHECK(condition)                                                              \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)
