// Milliseconds between two readings of cv::getTickCount, for the stages' timing lines.
#pragma once

#include <cstdint>
#include <opencv2/core/utility.hpp>

namespace zaza {

inline double msBetween(int64_t from, int64_t to) {
  return static_cast<double>(to - from) * 1000.0 / cv::getTickFrequency();
}

}  // namespace zaza
