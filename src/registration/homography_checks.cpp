/*
 * Rescales homographies between image sizes and judges whether an estimate is plausible from how
 * far it moves the image's corners.
 */
#include "registration/homography_checks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <opencv2/core.hpp>
#include <vector>

#include "engine/log_tags.h"
#include "platform/android_log.h"

namespace zaza {

cv::Mat scaleHomography(const cv::Mat& H, double s) {
  if (H.empty()) return cv::Mat();
  cv::Mat out = H.clone();
  // Translation grows with the pixel grid while the perspective terms shrink, so the denominator
  // at a scaled point is unchanged: with s = 2, a shift of 3 becomes 6 and a term of 0.001 becomes
  // 0.0005.
  out.at<double>(0, 2) *= s;
  out.at<double>(1, 2) *= s;
  out.at<double>(2, 0) /= s;
  out.at<double>(2, 1) /= s;
  return out;
}

bool isHomographyGood(const cv::Mat& H, cv::Size_<int> size) {
  if (H.empty()) return false;
  if (H.rows != 3 || H.cols != 3 || H.channels() != 1) return false;
  cv::Mat Hd;
  // The double copy lets single-precision input through, since the at<double> reads below need
  // CV_64F.
  H.convertTo(Hd, CV_64F);

  // A non-finite entry can still map the four corners to finite places (a NaN in the
  // perspective row is dropped by perspectiveTransform's zero-denominator rule), so
  // the entries are checked as well as the distances.
  bool finite = true;
  for (int i = 0; i < 9; ++i) finite = finite && std::isfinite(Hd.at<double>(i / 3, i % 3));

  const float w = static_cast<float>(size.width);
  const float h = static_cast<float>(size.height);
  const std::vector<cv::Point2f> corners = {{0.f, 0.f}, {w, 0.f}, {w, h}, {0.f, h}};
  std::vector<cv::Point2f> moved;
  cv::perspectiveTransform(corners, moved, Hd);

  double maxDist = 0.0;
  for (size_t i = 0; i < corners.size(); ++i) {
    const float dx = corners[i].x - moved[i].x;
    const float dy = corners[i].y - moved[i].y;
    const double ddx = static_cast<double>(dx);
    const double ddy = static_cast<double>(dy);
    const double dist = std::sqrt(ddx * ddx + ddy * ddy);
    // A NaN distance would lose the comparison below and leave the maximum untouched, so it is
    // caught here.
    if (!std::isfinite(dist)) {
      finite = false;
      continue;
    }
    if (dist > maxDist) maxDist = dist;
  }
  if (!finite) maxDist = std::numeric_limits<double>::infinity();

  // For 640x480, a 50 pixel move gives 7.81 and passes, 70 gives 10.94 and fails; a zero size
  // yields infinity or NaN, which also fails.
  const double percent = maxDist / static_cast<double>(std::max(w, h)) * 100.0;
  __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag,
                      "\t\t\t\tMaximum distance points moved as a percentage of image width = %4.2f\n", percent);
  return finite && percent < 10.0;
}

}  // namespace zaza
