#include "registration/coarse_to_fine_models.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include "engine/saturate.h"

namespace zaza {
namespace {

// Median of one axis: first bin at which the running count reaches n / 2.
int32_t medianOfAxis(const std::vector<float>& d) {
  int32_t lo = std::numeric_limits<int32_t>::max();
  int32_t hi = std::numeric_limits<int32_t>::min();
  for (float v : d) {
    lo = truncToInt32(std::min(static_cast<float>(lo), v));
    hi = truncToInt32(std::max(static_cast<float>(hi), v));
  }
  // Displacements come from tracking inside small windows and are bounded by the
  // level's size; a span beyond that would only come from non-finite input.
  const int64_t span = static_cast<int64_t>(hi) - lo + 1;
  if (span <= 0 || span > (int64_t{1} << 24)) return lo;
  const size_t bins = static_cast<size_t>(span);
  std::vector<int32_t> hist(bins, 0);
  for (float v : d) {
    int64_t b = truncToInt32(v - static_cast<float>(lo));
    // Rounding of the difference in single precision can land one past the last bin.
    b = std::clamp<int64_t>(b, 0, static_cast<int64_t>(bins) - 1);
    ++hist[static_cast<size_t>(b)];
  }
  const size_t half = d.size() / 2;
  size_t running = 0;
  for (size_t b = 0; b < bins; ++b) {
    running += static_cast<size_t>(hist[b]);
    if (running >= half) return static_cast<int32_t>(lo + static_cast<int64_t>(b));
  }
  return hi;
}

}  // namespace

int registrationScale(int rows, int cols) {
  const int m = std::min(rows, cols);
  if (m >= 1200) return 4;
  if (m >= 301) return 2;
  return 1;
}

CellGrid cellGridOf(int rows, int cols) {
  CellGrid g;
  int cs = static_cast<int>(std::sqrt(static_cast<double>(rows) * static_cast<double>(cols) / 2000.0) + 0.5);
  if (cs <= 10) cs = 10;
  g.cellSize = cs;
  const int wg = cols - 6;
  const int hg = rows - 6;
  if (wg <= 0 || hg <= 0) return g;
  g.nX = wg / cs;
  const int rx = wg - g.nX * cs;
  g.lastWidth = cs;
  if (rx >= 1) {
    ++g.nX;
    g.lastWidth = rx;
  }
  g.nY = hg / cs;
  const int ry = hg - g.nY * cs;
  g.lastHeight = cs;
  if (ry >= 1) {
    ++g.nY;
    g.lastHeight = ry;
  }
  return g;
}

bool medianTranslation(const std::vector<cv::Point2f>& P, const std::vector<cv::Point2f>& Q, cv::Mat& H) {
  const size_t n = std::min(P.size(), Q.size());
  if (n == 0) return false;
  std::vector<float> dx(n), dy(n);
  for (size_t i = 0; i < n; ++i) {
    dx[i] = Q[i].x - P[i].x;
    dy[i] = Q[i].y - P[i].y;
  }
  cv::Mat T = cv::Mat::eye(3, 3, CV_64F);
  T.at<double>(0, 2) = medianOfAxis(dx);
  T.at<double>(1, 2) = medianOfAxis(dy);
  H = T;
  return true;
}

bool rigidModel(const std::vector<cv::Point2f>& P, const std::vector<cv::Point2f>& Q, cv::Mat& H) {
  if (P.size() < 3 || P.size() != Q.size()) return false;
  // Rotation, uniform scale and translation as a 2x3 matrix of doubles (empty when no
  // estimate is found).
  const cv::Mat R = cv::estimateAffinePartial2D(P, Q);
  if (R.empty()) return false;
  cv::Mat T = cv::Mat::eye(3, 3, CV_64F);
  R.copyTo(T(cv::Rect(0, 0, 3, 2)));
  H = T;
  return true;
}

bool tooManyOutliers(size_t pairs, size_t inliers) {
  return 0.3f * static_cast<float>(pairs) > static_cast<float>(inliers);
}

}  // namespace zaza
