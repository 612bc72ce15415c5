// The rectangle of a registered frame that the warped frame covers.
#pragma once

#include <opencv2/core.hpp>

namespace zaza {

// `H` maps anchor coordinates to frame coordinates (3x3 CV_64F). The four frame
// corners are taken back through H^-1 and the largest axis-aligned rectangle inside
// them is intersected with the frame {0, 0, width, height}. A singular H, or a corner
// that does not map to a finite point, gives the whole frame; an empty intersection
// gives {0, 0, 0, 0}.
cv::Rect validRectOfWarp(const cv::Mat& H, cv::Size frameSize);

}  // namespace zaza
