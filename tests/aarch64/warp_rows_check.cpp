// The NEON paths of the warp's row kernels, which use the reciprocal instructions, give
// the bytes of the scalar definitions, which use their portable forms: random planes and
// homographies, rows of every width 0 to 80 at every start offset modulo 4. The luma
// paths also keep what every path must: the identity, flat planes, bilinear values.
#include <gtest/gtest.h>

#include "engine/reciprocal_straddle.h"
#include "engine/warp_rows.h"

#if defined(ZAZA_WARP_NEON)

#include <vector>

#include "engine/warp_rows_properties.h"
#include "engine/warp_rows_vector_check.h"

namespace zaza {
namespace {

TEST(WarpRowsNeon, LumaEqualsTheReference) { zaza_test::expectLumaRowsEqualTheReference(&warp_detail::lumaRowNeon); }

TEST(WarpRowsNeon, IdentityReproducesTheLumaPlane) {
  for (auto kernel : {&warp_detail::lumaRowReference, &warp_detail::lumaRowNeon}) {
    zaza_test::expectIdentityReproducesThePlane(kernel);
  }
}

TEST(WarpRowsNeon, LumaIsBilinearWithinOneLevelAtEveryFraction) {
  for (auto kernel : {&warp_detail::lumaRowReference, &warp_detail::lumaRowNeon}) {
    zaza_test::expectBilinearOnEveryFraction(kernel);
  }
}

TEST(WarpRowsNeon, ChromaEqualsTheReference) {
  zaza_test::expectChromaRowsEqualTheReference(&warp_detail::chromaRowNeon);
}

// The groups take the refined estimate of the instructions, the other columns divide.
TEST(WarpRowsNeon, GroupsUseTheRefinedEstimateAndTheRestDivides) {
  const zaza_test::ReciprocalStraddle c = zaza_test::findReciprocalStraddle();
  ASSERT_TRUE(c.found);
  std::vector<unsigned char> out(16 + 4);
  unsigned char* row = zaza_test::pastBoundary(out, 1);
  warp_detail::lumaRowNeon(c.plane.data(), 64, 2, 64, c.h, 9, 0, row);
  for (unsigned x = 0; x < 9; ++x) EXPECT_EQ(row[x], x >= 3 && x < 7 ? c.grouped : c.divided) << "column " << x;
}

}  // namespace
}  // namespace zaza

#endif  // ZAZA_WARP_NEON
