/*
 * Holds the scalar arithmetic of the box blur's rows and the three entry points that forward to
 * one implementation chosen at compile time. The column sums feed the window sums, whose results
 * are then scaled to bytes. The scalar versions serve as the fallback build and also finish the
 * columns left over by the vector loops.
 */
#include "blending/box_blur_rows.h"

namespace zaza {
namespace box_blur_detail {

void columnSumsReference(const uint8_t* src, unsigned int from, unsigned int width, uint32_t prefix,
                         uint32_t* colSums) {
  for (unsigned int x = from; x < width; ++x) {
    // The prefix restarts per row while colSums carries over between rows: source 1, 2, 3 on sums
    // of 10 gives 11, 13, 16.
    prefix += src[x];
    colSums[x] += prefix;
  }
}

void windowSumsReference(const uint32_t* plusA, const uint32_t* minusA, const uint32_t* plusB, const uint32_t* minusB,
                         unsigned int width, uint32_t* sums) {
  for (unsigned int j = 0; j < width; ++j) {
    // This difference may wrap below zero before plusB is added; unsigned arithmetic brings it
    // back, so 5 - 7 + 4 still ends at 2.
    uint32_t s = plusA[j] - minusA[j];
    if (plusB) s += plusB[j];
    if (minusB) s -= minusB[j];
    sums[j] = s;
  }
}

void scaleReference(const uint32_t* sums, unsigned int width, int shift, int16_t mult, uint8_t* dst) {
  for (unsigned int j = 0; j < width; ++j) {
    uint32_t q = sums[j] >> shift;
    // An even kernel's window is larger than its area, so q can pass 32767 on bright
    // areas; it saturates there (giving 255) instead of wrapping as a 16-bit value.
    if (q > 32767u) q = 32767u;
    // With q capped at 32767 the product and rounding term fit in int32_t for every int16_t mult.
    // For a sum of 900, shift 0 and mult 3641, this is 6586568 >> 16 = 100.
    const int32_t v = (2 * static_cast<int32_t>(q) * mult + 32768) >> 16;
    dst[j] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
  }
}

}  // namespace box_blur_detail

void lynBoxBlurColumnSumsPerRow(const uint8_t* src, unsigned int width, uint32_t* colSums) {
#if defined(ZAZA_BOX_BLUR_AVX2)
  box_blur_detail::columnSumsAvx2(src, width, colSums);
#elif defined(ZAZA_BOX_BLUR_NEON)
  box_blur_detail::columnSumsNeon(src, width, colSums);
#else
  // Column 0 with a zero prefix makes the scalar version cover the whole row.
  box_blur_detail::columnSumsReference(src, 0, width, 0, colSums);
#endif
}

void lynBoxBlurWindowSumsPerRow(const uint32_t* plusA, const uint32_t* minusA, const uint32_t* plusB,
                                const uint32_t* minusB, unsigned int width, uint32_t* sums) {
#if defined(ZAZA_BOX_BLUR_AVX2)
  box_blur_detail::windowSumsAvx2(plusA, minusA, plusB, minusB, width, sums);
#elif defined(ZAZA_BOX_BLUR_NEON)
  box_blur_detail::windowSumsNeon(plusA, minusA, plusB, minusB, width, sums);
#else
  box_blur_detail::windowSumsReference(plusA, minusA, plusB, minusB, width, sums);
#endif
}

void lynBoxBlurScalePerRow(const uint32_t* sums, unsigned int width, int shift, int16_t mult, uint8_t* dst) {
#if defined(ZAZA_BOX_BLUR_AVX2)
  box_blur_detail::scaleAvx2(sums, width, shift, mult, dst);
#elif defined(ZAZA_BOX_BLUR_NEON)
  box_blur_detail::scaleNeon(sums, width, shift, mult, dst);
#else
  box_blur_detail::scaleReference(sums, width, shift, mult, dst);
#endif
}

}  // namespace zaza
