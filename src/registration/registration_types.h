// Types shared by the registration code.
//
// A homography is a 3x3 cv::Mat of doubles (CV_64F) mapping pixel coordinates of the
// anchor to pixel coordinates of the frame, with perspective division by the third
// row. Point lists hold anchor points and frame points, pair i in position i.
#pragma once

#include <cstdint>

namespace zaza {

// A view of a correspondence set, read by the homography fit and its evaluations. It
// owns none of its arrays. Point i of the first set is (srcPoints[i * srcStep],
// srcPoints[i * srcStep + 1]); the second set likewise with dstStep. Only the points
// listed in indices[0 .. numIndices) take part.
struct lynCorrespondences {
  const float* srcPoints;
  const float* dstPoints;
  uint32_t srcStep;
  uint32_t dstStep;
  uint32_t numPoints;
  const uint16_t* indices;
  uint32_t numIndices;
};

}  // namespace zaza
