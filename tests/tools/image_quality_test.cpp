// The host tool's measures of the merge: the error against a clean reference, and the
// noise estimated from one plane.
#include "image_quality.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "support/synthetic_burst.h"

namespace {

cv::Mat withNoise(const cv::Mat& clean, double sigma, uint64_t seed) {
  cv::RNG rng(seed);
  cv::Mat noise(clean.size(), CV_16SC1);
  rng.fill(noise, cv::RNG::NORMAL, 0, sigma);
  cv::Mat s;
  clean.convertTo(s, CV_16SC1);
  s += noise;
  cv::Mat out;
  s.convertTo(out, CV_8UC1);
  return out;
}

TEST(PlaneError, RmsAndPsnrOfKnownDifferences) {
  const cv::Mat ref(40, 30, CV_8UC2, cv::Scalar(100, 50));
  const zaza_host::PlaneError same = zaza_host::planeError(ref, ref);
  EXPECT_EQ(same.rms, 0.0);
  EXPECT_TRUE(std::isinf(same.psnr) && same.psnr > 0);

  // Every sample of both channels off by 5.
  const cv::Mat off(40, 30, CV_8UC2, cv::Scalar(105, 45));
  const zaza_host::PlaneError e = zaza_host::planeError(off, ref);
  EXPECT_NEAR(e.rms, 5.0, 1e-12);
  EXPECT_NEAR(e.psnr, 20.0 * std::log10(51.0), 1e-9);

  // One channel off by 4, the other exact: the mean runs over both.
  const zaza_host::PlaneError half = zaza_host::planeError(cv::Mat(40, 30, CV_8UC2, cv::Scalar(104, 50)), ref);
  EXPECT_NEAR(half.rms, std::sqrt(8.0), 1e-12);
}

// The estimate follows the noise and not the scene: flat, a smooth ramp and the
// synthetic scene with its edges and letters, at noise from 1 to 8 (odd sizes too).
TEST(HighPassNoiseSigma, FollowsWhiteNoiseOverFlatAndTexturedScenes) {
  cv::Mat ramp(301, 401, CV_8UC1);
  for (int r = 0; r < ramp.rows; ++r) {
    for (int c = 0; c < ramp.cols; ++c) ramp.at<uint8_t>(r, c) = static_cast<uint8_t>(40 + (c + r) / 6);
  }
  cv::Mat scene;
  cv::cvtColor(zaza_test::renderScene(cv::Size(640, 480), 3), scene, cv::COLOR_BGR2GRAY);
  const cv::Mat flat(300, 400, CV_8UC1, cv::Scalar(128));
  const cv::Mat* scenes[] = {&flat, &ramp, &scene};
  for (int i = 0; i < 3; ++i) {
    const cv::Mat* clean = scenes[i];
    for (double sigma : {1.0, 2.0, 4.0, 8.0}) {
      const double est = zaza_host::highPassNoiseSigma(withNoise(*clean, sigma, 17));
      // The scene's fine grain and edges add a little; rounding to integers too.
      const double tolerance = clean == &scene ? 0.25 * sigma + 0.6 : 0.08 * sigma + 0.1;
      EXPECT_NEAR(est, sigma, tolerance) << "scene " << i << " sigma " << sigma;
    }
  }
  EXPECT_NEAR(zaza_host::highPassNoiseSigma(flat), 0.0, 1e-12);
  // Too small for one 2 x 2 block, and a view with a wide stride.
  EXPECT_EQ(zaza_host::highPassNoiseSigma(cv::Mat(1, 9, CV_8UC1, cv::Scalar(3))), 0.0);
  const cv::Mat noisy = withNoise(cv::Mat(200, 300, CV_8UC1, cv::Scalar(90)), 3.0, 5);
  EXPECT_NEAR(zaza_host::highPassNoiseSigma(noisy(cv::Rect(31, 17, 201, 99))), 3.0, 0.35);
}

}  // namespace
