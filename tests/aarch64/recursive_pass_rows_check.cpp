// The NEON paths of the recursive-pass row kernels give the values of their scalar
// definitions.
#include <gtest/gtest.h>

#include "denoise/recursive_pass_rows.h"

#if defined(ZAZA_RECURSIVE_PASS_NEON)

#include "denoise/recursive_pass_rows_vector_check.h"

namespace {

TEST(RecursivePassRowsNeon, EqualTheReference) {
  zaza_test::expectRecursivePassRowsEqualTheReference({&zaza::recursive_pass_detail::horizontalNeon,
                                                       &zaza::recursive_pass_detail::horizontal2RowsNeon,
                                                       &zaza::recursive_pass_detail::towardsRowNeon});
}

}  // namespace

#endif  // ZAZA_RECURSIVE_PASS_NEON
