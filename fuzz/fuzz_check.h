// The fuzz targets' check: a condition that fails stops the run with its
// line, for the fuzzer to report and keep the input.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace velk::fuzz {

inline void CheckAt(bool ok, const char* what, int line) {
  if (!ok) {
    std::fprintf(stderr, "check failed at line %d: %s\n", line, what);
    std::abort();
  }
}

}  // namespace velk::fuzz

#define FUZZ_CHECK(cond) ::velk::fuzz::CheckAt((cond), #cond, __LINE__)
