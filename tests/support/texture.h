// Seeded textured images for registration tests and benchmarks: uniform noise smoothed
// by a Gaussian, so that neighbouring pixels correlate, then histogram-equalised for
// full contrast. Header-only; the benchmarks include it too.
#pragma once

#include <cstdint>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace zaza_test {

// Uniform noise over 0..255 blurred with the given sigma, drawn from rng.
inline cv::Mat blurredNoise(int rows, int cols, cv::RNG& rng, double sigma) {
  cv::Mat img(rows, cols, CV_8UC1);
  rng.fill(img, cv::RNG::UNIFORM, 0, 256);
  cv::GaussianBlur(img, img, cv::Size(0, 0), sigma);
  return img;
}

// blurredNoise of a fresh generator seeded with seed, equalised.
inline cv::Mat texture(int rows, int cols, uint64_t seed, double sigma) {
  cv::RNG rng(seed);
  cv::Mat img = blurredNoise(rows, cols, rng, sigma);
  cv::equalizeHist(img, img);
  return img;
}

}  // namespace zaza_test
