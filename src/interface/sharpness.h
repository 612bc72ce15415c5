// Sharpness scoring of a burst: every frame's luma is scored by the energy of its
// local differences over bands of rows, the frames are ordered sharpest first and
// those within 0.85 of the best are kept.
#pragma once

#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

#include "engine/fan_out.h"
#include "interface/context.h"

namespace zaza {

// Bands of 15 rows start every 32 rows from row 1; a band starting at y is scored
// when y + 16 lies inside its slice and the frame.
constexpr int kSharpnessBand = 16;
constexpr int kSharpnessBandRows = 15;
constexpr int kSharpnessBandSpacing = 32;

// Frames narrower or shorter than this have no scoreable band and score 0.
constexpr int kSharpnessMinWidth = 3;
constexpr int kSharpnessMinHeight = 18;

// Rows [start, end) of one scoring thread.
struct SharpnessSlice {
  int64_t start;
  int64_t end;
};

// ((height / 4) | 31) + 1: a multiple of the band spacing, more than a quarter of the
// height, so a frame takes one to four slices.
int64_t sharpnessSliceRows(int height);

// The slices of a frame of `height` rows (none for a frame below the minimum size).
std::vector<SharpnessSlice> sharpnessSlices(int height);

// Adds the scores of the bands that start in [start, end) to `sum`.
void estimateSharpnessScore_sliced(const cv::Mat& luma, int band, int64_t start, int64_t end, double& sum);

// Starts a thread running the given work; may throw when no thread can be had.
using SliceLauncher = ThreadStarter;

// The score of one 8-bit luma frame, its slices run on threads started by `launch`.
// A slice whose thread cannot be started is scored on the calling thread.
float sharpnessScore(const cv::Mat& luma, const SliceLauncher& launch = startPlainThread);

struct RankedFrame {
  float score;
  uint32_t index;
};

// Sorts by descending (score, index) and keeps the frames that score at least 0.85
// of the first.
std::vector<RankedFrame> keepSharpest(std::vector<RankedFrame> frames);

// The body of the sharpness entry on a live, initialised instance.
uint32_t selectSharpestFrames(ZazaContext& ctx, uint8_t** yPlanes, uint8_t** vuPlanes, uint32_t srcStrideY,
                              uint32_t srcStrideVU, uint32_t width, uint32_t height, uint32_t nInputFrames,
                              uint8_t** yPlanesOut, uint8_t** vuPlanesOut,
                              const SliceLauncher& launch = startPlainThread);

}  // namespace zaza
