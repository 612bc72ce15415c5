// The NEON path of lynLUT8ApproxPerRow gives the bytes of its scalar path.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/segment_lut.h"
#include "engine/segment_lut_vector_check.h"

namespace {

TEST(SegmentLutAarch64, NeonEqualsScalarForEveryWidthAndOffset) {
  zaza_test::expectSegmentLutVectorPathEqualsScalarPath();
}

// Source and destination are the same buffer here, so a path that reads a pixel again after
// storing over it gives different bytes.
TEST(SegmentLutAarch64, NeonWorksInPlace) {
  std::mt19937 rng(7);
  unsigned char base[32];
  signed char slope[32];
  zaza_test::randomSegmentTable(rng, base, slope);
  // Against 16-byte registers, 15 falls short of one, 16 fills it, and 24, 37 and 600 leave 8, 5
  // and 8 bytes over.
  for (uint32_t width : {15u, 16u, 24u, 37u, 600u}) {
    std::vector<unsigned char> row(width), want(width);
    for (unsigned char& s : row) s = static_cast<unsigned char>(rng());
    // Must run first, since the next call overwrites row, its own input.
    zaza::lynLUT8ApproxPerRowScalar(row.data(), width, base, slope, want.data());
    zaza::lynLUT8ApproxPerRow(row.data(), width, base, slope, row.data());
    EXPECT_EQ(row, want) << "width " << width;
  }
}

}  // namespace
