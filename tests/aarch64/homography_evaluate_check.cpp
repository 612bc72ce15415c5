// The NEON path of the homography evaluations gives the inliers, results and scores of
// the scalar definitions bit for bit.
#include <gtest/gtest.h>

#include "registration/homography_evaluate.h"

#if defined(ZAZA_EVALUATE_NEON)

#include "registration/homography_evaluate_vector_check.h"

namespace zaza {
namespace {

TEST(HomographyEvaluationNeon, EqualsTheScalarDefinition) {
  zaza_test::expectEvaluationsEqualTheScalarDefinition(&evaluate_detail::plainNeon, &evaluate_detail::msacNeon);
}

TEST(HomographyEvaluationNeon, BoundedMsacStopsOnlyWhenTheScoreCannotFallBelowTheBound) {
  zaza_test::expectBoundedMsacEqualsTheScalarDefinition(&evaluate_detail::msacBelowNeon);
}

}  // namespace
}  // namespace zaza

#endif  // ZAZA_EVALUATE_NEON
