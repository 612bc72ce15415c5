// Input rows for the vector checks of the filter's row kernels: a copy of some values
// placed either so that it ends exactly where an inaccessible page begins (a read past
// its end faults at once) or so that it starts a chosen number of elements past a
// 64-byte boundary. Free of OpenCV, so that the AArch64 check can use it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/guarded_buffer.h"

namespace zaza_test {

// Row widths the checks run: every width from 0 to 80, and a few long rows.
inline std::vector<int> checkedRowWidths() {
  std::vector<int> widths;
  for (int w = 0; w <= 80; ++w) widths.push_back(w);
  for (int w : {127, 256, 493, 1000}) widths.push_back(w);
  return widths;
}

template <typename T>
class PlacedRow {
 public:
  PlacedRow(const std::vector<T>& values, bool atPageEnd, unsigned offset)
      : _buffer(values.size() * sizeof(T) + (atPageEnd ? 0 : 64 + 4 * sizeof(T) * (offset + 1))) {
    uint8_t* p = _buffer.data();
    if (!atPageEnd) {
      p += (64 - reinterpret_cast<uintptr_t>(p) % 64) % 64 + offset * sizeof(T);
    }
    _data = reinterpret_cast<T*>(p);
    std::copy(values.begin(), values.end(), _data);
  }
  T* data() { return _data; }

 private:
  PageEndBuffer _buffer;
  T* _data;
};

// Random 16-bit values, seeded.
inline std::vector<int16_t> randomWords(std::size_t n, uint32_t seed, int lo = -32768, int hi = 32767) {
  uint32_t s = seed * 2654435761u + 1;
  std::vector<int16_t> v(n);
  for (int16_t& x : v) {
    s = s * 1664525u + 1013904223u;
    x = static_cast<int16_t>(lo + static_cast<int>((s >> 8) % static_cast<uint32_t>(hi - lo + 1)));
  }
  return v;
}

}  // namespace zaza_test
