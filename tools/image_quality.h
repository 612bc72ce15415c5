// Measures of the merge that the host tool prints: the error of a plane against a
// clean reference, and the noise of a plane estimated from the plane alone.
#pragma once

#include <opencv2/core.hpp>

namespace zaza_host {

struct PlaneError {
  double rms = 0;   // root mean square of the difference, in 8-bit levels
  double psnr = 0;  // 20 log10(255 / rms) in dB; +infinity when the planes are equal
};

// The error of `plane` against `reference` (same size and type, any channel count,
// 8-bit), over all their samples. Both must be non-empty.
PlaneError planeError(const cv::Mat& plane, const cv::Mat& reference);

// An estimate of the standard deviation of white noise in an 8-bit one-channel plane:
// the median absolute value of the finest diagonal detail of 2 x 2 blocks,
// (a - b - c + d) / 2, divided by 0.6745. Edges and texture raise only a few of these
// details, so the median follows the noise. Returns 0 for a plane smaller than 2 x 2.
double highPassNoiseSigma(const cv::Mat& plane);

}  // namespace zaza_host
