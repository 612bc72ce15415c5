#include "engine/pixel_overlap.h"

#include <cstdint>

namespace zaza {
namespace {

// The bytes from the first pixel to one past the last, counted in 64 bits.
void pixelSpan(const cv::Mat& m, uintptr_t& begin, uintptr_t& end) {
  begin = reinterpret_cast<uintptr_t>(m.data);
  if (m.dims <= 2) {
    end = begin + static_cast<uint64_t>(m.rows - 1) * m.step[0] + static_cast<uint64_t>(m.cols) * m.elemSize();
  } else {
    begin = reinterpret_cast<uintptr_t>(m.datastart);
    end = reinterpret_cast<uintptr_t>(m.dataend);
  }
}

}  // namespace

bool pixelsOverlap(const cv::Mat& a, const cv::Mat& b) {
  // A matrix without pixels shares none, wherever its pointer points.
  if (a.data == nullptr || b.data == nullptr || a.empty() || b.empty()) return false;
  if (a.data == b.data) return true;
  uintptr_t a0, a1, b0, b1;
  pixelSpan(a, a0, a1);
  pixelSpan(b, b0, b1);
  return a0 < b1 && b0 < a1;
}

}  // namespace zaza
