#include "interface/sharpness.h"

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

#include "interface/host_data.h"
#include "engine/log_tags.h"
#include "orvix_zaza_t4.h"

namespace zaza {
namespace {

constexpr int kMaxSlices = 4;

// Joins whatever threads were started, also when scoring stops on an exception.
class JoinAll {
 public:
  explicit JoinAll(std::vector<std::thread>& threads) : _threads(threads) {}
  ~JoinAll() {
    for (std::thread& t : _threads) {
      if (t.joinable()) t.join();
    }
  }
  JoinAll(const JoinAll&) = delete;
  JoinAll& operator=(const JoinAll&) = delete;

 private:
  std::vector<std::thread>& _threads;
};

}  // namespace

int64_t sharpnessSliceRows(int height) { return static_cast<int64_t>((height / 4) | 31) + 1; }

std::vector<SharpnessSlice> sharpnessSlices(int height) {
  std::vector<SharpnessSlice> slices;
  if (height < kSharpnessMinHeight) return slices;
  const int64_t rows = sharpnessSliceRows(height);
  int64_t start = 1;
  int64_t end = 0;
  do {
    end = start + rows;
    slices.push_back({start, end});
    start = end;
  } while (end < height);
  return slices;
}

void estimateSharpnessScore_sliced(const cv::Mat& luma, int band, int64_t start, int64_t end, double& sum) {
  const int w = luma.cols - 2;
  const int64_t limit = std::min<int64_t>(luma.rows, end);
  for (int64_t y64 = start; y64 + band < limit; y64 += kSharpnessBandSpacing) {
    const int y = static_cast<int>(y64);
    // Differences two columns apart across the band, and two rows apart one column in.
    const double nx =
        cv::norm(luma(cv::Rect(0, y, w, kSharpnessBandRows)), luma(cv::Rect(2, y, w, kSharpnessBandRows)), cv::NORM_L2);
    const double ny = cv::norm(luma(cv::Rect(1, y - 1, w, kSharpnessBandRows)),
                               luma(cv::Rect(1, y + 1, w, kSharpnessBandRows)), cv::NORM_L2);
    sum = (nx * nx + ny * ny) + sum;
  }
}

std::thread startSliceThread(std::function<void()> work) { return std::thread(std::move(work)); }

float sharpnessScore(const cv::Mat& luma, const SliceLauncher& launch) {
  if (luma.cols < kSharpnessMinWidth || luma.rows < kSharpnessMinHeight) return 0.0f;
  const std::vector<SharpnessSlice> slices = sharpnessSlices(luma.rows);

  std::array<double, kMaxSlices> sums{};
  std::array<std::exception_ptr, kMaxSlices> errors{};
  std::vector<std::thread> threads;
  threads.reserve(slices.size());
  {
    JoinAll joinAll(threads);
    for (size_t k = 0; k < slices.size() && k < kMaxSlices; ++k) {
      const SharpnessSlice slice = slices[k];
      auto work = [&luma, &sums, &errors, slice, k] {
        try {
          estimateSharpnessScore_sliced(luma, kSharpnessBand, slice.start, slice.end, sums[k]);
        } catch (...) {
          errors[k] = std::current_exception();
        }
      };
      try {
        threads.push_back(launch(work));
      } catch (...) {
        work();  // no thread to be had: score this slice here
      }
    }
  }
  for (const std::exception_ptr& e : errors) {
    if (e) std::rethrow_exception(e);
  }
  const double energy = (((0.0 + sums[0]) + sums[1]) + sums[2]) + sums[3];
  return static_cast<float>(energy * 160.0 / 15.0 / static_cast<double>(luma.cols) / static_cast<double>(luma.rows));
}

std::vector<RankedFrame> keepSharpest(std::vector<RankedFrame> frames) {
  std::sort(frames.begin(), frames.end(), [](const RankedFrame& a, const RankedFrame& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.index > b.index;
  });
  if (frames.empty()) return frames;
  const float threshold = 0.85f * frames.front().score;
  size_t kept = 0;
  while (kept < frames.size() && frames[kept].score >= threshold) ++kept;
  frames.resize(kept);
  return frames;
}

uint32_t selectSharpestFrames(ZazaContext& ctx, uint8_t** yPlanes, uint8_t** vuPlanes, uint32_t srcStrideY,
                              uint32_t srcStrideVU, uint32_t width, uint32_t height, uint32_t nInputFrames,
                              uint8_t** yPlanesOut, uint8_t** vuPlanesOut, const SliceLauncher& launch) {
  __android_log_print(ZAZA_LOG_ERROR, kWrapperLogTag,
                      "\n EstimateSharpnessScoreAndSortAnchorToFirst: srcStrideY = %d, srcStrideVU = %d, Width x "
                      "Height = (%d x %d)",
                      static_cast<int>(srcStrideY), static_cast<int>(srcStrideVU), static_cast<int>(width),
                      static_cast<int>(height));

  // The output arrays may be the input arrays: take every input pointer first.
  std::vector<uint8_t*> lumaIn;
  std::vector<uint8_t*> chromaIn;
  if (nInputFrames > 0) {
    lumaIn.assign(yPlanes, yPlanes + nInputFrames);
    chromaIn.assign(vuPlanes, vuPlanes + nInputFrames);
  }

  std::vector<RankedFrame> ranking;
  ranking.reserve(nInputFrames);
  for (uint32_t i = 0; i < nInputFrames; ++i) {
    const cv::Mat luma = wrapLumaPlane(lumaIn[i], srcStrideY, width, height);
    ranking.push_back({sharpnessScore(luma, launch), i});
  }
  const std::vector<RankedFrame> kept = keepSharpest(std::move(ranking));

  for (size_t k = 0; k < kept.size(); ++k) {
    yPlanesOut[k] = lumaIn[kept[k].index];
    vuPlanesOut[k] = chromaIn[kept[k].index];
  }
  const uint32_t count = static_cast<uint32_t>(kept.size());
  ctx.nSharpestFramesSelected = count;
  __android_log_print(ZAZA_LOG_ERROR, kWrapperLogTag,
                      "\n EstimateSharpnessScoreAndSortAnchorToFirst: nInputFrames = %d, nSharpestFramesSelected = %d",
                      static_cast<int>(nInputFrames), static_cast<int>(count));
  return count;
}

}  // namespace zaza

extern "C" ZAZA_API uint32_t EstimateSharpnessScoreAndSortAnchorToFirst(ZazaHandle handle, uint8_t** yPlanes,
                                                                        uint8_t** vuPlanes, uint32_t srcStrideY,
                                                                        uint32_t srcStrideVU, uint32_t width,
                                                                        uint32_t height, uint32_t nInputFrames,
                                                                        uint8_t** yPlanesOut, uint8_t** vuPlanesOut) {
  try {
    zaza::ZazaContext* ctx = zaza::initializedContext(handle);
    if (ctx == nullptr) return 0;
    return zaza::selectSharpestFrames(*ctx, yPlanes, vuPlanes, srcStrideY, srcStrideVU, width, height, nInputFrames,
                                      yPlanesOut, vuPlanesOut);
  } catch (...) {
    // Nothing has been written by then: the outputs and the divisor keep their values.
    return 0;
  }
}
