// Row kernel of the noise estimation: the histogram of absolute differences between
// two luma rows at every fourth pixel. Free of OpenCV.
//
// The counts go to four banks of 256 bins, sample j (pixel 4j) to bank j & 3, so that
// consecutive samples with the same difference (the common case on a quiet burst) do
// not wait for each other's increment of one counter. The caller adds the banks up.
#pragma once

#include <cstdint>

namespace zaza {

constexpr int kDifferenceBins = 256;
constexpr int kDifferenceBanks = 4;

// banks[(j & 3) * 256 + |frame[4j] - reference[4j]|] += 1 for every 4j < width.
// aheadFrame and aheadReference, when not null, are the rows the caller counts next:
// their lines are requested from memory while this row is counted (a hint; they are
// not read, and need only span `width` bytes).
void countSampledDifferencesPerRow(const uint8_t* frame, const uint8_t* reference, int width, int32_t* banks,
                                   const uint8_t* aheadFrame = nullptr, const uint8_t* aheadReference = nullptr);

namespace noise_sample_detail {

// The scalar definition, which the vector paths reproduce; samples from pixel x0 (a
// multiple of 4) on.
void countReference(const uint8_t* frame, const uint8_t* reference, int width, int32_t* banks, int x0 = 0);

#if defined(__AVX2__)
#define ZAZA_NOISE_SAMPLE_AVX2 1
void countAvx2(const uint8_t* frame, const uint8_t* reference, int width, int32_t* banks, const uint8_t* aheadFrame,
               const uint8_t* aheadReference);
#endif

#if defined(__aarch64__)
#define ZAZA_NOISE_SAMPLE_NEON 1
void countNeon(const uint8_t* frame, const uint8_t* reference, int width, int32_t* banks, const uint8_t* aheadFrame,
               const uint8_t* aheadReference);
#endif

}  // namespace noise_sample_detail
}  // namespace zaza
