#include "residual.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "support/synthetic_burst.h"

namespace zaza_host {
namespace {

// Inset of the measured area from the valid rectangle's edges, and its smallest side,
// both at the measuring scale: the warp's border pixels are left out and ECC needs
// some area to correlate.
constexpr int kInset = 8;
constexpr int kMinSide = 16;
// Frames with both sides at least this large are measured at half size.
constexpr int kHalveFrom = 256;
// The coarsest level of the coarse-to-fine search, as a reduction factor.
constexpr int kCoarsest = 16;

// The measured area at 1 / factor of the frame: the valid rectangle inset and clipped.
cv::Rect innerAt(const cv::Rect& roi, cv::Size size, int factor) {
  return cv::Rect(roi.x / factor + kInset, roi.y / factor + kInset, roi.width / factor - 2 * kInset,
                  roi.height / factor - 2 * kInset) &
         cv::Rect(0, 0, size.width / factor, size.height / factor);
}

bool measurableAt(const cv::Rect& roi, cv::Size size, int factor) {
  const cv::Rect inner = innerAt(roi, size, factor);
  return inner.width >= kMinSide && inner.height >= kMinSide;
}

// One ECC refinement of W (a homography at 1 / factor of the frame); false when ECC
// fails (no convergence, images that do not correlate).
bool refineAt(const cv::Mat& anchorY, const cv::Mat& registeredY, const cv::Rect& roi, int factor, cv::Mat& W) {
  const cv::Size scaled(anchorY.cols / factor, anchorY.rows / factor);
  cv::Mat a = anchorY, r = registeredY;
  if (factor > 1) {
    cv::resize(anchorY, a, scaled, 0, 0, cv::INTER_AREA);
    cv::resize(registeredY, r, scaled, 0, 0, cv::INTER_AREA);
  }
  cv::Mat mask = cv::Mat::zeros(scaled, CV_8UC1);
  mask(innerAt(roi, anchorY.size(), factor)).setTo(255);
  try {
    cv::findTransformECC(a, r, W, cv::MOTION_HOMOGRAPHY,
                         cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 30, 1e-5), mask, 1);
  } catch (const cv::Exception&) {
    return false;
  }
  return true;
}

// W at 1 / factor of the frame, as a homography at `k` times that scale.
cv::Mat upscaled(const cv::Mat& W, double k) {
  cv::Mat W64;
  W.convertTo(W64, CV_64F);
  const cv::Mat S = (cv::Mat_<double>(3, 3) << k, 0, 0, 0, k, 0, 0, 0, 1);
  cv::Mat out = S * W64 * S.inv();
  out.convertTo(out, W.type());
  return out;
}

}  // namespace

ResidualMeasure residualMisalignment(const cv::Mat& anchorY, const cv::Mat& registeredY, const cv::Rect& roi,
                                     double plausibleLimit) {
  const cv::Size size = anchorY.size();
  const int finest = std::min(size.width, size.height) >= kHalveFrom ? 2 : 1;
  ResidualMeasure result;
  if (!measurableAt(roi, size, finest)) {
    result.notMeasurable = "the valid rectangle is too small to correlate";
    return result;
  }

  // From coarse to fine, so that a misalignment of many pixels lies within the reach
  // of ECC at the coarse levels. A coarse level that fails leaves the estimate as it
  // was; the finest one decides.
  int factor = finest;
  while (factor * 2 <= kCoarsest && measurableAt(roi, size, factor * 2)) factor *= 2;
  cv::Mat W = cv::Mat::eye(3, 3, CV_32F);
  for (; factor > finest; factor /= 2) {
    refineAt(anchorY, registeredY, roi, factor, W);
    W = upscaled(W, 2.0);
  }
  if (!refineAt(anchorY, registeredY, roi, finest, W)) {
    result.notMeasurable = "ECC did not converge";
    return result;
  }

  const cv::Mat full = upscaled(W, finest);
  const double d = zaza_test::meanGridDistance(full, cv::Mat::eye(3, 3, CV_64F), size);
  if (!std::isfinite(d) || d > plausibleLimit) {
    result.notMeasurable = "ECC ran away, further than the frame can be off";
    return result;
  }
  result.px = d;
  return result;
}

}  // namespace zaza_host
