// The AVX2 path of the weight map's row kernel gives the bytes of its scalar definition
// (the NEON path is checked the same way under tests/aarch64).
#include "blending/averaging_weight_rows.h"

#include <gtest/gtest.h>

#if defined(ZAZA_AVERAGING_WEIGHTS_AVX2)

#include "blending/averaging_weight_rows_vector_check.h"

namespace zaza {
namespace {

TEST(AveragingWeightRowsAvx2, EqualTheReferenceOnRandomMasks) {
  zaza_test::expectWeightIndicesEqualTheReference(&averaging_weight_detail::weightIndicesAvx2);
}

TEST(AveragingWeightRowsAvx2, ExtremeMasks) {
  zaza_test::expectWeightIndicesAtTheExtremes(&averaging_weight_detail::weightIndicesAvx2);
}

}  // namespace
}  // namespace zaza

#endif  // ZAZA_AVERAGING_WEIGHTS_AVX2
