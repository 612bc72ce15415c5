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

/* Correlation integral-row kernel */
#ifdef __cplusplus
extern "C" {
#endif

/*
 * Computes four rows of the sum and squared-sum integral images of an 8-bit image,
 * over the first 8 * (width / 8) columns; a width below 8 writes nothing.
 *   src:        first of four source rows; srcStride bytes between rows
 *   sumOut:     first entry of four output rows of sums, sumStride entries apart
 *   sqOut:      the same for the squared sums, sqStride entries apart
 *   colSum:     running column sums, one per column, read and updated: on return
 *               colSum[x] has taken in the four pixels of column x
 *   colSqSum:   running column sums of squares, likewise
 * Output row k, column x = the total over columns 0 .. x of the running column sums
 * after source row k (the total starts at 0 on every call). Arithmetic is modulo 2^32.
 * No pointer is checked; columns past the processed ones are not touched.
 */
ZAZA_API void lynV5w_1(const uint8_t* src, int64_t width, int64_t srcStride, uint32_t* sumOut, uint32_t* sqOut,
                       int64_t sumStride, int64_t sqStride, uint32_t* colSum, uint32_t* colSqSum);

#ifdef __cplusplus
}
#endif
/* End of correlation integral-row kernel */

#endif /* ORVIX_ZAZA_T4_H */
