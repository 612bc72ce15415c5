#include "registration/valid_rect.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

#include "engine/saturate.h"

namespace zaza {
namespace {

// Perspective mapping in double precision with single-precision results, as the
// matrix library's perspectiveTransform does, except that a corner whose denominator
// vanishes or that does not land on a finite point fails the whole mapping (there it
// would silently become the origin).
bool mapPoints(const std::vector<cv::Point2f>& in, const cv::Mat& M, std::vector<cv::Point2f>& out) {
  const double* m = M.ptr<double>(0);
  out.clear();
  for (const cv::Point2f& q : in) {
    const double x = q.x;
    const double y = q.y;
    const double w = x * m[6] + y * m[7] + m[8];
    if (!(std::fabs(w) > static_cast<double>(FLT_EPSILON))) return false;
    const double iw = 1.0 / w;
    const cv::Point2f r(static_cast<float>((x * m[0] + y * m[1] + m[2]) * iw),
                        static_cast<float>((x * m[3] + y * m[4] + m[5]) * iw));
    if (!std::isfinite(r.x) || !std::isfinite(r.y)) return false;
    out.push_back(r);
  }
  return true;
}

}  // namespace

cv::Rect validRectOfWarp(const cv::Mat& H, cv::Size frameSize) {
  const int W = frameSize.width;
  const int Ht = frameSize.height;
  const cv::Rect whole(0, 0, W, Ht);

  if (H.rows != 3 || H.cols != 3 || H.channels() != 1) return whole;
  cv::Mat Hd;
  H.convertTo(Hd, CV_64F);
  cv::Mat inv;
  if (cv::invert(Hd, inv, cv::DECOMP_LU) == 0.0) return whole;

  const float wl = static_cast<float>(W - 1);
  const float hl = static_cast<float>(Ht - 1);
  const std::vector<cv::Point2f> corners = {{0.f, 0.f}, {wl, 0.f}, {0.f, hl}, {wl, hl}};
  std::vector<cv::Point2f> p;
  if (!mapPoints(corners, inv, p)) return whole;

  const int64_t left = truncToInt32(std::max(p[0].x, p[2].x));
  const int64_t top = truncToInt32(std::max(p[0].y, p[1].y));
  const int64_t right = truncToInt32(std::min(p[1].x, p[3].x));
  const int64_t bottom = truncToInt32(std::min(p[2].y, p[3].y));

  // The rectangle spanned by (left, top) and (right, bottom), in 64 bits so that
  // saturated corners cannot overflow.
  const int64_t x = std::min(left, right);
  const int64_t y = std::min(top, bottom);
  const int64_t width = right > left ? right - left : left - right;
  const int64_t height = bottom > top ? bottom - top : top - bottom;

  const int64_t x0 = std::max<int64_t>(x, 0);
  const int64_t y0 = std::max<int64_t>(y, 0);
  const int64_t w0 = std::min<int64_t>(x + width, W) - x0;
  const int64_t h0 = std::min<int64_t>(y + height, Ht) - y0;
  if (w0 <= 0 || h0 <= 0) return cv::Rect(0, 0, 0, 0);
  return cv::Rect(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(w0), static_cast<int>(h0));
}

}  // namespace zaza
