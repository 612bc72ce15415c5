// Least-squares homography fit over a correspondence set, and the two evaluations that
// sort pairs into inliers and outliers of a model.
//
// A model is nine floats h0 .. h8 in row order, mapping (x, y) of the first set to
// ((h0 x + h1 y + h2) / w, (h3 x + h4 y + h5) / w) with w = h6 x + h7 y + h8.
#pragma once

#include "registration/registration_types.h"

namespace zaza {

// Outcome of fitHomography.
enum class HomographyFit {
  kSolvedSingle,  // H is the least-squares solution, h8 = 1, solved in single precision
  kSolvedDouble,  // the same, solved in double precision
  kTooFew,        // fewer than four indices: all nine entries 0
  kUnsolved,      // the normal equations could not be factored: h0 .. h7 = 0, h8 = 1
  kDegenerate,    // collinear or coincident points, or no finite solution: h0 .. h7 = 0, h8 = 1
};

// Fits H to the indexed pairs (h8 fixed at 1, raw coordinates), in single precision,
// falling back to double precision when the normal equations are badly conditioned or
// cannot be factored in single precision.
HomographyFit fitHomography(const lynCorrespondences& corr, float* H);

// fitHomography without its outcome.
void lynGeomHomographyFitf32(const lynCorrespondences* corr, float* H);

// Appends the index of every indexed pair whose squared reprojection error is below 1
// to inliers and counts them (the count starts at 0). Returns 0 when every indexed
// pair is an inlier, -1 otherwise.
int lynGeomHomographyEvaluatef32(const lynCorrespondences* corr, const float* H, unsigned short* inliers, int* count);

// Like lynGeomHomographyEvaluatef32 with the inlier test "squared error below
// threshold", and a truncated quadratic cost: each inlier adds its squared error to
// *score, each outlier 1.0; the score is then divided by numIndices. *score is not
// reset: it continues from the caller's value.
int lynGeomHomographyEvaluateMsacf32(const lynCorrespondences* corr, const float* H, float threshold,
                                     unsigned short* inliers, int* count, float* score);

}  // namespace zaza
