/*
 * Picks the homography that warps the frame and computes the confidence lowered for a doubtful
 * one.
 */
#include "registration/register_decision.h"

namespace zaza {

RegisterChoice chooseFinalHomography(bool coarseGood, int inlierPoints, bool accepted, int refinedPairs,
                                     bool refinedGood) {
  RegisterChoice c;
  if (shouldRefine(coarseGood, inlierPoints)) {
    if (refinedPairs >= kMinPairsToFit && refinedGood) {
      c.use = FinalHomography::kRefined;
      // A refined model is used even when the coarse estimate was not accepted; only the
      // confidence pays for it.
      if (!accepted) {
        c.tooManyOutliers = true;
        c.confidenceStep = 0.5f;
      }
    } else {
      c.use = FinalHomography::kCoarse;
      c.confidenceStep = 0.5f;
    }
  } else if (coarseGood) {
    c.use = FinalHomography::kCoarse;
    c.confidenceStep = 0.75f;
  }
  return c;
}

float lowerConfidence(float confidence, float k, uint32_t nFrames) {
  const float n = static_cast<float>(nFrames);
  // With confidence 1, k 0.5 and 8 frames this gives 0.9375.
  const float v = confidence + (-k / n);
  return v > 0.0f ? v : 0.0f;
}

}  // namespace zaza
