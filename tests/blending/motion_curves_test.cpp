// The logistic motion curve and its stretched form.
#include "blending/motion_curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zaza {
namespace {

TEST(MotionCurve, LogisticValuesForTwoCentres) {
  const struct {
    float centre;
    std::vector<int> head;  // d = 0 .. head.size() - 1; 255 from there on
  } cases[] = {
      {16.0f, {0,  0,   0,   0,   1,   1,   2,   3,   5,   7,   12,  19,  30,  46,  69,
               96, 127, 159, 186, 208, 225, 236, 243, 248, 250, 252, 253, 254, 254, 255}},
      {8.0f, {0, 3, 8, 15, 26, 43, 65, 93, 125, 157, 185, 208, 224, 235, 243, 247, 250, 252, 253, 254, 254}},
  };
  for (const auto& c : cases) {
    const std::vector<unsigned char> curve = motionCurve(c.centre, 2.0f);
    ASSERT_EQ(256u, curve.size());
    for (size_t d = 0; d < 256; ++d) {
      const int want = d < c.head.size() ? c.head[d] : 255;
      EXPECT_EQ(want, curve[d]) << "centre " << c.centre << " d " << d;
    }
  }
}

TEST(MotionCurve, StretchedByGain) {
  const std::vector<unsigned char> curve = motionCurve(16.0f, 2.0f);
  const std::vector<unsigned char> stretched = stretchedCurve(curve, 1.3f);
  EXPECT_EQ(46, stretched[10]);   // curve[13]
  EXPECT_EQ(254, stretched[22]);  // curve[28]
  for (int d = 23; d < 256; ++d) EXPECT_EQ(255, stretched[d]) << d;
  EXPECT_EQ(curve, stretchedCurve(curve, 1.0f));
  // A gain that would index outside the curve holds the index at its ends.
  const std::vector<unsigned char> first(256, curve[0]);
  EXPECT_EQ(first, stretchedCurve(curve, -2.0f));
  EXPECT_EQ(first, stretchedCurve(curve, std::nanf("")));
  EXPECT_EQ(255, stretchedCurve(curve, INFINITY)[1]);
}

}  // namespace
}  // namespace zaza
