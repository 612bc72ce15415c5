// Scalar definitions of the recursive-pass row kernels, and the dispatch to the vector
// paths.
#include "denoise/recursive_pass_rows.h"

namespace zaza {
namespace recursive_pass_detail {

// Works in place, and the second pass starts from the results of the first, so the two loops
// cannot be merged or swapped. With one channel, values 0, 256, 256 and both weights 128, the
// first loop gives 0, 128, 192 and the second 80, 160, 192. A row of fewer than two pixels is left
// unchanged.
void horizontalReference(int16_t* row, const uint8_t* weights, int pixels, int channels) {
  for (int x = 1; x < pixels; ++x) {
    int16_t* p = row + x * channels;
    const uint8_t* w = weights + (x - 1) * channels;
    // The left neighbour was already updated in this pass, so a value's influence can travel along
    // the whole row; channels never mix.
    for (int c = 0; c < channels; ++c) p[c] = iirStep(p[c], p[c - channels], w[c]);
  }
  // The last pixel has no right neighbour. Link x joins pixels x and x + 1, so each link serves
  // once in each direction.
  for (int x = pixels - 2; x >= 0; --x) {
    int16_t* p = row + x * channels;
    const uint8_t* w = weights + x * channels;
    for (int c = 0; c < channels; ++c) p[c] = iirStep(p[c], p[c + channels], w[c]);
  }
}

void horizontal2RowsReference(int16_t* row0, const uint8_t* weights0, int16_t* row1, const uint8_t* weights1,
                              int pixels, int channels) {
  horizontalReference(row0, weights0, pixels, channels);
  horizontalReference(row1, weights1, pixels, channels);
}

// No value depends on another of the same row, which lets the vector paths step 16 at once and
// hand the remaining n mod 16 to this loop.
void towardsRowReference(int16_t* row, const int16_t* neighbour, const uint8_t* weights, int n) {
  for (int i = 0; i < n; ++i) row[i] = iirStep(row[i], neighbour[i], weights[i]);
}

}  // namespace recursive_pass_detail

void lynIIRHorizontalPerRow(int16_t* row, const uint8_t* weights, int pixels, int channels) {
#if defined(ZAZA_RECURSIVE_PASS_AVX2)
  recursive_pass_detail::horizontalAvx2(row, weights, pixels, channels);
#elif defined(ZAZA_RECURSIVE_PASS_NEON)
  recursive_pass_detail::horizontalNeon(row, weights, pixels, channels);
#else
  recursive_pass_detail::horizontalReference(row, weights, pixels, channels);
#endif
}

void lynIIRHorizontal2RowsPerRow(int16_t* row0, const uint8_t* weights0, int16_t* row1, const uint8_t* weights1,
                                 int pixels, int channels) {
#if defined(ZAZA_RECURSIVE_PASS_AVX2)
  recursive_pass_detail::horizontal2RowsAvx2(row0, weights0, row1, weights1, pixels, channels);
#elif defined(ZAZA_RECURSIVE_PASS_NEON)
  recursive_pass_detail::horizontal2RowsNeon(row0, weights0, row1, weights1, pixels, channels);
#else
  recursive_pass_detail::horizontal2RowsReference(row0, weights0, row1, weights1, pixels, channels);
#endif
}

void lynIIRTowardsRowPerRow(int16_t* row, const int16_t* neighbour, const uint8_t* weights, int n,
                            const int16_t* aheadRow, const uint8_t* aheadWeights) {
#if defined(ZAZA_RECURSIVE_PASS_AVX2)
  recursive_pass_detail::towardsRowAvx2(row, neighbour, weights, n, aheadRow, aheadWeights);
#elif defined(ZAZA_RECURSIVE_PASS_NEON)
  recursive_pass_detail::towardsRowNeon(row, neighbour, weights, n, aheadRow, aheadWeights);
#else
  (void)aheadRow;
  (void)aheadWeights;
  // The ahead pointers are only prefetch hints, so dropping them here leaves the results the same.
  recursive_pass_detail::towardsRowReference(row, neighbour, weights, n);
#endif
}

}  // namespace zaza
