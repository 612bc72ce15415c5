#include "engine/warp_rows.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/reciprocal_straddle.h"
#include "engine/warp_rows_properties.h"
#include "engine/warp_rows_vector_check.h"

namespace zaza {
namespace {

using zaza_test::WarpPlane;

// The scalar definition and every vector path built here.
const zaza_test::WarpRowKernel kLumaPaths[] = {
    &warp_detail::lumaRowReference,
#if defined(ZAZA_WARP_AVX2)
    &warp_detail::lumaRowAvx2,
#endif
};

TEST(WarpRows, IdentityReproducesTheLumaPlaneOnEveryPath) {
  for (zaza_test::WarpRowKernel kernel : kLumaPaths) zaza_test::expectIdentityReproducesThePlane(kernel);
}

TEST(WarpRows, LumaIsBilinearWithinOneLevelAtEveryFractionOnEveryPath) {
  for (zaza_test::WarpRowKernel kernel : kLumaPaths) zaza_test::expectBilinearOnEveryFraction(kernel);
}

#if defined(ZAZA_WARP_AVX2)
TEST(WarpRowsAvx2, LumaEqualsTheReferenceOnRandomRows) {
  zaza_test::expectLumaRowsEqualTheReference(&warp_detail::lumaRowAvx2);
}

TEST(WarpRowsAvx2, ChromaEqualsTheReferenceOnRandomRows) {
  zaza_test::expectChromaRowsEqualTheReference(&warp_detail::chromaRowAvx2);
}
#endif

// The groups of four take the reciprocal from the estimate refined by Newton-Raphson
// steps, the columns outside them divide.
TEST(WarpRows, GroupsUseTheRefinedEstimateAndTheRestDivides) {
  const zaza_test::ReciprocalStraddle c = zaza_test::findReciprocalStraddle();
  ASSERT_TRUE(c.found);
  // A row starting 1 byte after a 4-byte boundary: columns 0..2 are the prefix, 3..6 the
  // first group, 7 and 8 the tail.
  std::vector<unsigned char> out(16 + 4);
  unsigned char* row = zaza_test::pastBoundary(out, 1);
  for (auto kernel : {&warp_detail::lumaRowReference, &lyn1ChannelWarpPerspectiveBLu8LimYawPerRow}) {
    kernel(c.plane.data(), 64, 2, 64, c.h, 9, 0, row);
    for (unsigned x = 0; x < 9; ++x) EXPECT_EQ(row[x], x >= 3 && x < 7 ? c.grouped : c.divided) << "column " << x;
  }
}

// Rows narrower than the alignment prefix plus one group of four: every column is
// written, nothing past the row's end, with the identity's values.
TEST(WarpRows, NarrowRowsStayInsideTheRow) {
  const WarpPlane src(16, 4, 0, 5);
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (unsigned width = 0; width <= 8; ++width) {
    for (unsigned offset = 0; offset < 4; ++offset) {
      std::vector<unsigned char> luma(width + 12, 0x5A), chroma(2 * width + 12, 0x5A);
      unsigned char* row = zaza_test::pastBoundary(luma, offset);
      lyn1ChannelWarpPerspectiveBLu8LimYawPerRow(src.bytes.data(), 16, 4, 16, identity, width, 1, row);
      for (unsigned x = 0; x < width; ++x) EXPECT_EQ(row[x], src.bytes[16 + x]) << width << " " << x;
      for (unsigned char* p = row + width; p < luma.data() + luma.size(); ++p) EXPECT_EQ(*p, 0x5A) << width;
      for (unsigned char* p = luma.data(); p < row; ++p) EXPECT_EQ(*p, 0x5A) << width;

      unsigned char* pairs = chroma.data() + offset;
      lyn2ChannelWarpPerspectiveNNu8PerRow(src.bytes.data(), 8, 4, 16, identity, width, 2, pairs);
      for (unsigned x = 0; x < 2 * width && x < 16; ++x) EXPECT_EQ(pairs[x], src.bytes[32 + x]) << width << " " << x;
      for (unsigned char* p = pairs + 2 * width; p < chroma.data() + chroma.size(); ++p) EXPECT_EQ(*p, 0x5A);
    }
  }
}

}  // namespace
}  // namespace zaza
