// How far a registered frame is still from the anchor, measured independently of the
// library by OpenCV's enhanced correlation (ECC).
#pragma once

#include <opencv2/core.hpp>
#include <optional>

namespace zaza_host {

// Residual misalignment of a registered frame against the anchor, in pixels: the
// homography W with registered(W p) = anchor(p) up to gain and offset is estimated by
// ECC inside the valid rectangle, from coarse to fine down to half size for frames of
// 256 pixels per side and more, and its mean displacement over the frame is returned.
// For a frame rendered through H and registered through Hr, W = Hr^-1 H, so this is
// how far the applied homography is from the true one.
//
// Empty when it cannot be measured: a valid rectangle too small for ECC, ECC not
// converging, or a result that is not finite or moves points by more than half the
// frame's smaller side (ECC has run away).
std::optional<double> residualMisalignment(const cv::Mat& anchorY, const cv::Mat& registeredY, const cv::Rect& roi);

}  // namespace zaza_host
