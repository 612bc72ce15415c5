// Scalar definitions of the final mixing's row kernels, and the dispatch to the
// vector paths.
#include "blending/final_mixing_rows.h"

#include <algorithm>

namespace zaza {
namespace {

// The balanced value of one sample; a is the temporal share in 1/32.
inline unsigned char balance(unsigned d, unsigned r, unsigned n, unsigned a, unsigned mixWeight) {
  // With n = 100, r = 120 and mixWeight = 16, s is (1600 + 1920) >> 5 = 110; d = 90 and a = 24
  // then give (880 + 2160 + 16) >> 5 = 95. mixWeight must not exceed 32, or the unsigned
  // subtraction wraps. The result never passes 255, so the cast loses nothing.
  const unsigned s = (n * mixWeight + r * (32 - mixWeight)) >> 5;
  return static_cast<unsigned char>(((32 - a) * s + a * d + 16) >> 5);
}

inline unsigned temporalShare(unsigned keepWeight, unsigned weight) {
  // The map adds 0 to 4, its value over 64 rounded to nearest: 31 adds 0, 32 adds 1, 255 adds 4.
  // The cap keeps 32 - a in balance from wrapping; at a share of 32 the sample stays unchanged.
  return std::min(keepWeight + ((weight + 32) >> 6), 32u);
}

}  // namespace

namespace final_mixing_detail {

void anchorAverageReference(unsigned char* dst, const unsigned char* anchor, unsigned int n, unsigned int x0) {
  // The sum is formed as int, so it cannot overflow a byte; 10 and 11 give 10. A nonzero x0 lets a
  // vector path finish its tail here.
  for (unsigned int x = x0; x < n; ++x) dst[x] = static_cast<unsigned char>((dst[x] + anchor[x]) >> 1);
}

void balanceLumaReference(unsigned char* dst, const unsigned char* anchor, const unsigned char* denoised,
                          const unsigned char* weightRow, unsigned int keepWeight, unsigned int mixWeight,
                          unsigned int colStart, unsigned int colEnd) {
  for (unsigned int x = colStart; x < colEnd; ++x) {
    // x counts from the row's start for all the pointers, so colStart = 6 begins at map column 1,
    // not 0.
    dst[x] = balance(dst[x], anchor[x], denoised[x], temporalShare(keepWeight, weightRow[x >> 2]), mixWeight);
  }
}

void balanceChromaReference(unsigned char* dst, const unsigned char* anchor, const unsigned char* denoised,
                            const unsigned char* weightRow, unsigned int keepWeight, unsigned int mixWeight,
                            unsigned int colStart, unsigned int colEnd) {
  for (unsigned int x = colStart; x < colEnd; ++x) {
    // One share serves both bytes, so V and U are mixed alike: pair 3 is bytes 6 and 7 under map
    // column 1.
    const unsigned a = temporalShare(keepWeight, weightRow[x >> 1]);
    for (unsigned int c = 2 * x; c < 2 * x + 2; ++c) dst[c] = balance(dst[c], anchor[c], denoised[c], a, mixWeight);
  }
}

}  // namespace final_mixing_detail

void anchorAverageRow(unsigned char* dst, const unsigned char* anchor, unsigned int n) {
#if defined(ZAZA_FINAL_MIXING_AVX2)
  // The path is fixed at build time by the macros of the header, with no check of the processor at
  // run time.
  final_mixing_detail::anchorAverageAvx2(dst, anchor, n);
#elif defined(ZAZA_FINAL_MIXING_NEON)
  final_mixing_detail::anchorAverageNeon(dst, anchor, n);
#else
  final_mixing_detail::anchorAverageReference(dst, anchor, n);
#endif
}

void balanceLumaRow(unsigned char* dst, const unsigned char* anchor, const unsigned char* denoised,
                    const unsigned char* weightRow, unsigned int keepWeight, unsigned int mixWeight,
                    unsigned int colStart, unsigned int colEnd) {
#if defined(ZAZA_FINAL_MIXING_AVX2)
  final_mixing_detail::balanceLumaAvx2(dst, anchor, denoised, weightRow, keepWeight, mixWeight, colStart, colEnd);
#elif defined(ZAZA_FINAL_MIXING_NEON)
  final_mixing_detail::balanceLumaNeon(dst, anchor, denoised, weightRow, keepWeight, mixWeight, colStart, colEnd);
#else
  final_mixing_detail::balanceLumaReference(dst, anchor, denoised, weightRow, keepWeight, mixWeight, colStart, colEnd);
#endif
}

void balanceChromaRow(unsigned char* dst, const unsigned char* anchor, const unsigned char* denoised,
                      const unsigned char* weightRow, unsigned int keepWeight, unsigned int mixWeight,
                      unsigned int colStart, unsigned int colEnd) {
#if defined(ZAZA_FINAL_MIXING_AVX2) || defined(ZAZA_FINAL_MIXING_NEON)
  // Only the bounds are doubled, the pointers being byte pointers already: pairs 3 to 5 become
  // bytes 6 to 11, under map columns 1 and 2.
  if (colStart < colEnd)
    balanceLumaRow(dst, anchor, denoised, weightRow, keepWeight, mixWeight, 2 * colStart, 2 * colEnd);
#else
  // This version counts in pairs, so the bounds go in undoubled.
  final_mixing_detail::balanceChromaReference(dst, anchor, denoised, weightRow, keepWeight, mixWeight, colStart,
                                              colEnd);
#endif
}

}  // namespace zaza
