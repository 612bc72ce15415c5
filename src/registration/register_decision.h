// The decisions of the registration driver that depend on numbers only: whether a
// frame is large enough to be registered at all, which estimate warps the frame, and
// how the registration confidence is lowered for a doubtful estimate.
#pragma once

#include <cstdint>

#include "orvix_zaza_t4.h"

namespace zaza {

// Smallest frame, in luma pixels per side, that is registered. Below it the four
// pyramid levels are not all at least one pixel on each side (level 3 is an eighth of
// the frame when it is not reduced first) and the warp's first vector group of four
// chroma pairs does not fit in a row. Smaller frames are copied unwarped and get the
// whole-frame rectangle.
constexpr int kMinRegisterWidth = ZAZA_MIN_REGISTER_SIZE;
constexpr int kMinRegisterHeight = ZAZA_MIN_REGISTER_SIZE;

inline bool frameIsRegistrable(int width, int height) {
  return width >= kMinRegisterWidth && height >= kMinRegisterHeight;
}

// Fewest inlier points of the coarse estimate for which it is refined locally.
constexpr int kMinInliersToRefine = 20;
// Fewest tracked pairs for which the local fit can give a homography.
constexpr int kMinPairsToFit = 4;

enum class FinalHomography { kNone, kCoarse, kRefined };

struct RegisterChoice {
  FinalHomography use = FinalHomography::kNone;
  float confidenceStep = 0.0f;   // k of the step; 0 for no step
  bool tooManyOutliers = false;  // log the outlier line
};

// Before the refinement: is it run at all?
inline bool shouldRefine(bool coarseGood, int inlierPoints) {
  return coarseGood && inlierPoints >= kMinInliersToRefine;
}

// The choice of the final homography. `refinedPairs` and `refinedGood` are read only
// when the refinement ran. Fewer than four tracked pairs give no refined model: the
// coarse estimate is kept with the 0.5 step (also for none at all, whose fallback
// identity would otherwise pass every check and throw a good estimate away).
RegisterChoice chooseFinalHomography(bool coarseGood, int inlierPoints, bool accepted, int refinedPairs,
                                     bool refinedGood);

// One confidence step with k: max(confidence - k / N, 0) in single precision, N the
// number of frames of the burst; N = 0 gives 0.
float lowerConfidence(float confidence, float k, uint32_t nFrames);

}  // namespace zaza
