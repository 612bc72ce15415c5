// The domain-transform filter against OpenCV's dtFilter (recursive form, the same
// sigmas and iteration count, cv::setNumThreads(4)) at 1920 x 1080 and 4000 x 3000, one
// and two iterations: the luma half alone (a mask of 255) and the whole call (luma and
// chroma; OpenCV filters Y, then the VU plane as CV_8UC2 guided by Y[::2, ::2], that
// decimation not timed). Both run once before timing, then alternately, so that they
// share the machine's load. The reported time is ours; counters:
//   ours_ms_per_MP, dtf_ms_per_MP   median times per luma megapixel,
//   ratio                           ours / dtFilter, of the medians,
//   ratio_best                      ours / dtFilter, of the fastest runs (steadier on a
//                                   busy machine),
//   serial_share                    the part of our time that the two serial passes
//                                   (the one-row-at-a-time downward pass and the
//                                   single-task upward pass) take when run alone on
//                                   the same images.
// Configure with -DZAZA_SCALAR_ROWS=ON for the time of the filter's scalar row kernels
// alone (the context line "filter row kernels" says which build ran).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/ximgproc.hpp>
#include <vector>

#include "denoise/dt_filter.h"
#include "denoise/filter_planes.h"
#include "denoise/recursive_passes.h"
#include "engine/operation_pipeline.h"
#include "support/log_capture.h"

namespace {

constexpr double kSigmaSpatial = 4.0;
constexpr double kSigmaRange = 6.0;

double seconds(int64_t t0, int64_t t1) { return static_cast<double>(t1 - t0) / cv::getTickFrequency(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// The serial passes of `iterations` iterations over one chain's work images.
struct SerialPasses {
  cv::Mat img, vert;
  void run(int iterations) {
    for (int i = 0; i < iterations; ++i) {
      zaza::OperationPipeline p;
      p.addOperation<zaza::RowOpIIRVertDown>(img, vert, 0);
      p.addOperation<zaza::RowOpIIRVertUp>(img, vert);
      p.run();
    }
  }
};

// args: width, height, iterations, whole call (0: luma only).
void BM_DTFilterAgainstOpenCV(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const int iterations = static_cast<int>(state.range(2));
  const bool whole = state.range(3) != 0;
  zaza_test::LogCapture quiet;
  cv::setNumThreads(4);

  const cv::Mat y = zaza_test::noisyPlane(height, width, 7);
  const cv::Mat vu = zaza_test::noisyPlane(height / 2, width / 2, 8, 2);
  const cv::Mat mask(cv::Size((width + 3) / 4, (height + 3) / 4), CV_8UC1, cv::Scalar(255));
  cv::Mat guideVU;
  cv::resize(y, guideVU, vu.size(), 0, 0, cv::INTER_NEAREST);  // Y[::2, ::2]

  zaza::LynDTFilter filter;
  cv::Mat dstY, dstVU, refY, refVU;
  auto ours = [&] {
    filter.filter(y, y, whole ? vu : cv::Mat(), dstY, dstVU, kSigmaSpatial, kSigmaRange, kSigmaSpatial, kSigmaRange,
                  mask, iterations, false);
  };
  auto theirs = [&] {
    cv::ximgproc::dtFilter(y, y, refY, kSigmaSpatial, kSigmaRange, cv::ximgproc::DTF_RF, iterations);
    if (whole) cv::ximgproc::dtFilter(guideVU, vu, refVU, kSigmaSpatial, kSigmaRange, cv::ximgproc::DTF_RF, iterations);
  };

  // Warm-up, and the work images of each chain for the serial passes (headers of views
  // of the filter's allocations, which later calls reuse).
  std::vector<SerialPasses> serial;
  filter.filter(y, y, cv::Mat(), dstY, dstVU, kSigmaSpatial, kSigmaRange, kSigmaSpatial, kSigmaRange, mask, iterations,
                false);
  serial.push_back({filter._interleavedImg.clone(), filter._alphaMaskVert.clone()});
  if (whole) {
    ours();
    serial.push_back({filter._interleavedImg.clone(), filter._alphaMaskVert.clone()});
  }
  theirs();

  std::vector<double> tOurs, tTheirs;
  for (auto _ : state) {
    const int64_t t0 = cv::getTickCount();
    ours();
    const int64_t t1 = cv::getTickCount();
    theirs();
    const int64_t t2 = cv::getTickCount();
    state.SetIterationTime(seconds(t0, t1));
    tOurs.push_back(seconds(t0, t1));
    tTheirs.push_back(seconds(t1, t2));
  }
  std::vector<double> tSerial;
  for (int rep = 0; rep < 5; ++rep) {
    const int64_t t0 = cv::getTickCount();
    for (SerialPasses& s : serial) s.run(iterations);
    tSerial.push_back(seconds(t0, cv::getTickCount()));
  }

  const double mp = width * static_cast<double>(height) * 1e-6;
  const double ourMs = 1e3 * median(tOurs), theirMs = 1e3 * median(tTheirs);
  state.counters["ours_ms_per_MP"] = ourMs / mp;
  state.counters["dtf_ms_per_MP"] = theirMs / mp;
  state.counters["ratio"] = ourMs / theirMs;
  state.counters["ratio_best"] =
      *std::min_element(tOurs.begin(), tOurs.end()) / *std::min_element(tTheirs.begin(), tTheirs.end());
  state.counters["serial_share"] = 1e3 * median(tSerial) / ourMs;
}

// Luma only, then the whole call; one and two iterations.
void filterConfigurations(benchmark::internal::Benchmark* b, int width, int height) {
  b->ArgNames({"w", "h", "n", "whole"});
  for (int whole : {0, 1}) {
    for (int n : {1, 2}) b->Args({width, height, n, whole});
  }
}

BENCHMARK(BM_DTFilterAgainstOpenCV)
    ->Apply([](benchmark::internal::Benchmark* b) { filterConfigurations(b, 1920, 1080); })
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DTFilterAgainstOpenCV)
    ->Apply([](benchmark::internal::Benchmark* b) { filterConfigurations(b, 4000, 3000); })
    ->UseManualTime()
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

const bool kContext = [] {
#if defined(ZAZA_SCALAR_ROWS)
  benchmark::AddCustomContext("filter row kernels", "scalar definitions only");
#else
  benchmark::AddCustomContext("filter row kernels", "vector paths");
#endif
  return true;
}();

}  // namespace
