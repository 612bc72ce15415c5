// The image kernels on camera-sized planes: the NV21 warp on the pool against OpenCV's
// warpPerspective on 4 threads (the ratio counter: ours / OpenCV's time, lower is better),
// the reductions in bytes of source per second, and each vector path against its scalar
// definition on one thread.
#include <benchmark/benchmark.h>

#include <chrono>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/operation_pipeline.h"
#include "engine/resize.h"
#include "engine/scale_down.h"
#include "engine/scale_down_rows.h"
#include "engine/warp.h"
#include "engine/warp_rows.h"

namespace {

using namespace zaza;

constexpr int kWidth = 4000, kHeight = 3000;

cv::Mat noise(int rows, int cols, int type) {
  cv::Mat m(rows, cols, type);
  cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(256));
  return m;
}

struct Nv21 {
  cv::Mat y, vu;
};

const Nv21& sourceFrame() {
  static const Nv21 frame{noise(kHeight, kWidth, CV_8UC1), noise(kHeight / 2, kWidth / 2, CV_8UC2)};
  return frame;
}

// The frame at 1920 x 1080 (sizeIndex 1) or at full size (0).
Nv21 sourceFrame(int sizeIndex) {
  if (sizeIndex == 0) return sourceFrame();
  const cv::Rect luma(0, 0, 1920, 1080), chroma(0, 0, 960, 540);
  return {sourceFrame().y(luma), sourceFrame().vu(chroma)};
}

// 0: the identity; 1: a mild perspective of a handheld frame (a slight rotation, zoom
// and tilt); 2: the same without the tilt, an affine map.
cv::Mat homography(int kind) {
  if (kind == 0) return cv::Mat::eye(3, 3, CV_64F);
  if (kind == 2) return (cv::Mat_<double>(3, 3) << 1.004, 0.011, -18.5, -0.009, 0.998, 12.25, 0, 0, 1);
  return (cv::Mat_<double>(3, 3) << 1.004, 0.011, -18.5, -0.009, 0.998, 12.25, 1.5e-6, -0.9e-6, 1);
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Our warp of one frame (iteration time) and OpenCV's of the same frame with the same
// inverse map, bilinear luma and nearest chroma, on 4 threads.
void BM_WarpNv21VsOpenCV(benchmark::State& state) {
  const Nv21 src = sourceFrame(static_cast<int>(state.range(1)));
  const cv::Mat h = homography(static_cast<int>(state.range(0)));
  const cv::Mat hChroma = chromaHomography(h);
  cv::Mat hc64;
  hChroma.convertTo(hc64, CV_64F);
  Nv21 ours{cv::Mat(src.y.size(), CV_8UC1), cv::Mat(src.vu.size(), CV_8UC2)};
  Nv21 theirs{cv::Mat(src.y.size(), CV_8UC1), cv::Mat(src.vu.size(), CV_8UC2)};
  const int threads = cv::getNumThreads();
  cv::setNumThreads(4);
  double oursTotal = 0, theirsTotal = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    {
      RowOpWarp op(src.y, src.vu, h, ours.y, ours.vu);
      OperationPipeline p;
      p.addOperation(op);
      p.run();
    }
    const auto t1 = std::chrono::steady_clock::now();
    cv::warpPerspective(src.y, theirs.y, h, src.y.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                        cv::Scalar(0));
    cv::warpPerspective(src.vu, theirs.vu, hc64, src.vu.size(), cv::INTER_NEAREST | cv::WARP_INVERSE_MAP,
                        cv::BORDER_CONSTANT, cv::Scalar(128, 128));
    const auto t2 = std::chrono::steady_clock::now();
    state.SetIterationTime(seconds(t0, t1));
    oursTotal += seconds(t0, t1);
    theirsTotal += seconds(t1, t2);
  }
  cv::setNumThreads(threads);
  state.counters["opencv_ms"] = 1e3 * theirsTotal / static_cast<double>(state.iterations());
  state.counters["ratio"] = oursTotal / theirsTotal;
}
BENCHMARK(BM_WarpNv21VsOpenCV)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"kind", "size"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The warp's row kernels over a whole 4000 x 3000 frame on one thread (luma rows and
// chroma rows), the dispatched vector path against the scalar definition.
void BM_WarpRowsOneThread(benchmark::State& state) {
  const Nv21& src = sourceFrame();
  cv::Mat hf;
  homography(static_cast<int>(state.range(0))).convertTo(hf, CV_32F);
  const cv::Mat hc = chromaHomography(hf);
  const bool reference = state.range(1) != 0;
  const auto luma = reference ? &warp_detail::lumaRowReference : &lyn1ChannelWarpPerspectiveBLu8LimYawPerRow;
  const auto chroma = reference ? &warp_detail::chromaRowReference : &lyn2ChannelWarpPerspectiveNNu8PerRow;
  cv::Mat dy(src.y.size(), CV_8UC1), dvu(src.vu.size(), CV_8UC2);
  const unsigned W = src.y.cols, H = src.y.rows, S = static_cast<unsigned>(src.y.step);
  const unsigned C = src.vu.cols, R = src.vu.rows, SC = static_cast<unsigned>(src.vu.step);
  for (auto _ : state) {
    for (unsigned y = 0; y < H; ++y) luma(src.y.data, W, H, S, hf.ptr<float>(), W, y, dy.ptr(y));
    for (unsigned r = 0; r < R; ++r) chroma(src.vu.data, C, R, SC, hc.ptr<float>(), C, r, dvu.ptr(r));
    benchmark::DoNotOptimize(dy.data);
    benchmark::DoNotOptimize(dvu.data);
  }
}
BENCHMARK(BM_WarpRowsOneThread)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"kind", "reference"})
    ->Unit(benchmark::kMillisecond);

// One full reduction of a 4000 x 3000 plane on the pool.
template <typename Op>
void BM_Reduce(benchmark::State& state, int type) {
  const cv::Mat src = noise(kHeight, kWidth, type);
  cv::Mat dst;
  for (auto _ : state) {
    OperationPipeline p;
    p.addOperation<Op>(src, dst);
    p.run();
    benchmark::DoNotOptimize(dst.data);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(src.total() * src.elemSize()));
}
#define ZAZA_REDUCTION_BENCHMARK(Op, type)                              \
  void BM_##Op(benchmark::State& state) { BM_Reduce<Op>(state, type); } \
  BENCHMARK(BM_##Op)->UseRealTime()->Unit(benchmark::kMillisecond)
ZAZA_REDUCTION_BENCHMARK(RowOpScaleDownBy2u8, CV_8UC1);
ZAZA_REDUCTION_BENCHMARK(RowOpScaleDownBy4u8, CV_8UC1);
ZAZA_REDUCTION_BENCHMARK(RowOp2ChannelScaleDownBy2u8, CV_8UC2);
ZAZA_REDUCTION_BENCHMARK(RowOp2ChannelScaleDownBy4u8, CV_8UC2);
ZAZA_REDUCTION_BENCHMARK(RowOpScaleDownBy2u8f32, CV_8UC1);
ZAZA_REDUCTION_BENCHMARK(RowOpScaleDownBy4u8f32, CV_8UC1);

// The quarter-size resize as the blending stage calls it: sequential, straight into dst.
void BM_ResizeQuarter(benchmark::State& state) {
  const cv::Mat src = noise(kHeight, kWidth, CV_8UC1);
  cv::Mat dst;
  for (auto _ : state) {
    lynResize(src, dst, cv::Size(), 0, 0, 0, 0);
    benchmark::DoNotOptimize(dst.data);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.total()));
}
BENCHMARK(BM_ResizeQuarter)->Unit(benchmark::kMillisecond);

// Vector paths against their scalar definitions, one thread, all rows of the plane.
using By2Row = void (*)(const unsigned char*, const unsigned char*, unsigned, unsigned char*, unsigned);
using By4Row = void (*)(const unsigned char*, const unsigned char*, const unsigned char*, const unsigned char*,
                        unsigned, unsigned char*, unsigned);

// The references take a first output column (defaulted), which a pointer cannot omit.
void by2Reference(const unsigned char* a, const unsigned char* b, unsigned w, unsigned char* d, unsigned n) {
  scale_down_detail::by2RowReference(a, b, w, d, n);
}
void by4Reference(const unsigned char* a, const unsigned char* b, const unsigned char* c, const unsigned char* e,
                  unsigned w, unsigned char* d, unsigned n) {
  scale_down_detail::by4RowReference(a, b, c, e, w, d, n);
}

void BM_By2Rows(benchmark::State& state, By2Row row) {
  const cv::Mat src = noise(kHeight, kWidth, CV_8UC1);
  cv::Mat dst(kHeight / 2, kWidth / 2, CV_8UC1);
  for (auto _ : state) {
    for (int r = 0; r < dst.rows; ++r) row(src.ptr(2 * r), src.ptr(2 * r + 1), kWidth, dst.ptr(r), dst.cols);
    benchmark::DoNotOptimize(dst.data);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.total()));
}
void BM_By4Rows(benchmark::State& state, By4Row row) {
  const cv::Mat src = noise(kHeight, kWidth, CV_8UC1);
  cv::Mat dst(kHeight / 4, kWidth / 4, CV_8UC1);
  for (auto _ : state) {
    for (int r = 0; r < dst.rows; ++r) {
      row(src.ptr(4 * r), src.ptr(4 * r + 1), src.ptr(4 * r + 2), src.ptr(4 * r + 3), kWidth, dst.ptr(r), dst.cols);
    }
    benchmark::DoNotOptimize(dst.data);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.total()));
}

// Two-channel rows of the same bytes: half as many pixels.
void BM_TwoChannelBy2Rows(benchmark::State& state, By2Row row) {
  const cv::Mat src = noise(kHeight, kWidth / 2, CV_8UC2);
  cv::Mat dst(kHeight / 2, kWidth / 4, CV_8UC2);
  for (auto _ : state) {
    for (int r = 0; r < dst.rows; ++r) row(src.ptr(2 * r), src.ptr(2 * r + 1), kWidth / 2, dst.ptr(r), dst.cols);
    benchmark::DoNotOptimize(dst.data);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(2 * src.total()));
}

BENCHMARK_CAPTURE(BM_TwoChannelBy2Rows, reference, scale_down_detail::twoChannelBy2RowReference)
    ->Unit(benchmark::kMillisecond);
#if defined(ZAZA_SCALE_DOWN_AVX2)
BENCHMARK_CAPTURE(BM_TwoChannelBy2Rows, avx2, scale_down_detail::twoChannelBy2RowAvx2)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK_CAPTURE(BM_By2Rows, reference, by2Reference)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_By4Rows, reference, by4Reference)->Unit(benchmark::kMillisecond);
#if defined(ZAZA_SCALE_DOWN_AVX2)
BENCHMARK_CAPTURE(BM_By2Rows, avx2, scale_down_detail::by2RowAvx2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_By4Rows, avx2, scale_down_detail::by4RowAvx2)->Unit(benchmark::kMillisecond);
#endif

using WarpRow = unsigned (*)(const unsigned char*, unsigned, unsigned, unsigned, const float*, unsigned, unsigned,
                             unsigned char*);

// All luma rows and chroma rows of one frame under the mild perspective, one thread.
void BM_WarpRows(benchmark::State& state, WarpRow luma, WarpRow chroma) {
  const Nv21& src = sourceFrame();
  cv::Mat hy;
  homography(1).convertTo(hy, CV_32F);
  const cv::Mat hvu = chromaHomography(hy);
  Nv21 dst{cv::Mat(src.y.size(), CV_8UC1), cv::Mat(src.vu.size(), CV_8UC2)};
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) {
      luma(src.y.data, kWidth, kHeight, static_cast<unsigned>(src.y.step), hy.ptr<float>(), kWidth,
           static_cast<unsigned>(y), dst.y.ptr(y));
    }
    for (int r = 0; r < kHeight / 2; ++r) {
      chroma(src.vu.data, kWidth / 2, kHeight / 2, static_cast<unsigned>(src.vu.step), hvu.ptr<float>(), kWidth / 2,
             static_cast<unsigned>(r), dst.vu.ptr(r));
    }
    benchmark::DoNotOptimize(dst.y.data);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
}
BENCHMARK_CAPTURE(BM_WarpRows, reference, warp_detail::lumaRowReference, warp_detail::chromaRowReference)
    ->Unit(benchmark::kMillisecond);
#if defined(ZAZA_WARP_AVX2)
BENCHMARK_CAPTURE(BM_WarpRows, avx2, warp_detail::lumaRowAvx2, warp_detail::chromaRowAvx2)
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace
