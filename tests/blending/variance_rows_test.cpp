// The variance classification's row kernels: the AVX2 path against the scalar
// definitions.
#include "blending/variance_rows.h"

#include <gtest/gtest.h>

#include "blending/variance_rows_vector_check.h"

namespace zaza {
namespace {

#if defined(ZAZA_VARIANCE_ROWS_AVX2)
TEST(VarianceRowsAvx2, EqualTheReference) {
  zaza_test::expectVarianceRowsEqualTheReference(
      {&variance_rows_detail::absDiffIntegralAvx2, &variance_rows_detail::classesAvx2});
}
#endif

}  // namespace
}  // namespace zaza
