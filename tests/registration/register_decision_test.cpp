/*
 * Pins the rules that pick the final homography and lower the confidence, with plain values and no
 * images. One table feeds chooseFinalHomography and checks the choice, the confidence step and the
 * outlier flag together; the other tests cover shouldRefine, lowerConfidence and
 * frameIsRegistrable at their limits.
 */
#include "registration/register_decision.h"

#include <gtest/gtest.h>

namespace zaza {
namespace {

TEST(RegisterChoice, DecisionTable) {
  struct Case {
    bool coarseGood;
    int inliers;
    bool accepted;
    int refinedPairs;
    bool refinedGood;
    FinalHomography use;
    float step;
    bool outlierLine;
  };
  // A bad coarse estimate overrides everything else, even 500 inliers. Otherwise 20 inliers is the
  // first count that refines, and the accepted flag matters only once the refined matrix is used.
  const Case cases[] = {
      {true, 19, true, 0, false, FinalHomography::kCoarse, 0.75f, false},   // too few to refine
      {true, 19, false, 0, false, FinalHomography::kCoarse, 0.75f, false},  // flag not consulted
      {true, 20, true, 50, true, FinalHomography::kRefined, 0.0f, false},
      {true, 20, false, 50, true, FinalHomography::kRefined, 0.5f, true},
      {true, 20, true, 50, false, FinalHomography::kCoarse, 0.5f, false},  // refined fails its check
      {true, 20, false, 50, false, FinalHomography::kCoarse, 0.5f, false},
      {true, 20, true, 3, false, FinalHomography::kCoarse, 0.5f, false},  // 1..3 pairs: zero matrix
      {true, 20, true, 0, true, FinalHomography::kCoarse, 0.5f, false},   // none tracked: keep coarse
      {false, 500, true, 0, false, FinalHomography::kNone, 0.0f, false},
      {false, 0, false, 0, false, FinalHomography::kNone, 0.0f, false},
  };
  for (const Case& c : cases) {
    const RegisterChoice r = chooseFinalHomography(c.coarseGood, c.inliers, c.accepted, c.refinedPairs, c.refinedGood);
    EXPECT_EQ(r.use, c.use) << c.inliers << " " << c.refinedPairs;
    // Exact comparison is sound because 0, 0.5 and 0.75 have exact float forms.
    EXPECT_EQ(r.confidenceStep, c.step) << c.inliers << " " << c.refinedPairs;
    EXPECT_EQ(r.tooManyOutliers, c.outlierLine) << c.inliers << " " << c.refinedPairs;
  }
  EXPECT_FALSE(shouldRefine(true, 19));
  EXPECT_TRUE(shouldRefine(true, 20));
  EXPECT_FALSE(shouldRefine(false, 1000));
}

TEST(RegisterChoice, ConfidenceSteps) {
  // The step is divided by the third argument: 1 - 0.75 / 7 = 0.892857.
  EXPECT_EQ(lowerConfidence(1.0f, 0.75f, 7), 0.892857134f);
  EXPECT_EQ(lowerConfidence(1.0f, 0.5f, 7), 0.928571403f);
  EXPECT_EQ(lowerConfidence(1.0f, 0.75f, 1), 0.25f);
  // 0.25 - 0.75 would be negative, so the result stops at 0; a divisor of 0 also ends at 0.
  EXPECT_EQ(lowerConfidence(0.25f, 0.75f, 1), 0.0f);
  EXPECT_EQ(lowerConfidence(0.0f, 0.5f, 1), 0.0f);
  EXPECT_EQ(lowerConfidence(1.0f, 0.5f, 0), 0.0f);
}

TEST(RegisterChoice, MinimumFrameSize) {
  EXPECT_TRUE(frameIsRegistrable(8, 8));
  EXPECT_FALSE(frameIsRegistrable(7, 8));
  EXPECT_FALSE(frameIsRegistrable(8, 7));
  EXPECT_FALSE(frameIsRegistrable(0, 0));
}

}  // namespace
}  // namespace zaza
