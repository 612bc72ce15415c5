/*
 * Picks the row kernels when compiling, from the macros that the header sets for the target, and
 * holds the scalar definitions. These also finish the columns left over by the vector loops, so a
 * change to their rounding or case order must be made in the vector paths too, or results would
 * differ between columns of one row.
 */
#include "blending/mask_rows.h"

#include <algorithm>
#include <cmath>

#include "engine/saturate.h"

namespace zaza {
namespace {

uint8_t saturateToByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The pull of a running value d above the motion value l toward l.
uint8_t blendToward(uint8_t d, uint8_t l, float alpha) {
  // The product with l is rounded before the fused step rounds once more; the vector paths keep
  // this order to give equal bytes. With alpha 0.5, d 200 and l 100, 50 + 100 gives 150.
  const float pull = (1.0f - alpha) * static_cast<float>(l);
  return saturateToByte(truncToInt32(std::fma(alpha, static_cast<float>(d), pull)));
}

}  // namespace

void motionFoldScaledTable(float alpha, uint8_t scaled[256]) {
  for (int v = 0; v < 256; ++v) scaled[v] = saturateToByte(truncToInt32(alpha * static_cast<float>(v)));
}

namespace mask_rows_detail {

void thresholdReference(const uint8_t* src, unsigned int width, uint8_t threshold, uint8_t* dst) {
  for (unsigned int x = 0; x < width; ++x) dst[x] = src[x] > threshold ? 255 : 0;
}

void motionFoldReference(const uint8_t* diff, const int8_t* classes, unsigned int width, const uint8_t* lut,
                         const uint8_t* scaled, float alpha, uint8_t* running) {
  for (unsigned int x = 0; x < width; ++x) {
    const uint8_t l = lut[diff[x]];
    const int8_t cls = classes[x];
    const uint8_t d = running[x];
    // Class -1 must be kept out of the l == 0 case, or it would miss its 255. For class -3 with l
    // 0, d 100 and alpha 0.5, the table gives 50, just as the pull would.
    if (cls >= 0 || (l == 0 && cls != -1)) {
      running[x] = scaled[std::max(d, l)];
    } else if (cls == -1) {
      running[x] = 255;
    } else if (d > l) {
      running[x] = blendToward(d, l, alpha);
    } else {
      // A rise is taken over at once, without alpha: d 10 and l 80 give 80.
      running[x] = l;
    }
  }
}

}  // namespace mask_rows_detail

void lynMotionFoldPerRow(const uint8_t* diff, const int8_t* classes, unsigned int width, const uint8_t* lut,
                         const uint8_t* scaled, float alpha, uint8_t* running) {
#if defined(ZAZA_MASK_ROWS_AVX2)
  mask_rows_detail::motionFoldAvx2(diff, classes, width, lut, scaled, alpha, running);
#elif defined(ZAZA_MASK_ROWS_NEON)
  mask_rows_detail::motionFoldNeon(diff, classes, width, lut, scaled, alpha, running);
#else
  mask_rows_detail::motionFoldReference(diff, classes, width, lut, scaled, alpha, running);
#endif
}

void lynThresholdPerRow(const uint8_t* src, unsigned int width, uint8_t threshold, uint8_t* dst) {
#if defined(ZAZA_MASK_ROWS_AVX2)
  mask_rows_detail::thresholdAvx2(src, width, threshold, dst);
#elif defined(ZAZA_MASK_ROWS_NEON)
  mask_rows_detail::thresholdNeon(src, width, threshold, dst);
#else
  mask_rows_detail::thresholdReference(src, width, threshold, dst);
#endif
}

}  // namespace zaza
