// Box-mean reduction of rows by 2 and by 4: one output row of 8-bit samples from two
// or four source rows.
//
// Columns past the last source column mirror about it without repeating it (column
// srcWidth + k reads srcWidth - 2 - k), folded again as often as needed for very
// narrow rows, so a row of one column reads only column 0. Only the last output column
// can reach past the source; the callers keep srcWidth >= 2 * dstWidth - 1 (by 2) or
// srcWidth >= 4 * dstWidth - 3 (by 4), and columns from 2 * dstWidth (by 4:
// 4 * dstWidth) on are never read. A srcWidth of 0 writes nothing.
#pragma once

#include "engine/border.h"

namespace zaza {

// dst[x] = (((row0[2x] + row0[2x+1]) >> 1) + ((row1[2x] + row1[2x+1]) >> 1) + 1) >> 1:
// each row's pair halved with the remainder dropped, the two halves averaged with a
// half going up.
void lynScaleDownBy2PerRow(const unsigned char* row0, const unsigned char* row1, unsigned int srcWidth,
                           unsigned char* dst, unsigned int dstWidth);

// dst[x] = (sum of columns 4x .. 4x+3 of the four rows) >> 4, the remainder dropped.
void lynScaleDownBy4PerRow(const unsigned char* r0, const unsigned char* r1, const unsigned char* r2,
                           const unsigned char* r3, unsigned int srcWidth, unsigned char* dst, unsigned int dstWidth);

// One output row of the two-channel (interleaved pairs) halving: n output pixels from
// two source rows of srcPixels pixels, each channel on its own. Two formulas by column,
// both part of the result: the outputs before the last one in whole groups of eight from
// the start of the row drop the remainder of three halvings,
// (((a + b) >> 1) + ((c + d) >> 1)) >> 1; the others are (a + b + c + d) >> 2, which may
// be one above. The last output's pixels mirror like the single-channel halving's.
void lyn2ChannelScaleDownBy2PerRow(const unsigned char* row0, const unsigned char* row1, unsigned int srcPixels,
                                   unsigned char* dst, unsigned int n);

namespace scale_down_detail {

// How many outputs of a two-channel row of n take the three halvings.
inline unsigned int twoChannelGrouped(unsigned int n) { return n >= 9 ? (n - 1) / 8 * 8 : 0; }

// The scalar definitions, which the vector paths reproduce: outputs x0 .. dstWidth - 1
// (all of them by default), indices counted from the start of the row.
void by2RowReference(const unsigned char* row0, const unsigned char* row1, unsigned int srcWidth, unsigned char* dst,
                     unsigned int dstWidth, unsigned int x0 = 0);
void by4RowReference(const unsigned char* r0, const unsigned char* r1, const unsigned char* r2, const unsigned char* r3,
                     unsigned int srcWidth, unsigned char* dst, unsigned int dstWidth, unsigned int x0 = 0);

void twoChannelBy2RowReference(const unsigned char* row0, const unsigned char* row1, unsigned int srcPixels,
                               unsigned char* dst, unsigned int n);
// Outputs x0 .. n - 1 of a two-channel row that take the quarter of the sum.
void twoChannelBy2Quarters(const unsigned char* row0, const unsigned char* row1, unsigned int srcPixels,
                           unsigned char* dst, unsigned int n, unsigned int x0);

#if defined(__AVX2__)
#define ZAZA_SCALE_DOWN_AVX2 1
void by2RowAvx2(const unsigned char* row0, const unsigned char* row1, unsigned int srcWidth, unsigned char* dst,
                unsigned int dstWidth);
void by4RowAvx2(const unsigned char* r0, const unsigned char* r1, const unsigned char* r2, const unsigned char* r3,
                unsigned int srcWidth, unsigned char* dst, unsigned int dstWidth);
void twoChannelBy2RowAvx2(const unsigned char* row0, const unsigned char* row1, unsigned int srcPixels,
                          unsigned char* dst, unsigned int n);
#endif

#if defined(__aarch64__)
#define ZAZA_SCALE_DOWN_NEON 1
void by2RowNeon(const unsigned char* row0, const unsigned char* row1, unsigned int srcWidth, unsigned char* dst,
                unsigned int dstWidth);
void by4RowNeon(const unsigned char* r0, const unsigned char* r1, const unsigned char* r2, const unsigned char* r3,
                unsigned int srcWidth, unsigned char* dst, unsigned int dstWidth);
void twoChannelBy2RowNeon(const unsigned char* row0, const unsigned char* row1, unsigned int srcPixels,
                          unsigned char* dst, unsigned int n);
#endif

}  // namespace scale_down_detail
}  // namespace zaza
