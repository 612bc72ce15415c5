// The NEON path of the noise estimation's row kernel gives the counts of its scalar
// definition on random rows of every width 0 to 100.
#include <gtest/gtest.h>

#include "blending/noise_sample_rows.h"

#if defined(ZAZA_NOISE_SAMPLE_NEON)

#include "blending/noise_sample_rows_vector_check.h"

namespace zaza {
namespace {

TEST(NoiseSampleRowsNeon, EqualsTheReferenceOnRandomRows) {
  zaza_test::expectSampledDifferencesEqualTheReference(&noise_sample_detail::countNeon);
}

}  // namespace
}  // namespace zaza

#endif  // ZAZA_NOISE_SAMPLE_NEON
