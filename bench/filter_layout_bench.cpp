// Time of the filter's layout operations on one 1920 x 1080 frame, each run alone on
// the worker pool: luma and chroma packing with write-back, the mask packing and the
// guide gradients. The baseline for their vector paths.
#include <benchmark/benchmark.h>

#include <memory>
#include <opencv2/core.hpp>

#include "denoise/chroma_gradients.h"
#include "denoise/chroma_layout.h"
#include "denoise/luma_gradients.h"
#include "denoise/luma_layout.h"
#include "denoise/mask_ring.h"
#include "engine/operation_pipeline.h"

namespace {

// The planes keep the NV21 proportions: vu has half the luma size each way with two channels, and
// the mask a quarter (1920 / 4 = 480, 1080 / 4 = 270). The second group of images starts empty and
// serves as destinations. randu excludes its upper bound, so 256 gives bytes from 0 to 255.
struct Frame {
  cv::Mat y, vu, mask;
  cv::Mat interleaved, vert, hort, ring;
  Frame() : y(1080, 1920, CV_8UC1), vu(540, 960, CV_8UC2), mask(270, 480, CV_8UC1) {
    cv::randu(y, 0, 256);
    cv::randu(vu, 0, 256);
    cv::randu(mask, 0, 256);
  }
};

// The comma fold links the operations strictly from left to right, so callers must pass a producer
// before the operation that reads its output.
template <typename... Ops>
void run(std::shared_ptr<Ops>... ops) {
  // A fresh pipeline is made for each call, so linking the operations is part of the measured
  // time.
  zaza::OperationPipeline p;
  (p.linkAndAppend(ops), ...);
  p.run();
}

void BM_LumaPackAndWriteBack(benchmark::State& state) {
  Frame f;
  cv::Mat out(f.y.size(), CV_8UC1);
  for (auto _ : state) {
    run(std::make_shared<zaza::RowOpInterleave1ChInto8Ch<false>>(f.y, f.interleaved, 6),
        std::make_shared<zaza::RowOpDeinterleave8ChInto1Ch>(f.interleaved, out, 6));
  }
}
// Wall-clock time is used because the rows run on pool threads, whose work the calling thread's
// CPU time would miss.
BENCHMARK(BM_LumaPackAndWriteBack)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LumaMaskAndGradients(benchmark::State& state) {
  Frame f;
  for (auto _ : state) {
    // The three operations write to separate images (ring, vert, hort), and none takes another's
    // output as its source.
    run(std::make_shared<zaza::RowOpInterleave1ChInto8Ch<true>>(f.mask, f.y.size(), f.ring, 6, zaza::kMaskRingRows),
        std::make_shared<zaza::RowOpGradientYAndInterleave1Ch>(f.y, f.vert, 6),
        std::make_shared<zaza::RowOpGradientXAndInterleave1Ch>(f.y, f.hort, 6));
  }
}
BENCHMARK(BM_LumaMaskAndGradients)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChromaPackAndWriteBack(benchmark::State& state) {
  Frame f;
  cv::Mat out(f.vu.size(), CV_8UC2);
  // The tile size depends only on the chroma size, so it is computed once, outside the timed loop.
  const cv::Size tile = zaza::chromaTileSize(f.vu.size());
  for (auto _ : state) {
    run(std::make_shared<zaza::RowOpInterleave2ChInto8Ch>(f.vu, tile, f.interleaved),
        std::make_shared<zaza::RowOpDeinterleave8ChInto2Ch>(f.interleaved, out, f.vu.size()));
  }
}
BENCHMARK(BM_ChromaPackAndWriteBack)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChromaMaskAndGradients(benchmark::State& state) {
  Frame f;
  const cv::Size tile = zaza::chromaTileSize(f.vu.size());
  for (auto _ : state) {
    // A gradient joins two neighbours, so a tile of height rows has height - 1 vertical
    // differences and one of width columns has width - 1 horizontal ones. This is why the two
    // sizes below are each short by one in a different direction.
    run(std::make_shared<zaza::RowOpInterleaveQtrMaskVU>(f.mask, f.vu.size(), tile, f.ring, zaza::kMaskRingRows),
        std::make_shared<zaza::RowOpResizeGradientYAndInterleave2Ch>(f.y, cv::Size(tile.width, tile.height - 1),
                                                                     f.vert),
        std::make_shared<zaza::RowOpResizeGradientXAndInterleave2Ch>(f.y, cv::Size(tile.width - 1, tile.height),
                                                                     f.hort));
  }
}
BENCHMARK(BM_ChromaMaskAndGradients)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
