// The AVX2 paths of the final mixing's row kernels give the bytes of their scalar
// definitions (the NEON paths are checked the same way under tests/aarch64).
#include "blending/final_mixing_rows.h"

#include <gtest/gtest.h>

#if defined(ZAZA_FINAL_MIXING_AVX2)

#include "blending/final_mixing_rows_vector_check.h"

namespace zaza {
namespace {

TEST(FinalMixingRowsAvx2, EqualTheReferenceOnRandomRows) {
  zaza_test::expectMixingRowsEqualTheReference(
      {&final_mixing_detail::anchorAverageAvx2, &final_mixing_detail::balanceLumaAvx2, &balanceChromaRow});
}

TEST(FinalMixingRowsAvx2, ExtremeValues) {
  zaza_test::expectMixingRowsAtTheExtremes(
      {&final_mixing_detail::anchorAverageAvx2, &final_mixing_detail::balanceLumaAvx2, &balanceChromaRow});
}

}  // namespace
}  // namespace zaza

#endif  // ZAZA_FINAL_MIXING_AVX2
