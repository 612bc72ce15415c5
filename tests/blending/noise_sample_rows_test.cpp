// The noise estimation's row kernel: its scalar definition on a worked row, and the
// AVX2 path against it (the NEON path is checked the same way under tests/aarch64).
#include "blending/noise_sample_rows.h"

#include <gtest/gtest.h>

#include <vector>

#include "blending/noise_sample_rows_vector_check.h"

namespace zaza {
namespace {

// Samples at pixels 0, 4, 8, 12, 16 go to banks 0, 1, 2, 3, 0; the pixels between them
// are not read.
TEST(NoiseSampleRows, CountsEveryFourthPixelIntoRotatingBanks) {
  const std::vector<uint8_t> frame = {10, 99, 99, 99, 7, 0, 0, 0, 200, 1, 1, 1, 50, 9, 9, 9, 0};
  const std::vector<uint8_t> reference = {12, 0, 0, 0, 7, 255, 255, 255, 190, 2, 2, 2, 50, 3, 3, 3, 255};
  std::vector<int32_t> banks(kDifferenceBanks * kDifferenceBins, 0);
  noise_sample_detail::countReference(frame.data(), reference.data(), static_cast<int>(frame.size()), banks.data());
  std::vector<int32_t> want(banks.size(), 0);
  want[0 * kDifferenceBins + 2] = 1;
  want[1 * kDifferenceBins + 0] = 1;
  want[2 * kDifferenceBins + 10] = 1;
  want[3 * kDifferenceBins + 0] = 1;
  want[0 * kDifferenceBins + 255] = 1;
  EXPECT_EQ(banks, want);
}

#if defined(ZAZA_NOISE_SAMPLE_AVX2)
TEST(NoiseSampleRowsAvx2, EqualsTheReferenceOnRandomRows) {
  zaza_test::expectSampledDifferencesEqualTheReference(&noise_sample_detail::countAvx2);
}
#endif

}  // namespace
}  // namespace zaza
