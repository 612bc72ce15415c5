// Scalar definition of the weight map's row kernel, and the dispatch to the vector
// paths.
#include "blending/averaging_weight_rows.h"

#include <algorithm>
#include <cmath>

namespace zaza {

// Entry 0 stays 0, so a column whose weights are all zero gets zero shares and index 0. Only k = 1
// meets the cap: 32768 would not fit int16_t.
std::array<int16_t, 32> sumReciprocals() {
  std::array<int16_t, 32> table{};
  for (int k = 1; k < 32; ++k) {
    table[static_cast<size_t>(k)] = static_cast<int16_t>(std::min(std::nearbyint(32768.0 / k), 32767.0));
  }
  return table;
}
namespace averaging_weight_detail {

// Each pass needs the whole result of the one before: no share can be formed until the sum over
// all frames is known. The vector paths enter with x0 at their first unprocessed column; x0 equal
// to cols does nothing.
void weightIndicesReference(const unsigned char* const* maskRows, unsigned int frames, unsigned int cols,
                            const int16_t* reciprocals, const WeightRowScratch& scratch, unsigned char* indices,
                            unsigned int x0) {
  unsigned char* sums = scratch.weightSums;
  std::fill(sums + x0, sums + cols, 0);
  for (unsigned int i = 0; i < frames; ++i) {
    // Kept per frame because the second pass multiplies them again, so the stride must be at least
    // cols.
    int16_t* w = scratch.frameWeights + i * scratch.frameWeightsStride;
    for (unsigned int x = x0; x < cols; ++x) {
      w[x] = static_cast<int16_t>(3 - (maskRows[i][x] >> 6));
      // Weights are never negative, so capping at each step equals capping the total.
      sums[x] = static_cast<unsigned char>(std::min(255, sums[x] + w[x]));
    }
  }
  int16_t* recip = scratch.rowReciprocals;
  // Sums above 31 share the last reciprocal, 1057.
  for (unsigned int x = x0; x < cols; ++x) recip[x] = reciprocals[std::min<unsigned int>(sums[x], 31)];
  int16_t* squares = scratch.squareSums;
  std::fill(squares + x0, squares + cols, 0);
  for (unsigned int i = 0; i < frames; ++i) {
    const int16_t* w = scratch.frameWeights + i * scratch.frameWeightsStride;
    for (unsigned int x = x0; x < cols; ++x) {
      // The share in 32 bits: weight 3 with a sum of 3 gives 32769 before the cap.
      const int32_t share = std::min(static_cast<int32_t>(w[x]) * recip[x], 32767);
      // Two frames of weight 3: reciprocal 5461, shares 16383, squares 8191 each, index (16382 +
      // 64) >> 7 = 128.
      const int32_t square = std::min((share * share + 16384) >> 15, 32767);
      squares[x] = static_cast<int16_t>(std::min(32767, squares[x] + square));
    }
  }
  // A lone weighted frame reaches 32766, which rounds to 256 and would wrap to 0 without the cap.
  for (unsigned int x = x0; x < cols; ++x)
    indices[x] = static_cast<unsigned char>(std::min((squares[x] + 64) >> 7, 255));
}

// A default argument is not part of a function's type, so this wrapper supplies the signature
// WeightIndicesRow needs.
void weightIndicesScalar(const unsigned char* const* maskRows, unsigned int frames, unsigned int cols,
                         const int16_t* reciprocals, const WeightRowScratch& scratch, unsigned char* indices) {
  weightIndicesReference(maskRows, frames, cols, reciprocals, scratch, indices);
}

}  // namespace averaging_weight_detail

// The path is fixed at compile time.
void weightIndicesPerRow(const unsigned char* const* maskRows, unsigned int frames, unsigned int cols,
                         const int16_t* reciprocals, const WeightRowScratch& scratch, unsigned char* indices) {
#if defined(ZAZA_AVERAGING_WEIGHTS_AVX2)
  averaging_weight_detail::weightIndicesAvx2(maskRows, frames, cols, reciprocals, scratch, indices);
#elif defined(ZAZA_AVERAGING_WEIGHTS_NEON)
  averaging_weight_detail::weightIndicesNeon(maskRows, frames, cols, reciprocals, scratch, indices);
#else
  averaging_weight_detail::weightIndicesReference(maskRows, frames, cols, reciprocals, scratch, indices);
#endif
}

}  // namespace zaza
