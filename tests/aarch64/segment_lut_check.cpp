// The NEON path of lynLUT8ApproxPerRow gives the bytes of its scalar path.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/segment_lut.h"
#include "support/guarded_buffer.h"

namespace {

using zaza_test::GuardedRow;

TEST(SegmentLutAarch64, NeonEqualsScalarForEveryWidthAndOffset) {
  std::mt19937 rng(104);
  unsigned char base[32];
  signed char slope[32];
  for (uint32_t width = 0; width <= 600; ++width) {
    // Raw tables reach both clamps; every 8th width uses a table built from a curve.
    if (width % 8 == 0) {
      unsigned char curve[256];
      for (unsigned char& c : curve) c = static_cast<unsigned char>(rng());
      zaza::buildSegmentLUT(curve, base, slope);
    } else {
      for (int k = 0; k < 32; ++k) {
        base[k] = static_cast<unsigned char>(rng());
        slope[k] = static_cast<signed char>(rng());
      }
    }
    for (std::size_t offset = 0; offset < 16; ++offset) {
      std::vector<unsigned char> src(offset + width);
      for (unsigned char& s : src) s = static_cast<unsigned char>(rng());
      const std::size_t dstOffset = (offset * 7) & 15;
      GuardedRow neon(width, dstOffset), scalar(width, dstOffset);
      zaza::lynLUT8ApproxPerRow(src.data() + offset, width, base, slope, neon.data());
      zaza::lynLUT8ApproxPerRowScalar(src.data() + offset, width, base, slope, scalar.data());
      ASSERT_TRUE(neon.intactExcept(width)) << "width " << width << " offset " << offset;
      ASSERT_EQ(0, std::memcmp(neon.data(), scalar.data(), width)) << "width " << width << " offset " << offset;
    }
  }
}

TEST(SegmentLutAarch64, NeonWorksInPlace) {
  std::mt19937 rng(7);
  unsigned char base[32];
  signed char slope[32];
  for (int k = 0; k < 32; ++k) {
    base[k] = static_cast<unsigned char>(rng());
    slope[k] = static_cast<signed char>(rng());
  }
  for (uint32_t width : {15u, 16u, 24u, 37u, 600u}) {
    std::vector<unsigned char> row(width), want(width);
    for (unsigned char& s : row) s = static_cast<unsigned char>(rng());
    zaza::lynLUT8ApproxPerRowScalar(row.data(), width, base, slope, want.data());
    zaza::lynLUT8ApproxPerRow(row.data(), width, base, slope, row.data());
    EXPECT_EQ(row, want) << "width " << width;
  }
}

}  // namespace
