// Point tracking by normalized cross-correlation: an anchor patch around a point of A
// is searched for in a window of B around the point's predicted position.
#pragma once

#include <opencv2/core.hpp>

namespace zaza {

// Cuts the patchSize patch of A centred on pA (it must lie wholly inside A) and
// searches it in the searchSize window of B centred on pB, clipped to B (it must stay
// at least patch-sized). On success outA is the patch centre (pA on whole pixels),
// outB the matched position in B, and the result is true; on failure both outputs are
// untouched. A prediction that is not finite, or so far outside B that no window could
// be cut, gives false.
bool trackNCCPerGrid(const cv::Mat& A, const cv::Mat& B, const cv::Point_<float>& pA, const cv::Point_<float>& pB,
                     cv::Point_<float>& outA, cv::Point_<float>& outB, const cv::Size_<int>& patchSize,
                     const cv::Size_<int>& searchSize, double threshold);

// As trackNCCPerGrid, but the search window is resampled from B through H (nine
// doubles, row-major, A coordinates to B coordinates) on the grid of whole pixels
// around pA, so that the patch is compared with B as seen from A. outB is the rounded
// position in B of the window pixel nearest to the matched patch centre. A sample
// position that is not finite gives false.
bool trackNCCPerGridWarped(const cv::Mat& A, const cv::Mat& B, const cv::Point_<float>& pA, const cv::Point_<float>& pB,
                           cv::Point_<float>& outA, cv::Point_<float>& outB, const cv::Size_<int>& patchSize,
                           const cv::Size_<int>& searchSize, double threshold, const double* H);

// The value of B at (x, y), a position inside B, as the warped tracker samples it: the
// nearest pixel where the 2 x 2 neighbourhood is busy (activity, the sum of its four
// edge differences, of 51 or more, so that edges are not smeared), else bilinear, each
// term added by one double multiply-add and the running value kept in float. At B's
// last column or row the interpolation runs along the other axis only.
float sampleForWarpedTracking(const cv::Mat& B, double x, double y);

}  // namespace zaza
