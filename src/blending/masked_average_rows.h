// Row kernels of the masked temporal average. A mask pixel m gives its frame the
// weight 3 - (m >> 6) (3 where static down to 0 where moving) for the 4 x 4 luma
// pixels and the 2 x 2 chroma pairs it covers, so byte x of a luma row or of an
// interleaved V,U row takes the weight of mask column x >> 2. An output byte is the
// frames' weighted sum in 16 bits, normalised by a Q15 reciprocal of the weight sum,
// built in one pass over the frames' rows. Free of OpenCV.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zaza {

// weights[j] = 3 - (mask[j] >> 6) and weightSum[j] += weights[j] (8-bit), j < cols.
void maskWeightsPerRow(const unsigned char* mask, unsigned int cols, unsigned char* weights, unsigned char* weightSum);

// recip[j] = table[weightSum[j]], j < cols; table holds 32 entries, weight sums stay below.
void weightReciprocalsPerRow(const unsigned char* weightSum, unsigned int cols, const int16_t* table, uint16_t* recip);

// One output row of n bytes from the same row of `frames` frames (1 to 10), in one
// pass: dst[x] = min(255, (a * recip[x >> 2] + 16384) >> 15) with a the 16-bit sum over
// frames i of weights[i][x >> 2] * src[i][x], a and the reciprocal taken as signed
// 16-bit (the product is never negative). The sums stay in registers, and the frames'
// rows are read side by side.
void blendWeightedPerRow(const unsigned char* const* src, const unsigned char* const* weights, size_t frames,
                         unsigned int n, const uint16_t* recip, unsigned char* dst);

namespace masked_average_detail {

// The scalar definition, which the vector paths reproduce: bytes x0 .. n - 1.
void blendReference(const unsigned char* const* src, const unsigned char* const* weights, size_t frames, unsigned int n,
                    const uint16_t* recip, unsigned char* dst, unsigned int x0 = 0);

#if defined(__AVX2__)
#define ZAZA_MASKED_AVERAGE_AVX2 1
void blendAvx2(const unsigned char* const* src, const unsigned char* const* weights, size_t frames, unsigned int n,
               const uint16_t* recip, unsigned char* dst);
#endif

#if defined(__aarch64__)
#define ZAZA_MASKED_AVERAGE_NEON 1
void blendNeon(const unsigned char* const* src, const unsigned char* const* weights, size_t frames, unsigned int n,
               const uint16_t* recip, unsigned char* dst);
#endif

}  // namespace masked_average_detail
}  // namespace zaza
