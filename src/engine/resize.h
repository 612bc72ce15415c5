// Downscaling resize. For 8-bit one- and two-channel images that shrink in both
// directions the image is first reduced by 4 or by 2 with the box-mean row operations,
// then matched to the requested size with area interpolation; every other case goes to
// cv::resize (area) or, at the same size, to a copy. A size of zero area requests the
// quarter size, ceil(cols / 4) x ceil(rows / 4), which then comes entirely from the by-4
// reduction, written straight into dst.
//
// dst may be the same object as src. One-channel reductions run on the calling thread;
// two-channel reductions run on the worker pool, so this must not be called from a pool
// worker. Errors of the matrix library (a negative size, allocation failure) pass to the
// caller as its exceptions.
#pragma once

#include <opencv2/core.hpp>

namespace zaza {

// fx, fy, interpolation and the last argument are accepted and not read.
void lynResize(const cv::Mat& src, cv::Mat& dst, cv::Size dsize, double fx, double fy, int interpolation, int);

}  // namespace zaza
