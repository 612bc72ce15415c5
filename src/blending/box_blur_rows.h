// Row kernels of the box blur: the running column sums of the first stage, the window
// sums of one row as differences of running-sum rows, and their scaling to 8 bits.
// Free of OpenCV, so that the AArch64 check builds them on their own.
#pragma once

#include <cstdint>

namespace zaza {

// colSums[x] += src[0] + ... + src[x] for x < width, modulo 2^32: adds a source row's
// inclusive prefix sums to the running sums of the rows before it.
void lynBoxBlurColumnSumsPerRow(const uint8_t* src, unsigned int width, uint32_t* colSums);

// sums[j] = plusA[j] - minusA[j] + plusB[j] - minusB[j] for j < width, modulo 2^32;
// plusB and minusB may each be null, leaving their term out.
void lynBoxBlurWindowSumsPerRow(const uint32_t* plusA, const uint32_t* minusA, const uint32_t* plusB,
                                const uint32_t* minusB, unsigned int width, uint32_t* sums);

// dst[j] = clamp((2 * q * mult + 32768) >> 16, 0, 255) with q = min(sums[j] >> shift,
// 32767) (a logical shift, 0 <= shift < 32): the window sum scaled by the Q15 factor
// mult / 2^shift and rounded, saturating at both ends.
void lynBoxBlurScalePerRow(const uint32_t* sums, unsigned int width, int shift, int16_t mult, uint8_t* dst);

namespace box_blur_detail {

// The scalar definitions, which the vector paths reproduce. The column sums take the
// prefix of the columns before `from` as `prefix`, so that the vector paths finish a
// row with them.
void columnSumsReference(const uint8_t* src, unsigned int from, unsigned int width, uint32_t prefix, uint32_t* colSums);
void windowSumsReference(const uint32_t* plusA, const uint32_t* minusA, const uint32_t* plusB, const uint32_t* minusB,
                         unsigned int width, uint32_t* sums);
void scaleReference(const uint32_t* sums, unsigned int width, int shift, int16_t mult, uint8_t* dst);

#if defined(__AVX2__)
#define ZAZA_BOX_BLUR_AVX2 1
void columnSumsAvx2(const uint8_t* src, unsigned int width, uint32_t* colSums);
void windowSumsAvx2(const uint32_t* plusA, const uint32_t* minusA, const uint32_t* plusB, const uint32_t* minusB,
                    unsigned int width, uint32_t* sums);
void scaleAvx2(const uint32_t* sums, unsigned int width, int shift, int16_t mult, uint8_t* dst);
#endif

#if defined(__aarch64__)
#define ZAZA_BOX_BLUR_NEON 1
void columnSumsNeon(const uint8_t* src, unsigned int width, uint32_t* colSums);
void windowSumsNeon(const uint32_t* plusA, const uint32_t* minusA, const uint32_t* plusB, const uint32_t* minusB,
                    unsigned int width, uint32_t* sums);
void scaleNeon(const uint32_t* sums, unsigned int width, int shift, int16_t mult, uint8_t* dst);
#endif

}  // namespace box_blur_detail
}  // namespace zaza
