// Row kernels of the mask operations on bytes: the fold of motion values into the
// running map and the two-level cut of a row. Free of OpenCV, so that the AArch64 check
// builds them on their own.
#pragma once

#include <cstdint>

namespace zaza {

// The table of the fold's common case: scaled[v] = trunc(alpha * v), saturated to
// 0 .. 255 (not-a-number gives 0).
void motionFoldScaledTable(float alpha, uint8_t scaled[256]);

// Folds the motion values l = lut[diff[x]] into the running map `running` (read and
// written) under the class bytes `classes`, read as signed, for x < width:
//   class -1                 255
//   class >= 0 or l == 0     scaled[max(running, l)]
//   class <= -2, running > l trunc(fma(alpha, running, (1 - alpha) * l)), single
//                            precision, saturated to 0 .. 255
//   class <= -2, running <= l  l
// lut holds 256 entries; scaled is motionFoldScaledTable(alpha).
void lynMotionFoldPerRow(const uint8_t* diff, const int8_t* classes, unsigned int width, const uint8_t* lut,
                         const uint8_t* scaled, float alpha, uint8_t* running);

// dst[x] = 255 where src[x] > threshold, else 0, for x < width. dst may be src.
void lynThresholdPerRow(const uint8_t* src, unsigned int width, uint8_t threshold, uint8_t* dst);

namespace mask_rows_detail {

// The scalar definitions, which the vector paths reproduce.
void thresholdReference(const uint8_t* src, unsigned int width, uint8_t threshold, uint8_t* dst);
void motionFoldReference(const uint8_t* diff, const int8_t* classes, unsigned int width, const uint8_t* lut,
                         const uint8_t* scaled, float alpha, uint8_t* running);

#if defined(__AVX2__)
#define ZAZA_MASK_ROWS_AVX2 1
void thresholdAvx2(const uint8_t* src, unsigned int width, uint8_t threshold, uint8_t* dst);
void motionFoldAvx2(const uint8_t* diff, const int8_t* classes, unsigned int width, const uint8_t* lut,
                    const uint8_t* scaled, float alpha, uint8_t* running);
#endif

#if defined(__aarch64__)
#define ZAZA_MASK_ROWS_NEON 1
void thresholdNeon(const uint8_t* src, unsigned int width, uint8_t threshold, uint8_t* dst);
void motionFoldNeon(const uint8_t* diff, const int8_t* classes, unsigned int width, const uint8_t* lut,
                    const uint8_t* scaled, float alpha, uint8_t* running);
#endif

}  // namespace mask_rows_detail
}  // namespace zaza
