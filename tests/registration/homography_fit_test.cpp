// Least-squares homography fit and the two evaluations.
#include "registration/homography_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "support/homographies.h"

namespace zaza {
namespace {

using zaza_test::project;

const double kTruth[9] = {1.02, 0.03, 12.5, -0.02, 0.98, -7.25, 1.5e-5, -2.0e-5, 1.0};
// A strong perspective for small coordinates.
const double kSmallTruth[9] = {1.1, 0.2, 1.5, -0.1, 0.9, -0.75, 4.0e-3, -3.0e-3, 1.0};

// A correspondence set over two packed point lists, every point indexed.
struct Pairs {
  std::vector<cv::Point2f> src, dst;
  std::vector<uint16_t> indices;
  lynCorrespondences corr() {
    indices.resize(src.size());
    std::iota(indices.begin(), indices.end(), uint16_t{0});
    return {reinterpret_cast<const float*>(src.data()),
            reinterpret_cast<const float*>(dst.data()),
            2,
            2,
            static_cast<uint32_t>(src.size()),
            indices.data(),
            static_cast<uint32_t>(indices.size())};
  }
};

Pairs exactPairs(int n, float scale, const double* h = kTruth) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(0.0f, scale);
  Pairs pairs;
  for (int i = 0; i < n; ++i) {
    pairs.src.emplace_back(coord(rng), coord(rng));
    pairs.dst.push_back(project(h, pairs.src.back()));
  }
  return pairs;
}

void expectNear(const float* H, const double* h, double tolerance) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(H[i], h[i], tolerance * std::max(1.0, std::fabs(h[i]))) << "entry " << i;
}

// Every pair's first point, mapped through H, lands within tolerance of its second.
void expectMapsPairs(const float* H, const Pairs& pairs, double tolerance) {
  const double h[9] = {H[0], H[1], H[2], H[3], H[4], H[5], H[6], H[7], H[8]};
  for (size_t i = 0; i < pairs.src.size(); ++i) {
    const cv::Point2f p = project(h, pairs.src[i]);
    EXPECT_NEAR(p.x, pairs.dst[i].x, tolerance);
    EXPECT_NEAR(p.y, pairs.dst[i].y, tolerance);
  }
}

TEST(HomographyFit, RecoversTheHomographyOfExactPairs) {
  // Small coordinates keep the normal equations within the single-precision range;
  // pixel coordinates of a frame do not (the largest diagonal entry grows with the
  // fourth power of the coordinates) and are solved in double precision.
  struct Case {
    float scale;
    const double* truth;
    HomographyFit path;
    double tolerance;
  };
  for (const Case c : {Case{24.0f, kSmallTruth, HomographyFit::kSolvedSingle, 5e-3},
                       Case{640.0f, kTruth, HomographyFit::kSolvedDouble, 1e-3},
                       Case{4000.0f, kTruth, HomographyFit::kSolvedDouble, 1e-3}}) {
    // 4 pairs, a multiple of four (no leftovers), and counts with 1 .. 3 leftovers.
    for (int n : {4, 5, 6, 7, 40, 203}) {
      SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", " << n << " pairs");
      Pairs pairs = exactPairs(n, c.scale, c.truth);
      lynCorrespondences corr = pairs.corr();
      float H[9];
      EXPECT_EQ(fitHomography(corr, H), c.path);
      expectNear(H, c.truth, c.tolerance);
      // Positions matter more than entries: every pair maps within a small fraction of a pixel.
      expectMapsPairs(H, pairs, 0.05);
    }
  }
}

TEST(HomographyFit, ASingleTinyCoordinateSetStillGoesToDoublePrecision) {
  // Coordinates of about 1e-5 mapped to a few units: the diagonal spans far more than 10^8.
  const double affine[9] = {2.0e5, 5.0e4, 3.0, -2.5e4, 1.5e5, 1.0, 0.0, 0.0, 1.0};
  Pairs pairs = exactPairs(12, 1e-5f, affine);
  lynCorrespondences corr = pairs.corr();
  float H[9];
  EXPECT_EQ(fitHomography(corr, H), HomographyFit::kSolvedDouble);
  // The perspective entries are barely observable at this size; the mapping is what counts.
  expectMapsPairs(H, pairs, 1e-3);
}

TEST(HomographyFit, FewerThanFourPairsGiveNineZeros) {
  Pairs pairs = exactPairs(3, 100.0f);
  lynCorrespondences corr = pairs.corr();
  float H[9] = {5, 5, 5, 5, 5, 5, 5, 5, 5};
  lynGeomHomographyFitf32(&corr, H);
  for (float h : H) EXPECT_EQ(h, 0.0f);
}

TEST(HomographyFit, DegenerateSetsGiveTheFailureResultWithoutNaN) {
  struct Case {
    const char* name;
    std::vector<cv::Point2f> src, dst;
  };
  const std::vector<Case> cases = {
      {"coincident", {{5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}}, {{9, 1}, {9, 1}, {9, 1}, {9, 1}, {9, 1}}},
      {"collinear source",
       {{0, 0}, {10, 3}, {20, 6}, {30, 9}, {40, 12}, {55, 16.5f}},
       {{1, 1}, {12, 4}, {20, 9}, {35, 9}, {40, 15}, {50, 20}}},
      {"collinear target",
       {{0, 0}, {100, 0}, {0, 100}, {100, 100}, {50, 20}},
       {{3, 3}, {103, 3}, {203, 3}, {303, 3}, {403, 3}}},
      {"collinear both (identity on a line)",
       {{100.3f, 200.7f}, {140.3f, 212.7f}, {180.3f, 224.7f}, {220.3f, 236.7f}, {260.3f, 248.7f}},
       {{100.3f, 200.7f}, {140.3f, 212.7f}, {180.3f, 224.7f}, {220.3f, 236.7f}, {260.3f, 248.7f}}},
  };
  for (const Case& c : cases) {
    Pairs pairs{c.src, c.dst, {}};
    lynCorrespondences corr = pairs.corr();
    float H[9];
    EXPECT_EQ(fitHomography(corr, H), HomographyFit::kDegenerate) << c.name;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(H[i], 0.0f) << c.name;
    EXPECT_EQ(H[8], 1.0f) << c.name;
  }
}

TEST(HomographyEvaluation, PlainAndMsacSortPairsAndScoreThem) {
  // Identity model; squared errors 0, 0.81, 1.0 (not below 1), 1.21 and 4.
  Pairs pairs;
  pairs.src = {{10, 10}, {20, 20}, {30, 30}, {40, 40}, {50, 50}};
  pairs.dst = {{10, 10}, {20.9f, 20}, {30, 31}, {40, 41.1f}, {52, 50}};
  lynCorrespondences corr = pairs.corr();
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  unsigned short inliers[5];
  int count = -1;
  EXPECT_EQ(lynGeomHomographyEvaluatef32(&corr, identity, inliers, &count), -1);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(inliers[0], 0);
  EXPECT_EQ(inliers[1], 1);

  struct Case {
    float threshold, start;
    int count;
    float score;
  };
  // Costs: inliers their squared error, outliers 1.0; the start value is continued.
  const float e1 = 0.9f * 0.9f, e3 = 1.1f * 1.1f;
  const std::vector<Case> cases = {
      {1.0f, 0.0f, 2, (0.0f + e1 + 1.0f + 1.0f + 1.0f) / 5.0f},
      {1.3f, 0.0f, 4, (0.0f + e1 + 1.0f + e3 + 1.0f) / 5.0f},  // 1.21 costs more than an outlier
      {1.0f, 2.0f, 2, (2.0f + e1 + 1.0f + 1.0f + 1.0f) / 5.0f},
  };
  for (const Case& c : cases) {
    float score = c.start;
    EXPECT_EQ(lynGeomHomographyEvaluateMsacf32(&corr, identity, c.threshold, inliers, &count, &score), -1);
    EXPECT_EQ(count, c.count) << c.threshold;
    EXPECT_NEAR(score, c.score, 1e-5f) << c.threshold;
  }

  // Every pair an inlier: 0; the index list decides which pairs are read.
  pairs.indices = {4, 0};
  corr.indices = pairs.indices.data();
  corr.numIndices = 2;
  const float shifted[9] = {1, 0, 2, 0, 1, 0, 0, 0, 1};  // pair 4 exact, pair 0 off by 2
  EXPECT_EQ(lynGeomHomographyEvaluatef32(&corr, shifted, inliers, &count), -1);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(inliers[0], 4);
  corr.numIndices = 1;
  EXPECT_EQ(lynGeomHomographyEvaluatef32(&corr, shifted, inliers, &count), 0);
}

}  // namespace
}  // namespace zaza
