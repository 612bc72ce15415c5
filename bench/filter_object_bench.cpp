// The filter object over the life the denoising stage gives it at 12 MP: constructed,
// the stage's two calls of its high-confidence road (luma and chroma, one iteration,
// then two iterations on another source), destroyed. Argument 0 gives the work images
// the default allocator (4 KiB pages faulted by the pool's workers, unmapped page by
// page at release), 1 the library's own. The two variants run alternately in every
// iteration, so that they share the machine's load; the reported time is the variant's
// own. Counters (medians): first_ms, second_ms (the two calls), release_ms (the
// object's destruction), lifetime_ms (construction to destruction); ratio is this
// variant's lifetime over the other's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <opencv2/core.hpp>
#include <vector>

#include "denoise/dt_filter.h"
#include "denoise/filter_planes.h"
#include "support/log_capture.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

double msBetween(int64_t t0, int64_t t1) { return 1e3 * static_cast<double>(t1 - t0) / cv::getTickFrequency(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

struct Lifetime {
  double first, second, release, whole;
};

struct Planes {
  cv::Mat y = zaza_test::noisyPlane(kHeight, kWidth, 7);
  cv::Mat vu = zaza_test::noisyPlane(kHeight / 2, kWidth / 2, 8, 2);
  cv::Mat anchorY = zaza_test::noisyPlane(kHeight, kWidth, 9);
  cv::Mat anchorVU = zaza_test::noisyPlane(kHeight / 2, kWidth / 2, 10, 2);
  cv::Mat mask = zaza_test::noisyPlane((kHeight + 3) / 4, (kWidth + 3) / 4, 11);
  cv::Mat full = cv::Mat((kHeight + 3) / 4, (kWidth + 3) / 4, CV_8UC1, cv::Scalar(255));
  cv::Mat outY = cv::Mat(kHeight, kWidth, CV_8UC1), outVU = cv::Mat(kHeight / 2, kWidth / 2, CV_8UC2);
  cv::Mat denY = cv::Mat(kHeight, kWidth, CV_8UC1), denVU = cv::Mat(kHeight / 2, kWidth / 2, CV_8UC2);
};

Lifetime runOnce(Planes& p, bool ownAllocator) {
  const int64_t t0 = cv::getTickCount();
  int64_t t1, t2, t3;
  {
    zaza::LynDTFilter filter;
    if (!ownAllocator) {
      for (cv::Mat* m : {&filter._interleavedImg, &filter._alphaMaskHort, &filter._alphaMaskVert, &filter._maskRing}) {
        m->allocator = cv::Mat::getDefaultAllocator();
      }
    }
    p.y.copyTo(p.outY);
    p.vu.copyTo(p.outVU);
    filter.filter(p.outY, p.outY, p.outVU, p.outY, p.outVU, 24.0, 6.0, 4.0, 6.0, p.mask, 1, false);
    t1 = cv::getTickCount();
    filter.filter(p.outY, p.anchorY, p.anchorVU, p.denY, p.denVU, 24.0, 6.0, 4.0, 6.0, p.full, 2, false);
    t2 = cv::getTickCount();
  }
  t3 = cv::getTickCount();
  return {msBetween(t0, t1), msBetween(t1, t2), msBetween(t2, t3), msBetween(t0, t3)};
}

void BM_FilterObjectLifetime(benchmark::State& state) {
  const bool own = state.range(0) != 0;
  zaza_test::LogCapture quiet;
  static Planes planes;
  runOnce(planes, own);
  runOnce(planes, !own);
  std::vector<Lifetime> mine, other;
  for (auto _ : state) {
    mine.push_back(runOnce(planes, own));
    other.push_back(runOnce(planes, !own));
    state.SetIterationTime(mine.back().whole * 1e-3);
  }
  auto med = [](const std::vector<Lifetime>& v, double Lifetime::*field) {
    std::vector<double> x;
    for (const Lifetime& l : v) x.push_back(l.*field);
    return median(x);
  };
  state.counters["first_ms"] = med(mine, &Lifetime::first);
  state.counters["second_ms"] = med(mine, &Lifetime::second);
  state.counters["release_ms"] = med(mine, &Lifetime::release);
  state.counters["lifetime_ms"] = med(mine, &Lifetime::whole);
  state.counters["ratio"] = med(mine, &Lifetime::whole) / med(other, &Lifetime::whole);
}

BENCHMARK(BM_FilterObjectLifetime)
    ->ArgName("own_allocator")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
