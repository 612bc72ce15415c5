// Robust homography estimation: sampler, iteration bound, RANSAC, MSAC and MSAC with
// local optimisation.
#include "registration/robust_homography.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "registration/random_sampler.h"
#include "support/homographies.h"
#include "support/log_capture.h"

namespace zaza {
namespace {

using zaza_test::project;

const double kTruth[9] = {0.97, 0.05, 14.0, -0.04, 1.03, -9.0, 2.0e-5, -1.0e-5, 1.0};

// The three lists run in parallel: src[i], dst[i] and outlier[i] describe one pair.
struct Scene {
  std::vector<cv::Point2f> src, dst;
  std::vector<bool> outlier;
};

// n pairs over a 1280 x 960 image mapped by kTruth with Gaussian noise of sigma pixels;
// the given fraction of them displaced by 20 to 120 pixels.
Scene makeScene(int n, double outlierFraction, float sigma, unsigned seed = 11) {
  // The generator's sequence is fixed by the standard, but the distributions and the shuffle are
  // not. A seed repeats a scene within one standard library, so tests on these scenes use bounds
  // rather than exact coordinates.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> x(0.0f, 1280.0f), y(0.0f, 960.0f), away(20.0f, 120.0f), sign(-1.0f, 1.0f);
  std::normal_distribution<float> noise(0.0f, sigma);
  Scene s;
  const int outliers = static_cast<int>(std::lround(n * outlierFraction));
  for (int i = 0; i < n; ++i) {
    const cv::Point2f p(x(rng), y(rng));
    const cv::Point2f q = project(kTruth, p);
    s.src.push_back(p);
    s.dst.push_back(q + cv::Point2f(noise(rng), noise(rng)));
    s.outlier.push_back(false);
  }
  // Spread the outliers over the list.
  std::vector<int> order(n);
  // Taking the first entries of a shuffled permutation picks distinct pairs, so none is displaced
  // twice and exactly the requested number is marked.
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), rng);
  for (int k = 0; k < outliers; ++k) {
    const int i = order[k];
    // The size comes from one draw and the sign from another, for each axis separately. Both axes
    // move by at least 20 pixels, so the whole displacement is at least about 28.
    s.dst[i] += cv::Point2f(std::copysign(away(rng), sign(rng)), std::copysign(away(rng), sign(rng)));
    s.outlier[i] = true;
  }
  return s;
}

int loggedIterations(const zaza_test::LogCapture& log) {
  const auto lines = log.find("Number of iterations = ");
  // Any count other than one yields -1, which matches no expected value, so a missing or repeated
  // line fails the calling test.
  if (lines.size() != 1) return -1;
  const std::string& m = lines[0].message;
  // Skips the two characters of "= "; stoi then stops at the first character that is not a digit.
  return std::stoi(m.substr(m.find("= ") + 2));
}

TEST(RandomSampler, IsTheMultiplyWithCarryOfItsDefinition) {
  RandomSampler sampler;
  const uint32_t first[] = {130063606u, 3003295397u, 3870020839u, 1350273629u, 4024955497u, 3216027310u};
  for (uint32_t v : first) EXPECT_EQ(sampler.next(), v);

  // Range draws: an empty range draws nothing; others take value mod width.
  RandomSampler a, b;
  // The empty range must leave the state at the seed; otherwise a would be one draw ahead of b in
  // the next check.
  EXPECT_EQ(a.uniform(7, 7), 7);
  EXPECT_EQ(a.state(), RandomSampler::kSeed);
  // The first value is 130063606, which leaves 1 when divided by 7, so the result is 3 + 1 = 4.
  EXPECT_EQ(a.uniform(3, 10), 3 + static_cast<int>(b.next() % 7u));

  // The same sequence as OpenCV's generator with its default seed (today's OpenCV; ours
  // stays fixed if that ever changes).
  RandomSampler ours;
  cv::RNG theirs;
  for (int i = 0; i < 2000; ++i) {
    // The widths run from 1 to 300, so no range is empty and both generators advance on every
    // call.
    const int lo = i % 5, hi = lo + 1 + i % 300;
    ASSERT_EQ(ours.uniform(lo, hi), theirs.uniform(lo, hi)) << i;
  }
}

TEST(HomographyIterationBound, FollowsTheInlierRatio) {
  // The values fit log(0.01) / log(1 - q^4) rounded up, the draws needed to hit one all-inlier
  // sample of four with 99 percent certainty. For q = 0.5 that is 4.605 / 0.0645 = 71.4, so 72. A
  // ratio of 0.05 gives the same 2876 as 0.2, which is the ceiling, and 1.0 needs no further draw.
  const std::vector<std::pair<double, int>> cases = {{0.2, 2876}, {0.3, 567}, {0.5, 72},    {0.8, 9},
                                                     {0.9, 5},    {0.99, 2},  {0.05, 2876}, {1.0, 0}};
  for (const auto& [q, bound] : cases) EXPECT_EQ(homographyIterationBound(q), bound) << q;
}

TEST(FindHomography, FewerThanFourPairsGiveNothingAndLeaveTheMask) {
  zaza_test::LogCapture log;
  const std::vector<cv::Point2f> p = {{0, 0}, {1, 0}, {0, 1}};
  // The odd shape and the value 9 would both be lost if the function touched the mask before
  // refusing the input.
  cv::Mat mask(2, 2, CV_8U, cv::Scalar(9));
  EXPECT_TRUE(zaza::findHomography(p, p, kHomographyRansac, mask).empty());
  EXPECT_EQ(mask.rows, 2);
  EXPECT_EQ(mask.at<uint8_t>(0, 0), 9);
  EXPECT_TRUE(log.lines().empty());
}

TEST(FindHomography, FourPairs) {
  // No three of these points lie on one line, so the four pairs fix exactly one homography.
  const std::vector<cv::Point2f> src = {{0, 0}, {400, 10}, {30, 300}, {420, 310}};
  std::vector<cv::Point2f> dst;
  for (const auto& p : src) dst.push_back(project(kTruth, p));
  {
    // RANSAC takes the first sample: q = 1 ends the loop after one iteration.
    zaza_test::LogCapture log;
    cv::Mat mask;
    const cv::Mat H = zaza::findHomography(src, dst, kHomographyRansac, mask);
    ASSERT_EQ(H.type(), CV_64F);
    ASSERT_EQ(H.size(), cv::Size(3, 3));
    // The tolerance is 0.001 for entries up to 1 in size and relative above that, so 14.0 may be
    // off by 0.014.
    for (int i = 0; i < 9; ++i)
      EXPECT_NEAR(H.at<double>(i / 3, i % 3), kTruth[i], 1e-3 * std::max(1.0, std::fabs(kTruth[i])));
    EXPECT_EQ(cv::countNonZero(mask), 4);
    EXPECT_EQ(loggedIterations(log), 1);
  }
  for (int method : {kHomographyMsac, kHomographyMsacLo}) {
    // MSAC scores the empty rest by a division by zero, which never wins: no model.
    zaza_test::LogCapture log;
    cv::Mat mask;
    EXPECT_TRUE(zaza::findHomography(src, dst, method, mask).empty());
    // As no sample ever wins, the inlier ratio never improves and the loop runs to its ceiling.
    EXPECT_EQ(loggedIterations(log), 2876);
    ASSERT_EQ(mask.rows, 4);
    EXPECT_EQ(cv::countNonZero(mask), 0);
  }
}

TEST(FindHomography, ConsistentPairsEndRansacAfterOneIteration) {
  // Without noise or outliers any usable sample fits all 60 pairs, so the ratio is 1 and the bound
  // drops to 0 after the first pass.
  const Scene s = makeScene(60, 0.0, 0.0f);
  zaza_test::LogCapture log;
  cv::Mat mask;
  EXPECT_FALSE(zaza::findHomography(s.src, s.dst, kHomographyRansac, mask).empty());
  EXPECT_EQ(loggedIterations(log), 1);
  EXPECT_EQ(cv::countNonZero(mask), 60);
}

TEST(FindHomography, PairsBeyondSixteenBitIndicesTakeNoPart) {
  // 70000 consistent pairs: a 16-bit index list of all of them would wrap and list the
  // first pairs twice. Only the first 65536 may be listed, each once.
  const int n = 70000;
  // The pairs form a grid of 350 columns and 200 rows. Wrapped indices would list the first 70000
  // - 65536 = 4464 pairs a second time and push the inlier count above 65536.
  std::vector<cv::Point2f> src, dst;
  for (int i = 0; i < n; ++i) {
    const cv::Point2f p(static_cast<float>(i % 350) * 3.5f + 0.25f, static_cast<float>(i / 350) * 4.5f + 0.5f);
    src.push_back(p);
    dst.push_back(project(kTruth, p));
  }
  zaza_test::LogCapture log;
  cv::Mat mask;
  const cv::Mat H = zaza::findHomography(src, dst, kHomographyRansac, mask);
  ASSERT_FALSE(H.empty());
  EXPECT_EQ(loggedIterations(log), 1);
  EXPECT_EQ(log.find("Number of inliers = 65536").size(), 2u);  // the loop's line and the final one
  ASSERT_EQ(mask.rows, n);
  EXPECT_EQ(cv::countNonZero(mask.rowRange(0, 65536)), 65536);
  // These pairs fit the model as well, yet stay 0 because they were never listed. The mask still
  // has a row for each of them.
  EXPECT_EQ(cv::countNonZero(mask.rowRange(65536, n)), 0);
  for (int i = 0; i < 9; ++i)
    EXPECT_NEAR(H.at<double>(i / 3, i % 3), kTruth[i], 1e-3 * std::max(1.0, std::fabs(kTruth[i])));
}

// Largest distance between the estimate's and the truth's image of points over the frame.
double worstError(const cv::Mat& H) {
  const double* h = H.ptr<double>();  // a 3 x 3 CV_64F result is continuous
  double worst = 0.0;
  // Steps of 80 are exact in float, so both far edges are included: 13 rows of 17 points.
  for (float y = 0; y <= 960; y += 80) {
    for (float x = 0; x <= 1280; x += 80) {
      const cv::Point2f d = project(h, {x, y}) - project(kTruth, {x, y});
      worst = std::max(worst, std::hypot(double{d.x}, double{d.y}));
    }
  }
  return worst;
}

TEST(FindHomography, RecoversTheModelFromNoisyPairsWithOutliers) {
  struct Case {
    double outliers;
    float sigma;
  };
  for (const Case c : {Case{0.0, 0.0f}, Case{0.4, 0.0f}, Case{0.4, 0.3f}}) {
    const Scene s = makeScene(300, c.outliers, c.sigma);
    for (int method : {kHomographyRansac, kHomographyMsac, kHomographyMsacLo}) {
      SCOPED_TRACE(testing::Message() << "method " << method << ", outliers " << c.outliers << ", sigma " << c.sigma);
      zaza_test::LogCapture log;
      cv::Mat mask;
      const cv::Mat H = zaza::findHomography(s.src, s.dst, method, mask);
      ASSERT_FALSE(H.empty());
      // Exact pairs must give the truth almost perfectly. Noise of 0.3 pixel allows half a pixel
      // at the worst grid point, which often lies where few pairs support the model.
      EXPECT_LT(worstError(H), c.sigma > 0 ? 0.5 : 0.01);
      ASSERT_EQ(mask.rows, 300);
      int kept = 0, wrong = 0;
      for (int i = 0; i < 300; ++i) {
        if (mask.at<uint8_t>(i) == 0) continue;
        // Pairs kept by the mask are split by the scene's own marking, wrong for outliers and kept
        // for true inliers.
        s.outlier[i] ? ++wrong : ++kept;
      }
      // Outliers were moved by at least 20 pixels on each axis, far beyond the inlier distance, so
      // not one may remain.
      EXPECT_EQ(wrong, 0);
      EXPECT_GE(kept, c.sigma > 0 ? 150 : 180);  // of 180 inliers; noise pushes some past 1 pixel
      EXPECT_EQ(log.find("findHomography After Lo:  Number of inliers = ").size(), 1u);
      EXPECT_EQ(log.find("\t\tfindHomography: Total: ").size(), 1u);
      for (const auto& line : log.lines()) EXPECT_EQ(line.tag, "zq");
    }
  }
}

TEST(FindHomography, SameInputSameResult) {
  const Scene s = makeScene(200, 0.3, 0.5f, 5);
  for (int method : {kHomographyRansac, kHomographyMsacLo}) {
    cv::Mat m1, m2;
    const cv::Mat h1 = zaza::findHomography(s.src, s.dst, method, m1);
    const cv::Mat h2 = zaza::findHomography(s.src, s.dst, method, m2);
    // Equality is exact: each call must start from the same sampler state and carry nothing over
    // from the one before.
    EXPECT_EQ(cv::norm(h1, h2, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(m1, m2, cv::NORM_INF), 0.0);
  }
}

TEST(FindHomography, DegenerateSetsAndUnknownMethodsGiveNoModel) {
  std::vector<cv::Point2f> line, point;
  for (int i = 0; i < 30; ++i) {
    // Every point is (10, 20) plus a multiple of (7, 3). The identity maps such a set onto itself,
    // but so do many other homographies, so no model may be returned.
    line.emplace_back(10.0f + 7.0f * i, 20.0f + 3.0f * i);
    point.emplace_back(64.0f, 48.0f);
  }
  const Scene s = makeScene(40, 0.0, 0.0f);
  struct Case {
    const char* name;
    const std::vector<cv::Point2f>&src, &dst;
    int method;
  };
  // The unknown method gets a clean scene, so only the method number can be the reason for the
  // empty result. The entries hold references, so the point lists must outlive the table.
  const Case cases[] = {
      {"collinear, RANSAC", line, line, kHomographyRansac},
      {"collinear, MSAC", line, line, kHomographyMsac},
      {"coincident, RANSAC", point, point, kHomographyRansac},
      {"coincident, MSAC+LO", point, point, kHomographyMsacLo},
      {"unknown method", s.src, s.dst, 4},
  };
  for (const Case& c : cases) {
    cv::Mat mask;
    const cv::Mat H = zaza::findHomography(c.src, c.dst, c.method, mask);
    EXPECT_TRUE(H.empty()) << c.name << ": " << H;
    // Unlike input of fewer than four pairs, a failed estimate does resize the mask, to one zero
    // per pair.
    ASSERT_EQ(mask.rows, static_cast<int>(c.src.size())) << c.name;
    EXPECT_EQ(cv::countNonZero(mask), 0) << c.name;
  }
}

TEST(LocalOptimizedMsac, LowersTheScoreOnlyWithEnoughInliers) {
  // 250 pairs with a fifth displaced leave 200 true inliers.
  const Scene s = makeScene(250, 0.2, 0.4f, 3);
  std::vector<uint16_t> all(250);
  std::iota(all.begin(), all.end(), uint16_t{0});
  std::vector<uint16_t> inliers;
  for (uint16_t i = 0; i < 250; ++i) {
    if (!s.outlier[i]) inliers.push_back(i);
  }
  const int inlierCount = static_cast<int>(inliers.size());
  // The correspondences start on an unrelated list of 7 indices, so the checks below can see the
  // function switch them to the full list.
  std::vector<uint16_t> other(7);
  // Each cv::Point2f is read as two consecutive floats, hence the stride of 2. The structure holds
  // bare pointers into these vectors, which must not be resized while it is in use.
  lynCorrespondences corr{reinterpret_cast<const float*>(s.src.data()),
                          reinterpret_cast<const float*>(s.dst.data()),
                          2,
                          2,
                          250,
                          other.data(),
                          7};
  {
    // A score of 0 cannot be beaten: nothing written.
    float score = 0.0f;
    // The odd starting values of best and bestCount would reveal any write made without an
    // improvement.
    std::vector<uint16_t> best(3, 77);
    int bestCount = -5;
    EXPECT_FALSE(LocalOptimizedMsac(corr, all, inliers, inlierCount, score, best, bestCount));
    EXPECT_EQ(score, 0.0f);
    EXPECT_EQ(bestCount, -5);
    EXPECT_EQ(best, std::vector<uint16_t>(3, 77));
    // The switch to the full list stays in place even when the function returns false, so a caller
    // cannot rely on its earlier indices.
    EXPECT_EQ(corr.indices, all.data());
    EXPECT_EQ(corr.numIndices, 250u);
  }
  {
    // Fewer than 20 inliers cannot be sampled: nothing to refine.
    float score = 1.0f;
    std::vector<uint16_t> best;
    int bestCount = 0;
    // The count passed in decides, not the list: inliers still holds 200 entries.
    EXPECT_FALSE(LocalOptimizedMsac(corr, all, inliers, 19, score, best, bestCount));
    EXPECT_EQ(score, 1.0f);
    EXPECT_TRUE(best.empty());
    EXPECT_EQ(corr.indices, all.data());
  }
  {
    // A score of 1 (every pair an outlier) is beaten by a model on the true inliers.
    float score = 1.0f;
    std::vector<uint16_t> best;
    int bestCount = 0;
    // Put back to the unrelated list, because the calls above left it on the full one.
    corr.indices = other.data();
    EXPECT_TRUE(LocalOptimizedMsac(corr, all, inliers, inlierCount, score, best, bestCount));
    EXPECT_LT(score, 1.0f);
    // At least 160 of the 200 true inliers must be found again.
    EXPECT_GE(bestCount, 0.8 * inlierCount);
    // The list keeps room for every pair, but only its first bestCount entries are inliers, so the
    // loop stops there.
    ASSERT_EQ(best.size(), 250u);
    for (int k = 0; k < bestCount; ++k) EXPECT_FALSE(s.outlier[best[k]]);
    EXPECT_EQ(corr.indices, all.data());
  }
}

}  // namespace
}  // namespace zaza
