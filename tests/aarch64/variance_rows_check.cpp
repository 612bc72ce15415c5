// The NEON paths of the variance classification's row kernels give the values of
// their scalar definitions.
#include <gtest/gtest.h>

#include "blending/variance_rows.h"

#if defined(ZAZA_VARIANCE_ROWS_NEON)

#include "blending/variance_rows_vector_check.h"

namespace {

TEST(VarianceRowsNeon, EqualTheReference) {
  zaza_test::expectVarianceRowsEqualTheReference(
      {&zaza::variance_rows_detail::absDiffIntegralNeon, &zaza::variance_rows_detail::classesNeon});
}

}  // namespace

#endif  // ZAZA_VARIANCE_ROWS_NEON
