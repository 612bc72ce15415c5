// The NEON paths of the masked average's row kernels give the bytes of their scalar
// definitions on random rows of every width 0 to 80 and at the extremes of the sums.
#include <gtest/gtest.h>

#include "blending/masked_average_rows.h"

#if defined(ZAZA_MASKED_AVERAGE_NEON)

#include "blending/masked_average_rows_vector_check.h"

namespace zaza {
namespace {

TEST(MaskedAverageRowsNeon, EqualTheReferenceOnRandomRows) {
  zaza_test::expectMaskedAverageRowsEqualTheReference({&masked_average_detail::accumulateNeon,
                                                       &masked_average_detail::normaliseNeon,
                                                       &masked_average_detail::blendNeon});
}

TEST(MaskedAverageRowsNeon, ExtremeValues) {
  zaza_test::expectMaskedAverageRowsAtTheExtremes({&masked_average_detail::accumulateNeon,
                                                   &masked_average_detail::normaliseNeon,
                                                   &masked_average_detail::blendNeon});
}

TEST(MaskedAverageRowsNeon, BlendEqualsTheReference) {
  zaza_test::expectMaskedAverageBlendEqualsTheReference({&masked_average_detail::accumulateNeon,
                                                         &masked_average_detail::normaliseNeon,
                                                         &masked_average_detail::blendNeon});
}

}  // namespace
}  // namespace zaza

#endif  // ZAZA_MASKED_AVERAGE_NEON
