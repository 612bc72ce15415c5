// The NEON paths of the mask's byte row kernels give the bytes of their scalar
// definitions.
#include <gtest/gtest.h>

#include "blending/mask_rows.h"

#if defined(ZAZA_MASK_ROWS_NEON)

#include "blending/mask_rows_vector_check.h"

namespace {

TEST(MaskRowsNeon, EqualTheReference) {
  zaza_test::expectMaskRowsEqualTheReference(
      {&zaza::mask_rows_detail::thresholdNeon, &zaza::mask_rows_detail::motionFoldNeon});
}

}  // namespace

#endif  // ZAZA_MASK_ROWS_NEON
