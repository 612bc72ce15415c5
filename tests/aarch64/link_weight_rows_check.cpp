// The NEON paths of the link-weight row kernels give the bytes of their scalar
// definitions.
#include <gtest/gtest.h>

#include "denoise/link_weight_rows.h"

#if defined(ZAZA_LINK_WEIGHTS_NEON)

#include "denoise/link_weight_rows_vector_check.h"

namespace {

TEST(LinkWeightRowsNeon, EqualTheReference) {
  zaza_test::expectLinkWeightRowsEqualTheReference(
      {&zaza::link_weight_detail::linkWeightsNeon, &zaza::link_weight_detail::squareNeon});
}

}  // namespace

#endif  // ZAZA_LINK_WEIGHTS_NEON
