// The NEON path of the weight map's row kernel gives the bytes of its scalar definition
// on random mask rows of 1 to 12 and 90 frames, every width 0 to 80, and on uniform
// masks at the edges of the weight classes.
#include <gtest/gtest.h>

#include "blending/averaging_weight_rows.h"

#if defined(ZAZA_AVERAGING_WEIGHTS_NEON)

#include "blending/averaging_weight_rows_vector_check.h"

namespace zaza {
namespace {

TEST(AveragingWeightRowsNeon, EqualTheReferenceOnRandomMasks) {
  zaza_test::expectWeightIndicesEqualTheReference(&averaging_weight_detail::weightIndicesNeon);
}

TEST(AveragingWeightRowsNeon, ExtremeMasks) {
  zaza_test::expectWeightIndicesAtTheExtremes(&averaging_weight_detail::weightIndicesNeon);
}

}  // namespace
}  // namespace zaza

#endif  // ZAZA_AVERAGING_WEIGHTS_NEON
