// The AVX2 paths of the recursive-pass row kernels give the values of their scalar
// definitions.
#include "denoise/recursive_pass_rows.h"

#include <gtest/gtest.h>

#if defined(ZAZA_RECURSIVE_PASS_AVX2)

#include "denoise/recursive_pass_rows_vector_check.h"

namespace {

TEST(RecursivePassRowsAvx2, EqualTheReference) {
  zaza_test::expectRecursivePassRowsEqualTheReference({&zaza::recursive_pass_detail::horizontalAvx2,
                                                       &zaza::recursive_pass_detail::horizontal2RowsAvx2,
                                                       &zaza::recursive_pass_detail::towardsRowAvx2});
}

}  // namespace

#endif  // ZAZA_RECURSIVE_PASS_AVX2
