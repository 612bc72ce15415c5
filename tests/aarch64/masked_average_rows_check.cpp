// The NEON path of the masked average's blend gives the bytes of its scalar definition
// on random rows of every width 0 to 80 and at the extremes of the sums.
#include <gtest/gtest.h>

#include "blending/masked_average_rows.h"

#if defined(ZAZA_MASKED_AVERAGE_NEON)

#include "blending/masked_average_rows_vector_check.h"

namespace zaza {
namespace {

TEST(MaskedAverageRowsNeon, BlendEqualsTheReference) {
  zaza_test::expectMaskedAverageBlendEqualsTheReference(&masked_average_detail::blendNeon);
}

TEST(MaskedAverageRowsNeon, BlendAtTheExtremes) {
  zaza_test::expectMaskedAverageBlendAtTheExtremes(&masked_average_detail::blendNeon);
}

}  // namespace
}  // namespace zaza

#endif  // ZAZA_MASKED_AVERAGE_NEON
