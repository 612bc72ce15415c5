// The good region of a burst: the part of the frame that every frame's valid
// rectangle covers, shrunk (centred) to the frame's aspect ratio and to even x, y,
// width and height.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

namespace zaza {

// Smallest width and height of a region the multi-frame stages work on: the motion
// masks need quarter frames of 30 x 30 (their border margin is 15 pixels), and an
// even region of 118 gives that.
constexpr int kMinMultiFrameRegion = 118;

struct GoodRegion {
  cv::Rect roi;
  // False when the intersection is narrower or lower than kMinMultiFrameRegion, or
  // the region is after the even step: too small for the multi-frame stages. roi is
  // then the adjusted region as far as it could be formed (an empty intersection
  // gives a size of 0).
  bool usable = false;
};

// The good region of a cols x rows frame for the given rectangles (every one of
// them is intersected). The intersection is formed in 64 bits, so any rectangle
// values are safe.
GoodRegion computeGoodRegion(int cols, int rows, const std::vector<cv::Rect>& rects);

}  // namespace zaza
