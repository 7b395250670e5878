#pragma once

// What every fuzzer does with an invariant that fails: says which, and aborts, so that
// libFuzzer keeps the input that broke it.

#include <cstdio>
#include <cstdlib>

namespace tamrin::fuzz {

[[noreturn]] inline void Broken(const char* what, const char* where = nullptr) {
  if (where == nullptr) {
    std::fprintf(stderr, "broken invariant: %s\n", what);
  } else {
    std::fprintf(stderr, "broken invariant: %s (%s)\n", what, where);
  }
  std::abort();
}

inline void Check(bool holds, const char* what, const char* where = nullptr) {
  if (!holds) Broken(what, where);
}

}  // namespace tamrin::fuzz
