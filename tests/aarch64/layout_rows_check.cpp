// The NEON paths of the eight-lane layout's per-row kernels give the bytes of their
// scalar definitions.
#include <gtest/gtest.h>

#include "denoise/layout_rows.h"

#if defined(ZAZA_LAYOUT_NEON)

#include "denoise/layout_rows_vector_check.h"

namespace {

TEST(LayoutRowsNeon, EqualTheReference) {
  namespace d = zaza::layout_detail;
  zaza_test::expectLayoutRowsEqualTheReference({&d::interleave8Neon, &d::interleave4PairsNeon, &d::deinterleave8Neon,
                                                &d::deinterleavePairsNeon, &d::widenBy128Neon, &d::narrowBy128Neon,
                                                &d::absGradientXNeon, &d::absDiffNeon, &d::takeEvenNeon,
                                                &d::duplicateToPairsNeon, &d::upsampleMaskNeon});
}

}  // namespace

#endif  // ZAZA_LAYOUT_NEON
