// The check that the fuzz entry functions use: on failure, print the condition and abort (libFuzzer then
// keeps the input as a crash).
#pragma once

#include <cstdio>
#include <cstdlib>

#define VORLUNE_FUZZ_CHECK(condition)                                                    \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)
