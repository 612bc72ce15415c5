// Row kernels of the filter's recursive passes over the tile-interleaved image, on raw
// pointers (no OpenCV). Values are samples * 128 in signed 16 bits, channels lanes per
// pixel; weights are bytes in 1/256, one per lane and link.
//
// Every step moves a value a towards its neighbour b, already passed, with the weight w
// of their link:  a <- a + ((w * (b - a) + 128) >> 8), an arithmetic shift, so w/256 of
// the difference rounded half up. It never overshoots b. The difference and the sum
// wrap in 16 bits, as a vector lane does; for values 0 .. 32640 neither wraps.
#pragma once

#include <cstdint>

namespace zaza {

inline int16_t iirStep(int16_t a, int16_t b, uint8_t w) {
  const int16_t d = static_cast<int16_t>(b - a);
  return static_cast<int16_t>(a + ((int32_t{w} * d + 128) >> 8));
}

// Both horizontal passes over one row of `pixels` pixels: left to right, each pixel
// towards its left neighbour with weights[x - 1], then right to left, each pixel towards
// its right neighbour with weights[x]. weights holds pixels - 1 links of `channels` bytes.
void lynIIRHorizontalPerRow(int16_t* row, const uint8_t* weights, int pixels, int channels);

// The horizontal passes of two rows of the same width side by side, one pixel of each
// per step: the same values as lynIIRHorizontalPerRow on each row, with the latency of
// one row's chain of dependent steps hidden behind the other's.
void lynIIRHorizontal2RowsPerRow(int16_t* row0, const uint8_t* weights0, int16_t* row1, const uint8_t* weights1,
                                 int pixels, int channels);

// Moves each of the n values of row towards the same value of neighbour, with the
// weight of the same index: one step of a vertical pass. aheadRow and aheadWeights,
// when not null, are the value and weight rows of the pass's next step (n values, n
// weights): their lines are requested from memory while this row is stepped, which the
// hardware does not do across the jump to the next row. A hint: they are not read.
void lynIIRTowardsRowPerRow(int16_t* row, const int16_t* neighbour, const uint8_t* weights, int n,
                            const int16_t* aheadRow = nullptr, const uint8_t* aheadWeights = nullptr);

namespace recursive_pass_detail {

// The scalar definitions, which the vector paths reproduce. A vector step computes
// (w * d + 128) >> 8 as the rounding multiply-high of w << 7 and d, which is the same
// value for every 8-bit w and 16-bit d, and adds it with wrap-around.
void horizontalReference(int16_t* row, const uint8_t* weights, int pixels, int channels);
void horizontal2RowsReference(int16_t* row0, const uint8_t* weights0, int16_t* row1, const uint8_t* weights1,
                              int pixels, int channels);
void towardsRowReference(int16_t* row, const int16_t* neighbour, const uint8_t* weights, int n);

// The vector paths: the horizontal passes one eight-lane pixel (of each row) per step
// (other channel counts by the scalar definition), the vertical step 16 values per step with the rest
// of the row by the scalar definition.
#if defined(__AVX2__) && !defined(ZAZA_SCALAR_ROWS)
#define ZAZA_RECURSIVE_PASS_AVX2 1
void horizontalAvx2(int16_t* row, const uint8_t* weights, int pixels, int channels);
void horizontal2RowsAvx2(int16_t* row0, const uint8_t* weights0, int16_t* row1, const uint8_t* weights1, int pixels,
                         int channels);
void towardsRowAvx2(int16_t* row, const int16_t* neighbour, const uint8_t* weights, int n, const int16_t* aheadRow,
                    const uint8_t* aheadWeights);
#endif

#if defined(__aarch64__) && !defined(ZAZA_SCALAR_ROWS)
#define ZAZA_RECURSIVE_PASS_NEON 1
void horizontalNeon(int16_t* row, const uint8_t* weights, int pixels, int channels);
void horizontal2RowsNeon(int16_t* row0, const uint8_t* weights0, int16_t* row1, const uint8_t* weights1, int pixels,
                         int channels);
void towardsRowNeon(int16_t* row, const int16_t* neighbour, const uint8_t* weights, int n, const int16_t* aheadRow,
                    const uint8_t* aheadWeights);
#endif

}  // namespace recursive_pass_detail
}  // namespace zaza
