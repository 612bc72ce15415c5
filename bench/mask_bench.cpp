// The motion-mask row operations on a quarter frame of a 4000 x 3000 capture
// (1000 x 750): the two-stage box blur on the pool and on the calling thread alone, for
// kernels of the sizes of the guide, adaptive and final blurs, OpenCV's box filter on
// one thread for scale, the lookup, difference-fold and threshold operations, the chain
// of one mask's operations on the pool and on one thread, and the whole mask of one
// frame (a later frame's and a first frame's).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "blending/box_blur.h"
#include "blending/mask_lut_ops.h"
#include "blending/motion_mask.h"
#include "engine/operation_pipeline.h"
#include "support/log_capture.h"

namespace {

using namespace zaza;

constexpr int kQuarterWidth = 1000, kQuarterHeight = 750;

cv::Mat noise(int rows, int cols) {
  cv::Mat m(rows, cols, CV_8UC1);
  cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(256));
  return m;
}

void setPixelRate(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kQuarterWidth) * kQuarterHeight);
}

void BM_BoxBlurPipeline(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0));
  cv::Mat src = noise(kQuarterHeight, kQuarterWidth), stage1, dst;
  for (auto _ : state) {
    OperationPipeline p;
    p.addOperation<RowOpBlurS1>(src, cv::Size(k, k), stage1);
    p.addOperation<RowOpBlurS2>(stage1, cv::Size(k, k), dst);
    p.run();
    benchmark::DoNotOptimize(dst.data);
  }
  setPixelRate(state);
}
BENCHMARK(BM_BoxBlurPipeline)->Arg(3)->Arg(41)->Arg(82)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same pair on the calling thread alone: the arithmetic without the scheduling.
void BM_BoxBlurSequential(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0));
  cv::Mat src = noise(kQuarterHeight, kQuarterWidth), stage1, dst;
  for (auto _ : state) {
    OperationPipeline p;
    p.addOperation<RowOpBlurS1>(src, cv::Size(k, k), stage1);
    p.addOperation<RowOpBlurS2>(stage1, cv::Size(k, k), dst);
    p.runSequential();
    benchmark::DoNotOptimize(dst.data);
  }
  setPixelRate(state);
}
BENCHMARK(BM_BoxBlurSequential)->Arg(3)->Arg(41)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_OpenCVBoxFilterOneThread(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0));
  const cv::Mat src = noise(kQuarterHeight, kQuarterWidth);
  cv::Mat dst;
  const int threads = cv::getNumThreads();
  cv::setNumThreads(1);
  for (auto _ : state) {
    cv::blur(src, dst, cv::Size(k, k), cv::Point(-1, -1), cv::BORDER_REFLECT_101);
    benchmark::DoNotOptimize(dst.data);
  }
  cv::setNumThreads(threads);
  setPixelRate(state);
}
BENCHMARK(BM_OpenCVBoxFilterOneThread)->Arg(3)->Arg(41)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A class image with a high-variance block (255) and a medium one (128) on zeros.
cv::Mat classImage() {
  cv::Mat classes(kQuarterHeight, kQuarterWidth, CV_8UC1, cv::Scalar(0));
  classes(cv::Rect(100, 100, 300, 200)).setTo(255);
  classes(cv::Rect(500, 400, 200, 200)).setTo(128);
  return classes;
}

// The pipeline on the pool, or on the calling thread alone.
void runOnPoolOrCallingThread(OperationPipeline& p, bool callingThread) {
  if (callingThread) {
    p.runSequential();
  } else {
    p.run();
  }
}

// Arg 1: on the calling thread alone.
void BM_LookupAndFold(benchmark::State& state) {
  const cv::Mat frame = noise(kQuarterHeight, kQuarterWidth), guide = noise(kQuarterHeight, kQuarterWidth);
  // Classes as the classification leaves them: 0 on static parts, blocks of 128 and 255.
  const cv::Mat classes = classImage();
  cv::Mat bright, running(kQuarterHeight, kQuarterWidth, CV_8UC1, cv::Scalar(0)), mask;
  std::vector<unsigned char> curve(256);
  for (int i = 0; i < 256; ++i) curve[i] = static_cast<unsigned char>(255 - i);
  for (auto _ : state) {
    OperationPipeline p;
    p.addOperation<RowOpLUT>(frame, curve, bright);
    p.addOperation<RowOpAbsDiffLut>(guide, bright, curve, running, classes, 0.75f);
    p.addOperation<RowOpThreshold>(running, static_cast<unsigned char>(1), mask);
    runOnPoolOrCallingThread(p, state.range(0) != 0);
    benchmark::DoNotOptimize(mask.data);
  }
  setPixelRate(state);
}
BENCHMARK(BM_LookupAndFold)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The chain of operations of one frame's mask (lookup, difference fold, adaptive blur
// 82 x 82, threshold, final blur 15 x 15) on the pool and, Arg 1, on the calling thread
// alone: what the schedule costs over the rows' own work.
void BM_MaskChain(benchmark::State& state) {
  const cv::Mat frame = noise(kQuarterHeight, kQuarterWidth), guide = noise(kQuarterHeight, kQuarterWidth);
  const cv::Mat classes = classImage();
  cv::Mat bright, running(kQuarterHeight, kQuarterWidth, CV_8UC1, cv::Scalar(0)), smoothed, mask;
  cv::Mat adaptiveStage1, finalStage1;
  std::vector<unsigned char> curve(256);
  for (int i = 0; i < 256; ++i) curve[i] = static_cast<unsigned char>(i < 8 ? 0 : 255 - i);
  for (auto _ : state) {
    OperationPipeline p;
    p.addOperation<RowOpLUT>(frame, curve, bright);
    p.addOperation<RowOpAbsDiffLut>(guide, bright, curve, running, classes, 0.5f);
    p.addOperation<RowOpBlurS1>(running, cv::Size(82, 82), adaptiveStage1);
    p.addOperation<RowOpBlurS2>(adaptiveStage1, cv::Size(82, 82), smoothed);
    p.addOperation<RowOpThreshold>(smoothed, static_cast<unsigned char>(1), mask);
    p.addOperation<RowOpBlurS1>(mask, cv::Size(15, 15), finalStage1);
    p.addOperation<RowOpBlurS2>(finalStage1, cv::Size(15, 15), mask);
    runOnPoolOrCallingThread(p, state.range(0) != 0);
    benchmark::DoNotOptimize(mask.data);
  }
  setPixelRate(state);
}
BENCHMARK(BM_MaskChain)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The mask of one frame at the settings of a first registered frame, deghosting
// strength 0.5 and noise sigma 2, with the phases of its own timing lines as counters
// (ms per call). Arg 0: later frames, the running map and marker carrying over between
// iterations as they do between frames. Arg 1: the first frame of a process call: a
// fresh running map, marker and mask each time, and the allocator's free memory handed
// back to the system first, as it is when a process call begins, so that what the mask
// allocates is touched for the first time.
void BM_MotionMaskOfOneFrame(benchmark::State& state) {
  const bool first = state.range(0) != 0;
  const cv::Mat anchor = noise(kQuarterHeight, kQuarterWidth);
  cv::Mat frame = anchor.clone();
  noise(200, 300).copyTo(frame(cv::Rect(400, 300, 300, 200)));
  const cv::Mat guide = anchor.clone();
  cv::Mat mask, motionAccum(kQuarterHeight, kQuarterWidth, CV_8UC1, cv::Scalar(0));
  cv::Mat marker(kQuarterHeight, kQuarterWidth, CV_8UC1, cv::Scalar(128));
  zaza_test::LogCapture log;
  for (auto _ : state) {
    if (first) {
      state.PauseTiming();
      mask.release();
      motionAccum = cv::Mat(kQuarterHeight, kQuarterWidth, CV_8UC1, cv::Scalar(0));
      marker = cv::Mat(kQuarterHeight, kQuarterWidth, CV_8UC1, cv::Scalar(128));
      log.clear();
#if defined(__GLIBC__)
      malloc_trim(0);
#endif
      state.ResumeTiming();
    }
    lynComputeMotionMask(guide, frame, anchor, 0.0f, mask, 10.67f, 2.0f, 2.0f * 0.25f * 0.001f, 25.0f, 1, 0.015f, true,
                         1.3f, 2.0f, motionAccum, 1.3f, 0.78f, 3.83f, 0.5f, marker);
    benchmark::DoNotOptimize(mask.data);
  }
  const char* const phases[][2] = {{"absdiff: ", "absdiff_ms"},
                                   {"integral: ", "integral_ms"},
                                   {"fLoopStop  ", "loop_ms"},
                                   {"OLD lynComputeMotionMask: ", "pipeline_ms"}};
  const std::vector<zaza_test::LogLine> calls = log.find("fLoopStop");
  for (const auto& phase : phases) {
    double sum = 0;
    for (const zaza_test::LogLine& l : log.find(phase[0]))
      sum += std::atof(l.message.c_str() + l.message.find(phase[0]) + std::strlen(phase[0]));
    state.counters[phase[1]] = calls.empty() ? 0.0 : sum / static_cast<double>(calls.size());
  }
  setPixelRate(state);
}
BENCHMARK(BM_MotionMaskOfOneFrame)->ArgName("first")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
