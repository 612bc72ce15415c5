// Test planes for the filter: a smooth random field with a few steps and noise, random
// guides and masks.
#pragma once

#include <cstdint>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "support/texture.h"

namespace zaza_test {

// A smooth field over about 40 .. 215, three rectangles raised or lowered by 60 (hard
// edges), plus Gaussian noise of sigma 5; `channels` planes of it side by side.
inline cv::Mat noisyPlane(int rows, int cols, uint64_t seed, int channels = 1) {
  cv::RNG rng(seed);
  std::vector<cv::Mat> planes;
  for (int c = 0; c < channels; ++c) {
    // Smoothed at an eighth of the size and scaled up: a wide blur without a wide kernel.
    cv::Mat field;
    cv::resize(blurredNoise(rows / 8 + 2, cols / 8 + 2, rng, 1.5), field, cv::Size(cols, rows), 0, 0, cv::INTER_CUBIC);
    cv::normalize(field, field, 40, 215, cv::NORM_MINMAX);
    cv::Mat f;
    field.convertTo(f, CV_32F);
    for (int k = 0; k < 3; ++k) {
      const int x = rng.uniform(0, cols / 2), y = rng.uniform(0, rows / 2);
      cv::Rect box(x, y, rng.uniform(cols / 8 + 1, cols / 2), rng.uniform(rows / 8 + 1, rows / 2));
      f(box & cv::Rect(0, 0, cols, rows)) += (k % 2 ? -60.0 : 60.0);
    }
    cv::Mat noise(rows, cols, CV_32F);
    rng.fill(noise, cv::RNG::NORMAL, 0.0, 5.0);
    f += noise;
    cv::Mat out;
    f.convertTo(out, CV_8U);
    planes.push_back(out);
  }
  cv::Mat merged;
  cv::merge(planes, merged);
  return merged;
}

inline cv::Mat randomPlane(int rows, int cols, int type, uint64_t seed, int lo = 0, int hi = 256) {
  cv::Mat m(rows, cols, type);
  cv::RNG rng(seed);
  rng.fill(m, cv::RNG::UNIFORM, lo, hi);
  return m;
}

}  // namespace zaza_test
