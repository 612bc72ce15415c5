// What the two halves of the filter need of their inputs. Each check returns null when
// the inputs fit, else a short text naming what does not.
#pragma once

#include <opencv2/core.hpp>

namespace zaza {

// srcY and guide CV_8UC1 of one size, even and at least 4o x 2o (o = 6 for a height that
// is a multiple of 4, else 7: 24 x 12 or 28 x 14), a mask, when given, CV_8UC1.
const char* lumaInputFault(const cv::Mat& guide, const cv::Mat& srcY, const cv::Mat& mask);

// srcVU CV_8UC2 of at least 12 x 12, a CV_8UC1 guide of at least twice the tile size in
// each direction, a mask, when given, CV_8UC1.
const char* chromaInputFault(const cv::Mat& guide, const cv::Mat& srcVU, const cv::Mat& mask);

}  // namespace zaza
