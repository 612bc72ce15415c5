// What every fuzzed call must satisfy, and how a harness reports a finding: it
// prints what failed and aborts, which libFuzzer and the corpus replay both catch.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "orvix_zaza_t4.h"

#define ZAZA_FUZZ_CHECK(cond, ...)                                         \
  do {                                                                     \
    if (!(cond)) {                                                         \
      std::fprintf(stderr, "fuzz finding at %s:%d: ", __FILE__, __LINE__); \
      std::fprintf(stderr, __VA_ARGS__);                                   \
      std::fprintf(stderr, "\n");                                          \
      std::abort();                                                        \
    }                                                                      \
  } while (0)

namespace zaza_fuzz {

// A status the public header defines for the entries that return one.
inline bool isHeaderStatus(uint32_t s) {
  return s == ZAZA_OK || s == ZAZA_ERR_NULL_HANDLE || s == ZAZA_ERR_ABORTED || s == ZAZA_ERR_INVALID_HANDLE ||
         s == ZAZA_ERR_INVALID_ARGUMENT || s == ZAZA_ERR_OUT_OF_MEMORY || s == ZAZA_ERR_INTERNAL;
}

// Whether r lies inside a width x height frame (an empty r included).
inline bool insideFrame(const ZazaRect& r, uint32_t width, uint32_t height) {
  const int64_t x = r.x, y = r.y, w = r.width, h = r.height;
  return x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= static_cast<int64_t>(width) &&
         y + h <= static_cast<int64_t>(height);
}

inline bool sameRect(const ZazaRect& a, const ZazaRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace zaza_fuzz
