#include "interface/sharpness.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/fan_out.h"
#include "engine/log_tags.h"
#include "interface/host_data.h"
#include "orvix_zaza_t4.h"

namespace zaza {
namespace {

constexpr int kMaxSlices = 4;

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

float sharpnessScore(const cv::Mat& luma, const SliceLauncher& launch) {
  if (luma.cols < kSharpnessMinWidth || luma.rows < kSharpnessMinHeight) return 0.0f;
  const std::vector<SharpnessSlice> slices = sharpnessSlices(luma.rows);
  const int nSlices = static_cast<int>(std::min<size_t>(slices.size(), kMaxSlices));

  std::array<double, kMaxSlices> sums{};
  fanOut(
      nSlices,
      [&luma, &slices, &sums](int k) {
        const SharpnessSlice& slice = slices[static_cast<size_t>(k)];
        estimateSharpnessScore_sliced(luma, kSharpnessBand, slice.start, slice.end, sums[static_cast<size_t>(k)]);
      },
      launch);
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
