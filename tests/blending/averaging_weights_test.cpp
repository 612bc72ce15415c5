#include "blending/averaging_weights.h"

#include <gtest/gtest.h>

#include <vector>

namespace zaza {
namespace {

// Mask values that give the weights 3, 2, 1 and 0.
constexpr uchar kMaskOfWeight[4] = {0, 64, 128, 192};

ZazaDtfStates smoothing(float lms) {
  ZazaDtfStates s;
  s.localMotionSmoothing = lms;
  return s;
}

// Masks of one row whose column c holds the weights columns[c] (one weight per frame).
std::vector<cv::Mat> masksOfWeights(const std::vector<std::vector<int>>& columns) {
  const size_t n = columns[0].size();
  std::vector<cv::Mat> masks;
  for (size_t i = 0; i < n; ++i) {
    masks.emplace_back(1, static_cast<int>(columns.size()), CV_8UC1);
    for (size_t c = 0; c < columns.size(); ++c)
      masks[i].at<uchar>(0, static_cast<int>(c)) = kMaskOfWeight[3 - columns[c][i]];
  }
  return masks;
}

std::vector<unsigned char> rowIndices(const std::vector<cv::Mat>& masks,
                                      averaging_weight_detail::WeightIndicesRow kernel) {
  std::vector<const unsigned char*> rows;
  for (const cv::Mat& m : masks) rows.push_back(m.ptr(0));
  WeightRowBuffers buffers(static_cast<int>(masks.size()), masks[0].cols);
  std::vector<unsigned char> indices(static_cast<size_t>(masks[0].cols));
  kernel(rows.data(), static_cast<unsigned>(masks.size()), static_cast<unsigned>(masks[0].cols),
         sumReciprocals().data(), buffers.scratch(), indices.data());
  return indices;
}

// The curve indices of a one-row grid by the scalar definition. The path of this build
// must give the same with the row repeated past a few vector steps and read from its
// second column on.
std::vector<int> indicesOf(const std::vector<cv::Mat>& masks) {
  const int cols = masks[0].cols;
  const std::vector<unsigned char> want = rowIndices(masks, &averaging_weight_detail::weightIndicesScalar);
  const int copies = 80 / cols + 2;
  std::vector<cv::Mat> wide;
  for (const cv::Mat& m : masks) wide.push_back(cv::repeat(m, 1, copies).colRange(1, copies * cols));
  const std::vector<unsigned char> got = rowIndices(wide, &weightIndicesPerRow);
  for (size_t x = 0; x < got.size(); ++x)
    EXPECT_EQ(got[x], want[(x + 1) % static_cast<size_t>(cols)]) << "column " << x + 1;
  return std::vector<int>(want.begin(), want.end());
}

std::vector<int> mapOf(const std::vector<cv::Mat>& masks, float variance, float lms) {
  cv::Mat map;
  lynComputeMotionAveragingWeight(masks, variance, smoothing(lms), map);
  return std::vector<int>(map.begin<uchar>(), map.end<uchar>());
}

TEST(AveragingWeights, CurveOfFiveFramesStepsWithTheResidualNoise) {
  const WeightCurve c = weightCurve(5.0f, 4.0f, 1.0f);
  EXPECT_EQ(c.curveStep, 51);
  EXPECT_EQ(c.values[0], 0);
  for (int v = 1; v <= 51; ++v) EXPECT_EQ(c.values[v], 255) << v;
  EXPECT_EQ(c.values[52], 189);
  EXPECT_EQ(c.values[102], 135);
  EXPECT_EQ(c.values[103], 112);
  EXPECT_EQ(c.values[255], 56);
}

TEST(AveragingWeights, PixelsOfFiveFrames) {
  // weights per frame -> curve index -> map value, n = 5, residualSigma 4, smoothing 1
  const std::vector<std::vector<int>> columns = {{3, 3, 3, 3, 3}, {3, 0, 0, 0, 0}, {3, 3, 3, 0, 0}, {3, 1, 1, 1, 1}};
  const std::vector<cv::Mat> masks = masksOfWeights(columns);
  EXPECT_EQ(indicesOf(masks), (std::vector<int>{51, 255, 85, 68}));
  EXPECT_EQ(mapOf(masks, 16.0f, 1.0f), (std::vector<int>{255, 56, 148, 166}));
}

TEST(AveragingWeights, OtherBursts) {
  // Seven static frames, residualSigma 3: shares 4680, squares 668, index 37, one past
  // the first step of 36.
  EXPECT_EQ(weightCurve(7.0f, 3.0f, 1.0f).curveStep, 36);
  const std::vector<cv::Mat> seven = masksOfWeights({{3, 3, 3, 3, 3, 3, 3}});
  EXPECT_EQ(indicesOf(seven), std::vector<int>{37});
  EXPECT_EQ(mapOf(seven, 9.0f, 1.0f), std::vector<int>{213});
  // Two frames without smoothing: the anchor alone (its share capped at 32767, index
  // 256 held at 255) and both frames.
  EXPECT_EQ(weightCurve(2.0f, 4.0f, 0.0f).curveStep, 256);
  const std::vector<cv::Mat> two = masksOfWeights({{3, 0}, {3, 3}});
  EXPECT_EQ(indicesOf(two), (std::vector<int>{255, 128}));
  EXPECT_EQ(mapOf(two, 16.0f, 0.0f), (std::vector<int>{181, 255}));
}

// Each step of the curve has its own precision, and each of these entries comes out
// one level off when that step is taken in the other one: the rounding of y (ties to
// even, 104.5 here), the root of nf t (single), r and x (double), t (rounded to single)
// and sigma / nf (single).
TEST(AveragingWeights, CurveStepsKeepTheirPrecision) {
  const struct {
    float n, sigma, lms;
    int v, expected;
  } cases[] = {
      {2, 4.22f, 1.0f, 247, 104},  // half up: 105
      {8, 8.19f, 1.0f, 98, 73},    // the root in double: 72
      {8, 6.35f, 1.7f, 245, 28},   // nf t and its root in double: 27
      {4, 14.11f, 1.0f, 121, 87},  // r or x in single: 88
      {10, 8.95f, 1.0f, 245, 27},  // t left in double: 28
      {6, 16.91f, 1.0f, 245, 27},  // sigma / nf in double: 28
  };
  for (const auto& c : cases) {
    EXPECT_EQ(weightCurve(c.n, c.sigma, c.lms).values[static_cast<size_t>(c.v)], c.expected)
        << c.n << " frames, sigma " << c.sigma << ", v " << c.v;
  }
}

// The rounded Q15 squares: eight frames with weights 3, 3, 3, 3, 3, 2, 2, 1 (sum 20)
// have shares 4914, 3276 and 1638, squares 737, 328 and 82 and index 35; truncated
// squares would give 34.
TEST(AveragingWeights, SquaresOfTheSharesRoundToNearest) {
  EXPECT_EQ(indicesOf(masksOfWeights({{3, 3, 3, 3, 3, 2, 2, 1}})), std::vector<int>{35});
}

TEST(AveragingWeights, NoResidualNoiseMeansNoSteps) {
  for (float n : {2.0f, 5.0f, 10.0f}) {
    // Without smoothing the step index q is 0 throughout.
    EXPECT_EQ(weightCurve(n, 0.0f, 1.7f).values, weightCurve(n, 6.0f, 0.0f).values) << n;
  }
}

TEST(AveragingWeights, AllStaticIsTheSmallestIndex) {
  const struct { int n, index; } cases[] = {{2, 128}, {5, 51}, {10, 26}};
  for (const auto& c : cases) {
    EXPECT_EQ(indicesOf(masksOfWeights({std::vector<int>(static_cast<size_t>(c.n), 3)})), std::vector<int>{c.index})
        << c.n;
  }
}

TEST(AveragingWeights, ReciprocalsOfTheWeightSums) {
  const std::array<int16_t, 32> r = sumReciprocals();
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(r[1], 32767);
  EXPECT_EQ(r[2], 16384);
  EXPECT_EQ(r[3], 10923);
  EXPECT_EQ(r[15], 2185);
  EXPECT_EQ(r[31], 1057);
}

// Frames beyond the ten the average blends do not count: eleven or twelve static
// frames (which would sum to 33 or 36, past the reciprocal table) give the map of ten,
// and so do extra frames that moved.
TEST(AveragingWeights, FramesBeyondTenDoNotCount) {
  const int rows = 5, cols = 9;
  std::vector<cv::Mat> masks;
  cv::RNG rng(5);
  for (int i = 0; i < 12; ++i) {
    masks.emplace_back(rows, cols, CV_8UC1, cv::Scalar(0));
    if (i > 0 && i < 10) rng.fill(masks.back()(cv::Rect(0, 0, cols, 2)), cv::RNG::UNIFORM, 0, 256);
  }
  const std::vector<cv::Mat> ten(masks.begin(), masks.begin() + 10);
  const std::vector<int> want = mapOf(ten, 25.0f, 0.5f);
  EXPECT_EQ(mapOf(std::vector<cv::Mat>(masks.begin(), masks.begin() + 11), 25.0f, 0.5f), want);
  EXPECT_EQ(mapOf(masks, 25.0f, 0.5f), want);
  masks[10].setTo(255);
  masks[11].setTo(100);
  EXPECT_EQ(mapOf(masks, 25.0f, 0.5f), want);
}

// The whole stage through the path of this build gives the map of the scalar
// definition: random masks of 2 to 12 frames (a static anchor first) as views into
// wider images, so that rows do not follow each other, under assorted noise and
// smoothing.
TEST(AveragingWeights, MapEqualsTheScalarDefinition) {
  cv::RNG rng(17);
  for (int n = 2; n <= 12; ++n) {
    std::vector<cv::Mat> masks;
    for (int i = 0; i < n; ++i) {
      cv::Mat image(6, 90, CV_8UC1);
      rng.fill(image, cv::RNG::UNIFORM, 0, 256);
      if (i == 0) image.setTo(0);
      masks.push_back(image(cv::Rect(i % 4 + 1, 1, 83, 5)));
    }
    const float variance = rng.uniform(0.0f, 60.0f), lms = rng.uniform(0.0f, 2.0f);
    cv::Mat want, got;
    EXPECT_EQ(averaging_weight_detail::computeMotionAveragingWeight(masks, variance, smoothing(lms), want,
                                                                    &averaging_weight_detail::weightIndicesScalar),
              lynComputeMotionAveragingWeight(masks, variance, smoothing(lms), got));
    EXPECT_EQ(cv::norm(got, want, cv::NORM_INF), 0.0) << n << " frames";
  }
}

TEST(AveragingWeights, ResidualSigmaAndTheMapsShape) {
  std::vector<cv::Mat> masks(3, cv::Mat(7, 11, CV_8UC1, cv::Scalar(0)));
  cv::Mat map;
  EXPECT_EQ(lynComputeMotionAveragingWeight(masks, 30.25f, smoothing(1.0f), map), 5.5f);
  EXPECT_EQ(map.size(), cv::Size(11, 7));
  EXPECT_EQ(map.type(), CV_8UC1);
  // A variance that rounding left below 0 gives 0, not NaN.
  EXPECT_EQ(lynComputeMotionAveragingWeight(masks, -1e-4f, smoothing(1.0f), map), 0.0f);
  // A grid without rows gives a map without rows.
  std::vector<cv::Mat> empty(3, cv::Mat(0, 11, CV_8UC1));
  lynComputeMotionAveragingWeight(empty, 4.0f, smoothing(1.0f), map);
  EXPECT_EQ(map.rows, 0);
}

}  // namespace
}  // namespace zaza
