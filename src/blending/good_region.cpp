#include "blending/good_region.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zaza {
namespace {

int clampToInt(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

cv::Rect rectOf(int64_t left, int64_t top, int64_t w, int64_t h) {
  return cv::Rect(clampToInt(left), clampToInt(top), clampToInt(w), clampToInt(h));
}

}  // namespace

GoodRegion computeGoodRegion(int cols, int rows, const std::vector<cv::Rect>& rects) {
  // Intersection; a rectangle covers columns x ... x + width - 1.
  int64_t left = 0, top = 0, right = cols, bottom = rows;
  for (const cv::Rect& r : rects) {
    left = std::max<int64_t>(left, r.x);
    top = std::max<int64_t>(top, r.y);
    right = std::min<int64_t>(right, static_cast<int64_t>(r.x) + r.width - 1);
    bottom = std::min<int64_t>(bottom, static_cast<int64_t>(r.y) + r.height - 1);
  }
  int64_t w = right - left + 1;
  int64_t h = bottom - top + 1;
  if (w <= 0 || h <= 0) return GoodRegion{rectOf(left, top, std::max<int64_t>(w, 0), std::max<int64_t>(h, 0)), false};
  const bool bigEnough = w >= kMinMultiFrameRegion && h >= kMinMultiFrameRegion;

  // From here 0 < w <= cols + 1 and 0 < h <= rows + 1. Shrink the longer side to the frame's aspect
  // ratio, centred; an odd excess leaves the extra pixel on the right or at the bottom.
  const float aspect = static_cast<float>(cols) / static_cast<float>(rows);
  const int64_t widthForHeight = static_cast<int>(std::fmaf(static_cast<float>(h), aspect, 0.5f));
  if (w > widthForHeight) {
    left += (w - widthForHeight) / 2;
    w = widthForHeight;
  } else {
    const float quotient = static_cast<float>(w) / aspect;
    const int64_t heightForWidth = static_cast<int>(quotient + 0.5f);
    if (h > heightForWidth) {
      top += (h - heightForWidth) / 2;
      h = heightForWidth;
    }
  }

  // Even values, only ever shrinking.
  if (left % 2 != 0) {
    ++left;
    --w;
  }
  if (top % 2 != 0) {
    ++top;
    --h;
  }
  w -= w % 2;
  h -= h % 2;
  return GoodRegion{rectOf(left, top, w, h), bigEnough && w >= kMinMultiFrameRegion && h >= kMinMultiFrameRegion};
}

}  // namespace zaza
