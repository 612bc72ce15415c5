// Sharpness score of one luma frame (its slices on up to four threads of their own).
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include "interface/sharpness.h"

namespace {

void BM_SharpnessScore(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  cv::Mat frame(height, width, CV_8UC1);
  cv::randu(frame, 0, 256);
  for (auto _ : state) benchmark::DoNotOptimize(zaza::sharpnessScore(frame));
  state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_SharpnessScore)->Args({1920, 1080})->Args({4000, 3000})->UseRealTime();

}  // namespace
