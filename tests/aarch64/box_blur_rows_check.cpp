// The NEON paths of the box blur's row kernels give the bytes of their scalar
// definitions.
#include <gtest/gtest.h>

#include "blending/box_blur_rows.h"

#if defined(ZAZA_BOX_BLUR_NEON)

#include "blending/box_blur_rows_vector_check.h"

namespace {

TEST(BoxBlurRowsNeon, EqualTheReference) {
  zaza_test::expectBoxBlurRowsEqualTheReference({&zaza::box_blur_detail::columnSumsNeon,
                                                 &zaza::box_blur_detail::windowSumsNeon,
                                                 &zaza::box_blur_detail::scaleNeon});
}

}  // namespace

#endif  // ZAZA_BOX_BLUR_NEON
