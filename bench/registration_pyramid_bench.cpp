// Registration building blocks: the pyramid run of two full-size frames, and one
// pyramid level's keypoints and tracking (equalisation feeding the grid keypoints).
#include <benchmark/benchmark.h>

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "engine/operation_pipeline.h"
#include "registration/level_keypoint_chain.h"
#include "registration/pyramid.h"
#include "support/texture.h"

namespace {

using namespace zaza;

cv::Mat scene(int rows, int cols, uint64_t seed) { return zaza_test::texture(rows, cols, seed, 2.0); }

void BM_PyramidRun4000x3000(benchmark::State& state) {
  const cv::Mat anchor = scene(3000, 4000, 1);
  const cv::Mat frame = scene(3000, 4000, 2);
  std::vector<cv::Mat> a, b, tables;
  for (auto _ : state) {
    buildRegistrationPyramids(anchor, frame, 4, a, b, tables);
    benchmark::DoNotOptimize(tables[3].data);
  }
  // The iteration count is 64-bit and leads the product, so the multiplication stays 64-bit; each
  // iteration counts 2 x 12,000,000 = 24,000,000 bytes.
  state.SetBytesProcessed(state.iterations() * 2 * 4000 * 3000);
}
BENCHMARK(BM_PyramidRun4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One level of 1000 x 750 (level 0 of a 4000 x 3000 frame): 53 x 40 cells of 19 pixels.
void BM_LevelKeypointsAndTracking1000x750(benchmark::State& state) {
  const bool warped = state.range(0) != 0;
  const cv::Mat A = scene(750, 1000, 3);
  // Without WARP_INVERSE_MAP, warpPerspective takes H as the map from A to B, the direction the
  // chain is given too: (500, 375) in A lands near (503.55, 372.68) in B.
  const cv::Mat H = (cv::Mat_<double>(3, 3) << 1.001, 0.002, 2.3, -0.002, 1.001, -1.7, 0, 0, 1);
  cv::Mat B;
  cv::warpPerspective(A, B, H, A.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
  cv::Mat lut(1, 256, CV_8UC1);
  // An identity table, so looking a value up leaves it unchanged.
  for (int i = 0; i < 256; ++i) lut.at<uint8_t>(i) = static_cast<uint8_t>(i);
  const CellGrid grid = cellGridOf(A.rows, A.cols);
  const size_t n = static_cast<size_t>(grid.count());
  // One slot per grid cell, 53 x 40 = 2120. The chain gets raw pointers into these vectors, so
  // they must not be resized or destroyed before run() returns.
  std::vector<cv::Point2f> ptsA(n), ptsB(n);
  std::vector<unsigned char> found(n);
  cv::Mat eqA(A.size(), CV_8UC1);
  int64_t tracked = 0;
  for (auto _ : state) {
    // Clears the flags of the previous iteration so that they cannot enter this one's count; the
    // fill is inside the timed loop.
    std::fill(found.begin(), found.end(), 0);
    OperationPipeline p;
    appendLevelKeypointChain(p, A, B, lut, eqA, grid, H, cv::Mat(), warped,
                             CellKeypoints{ptsA.data(), ptsB.data(), found.data()});
    p.run();
    // Overwritten each time, so the counter reports the last iteration, not a sum.
    tracked = std::count(found.begin(), found.end(), 1);
  }
  state.counters["tracked"] = static_cast<double>(tracked);
}
BENCHMARK(BM_LevelKeypointsAndTracking1000x750)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
