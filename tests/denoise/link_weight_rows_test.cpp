// The AVX2 paths of the link-weight row kernels give the bytes of their scalar
// definitions.
#include "denoise/link_weight_rows.h"

#include <gtest/gtest.h>

#if defined(ZAZA_LINK_WEIGHTS_AVX2)

#include "denoise/link_weight_rows_vector_check.h"

namespace {

TEST(LinkWeightRowsAvx2, EqualTheReference) {
  zaza_test::expectLinkWeightRowsEqualTheReference(
      {&zaza::link_weight_detail::linkWeightsAvx2, &zaza::link_weight_detail::squareAvx2});
}

}  // namespace

#endif  // ZAZA_LINK_WEIGHTS_AVX2
