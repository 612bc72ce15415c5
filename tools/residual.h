// How far a registered frame is still from the anchor, measured independently of the
// library by OpenCV's enhanced correlation (ECC).
#pragma once

#include <opencv2/core.hpp>
#include <optional>

namespace zaza_host {

// What the measurement gives: the misalignment in pixels, or why there is none.
struct ResidualMeasure {
  std::optional<double> px;
  const char* notMeasurable = nullptr;  // the reason, when px is empty
};

// Residual misalignment of a registered frame against the anchor, in pixels: the
// homography W with registered(W p) = anchor(p) up to gain and offset is estimated by
// ECC inside the valid rectangle, from coarse to fine down to half size for frames of
// 256 pixels per side and more, and its mean displacement over the frame is returned.
// For a frame rendered through H and registered through Hr, W = Hr^-1 H, so this is
// how far the applied homography is from the true one.
//
// Not measurable: a valid rectangle too small for ECC, ECC failing to converge at the
// finest scale, or a result that is not finite or moves points by more than
// `plausibleLimit` pixels, which the caller sets to what the frame can at most be off
// (its true motion plus a margin): beyond it ECC has run away, not measured.
ResidualMeasure residualMisalignment(const cv::Mat& anchorY, const cv::Mat& registeredY, const cv::Rect& roi,
                                     double plausibleLimit);

}  // namespace zaza_host
