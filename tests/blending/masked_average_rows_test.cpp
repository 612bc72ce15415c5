// The AVX2 path of the masked average's blend gives the bytes of its scalar definition
// (the NEON path is checked the same way under tests/aarch64).
#include "blending/masked_average_rows.h"

#include <gtest/gtest.h>

#if defined(ZAZA_MASKED_AVERAGE_AVX2)

#include "blending/masked_average_rows_vector_check.h"

namespace zaza {
namespace {

TEST(MaskedAverageRowsAvx2, BlendEqualsTheReference) {
  zaza_test::expectMaskedAverageBlendEqualsTheReference(&masked_average_detail::blendAvx2);
}

TEST(MaskedAverageRowsAvx2, BlendAtTheExtremes) {
  zaza_test::expectMaskedAverageBlendAtTheExtremes(&masked_average_detail::blendAvx2);
}

}  // namespace
}  // namespace zaza

#endif  // ZAZA_MASKED_AVERAGE_AVX2
