// Scalar definitions of the masked average's row kernels, and the dispatch of the
// blend to its vector paths.
#include "blending/masked_average_rows.h"

#include <algorithm>

namespace zaza {
namespace masked_average_detail {

// With at most ten frames of weight 3 the sum stays within 10 * 3 * 255 = 7650, so neither the
// 16-bit accumulator nor its signed reading overflows. The vector paths pass x0 to have the bytes
// after their last full step finished here.
void blendReference(const unsigned char* const* src, const unsigned char* const* weights, size_t frames, unsigned int n,
                    const uint16_t* recip, unsigned char* dst, unsigned int x0) {
  for (unsigned int x = x0; x < n; ++x) {
    uint16_t acc = 0;
    for (size_t i = 0; i < frames; ++i) acc = static_cast<uint16_t>(acc + weights[i][x >> 2] * src[i][x]);
    const int32_t product = static_cast<int16_t>(acc) * static_cast<int16_t>(recip[x >> 2]);
    // Adding half of one in Q15 rounds to nearest: weight 3 on value 200 gives 600, and with a
    // reciprocal of 10923 this is 6570184 >> 15 = 200.
    dst[x] = static_cast<unsigned char>(std::min((product + 16384) >> 15, 255));
  }
}

}  // namespace masked_average_detail

// Called once per frame on the same weightSum row, which must be zero before the first frame
// because the sums build up across calls.
void maskWeightsPerRow(const unsigned char* mask, unsigned int cols, unsigned char* weights, unsigned char* weightSum) {
  for (unsigned int j = 0; j < cols; ++j) {
    weights[j] = static_cast<unsigned char>(3 - (mask[j] >> 6));
    weightSum[j] = static_cast<unsigned char>(weightSum[j] + weights[j]);
  }
}

void weightReciprocalsPerRow(const unsigned char* weightSum, unsigned int cols, const int16_t* table, uint16_t* recip) {
  for (unsigned int j = 0; j < cols; ++j) recip[j] = static_cast<uint16_t>(table[weightSum[j]]);
}

void blendWeightedPerRow(const unsigned char* const* src, const unsigned char* const* weights, size_t frames,
                         unsigned int n, const uint16_t* recip, unsigned char* dst) {
#if defined(ZAZA_MASKED_AVERAGE_AVX2)
  masked_average_detail::blendAvx2(src, weights, frames, n, recip, dst);
#elif defined(ZAZA_MASKED_AVERAGE_NEON)
  masked_average_detail::blendNeon(src, weights, frames, n, recip, dst);
#else
  masked_average_detail::blendReference(src, weights, frames, n, recip, dst);
#endif
}

}  // namespace zaza
