// Row kernels of the final mixing. Free of OpenCV.
//
// Anchor averaging: out = (out + anchor) >> 1 per byte, truncated.
// Spatio-temporal balancing, per sample with the temporal result d, the raw anchor r
// and the anchor denoised alone n, weights in 1/32:
//   s = (n * mix + r * (32 - mix)) >> 5          the spatial estimate
//   a = min(keep + ((w + 32) >> 6), 32)          the temporal share, w the weight-map value
//   d = ((32 - a) * s + a * d + 16) >> 5
// A luma pixel x takes weight-map column x >> 2, a chroma pair x column x >> 1, and
// both bytes of the pair share it.
#pragma once

namespace zaza {

// Every one of the n bytes of a row.
void anchorAverageRow(unsigned char* dst, const unsigned char* anchor, unsigned int n);

// Luma pixels colStart .. colEnd - 1 of a row; weightRow is the weight map's row for it.
void balanceLumaRow(unsigned char* dst, const unsigned char* anchor, const unsigned char* denoised,
                    const unsigned char* weightRow, unsigned int keepWeight, unsigned int mixWeight,
                    unsigned int colStart, unsigned int colEnd);

// V,U pairs colStart .. colEnd - 1 of an interleaved row, both bytes of each pair.
// Byte 2x + c of pair x takes weight-map column x >> 1 = (2x + c) >> 2: the luma rule on
// the row's bytes, so the vector paths are the luma ones over bytes 2 colStart ..
// 2 colEnd - 1.
void balanceChromaRow(unsigned char* dst, const unsigned char* anchor, const unsigned char* denoised,
                      const unsigned char* weightRow, unsigned int keepWeight, unsigned int mixWeight,
                      unsigned int colStart, unsigned int colEnd);

namespace final_mixing_detail {

// The scalar definitions, which the vector paths reproduce (the luma balancing for
// pixels colStart .. colEnd - 1, the averaging for bytes x0 .. n - 1).
void anchorAverageReference(unsigned char* dst, const unsigned char* anchor, unsigned int n, unsigned int x0 = 0);
void balanceLumaReference(unsigned char* dst, const unsigned char* anchor, const unsigned char* denoised,
                          const unsigned char* weightRow, unsigned int keepWeight, unsigned int mixWeight,
                          unsigned int colStart, unsigned int colEnd);
void balanceChromaReference(unsigned char* dst, const unsigned char* anchor, const unsigned char* denoised,
                            const unsigned char* weightRow, unsigned int keepWeight, unsigned int mixWeight,
                            unsigned int colStart, unsigned int colEnd);

#if defined(__AVX2__)
#define ZAZA_FINAL_MIXING_AVX2 1
void anchorAverageAvx2(unsigned char* dst, const unsigned char* anchor, unsigned int n);
void balanceLumaAvx2(unsigned char* dst, const unsigned char* anchor, const unsigned char* denoised,
                     const unsigned char* weightRow, unsigned int keepWeight, unsigned int mixWeight,
                     unsigned int colStart, unsigned int colEnd);
#endif

#if defined(__aarch64__)
#define ZAZA_FINAL_MIXING_NEON 1
void anchorAverageNeon(unsigned char* dst, const unsigned char* anchor, unsigned int n);
void balanceLumaNeon(unsigned char* dst, const unsigned char* anchor, const unsigned char* denoised,
                     const unsigned char* weightRow, unsigned int keepWeight, unsigned int mixWeight,
                     unsigned int colStart, unsigned int colEnd);
#endif

}  // namespace final_mixing_detail
}  // namespace zaza
