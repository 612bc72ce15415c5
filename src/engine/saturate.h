// Float-to-integer conversions with the semantics of AArch64's FCVTZS and FCVTZU:
// truncation toward zero, values beyond the target range saturate to its ends and
// NaN gives 0. A bare cast of an out-of-range value is undefined behaviour in C++
// and gives a different answer on each architecture; these give the same one.
#pragma once

#include <cstdint>
#include <limits>

namespace zaza {

inline int32_t truncToInt32(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483648.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483649.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

inline uint32_t truncToUint32(double v) {
  if (!(v > -1.0)) return 0;  // also NaN
  if (v >= 4294967296.0) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(v);
}

// Every float is exactly representable as a double, so the float forms are the same
// conversions.
inline int32_t truncToInt32(float v) { return truncToInt32(static_cast<double>(v)); }
inline uint32_t truncToUint32(float v) { return truncToUint32(static_cast<double>(v)); }

}  // namespace zaza
