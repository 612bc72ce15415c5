// Normalized cross-correlation matching of a small anchor patch inside a search window
// of the frame.
//
// An 8x8 patch in a square window of 8 to 18 pixels with an even margin takes a fast
// integer path: integral images of the window, an exhaustive scan of every offset by
// integer covariance, a fixed-point score of the best offset and a parabola fit on its
// neighbours for sub-pixel precision. Every other size goes through OpenCV's normalised
// correlation-coefficient template matching, to whole pixels.
#pragma once

#include <opencv2/core.hpp>

namespace zaza {

// Table width of the fast path: a window of at most 18 pixels has integral images of
// 19 x 19 entries.
constexpr int kNccTableSize = 19;

// Finds patch in window. On success returns true and writes match, the window position
// of the top-left corner of the best-matching patch-sized block. Fails (false, match
// untouched) when the correlation of the best block is below threshold (0 .. 1), when
// the patch or the window is flat, and on the fast path when the window holds no data
// or its row stride is not greater than its width.
bool matchNCC(const cv::Mat& window, const cv::Mat& patch, double threshold, cv::Point_<float>& match);

// Sum and squared sum of the 8x8 block with top-left corner (x, y), from integral images
// with row pitch stride (entries).
inline void calcSums(unsigned int* sumTable, unsigned int* sqTable, int stride, int x, int y, unsigned int& sum,
                     unsigned int& sqSum) {
  const int top = y * stride, bottom = (y + 8) * stride;
  sum = sumTable[bottom + x + 8] + sumTable[top + x] - sumTable[top + x + 8] - sumTable[bottom + x];
  sqSum = sqTable[bottom + x + 8] + sqTable[top + x] - sqTable[top + x + 8] - sqTable[bottom + x];
}

// Correlation of the block at (x, y) scaled by 128 and rounded half away from zero:
// covTable[y][x] * 128 / sqrt(patchTerm * var), var the block's sum of squared
// deviations times 64 from calcSums. patchTerm is the patch's; x must be below 19.
int calcNCC(int x, int y, int patchTerm, int (*covTable)[kNccTableSize], unsigned int* sumTable, unsigned int* sqTable,
            int stride);

}  // namespace zaza
