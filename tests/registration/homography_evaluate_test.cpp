// The AVX2 path of the homography evaluations against their scalar definitions.
#include "registration/homography_evaluate.h"

#include <gtest/gtest.h>

#include "registration/homography_evaluate_vector_check.h"

namespace zaza {
namespace {

#if defined(ZAZA_EVALUATE_AVX2)

TEST(HomographyEvaluationAvx2, EqualsTheScalarDefinition) {
  zaza_test::expectEvaluationsEqualTheScalarDefinition(&evaluate_detail::plainAvx2, &evaluate_detail::msacAvx2);
}

TEST(HomographyEvaluationAvx2, BoundedMsacStopsOnlyWhenTheScoreCannotFallBelowTheBound) {
  zaza_test::expectBoundedMsacEqualsTheScalarDefinition(&evaluate_detail::msacBelowAvx2);
}

#endif

}  // namespace
}  // namespace zaza
