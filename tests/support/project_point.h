// A point mapped by a row-major 3 x 3 homography, in double precision: the exact
// correspondences that homography tests build their point sets from.
#pragma once

#include <opencv2/core.hpp>

namespace zaza_test {

inline cv::Point2f project(const double* h, cv::Point2f p) {
  const double w = h[6] * p.x + h[7] * p.y + h[8];
  return {static_cast<float>((h[0] * p.x + h[1] * p.y + h[2]) / w),
          static_cast<float>((h[3] * p.x + h[4] * p.y + h[5]) / w)};
}

}  // namespace zaza_test
