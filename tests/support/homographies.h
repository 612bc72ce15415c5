// Homographies for tests: a point mapped by a row-major 3 x 3 homography in double
// precision (the exact correspondences that point sets are built from), and the pure
// translation.
#pragma once

#include <opencv2/core.hpp>

namespace zaza_test {

inline cv::Point2f project(const double* h, cv::Point2f p) {
  const double w = h[6] * p.x + h[7] * p.y + h[8];
  return {static_cast<float>((h[0] * p.x + h[1] * p.y + h[2]) / w),
          static_cast<float>((h[3] * p.x + h[4] * p.y + h[5]) / w)};
}

// The 3 x 3 double-precision homography that moves every point by (tx, ty).
inline cv::Mat translation(double tx, double ty) { return (cv::Mat_<double>(3, 3) << 1, 0, tx, 0, 1, ty, 0, 0, 1); }

}  // namespace zaza_test
