/*
 * liborvix_zaza_t4: multi-frame noise reduction of NV21 bursts.
 *
 * The host's C interface. Every function is a plain C function; the host owns
 * every pixel buffer passed in.
 */
#ifndef ORVIX_ZAZA_T4_H
#define ORVIX_ZAZA_T4_H

#include <stdint.h>

#if defined(__GNUC__)
#define ZAZA_API __attribute__((visibility("default")))
#else
#define ZAZA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

/* Exported row kernels */
/*
 * Row kernels for the host; the library itself does not call them. Each takes one
 * parameter byte per 8 pixels, processes only whole blocks and returns the number of
 * pixels it processed (0 when the row is too short); the rest of the row is left to
 * the caller. No pointer is checked.
 */
#ifdef __cplusplus
extern "C" {
#endif

/* Maps 8 * (width / 8) pixels of src into dst, block i (pixels 8i .. 8i + 7) through
 * the 64-byte segment table tables + 64 * selectors[i] (32 start values, then 32 signed
 * slopes): dst = start + ((slope * j + 4) >> 3) modulo 256 for input 8k + j.
 * Returns 0 when width < 48. */
ZAZA_API uint32_t lynLUT8Approx2DEighthPerRow_asm(const uint8_t* src, uint32_t width, const uint8_t* selectors,
                                                  const uint8_t* tables, uint8_t* dst);

/* Moves b toward a by alpha / 256, alpha[x / 8] per pixel x, over 32 * (width / 32)
 * pixels: dst = b + floor(((a - b) * alpha + 128) / 256). Returns 0 when width < 96. */
ZAZA_API uint32_t lynAlphaBlendEighthPerRow_asm(const uint8_t* a, const uint8_t* b, uint32_t width,
                                                const uint8_t* alpha, uint8_t* dst);

/* Scales each chroma value's distance from 128 by gain[x / 8] / 32 (signed), rounded
 * half up and saturated, over 32 * (width / 32) pixels. Returns 0 when width < 128. */
ZAZA_API uint32_t lynChromaBoostEighthPerRow_asm(const uint8_t* src, uint32_t width, const int8_t* gain, uint8_t* dst);

/* The same routine as lynAlphaBlendEighthPerRow_asm under a second name. */
ZAZA_API uint32_t addConstant_kpa(const uint8_t* a, const uint8_t* b, uint32_t width, const uint8_t* alpha,
                                  uint8_t* dst);

#ifdef __cplusplus
}
#endif
/* End of exported row kernels */

#endif /* ORVIX_ZAZA_T4_H */
