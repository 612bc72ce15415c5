// Robust homography fitting on 2000 pairs, and one NCC patch match on the fast path.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "registration/ncc_match.h"
#include "registration/robust_homography.h"
#include "support/homographies.h"
#include "support/random_bytes.h"

namespace {

struct Pairs {
  std::vector<cv::Point2f> src, dst;
};

// 2000 pairs over a 4000 x 3000 frame, inliers with 0.3-pixel noise.
Pairs makePairs(double outlierFraction) {
  const double h[9] = {1.01, 0.02, 15.0, -0.015, 0.995, -8.0, 1.0e-6, -2.0e-6, 1.0};
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> x(0, 4000), y(0, 3000), away(-150, 150);
  std::normal_distribution<float> noise(0, 0.3f);
  Pairs p;
  for (int i = 0; i < 2000; ++i) {
    const cv::Point2f a(x(rng), y(rng));
    cv::Point2f b = zaza_test::project(h, a);
    if ((rng() % 1000) < outlierFraction * 1000) {
      b += cv::Point2f(away(rng), away(rng));
    } else {
      b += cv::Point2f(noise(rng), noise(rng));
    }
    p.src.push_back(a);
    p.dst.push_back(b);
  }
  return p;
}

// Arguments: outlier percentage, method (8 RANSAC, 32 MSAC with local optimisation).
// The log lines of every call go to the binary's log capture, which drops them while
// nothing captures.
void BM_FindHomography2000Pairs(benchmark::State& state) {
  const Pairs p = makePairs(state.range(0) / 100.0);
  const int method = static_cast<int>(state.range(1));
  cv::Mat mask;
  for (auto _ : state) {
    cv::Mat H = zaza::findHomography(p.src, p.dst, method, mask);
    benchmark::DoNotOptimize(H.data);
  }
}
BENCHMARK(BM_FindHomography2000Pairs)
    ->ArgsProduct({{10, 40}, {zaza::kHomographyRansac, zaza::kHomographyMsacLo}})
    ->Unit(benchmark::kMillisecond);

// An 8x8 patch in an 18x18 window that is a region of a wider image.
void BM_MatchNCCFastPath(benchmark::State& state) {
  std::vector<unsigned char> bytes = zaza_test::randomBytes(64 * 64, 4);
  const cv::Mat image(64, 64, CV_8U, bytes.data());
  const cv::Mat window = image(cv::Rect(20, 20, 18, 18));
  const cv::Mat patch = window(cv::Rect(7, 4, 8, 8)).clone();
  cv::Point_<float> match;
  for (auto _ : state) {
    benchmark::DoNotOptimize(zaza::matchNCC(window, patch, 0.5, match));
    benchmark::DoNotOptimize(match);
  }
}
BENCHMARK(BM_MatchNCCFastPath);

}  // namespace
