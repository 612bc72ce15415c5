// Scalar definition of the noise estimation's row kernel, and the dispatch to the
// vector paths.
#include "blending/noise_sample_rows.h"

#include <cstdlib>

namespace zaza {
namespace noise_sample_detail {

void countReference(const uint8_t* frame, const uint8_t* reference, int width, int32_t* banks, int x0) {
  for (int x = x0; x < width; x += 4) {
    // Pixel x is sample x / 4, and that number's low two bits choose the bank: x = 20 is sample 5,
    // bank 1. A vector path handing over at x = 32 (sample 8) therefore resumes at bank 0, in step
    // with the scalar walk.
    const int bank = (x >> 2) & (kDifferenceBanks - 1);
    // Both bytes promote to int before the subtraction, so 3 - 250 gives 247, within the bank's
    // 256 bins.
    ++banks[bank * kDifferenceBins + std::abs(frame[x] - reference[x])];
  }
}

}  // namespace noise_sample_detail

void countSampledDifferencesPerRow(const uint8_t* frame, const uint8_t* reference, int width, int32_t* banks,
                                   const uint8_t* aheadFrame, const uint8_t* aheadReference) {
#if defined(ZAZA_NOISE_SAMPLE_AVX2)
  noise_sample_detail::countAvx2(frame, reference, width, banks, aheadFrame, aheadReference);
#elif defined(ZAZA_NOISE_SAMPLE_NEON)
  noise_sample_detail::countNeon(frame, reference, width, banks, aheadFrame, aheadReference);
#else
  (void)aheadFrame;
  (void)aheadReference;
  noise_sample_detail::countReference(frame, reference, width, banks);
#endif
}

}  // namespace zaza
