// The NEON paths of the final mixing's row kernels give the bytes of their scalar
// definitions on random rows of every width 0 to 80 and at the extremes.
#include <gtest/gtest.h>

#include "blending/final_mixing_rows.h"

#if defined(ZAZA_FINAL_MIXING_NEON)

#include "blending/final_mixing_rows_vector_check.h"

namespace zaza {
namespace {

TEST(FinalMixingRowsNeon, EqualTheReferenceOnRandomRows) {
  zaza_test::expectMixingRowsEqualTheReference(
      {&final_mixing_detail::anchorAverageNeon, &final_mixing_detail::balanceLumaNeon, &balanceChromaRow});
}

TEST(FinalMixingRowsNeon, ExtremeValues) {
  zaza_test::expectMixingRowsAtTheExtremes(
      {&final_mixing_detail::anchorAverageNeon, &final_mixing_detail::balanceLumaNeon, &balanceChromaRow});
}

}  // namespace
}  // namespace zaza

#endif  // ZAZA_FINAL_MIXING_NEON
