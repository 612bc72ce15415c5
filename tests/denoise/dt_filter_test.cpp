// The filter object as constructed: empty work images and the segment table of the
// weight curve 256 * 2^(-i/256).
#include "denoise/dt_filter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/segment_lut.h"

namespace {

TEST(DTFilterObject, FreshObjectHasEmptyImagesAndTheWeightTable) {
  const zaza::LynDTFilter f;
  EXPECT_TRUE(f._interleavedImg.empty());
  EXPECT_TRUE(f._alphaMaskHort.empty());
  EXPECT_TRUE(f._alphaMaskVert.empty());
  EXPECT_TRUE(f._maskRing.empty());

  const int base[32] = {255, 251, 245, 240, 235, 230, 225, 220, 215, 211, 206, 202, 197, 193, 189, 185,
                        181, 177, 173, 170, 166, 162, 159, 156, 152, 149, 146, 143, 140, 137, 134, 131};
  const int slope[32] = {-5, -6, -5, -6, -6, -6, -5, -5, -5, -5, -5, -5, -3, -3, -5, -3,
                         -3, -3, -3, -5, -3, -3, -3, -3, -3, -3, -3, -3, -3, -3, -3, -3};
  ASSERT_EQ(32u, f._lutBase.size());
  ASSERT_EQ(32u, f._lutSlope.size());
  for (int k = 0; k < 32; ++k) {
    EXPECT_EQ(base[k], f._lutBase[k]) << "segment " << k;
    EXPECT_EQ(slope[k], f._lutSlope[k]) << "segment " << k;
  }
}

// The curve entries themselves, against the real curve, and the table against the curve.
TEST(DTFilterObject, TableStaysWithinOneOfTheCurve) {
  const zaza::LynDTFilter f;
  EXPECT_EQ(255, zaza::weightCurveEntry(0));  // 256 saturates
  EXPECT_EQ(128, zaza::weightCurveEntry(255));
  for (int i = 0; i < 256; ++i) {
    const double exact = std::min(255.0, 256.0 * std::pow(2.0, -i / 256.0));
    const int t = zaza::weightCurveEntry(i);
    EXPECT_LE(std::fabs(t - exact), 0.5 + 1e-9) << i;
    const int v = zaza::evalSegmentLUT(f._lutBase.data(), f._lutSlope.data(), static_cast<unsigned char>(i));
    EXPECT_LE(std::abs(v - t), 1) << i;
  }
}

}  // namespace
