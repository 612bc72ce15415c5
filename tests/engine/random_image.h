// Seeded random pixels for the kernel tests, so that a failure repeats.
#pragma once

#include <algorithm>
#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

#include "support/random_bytes.h"

namespace zaza_test {

inline cv::Mat randomImage(int rows, int cols, int type, uint32_t seed) {
  cv::Mat m(rows, cols, type);  // continuous: the bytes fill it row after row
  const std::vector<unsigned char> bytes = randomBytes(m.total() * m.elemSize(), seed);
  std::copy(bytes.begin(), bytes.end(), m.data);
  return m;
}

}  // namespace zaza_test
