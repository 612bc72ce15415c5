// Per-row kernels of the filter's eight-lane tile layout: packing rows of eight tiles
// into one interleaved row, unpacking tile cores back into plane rows, the fixed-point
// widening (x 128) and rounding back to bytes, mask upsampling and guide differences.
//
// Plain functions on raw pointers, free of OpenCV, so that the AArch64 check binary can
// use them. Each writes exactly the bytes it names and nothing else.
#pragma once

#include <cstdint>

namespace zaza {

// dst[8x + k] = pk[x] for x in [0, width), k in [0, 8).
void lynInterleave8ChPerRow(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, const uint8_t* p3,
                            const uint8_t* p4, const uint8_t* p5, const uint8_t* p6, const uint8_t* p7, int width,
                            uint8_t* dst);

// Four tiles of byte pairs into one eight-lane row: dst[8x + 2k + c] = pk[2x + c] for
// x in [0, width), k in [0, 4), c in {0, 1}.
void lynInterleave4PairsPerRow(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, const uint8_t* p3, int width,
                               uint8_t* dst);

// The cores of lanes kBase .. kBase + 3 of one eight-lane byte row of the luma layout
// (strip width q, overlap o, extra columns of the last strip e):
//   d0[t]      = row[8t + kBase]     for t in [0, q)
//   d1[t - o]  = row[8t + kBase + 1] for t in [o, q + o)
//   d2[t - o]  = row[8t + kBase + 2] for t in [o, q + o)
//   d3[t - 2o] = row[8t + kBase + 3] for t in [2o, q + e + 2o)
template <int kBase>
void lynDeinterleave8ChRowPerRow(const uint8_t* row, int q, int o, int e, uint8_t* d0, uint8_t* d1, uint8_t* d2,
                                 uint8_t* d3);

// The cores of the two tiles held in lanes kBase .. kBase + 3 of one eight-lane byte row
// of the chroma layout (tile width n, overlap k): for t in increasing order, the left
// tile's pair t (lanes kBase, kBase + 1) goes to left pair t when t < n - k, then the
// right tile's pair t (lanes kBase + 2, kBase + 3) to right pair t - k when
// t >= rightFrom. rightFrom is k, or k + 1 to leave the middle pair of an odd width to
// the left tile alone.
template <int kBase>
void lynDeinterleave8ChInto2ChPerRow(const uint8_t* lanes, int n, int k, uint8_t* left, uint8_t* right, int rightFrom);
template <int kBase>
inline void lynDeinterleave8ChInto2ChPerRow(const uint8_t* lanes, int n, int k, uint8_t* left, uint8_t* right) {
  lynDeinterleave8ChInto2ChPerRow<kBase>(lanes, n, k, left, right, k);
}

// dst[i] = src[i] << 7 for i in [0, n): bytes into the filter's fixed point.
void lynWidenBy128PerRow(const uint8_t* src, int n, int16_t* dst);

// dst[i] = clamp((src[i] + 64) >> 7, 0, 255) for i in [0, n): fixed point back to
// bytes, v / 128 rounded half up and saturated (arithmetic shift).
void lynNarrowBy128PerRow(const int16_t* src, int n, uint8_t* dst);

// dst[x] = |src[x + 1] - src[x]| for x in [0, n - 1); dst[n - 1] is not written. dst may
// be src: each difference is formed before its first byte is overwritten.
void lynAbsImageGradientX(const unsigned char* src, int n, unsigned char* dst);

// dst[x] = |a[x] - b[x]| for x in [0, n); dst may be a or b.
void lynAbsDiffPerRow(const uint8_t* a, const uint8_t* b, int n, uint8_t* dst);

// dst[x] = src[2x] for x in [0, n): the even samples of a row.
void lynTakeEvenPerRow(const uint8_t* src, int n, uint8_t* dst);

// dst[2x] = dst[2x + 1] = src[x] for x in [0, n): one value for both bytes of a pair.
void lynDuplicateToPairsPerRow(const uint8_t* src, int n, uint8_t* dst);

// Nearest-neighbour upsampling of a mask row by `factor` (kPairs = false) or by
// `factor` into byte pairs (kPairs = true): output sample x takes
// src[min(x / factor, srcCols - 1)], so a mask one column short repeats its last
// column instead of being read past its end. n output samples (pairs); srcCols >= 1.
template <bool kPairs>
void lynUpsampleMaskPerRow(const uint8_t* src, int srcCols, int factor, int n, uint8_t* dst);

namespace layout_detail {

// The scalar definitions, which the vector paths reproduce and which compute the part of
// each row that does not fill a vector step. The deinterleaving ones take the lane base
// (0 or 4) as an argument.
void interleave8Reference(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, const uint8_t* p3, const uint8_t* p4,
                          const uint8_t* p5, const uint8_t* p6, const uint8_t* p7, int width, uint8_t* dst);
void interleave4PairsReference(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, const uint8_t* p3, int width,
                               uint8_t* dst);
void deinterleave8Reference(const uint8_t* row, int base, int q, int o, int e, uint8_t* d0, uint8_t* d1, uint8_t* d2,
                            uint8_t* d3);
void deinterleavePairsReference(const uint8_t* lanes, int base, int n, int k, uint8_t* left, uint8_t* right,
                                int rightFrom);
void widenBy128Reference(const uint8_t* src, int n, int16_t* dst);
void narrowBy128Reference(const int16_t* src, int n, uint8_t* dst);
void absGradientXReference(const unsigned char* src, int n, unsigned char* dst);
void absDiffReference(const uint8_t* a, const uint8_t* b, int n, uint8_t* dst);
void takeEvenReference(const uint8_t* src, int n, uint8_t* dst);
void duplicateToPairsReference(const uint8_t* src, int n, uint8_t* dst);
// Output samples x0 .. n - 1 of the mask upsampling (dst is the start of the row).
void upsampleMaskReference(const uint8_t* src, int srcCols, int factor, bool pairs, int n, uint8_t* dst, int x0 = 0);

// One lane of an eight-lane byte row, dst[t - t0] = row[8t + lane], and one byte pair,
// dst[2(t - t0) + c] = row[8t + 2 pair + c], for t in [t0, t1): the remainders of the
// vector deinterleaving.
void laneReference(const uint8_t* row, int lane, int t0, int t1, uint8_t* dst);
void pairReference(const uint8_t* row, int pair, int t0, int t1, uint8_t* dst);

// The vector paths. The chroma deinterleaving writes the right tile's pairs before the
// left tile's: where the two destinations overlap (the right one starting more than k
// pairs after the left one), the left tile's pair stays, as in the scalar order.
#if defined(__AVX2__) && !defined(ZAZA_SCALAR_ROWS)
#define ZAZA_LAYOUT_AVX2 1
void interleave8Avx2(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, const uint8_t* p3, const uint8_t* p4,
                     const uint8_t* p5, const uint8_t* p6, const uint8_t* p7, int width, uint8_t* dst);
void interleave4PairsAvx2(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, const uint8_t* p3, int width,
                          uint8_t* dst);
void deinterleave8Avx2(const uint8_t* row, int base, int q, int o, int e, uint8_t* d0, uint8_t* d1, uint8_t* d2,
                       uint8_t* d3);
void deinterleavePairsAvx2(const uint8_t* lanes, int base, int n, int k, uint8_t* left, uint8_t* right, int rightFrom);
void widenBy128Avx2(const uint8_t* src, int n, int16_t* dst);
void narrowBy128Avx2(const int16_t* src, int n, uint8_t* dst);
void absGradientXAvx2(const unsigned char* src, int n, unsigned char* dst);
void absDiffAvx2(const uint8_t* a, const uint8_t* b, int n, uint8_t* dst);
void takeEvenAvx2(const uint8_t* src, int n, uint8_t* dst);
void duplicateToPairsAvx2(const uint8_t* src, int n, uint8_t* dst);
void upsampleMaskAvx2(const uint8_t* src, int srcCols, int factor, bool pairs, int n, uint8_t* dst);
#endif

#if defined(__aarch64__) && !defined(ZAZA_SCALAR_ROWS)
#define ZAZA_LAYOUT_NEON 1
void interleave8Neon(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, const uint8_t* p3, const uint8_t* p4,
                     const uint8_t* p5, const uint8_t* p6, const uint8_t* p7, int width, uint8_t* dst);
void interleave4PairsNeon(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, const uint8_t* p3, int width,
                          uint8_t* dst);
void deinterleave8Neon(const uint8_t* row, int base, int q, int o, int e, uint8_t* d0, uint8_t* d1, uint8_t* d2,
                       uint8_t* d3);
void deinterleavePairsNeon(const uint8_t* lanes, int base, int n, int k, uint8_t* left, uint8_t* right, int rightFrom);
void widenBy128Neon(const uint8_t* src, int n, int16_t* dst);
void narrowBy128Neon(const int16_t* src, int n, uint8_t* dst);
void absGradientXNeon(const unsigned char* src, int n, unsigned char* dst);
void absDiffNeon(const uint8_t* a, const uint8_t* b, int n, uint8_t* dst);
void takeEvenNeon(const uint8_t* src, int n, uint8_t* dst);
void duplicateToPairsNeon(const uint8_t* src, int n, uint8_t* dst);
void upsampleMaskNeon(const uint8_t* src, int srcCols, int factor, bool pairs, int n, uint8_t* dst);
#endif

}  // namespace layout_detail
}  // namespace zaza
