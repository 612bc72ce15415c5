// The averaging and mixing stages of the process call on a 4000 x 3000 good region:
// the masked temporal average of ten frames on the pool, its one-pass blend of one
// output row on one thread (bytes of output per second), the
// weight map of ten and of six masks on the calling thread, the two noise estimates of
// six frames on the calling thread, and both endings of the final mixing on their
// sixteen threads, with their luma row kernels on one thread.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <vector>

#include "blending/averaging_weights.h"
#include "blending/final_mixing.h"
#include "blending/final_mixing_rows.h"
#include "blending/masked_average.h"
#include "blending/masked_average_rows.h"
#include "blending/noise_estimation.h"

namespace {

using namespace zaza;

constexpr int kWidth = 4000, kHeight = 3000, kFrames = 10;

cv::Mat noise(int rows, int cols, int type, int lo = 0, int hi = 256) {
  cv::Mat m(rows, cols, type);
  cv::randu(m, cv::Scalar::all(lo), cv::Scalar::all(hi));
  return m;
}

struct Burst {
  std::vector<cv::Mat> y, vu, masks;
};

const Burst& burst() {
  static const Burst b = [] {
    Burst s;
    for (int i = 0; i < kFrames; ++i) {
      s.y.push_back(noise(kHeight, kWidth, CV_8UC1));
      s.vu.push_back(noise(kHeight / 2, kWidth / 2, CV_8UC2));
      s.masks.push_back(i == 0 ? cv::Mat::zeros(kHeight / 4, kWidth / 4, CV_8UC1)
                               : noise(kHeight / 4, kWidth / 4, CV_8UC1));
    }
    return s;
  }();
  return b;
}

void BM_MaskedAverageTenFrames(benchmark::State& state) {
  const Burst& b = burst();
  cv::Mat outY(kHeight, kWidth, CV_8UC1), outVU(kHeight / 2, kWidth / 2, CV_8UC2);
  for (auto _ : state) {
    lynWeightedAverageUsingMask(b.y, b.vu, b.masks, outY, outVU);
    benchmark::DoNotOptimize(outY.data);
  }
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 3 / 2);
}
BENCHMARK(BM_MaskedAverageTenFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

// One output row of ten frames in one pass over their rows, as a worker does per row.
void BM_MaskedAverageBlendRow(benchmark::State& state) {
  const Burst& b = burst();
  std::vector<uint16_t> recip(kWidth / 4, 1092);
  std::vector<unsigned char> weights(kWidth / 4, 3), dst(kWidth);
  const unsigned char* rows[kFrames];
  const unsigned char* weightRows[kFrames];
  for (int i = 0; i < kFrames; ++i) {
    rows[i] = b.y[static_cast<size_t>(i)].ptr(7);
    weightRows[i] = weights.data();
  }
  for (auto _ : state) {
    blendWeightedPerRow(rows, weightRows, kFrames, kWidth, recip.data(), dst.data());
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetBytesProcessed(state.iterations() * kWidth);
}
BENCHMARK(BM_MaskedAverageBlendRow);

// The noise estimates of a 12 MP burst of six frames (72 MB of luma, more than the
// last-level cache holds): argument 0 the residual noise of the blended result against
// all six frames, 1 the burst's noise level of five frames against the anchor.
void BM_NoiseEstimatesSixFrames(benchmark::State& state) {
  const Burst& b = burst();
  const std::vector<cv::Mat> crops(b.y.begin(), b.y.begin() + 6);
  const cv::Mat& blended = b.y[9];
  for (auto _ : state) {
    benchmark::DoNotOptimize(state.range(0) == 0 ? estimateNoiseSigma(crops, blended)
                                                 : getNoiseVarianceFromImageSet(crops));
  }
}
BENCHMARK(BM_NoiseEstimatesSixFrames)->ArgName("image_set")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WeightMapTenMasks(benchmark::State& state) {
  const Burst& b = burst();
  ZazaDtfStates settings;
  settings.localMotionSmoothing = 0.5f;
  cv::Mat map;
  for (auto _ : state) {
    benchmark::DoNotOptimize(lynComputeMotionAveragingWeight(b.masks, 30.0f, settings, map));
  }
  state.SetBytesProcessed(state.iterations() * (kWidth / 4) * (kHeight / 4));
}
BENCHMARK(BM_WeightMapTenMasks)->Unit(benchmark::kMillisecond);

// The weight map of a 12 MP burst of six frames: the 1000 x 750 mask grid of its
// quarter-size frames, the anchor's mask and five others; argument 0 runs the row
// kernel's scalar definition, 1 the path of this build.
void BM_WeightMapSixMasks(benchmark::State& state) {
  const Burst& b = burst();
  const std::vector<cv::Mat> masks(b.masks.begin(), b.masks.begin() + 6);
  ZazaDtfStates settings;
  settings.localMotionSmoothing = 0.5f;
  const averaging_weight_detail::WeightIndicesRow kernel =
      state.range(0) == 0 ? &averaging_weight_detail::weightIndicesScalar : &weightIndicesPerRow;
  cv::Mat map;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        averaging_weight_detail::computeMotionAveragingWeight(masks, 30.0f, settings, map, kernel));
  }
  state.SetBytesProcessed(state.iterations() * (kWidth / 4) * (kHeight / 4));
}
BENCHMARK(BM_WeightMapSixMasks)->ArgName("vector")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_AnchorAveraging(benchmark::State& state) {
  const Burst& b = burst();
  cv::Mat outY = b.y[1].clone(), outVU = b.vu[1].clone();
  for (auto _ : state) {
    runAnchorAveraging(outY, outVU, b.y[0], b.vu[0]);
    benchmark::DoNotOptimize(outY.data);
  }
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 3 / 2);
}
BENCHMARK(BM_AnchorAveraging)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SpatioTemporalBalancing(benchmark::State& state) {
  const Burst& b = burst();
  cv::Mat outY = b.y[2].clone(), outVU = b.vu[2].clone();
  for (auto _ : state) {
    runSpatioTemporalBalancing(outY, outVU, b.y, b.vu, b.masks[1], 20, 14);
    benchmark::DoNotOptimize(outY.data);
  }
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 3 / 2);
}
BENCHMARK(BM_SpatioTemporalBalancing)->Unit(benchmark::kMillisecond)->UseRealTime();

// One luma row of each ending.
void BM_MixingLumaRowKernels(benchmark::State& state) {
  const Burst& b = burst();
  std::vector<unsigned char> dst(b.y[2].ptr(5), b.y[2].ptr(5) + kWidth);
  for (auto _ : state) {
    if (state.range(0) == 0) {
      anchorAverageRow(dst.data(), b.y[0].ptr(5), kWidth);
    } else {
      balanceLumaRow(dst.data(), b.y[0].ptr(5), b.y[1].ptr(5), b.masks[1].ptr(1), 20, 14, 0, kWidth);
    }
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetBytesProcessed(state.iterations() * kWidth);
}
BENCHMARK(BM_MixingLumaRowKernels)->Arg(0)->Arg(1);

}  // namespace
