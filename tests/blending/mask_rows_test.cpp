// The mask's byte row kernels: the AVX2 path against the scalar definitions.
#include "blending/mask_rows.h"

#include <gtest/gtest.h>

#include "blending/mask_rows_vector_check.h"

namespace zaza {
namespace {

#if defined(ZAZA_MASK_ROWS_AVX2)
TEST(MaskRowsAvx2, EqualTheReference) {
  zaza_test::expectMaskRowsEqualTheReference({&mask_rows_detail::thresholdAvx2, &mask_rows_detail::motionFoldAvx2});
}
#endif

}  // namespace
}  // namespace zaza
