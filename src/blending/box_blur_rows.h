// Row kernels of the box blur's second stage: the window sums of one output row as
// differences of running-sum rows, and their scaling to 8 bits. Free of OpenCV, so
// that the AArch64 check builds them on their own.
#pragma once

#include <cstdint>

namespace zaza {

// sums[j] = plusA[j] - minusA[j] + plusB[j] - minusB[j] for j < width, modulo 2^32;
// plusB and minusB may each be null, leaving their term out.
void lynBoxBlurWindowSumsPerRow(const uint32_t* plusA, const uint32_t* minusA, const uint32_t* plusB,
                                const uint32_t* minusB, unsigned int width, uint32_t* sums);

// dst[j] = clamp((2 * q * mult + 32768) >> 16, 0, 255) with q = min(sums[j] >> shift,
// 32767) (a logical shift, 0 <= shift < 32): the window sum scaled by the Q15 factor
// mult / 2^shift and rounded, saturating at both ends.
void lynBoxBlurScalePerRow(const uint32_t* sums, unsigned int width, int shift, int16_t mult, uint8_t* dst);

namespace box_blur_detail {

// The scalar definitions, which the vector paths reproduce.
void windowSumsReference(const uint32_t* plusA, const uint32_t* minusA, const uint32_t* plusB, const uint32_t* minusB,
                         unsigned int width, uint32_t* sums);
void scaleReference(const uint32_t* sums, unsigned int width, int shift, int16_t mult, uint8_t* dst);

#if defined(__AVX2__)
#define ZAZA_BOX_BLUR_AVX2 1
void windowSumsAvx2(const uint32_t* plusA, const uint32_t* minusA, const uint32_t* plusB, const uint32_t* minusB,
                    unsigned int width, uint32_t* sums);
void scaleAvx2(const uint32_t* sums, unsigned int width, int shift, int16_t mult, uint8_t* dst);
#endif

#if defined(__aarch64__)
#define ZAZA_BOX_BLUR_NEON 1
void windowSumsNeon(const uint32_t* plusA, const uint32_t* minusA, const uint32_t* plusB, const uint32_t* minusB,
                    unsigned int width, uint32_t* sums);
void scaleNeon(const uint32_t* sums, unsigned int width, int shift, int16_t mult, uint8_t* dst);
#endif

}  // namespace box_blur_detail
}  // namespace zaza
