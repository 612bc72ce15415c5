// The AVX2 paths of the masked average's row kernels give the bytes of their scalar
// definitions (the NEON paths are checked the same way under tests/aarch64).
#include "blending/masked_average_rows.h"

#include <gtest/gtest.h>

#if defined(ZAZA_MASKED_AVERAGE_AVX2)

#include "blending/masked_average_rows_vector_check.h"

namespace zaza {
namespace {

TEST(MaskedAverageRowsAvx2, EqualTheReferenceOnRandomRows) {
  zaza_test::expectMaskedAverageRowsEqualTheReference({&masked_average_detail::accumulateAvx2,
                                                       &masked_average_detail::normaliseAvx2,
                                                       &masked_average_detail::blendAvx2});
}

TEST(MaskedAverageRowsAvx2, ExtremeValues) {
  zaza_test::expectMaskedAverageRowsAtTheExtremes({&masked_average_detail::accumulateAvx2,
                                                   &masked_average_detail::normaliseAvx2,
                                                   &masked_average_detail::blendAvx2});
}

TEST(MaskedAverageRowsAvx2, BlendEqualsTheReference) {
  zaza_test::expectMaskedAverageBlendEqualsTheReference({&masked_average_detail::accumulateAvx2,
                                                         &masked_average_detail::normaliseAvx2,
                                                         &masked_average_detail::blendAvx2});
}

}  // namespace
}  // namespace zaza

#endif  // ZAZA_MASKED_AVERAGE_AVX2
