// Seeded random pixels for the kernel tests, so that a failure repeats.
#pragma once

#include <cstdint>
#include <opencv2/core.hpp>
#include <random>

#include "support/random_bytes.h"

namespace zaza_test {

inline cv::Mat randomImage(int rows, int cols, int type, uint32_t seed) {
  cv::Mat m(rows, cols, type);
  std::mt19937 rng(seed);
  for (int y = 0; y < rows; ++y) {
    unsigned char* p = m.ptr(y);
    for (size_t i = 0; i < static_cast<size_t>(cols) * m.elemSize(); ++i)
      p[i] = static_cast<unsigned char>(rng() & 0xFF);
  }
  return m;
}

}  // namespace zaza_test
