// Row kernel of the motion averaging weight map: the curve index of every column of one
// mask row. At each column, with m_i the pixel of frame i's mask:
//   w_i = 3 - (m_i >> 6)                         the frame's averaging weight
//   S   = min(255, sum of w_i)                   the weight sum, looked up at min(S, 31)
//   s_i = min(w_i * reciprocal[S], 32767)        the frame's Q15 share (w_i <= S keeps
//                                                 the product at 32769 at most)
//   Q   = min(32767, sum of (s_i^2 + 16384) >> 15)
//   v   = min((Q + 64) >> 7, 255)
// Free of OpenCV.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zaza {

// Q15 reciprocals of the weight sums 0 to 31: 0, then 32768 / k rounded, capped at 32767.
std::array<int16_t, 32> sumReciprocals();

// Scratch of one mask row for the scalar steps, reused for every row: frameWeights
// holds one row of weights per frame, frameWeightsStride values apart; the other
// buffers one entry per column.
struct WeightRowScratch {
  int16_t* frameWeights;
  std::size_t frameWeightsStride;
  unsigned char* weightSums;
  int16_t* rowReciprocals;
  int16_t* squareSums;
};

// indices[x] = v of column x < cols over the masks' rows maskRows[0 .. frames - 1];
// reciprocals holds the 32 Q15 reciprocals of the weight sums 0 to 31.
void weightIndicesPerRow(const unsigned char* const* maskRows, unsigned int frames, unsigned int cols,
                         const int16_t* reciprocals, const WeightRowScratch& scratch, unsigned char* indices);

namespace averaging_weight_detail {

using WeightIndicesRow = void (*)(const unsigned char* const*, unsigned int, unsigned int, const int16_t*,
                                  const WeightRowScratch&, unsigned char*);

// The scalar definition, which the vector paths reproduce: columns x0 .. cols - 1, one
// step over the whole row after the other, through the scratch buffers.
void weightIndicesReference(const unsigned char* const* maskRows, unsigned int frames, unsigned int cols,
                            const int16_t* reciprocals, const WeightRowScratch& scratch, unsigned char* indices,
                            unsigned int x0 = 0);

// The reference over the whole row, in the form of the other paths.
void weightIndicesScalar(const unsigned char* const* maskRows, unsigned int frames, unsigned int cols,
                         const int16_t* reciprocals, const WeightRowScratch& scratch, unsigned char* indices);

#if defined(__AVX2__)
#define ZAZA_AVERAGING_WEIGHTS_AVX2 1
void weightIndicesAvx2(const unsigned char* const* maskRows, unsigned int frames, unsigned int cols,
                       const int16_t* reciprocals, const WeightRowScratch& scratch, unsigned char* indices);
#endif

#if defined(__aarch64__)
#define ZAZA_AVERAGING_WEIGHTS_NEON 1
void weightIndicesNeon(const unsigned char* const* maskRows, unsigned int frames, unsigned int cols,
                       const int16_t* reciprocals, const WeightRowScratch& scratch, unsigned char* indices);
#endif

}  // namespace averaging_weight_detail
}  // namespace zaza
