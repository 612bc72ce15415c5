// The box blur's row kernels: the scaling's saturation of large sums, and the AVX2
// path against the scalar definitions.
#include "blending/box_blur_rows.h"

#include <gtest/gtest.h>

#include <vector>

#include "blending/box_blur_rows_vector_check.h"

namespace zaza {
namespace {

// Sums whose shifted value passes 32767 give 255, not the wrapped 16-bit value; the
// rest scale by mult / 2^(15 + shift) with rounding. 3641 is the factor of a 3 x 3
// window, 297 with shift 2 that of 21 x 21.
TEST(BoxBlurRows, ScaleRoundsAndSaturates) {
  const struct {
    uint32_t sum;
    int shift;
    int16_t mult;
    int want;
  } cases[] = {
      {1000, 0, 3641, 111},       {1004, 0, 3641, 112},       {9 * 255, 0, 3641, 255},     {0, 0, 3641, 0},
      {441 * 255, 2, 297, 255},   {441 * 100, 2, 297, 100},   {529 * 255, 2, 297, 255},  // 23 x 23 window, even 22
      {32768u << 2, 2, 297, 255}, {65536u << 2, 2, 297, 255}, {0xffffffffu, 0, 3641, 255},
  };
  for (const auto& c : cases) {
    uint8_t out = 0;
    lynBoxBlurScalePerRow(&c.sum, 1, c.shift, c.mult, &out);
    EXPECT_EQ(c.want, out) << c.sum << " >> " << c.shift << " * " << c.mult;
  }
}

#if defined(ZAZA_BOX_BLUR_AVX2)
TEST(BoxBlurRowsAvx2, EqualTheReference) {
  zaza_test::expectBoxBlurRowsEqualTheReference(
      {&box_blur_detail::columnSumsAvx2, &box_blur_detail::windowSumsAvx2, &box_blur_detail::scaleAvx2});
}
#endif

}  // namespace
}  // namespace zaza
