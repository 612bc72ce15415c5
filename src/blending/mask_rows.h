// Row kernels of the mask operations on bytes: the absolute difference of two rows and
// the two-level cut of a row. Free of OpenCV, so that the AArch64 check builds them on
// their own.
#pragma once

#include <cstdint>

namespace zaza {

// dst[x] = |a[x] - b[x]| for x < width.
void lynAbsDiffPerRow(const uint8_t* a, const uint8_t* b, unsigned int width, uint8_t* dst);

// dst[x] = 255 where src[x] > threshold, else 0, for x < width. dst may be src.
void lynThresholdPerRow(const uint8_t* src, unsigned int width, uint8_t threshold, uint8_t* dst);

namespace mask_rows_detail {

// The scalar definitions, which the vector paths reproduce.
void absDiffReference(const uint8_t* a, const uint8_t* b, unsigned int width, uint8_t* dst);
void thresholdReference(const uint8_t* src, unsigned int width, uint8_t threshold, uint8_t* dst);

#if defined(__AVX2__)
#define ZAZA_MASK_ROWS_AVX2 1
void absDiffAvx2(const uint8_t* a, const uint8_t* b, unsigned int width, uint8_t* dst);
void thresholdAvx2(const uint8_t* src, unsigned int width, uint8_t threshold, uint8_t* dst);
#endif

#if defined(__aarch64__)
#define ZAZA_MASK_ROWS_NEON 1
void absDiffNeon(const uint8_t* a, const uint8_t* b, unsigned int width, uint8_t* dst);
void thresholdNeon(const uint8_t* src, unsigned int width, uint8_t threshold, uint8_t* dst);
#endif

}  // namespace mask_rows_detail
}  // namespace zaza
