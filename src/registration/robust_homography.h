// Robust homography estimation from point pairs with outliers: minimal samples of four
// pairs scored by inlier count (RANSAC) or by the truncated quadratic cost of MSAC, an
// adaptive iteration bound, optional local optimisation of the best MSAC models, and a
// final least-squares fit on the inliers.
//
// This is the library's own findHomography. OpenCV has a function of the same name
// whose method codes mean other algorithms: always call this one qualified.
#pragma once

#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

#include "registration/registration_types.h"

namespace zaza {

enum HomographyMethod {
  kHomographyRansac = 8,   // best model by inlier count
  kHomographyMsac = 16,    // best model by MSAC cost
  kHomographyMsacLo = 32,  // MSAC, then local optimisation of the best models
};

// Iterations needed for 99 % confidence of one outlier-free sample of four pairs at
// inlier ratio q (q is taken as at least 0.2, so the bound never exceeds 2876).
int homographyIterationBound(double q);

// The 3x3 CV_64F homography mapping points1 onto points2 (pair i in position i), or an
// empty matrix when no model is found. mask becomes n x 1 CV_8U with 1 at every inlier
// pair; it is left untouched when there are fewer than four pairs. Pairs are named by
// 16-bit indices, so only the first 65536 take part; the mask is 0 for any beyond. The
// same input always gives the same result.
cv::Mat findHomography(const std::vector<cv::Point2f>& points1, const std::vector<cv::Point2f>& points2, int method,
                       cv::Mat& mask);

// Refits from random subsets of 20 of the given inliers and re-scores every pair of
// allIndices at three thresholds. Returns true when a model lowered score while keeping
// at least 80 % of inlierCount inliers; then score, bestInliers (numPoints entries, the
// first bestCount of them the inliers) and bestCount hold the best such model. corr is
// left pointing at allIndices.
bool LocalOptimizedMsac(lynCorrespondences& corr, const std::vector<uint16_t>& allIndices,
                        const std::vector<uint16_t>& inliers, int inlierCount, float& score,
                        std::vector<uint16_t>& bestInliers, int& bestCount);

}  // namespace zaza
