#include "blending/motion_curves.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>

#include "engine/saturate.h"

namespace zaza {

namespace {

float logistic(float x) {
  const float e = std::exp(x) + 1.0f;
  return static_cast<float>(1.0 - 1.0 / static_cast<double>(e));
}

}  // namespace

std::vector<unsigned char> motionCurve(float curveCentre, float curveSoftness) {
  const float norm = logistic(curveCentre / curveSoftness);
  std::vector<unsigned char> curve(256);
  for (int d = 0; d < 256; ++d) {
    const float x = -(static_cast<float>(d) - curveCentre) / curveSoftness;
    const float p = std::fabs(logistic(x) / norm) * 255.0f;
    // Rounded to nearest, ties to even; held at 255 first so that an infinite value
    // saturates alike on every architecture (NaN gives 0).
    curve[d] = cv::saturate_cast<unsigned char>(std::min(p, 255.0f));
  }
  cv::subtract(cv::Mat(1, 1, CV_64FC1, cv::Scalar(255.0)), curve, curve);
  return curve;
}

std::vector<unsigned char> stretchedCurve(const std::vector<unsigned char>& curve, float gain) {
  std::vector<unsigned char> out(256);
  for (int d = 0; d < 256; ++d) {
    const int32_t j = truncToInt32(static_cast<float>(d) * gain);
    out[d] = curve[static_cast<size_t>(std::clamp(j, 0, 255))];
  }
  return out;
}

}  // namespace zaza
