#include "blending/noise_estimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace zaza {
namespace {

struct MeasureCase {
  std::vector<int> counts;  // bins 0, 1, 2, ...
  float fraction, scale, expected;
};

TEST(NoiseEstimation, TruncatedSecondMomentCountsTheBoundaryBinUpToTheFraction) {
  const MeasureCase cases[] = {
      {{30, 30, 40}, 0.5f, 16.1f, 3.22f},  // stops at bin 1: (0.3 - 0.1) x 16.1
      {{30, 30, 40}, 0.8f, 6.3f, 6.93f},   // stops at bin 2: (1.9 - 0.2 x 4) x 6.3
      {{60, 20, 20}, 0.5f, 16.1f, 0.0f},   // half the samples at 0
      {{60, 20, 20}, 0.8f, 6.3f, 1.26f},  {{0, 0, 0, 100}, 0.8f, 6.3f, 0.8f * 9 * 6.3f},
  };
  for (const MeasureCase& c : cases) {
    std::vector<int> row(256, 0);
    for (size_t k = 0; k < c.counts.size(); ++k) row[k] = c.counts[k];
    const float v = truncatedSecondMoment(row.data(), 100, c.fraction, c.scale);
    EXPECT_NEAR(v, c.expected, 2e-6f * (1 + c.expected)) << c.counts[0] << "/" << c.counts[1] << " " << c.fraction;
  }
}

// The per-row arithmetic is reproducible to the bit: each step of the walk adds
// (p k) k with the product p k rounded first and the rest one fused multiply-add, and
// the boundary bin is taken off in one more fused step. These rows are ones where a
// separate multiply and add, or p (k k), in either place gives a neighbouring float.
TEST(NoiseEstimation, TruncatedSecondMomentIsExactToTheBit) {
  const struct {
    int samples;
    std::vector<std::pair<int, int>> bins;  // (bin, count)
    float fraction, scale, expected;
  } cases[] = {
      {642, {{2, 44}, {3, 323}, {6, 275}}, 0.5f, 16.1f, 0x1.0bbb44p+6f},  // separate walk: ...42p+6
      {714, {{7, 121}, {9, 593}}, 0.5f, 16.1f, 0x1.1a5ebcp+9f},           // separate walk: ...c0p+9
      {258, {{7, 157}, {9, 101}}, 0.8f, 6.3f, 0x1.1d8f98p+8f},            // separate boundary: ...9ap+8
      {545, {{0, 248}, {7, 86}, {11, 49}, {19, 162}}, 0.8f, 6.3f, 0x1.526b7ep+8f},
  };
  for (const auto& c : cases) {
    std::vector<int> row(256, 0);
    for (const auto& b : c.bins) row[static_cast<size_t>(b.first)] = b.second;
    EXPECT_EQ(truncatedSecondMoment(row.data(), c.samples, c.fraction, c.scale), c.expected)
        << c.samples << " samples, fraction " << c.fraction;
  }
}

// Rows whose samples all lie in bin d measure 0.8 d^2 x 6.3. Row 0 holds the largest
// value, which must not count.
TEST(NoiseEstimation, MedianIsTheUpperMiddleOfTheRowsAfterTheFirst) {
  const struct {
    std::vector<int> bins;  // the one bin of rows 1 .. n - 1, in row order
    int medianBin;
  } cases[] = {
      {{7}, 7},                                  // 2 rows: the only value
      {{9, 3}, 9},                               // 3 rows: index 1 of {3, 9}
      {{4, 11, 2, 8, 1, 10, 6, 3, 9, 5, 7}, 6},  // 12 rows: index 5 of 1 .. 11
  };
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.bins.size()) + 1;
    cv::Mat hist = cv::Mat::zeros(n, 256, CV_32S);
    hist.at<int>(0, 255) = 12;
    for (int i = 1; i < n; ++i) hist.at<int>(i, c.bins[static_cast<size_t>(i - 1)]) = 12;
    const float v = ComputerPerImageVarianceFromHist(hist, static_cast<unsigned>(n), 0, cv::Size(4, 3), 0.8f, 6.3f);
    const float d = static_cast<float>(c.medianBin);
    EXPECT_NEAR(v, 0.8f * d * d * 6.3f, 1e-3f) << n << " rows";
  }
}

TEST(NoiseEstimation, SampleGridRoundsUp) {
  EXPECT_EQ(noiseSampleGrid(cv::Size(102, 74)), cv::Size(26, 19));
  EXPECT_EQ(noiseSampleGrid(cv::Size(100, 72)), cv::Size(25, 18));
  EXPECT_EQ(noiseSampleGrid(cv::Size(4000, 3000)), cv::Size(1000, 750));
}

// A 102 x 74 region has 26 x 19 = 494 samples. Frame 1 differs by 10 at exactly half
// of them (and by 200 at every pixel off the grid): the first measure stops at bin 0
// with 0, so the second one, (0.5 x 100 - 0.2 x 100) x 6.3 = 189, gives the level.
TEST(NoiseEstimation, NoiseLevelFromTheSampleGridWithTheSecondMeasure) {
  cv::Mat anchor(74, 102, CV_8UC1, cv::Scalar(20));
  cv::Mat frame(74, 102, CV_8UC1, cv::Scalar(220));
  int sample = 0;
  for (int y = 0; y < 74; y += 4) {
    for (int x = 0; x < 102; x += 4) frame.at<uchar>(y, x) = sample++ % 2 ? 30 : 20;
  }
  ASSERT_EQ(sample, 494);
  EXPECT_NEAR(getNoiseVarianceFromImageSet({anchor, frame}), std::sqrt(189.0f), 1e-4f);
  // Three frames: the larger of the two per-frame values.
  cv::Mat quiet = anchor.clone();
  EXPECT_NEAR(getNoiseVarianceFromImageSet({anchor, quiet, frame}), std::sqrt(189.0f), 1e-4f);
}

TEST(NoiseEstimation, FramesEqualToTheAnchorFallBackToFive) {
  cv::Mat anchor(40, 48, CV_8UC1);
  cv::randu(anchor, 0, 256);
  EXPECT_EQ(getNoiseVarianceFromImageSet({anchor, anchor.clone(), anchor.clone()}), 5.0f);
}

TEST(NoiseEstimation, ResidualVarianceCountsEveryFrameAgainstTheBlendedLuma) {
  const cv::Mat a(32, 40, CV_8UC1, cv::Scalar(100));
  const cv::Mat b(32, 40, CV_8UC1, cv::Scalar(110));
  // Both rows at a difference of 5: (25 - 0.2 x 25) x 6.3.
  EXPECT_NEAR(estimateNoiseSigma({a, b}, cv::Mat(32, 40, CV_8UC1, cv::Scalar(105))), 126.0f, 1e-4f);
  // Rows 0 and 504: the upper of the two.
  EXPECT_NEAR(estimateNoiseSigma({a, b}, a), 504.0f, 1e-3f);
  // The blended luma is read with its own stride.
  cv::Mat wide(32, 64, CV_8UC1, cv::Scalar(0));
  a.copyTo(wide(cv::Rect(8, 0, 40, 32)));
  EXPECT_NEAR(estimateNoiseSigma({a, b}, wide(cv::Rect(8, 0, 40, 32))), 504.0f, 1e-3f);
}

// The residual median runs over every row, the anchor's included: frame i differs
// from the blended luma by d_i everywhere, so row i measures 0.8 d_i^2 x 6.3.
TEST(NoiseEstimation, ResidualMedianCountsTheAnchorsRow) {
  const struct {
    std::vector<int> diffs;  // d_0 (the anchor), d_1, ...
    int medianDiff;
  } cases[] = {
      {{0, 10, 20}, 10},                            // without the anchor's row: 20
      {{20, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 6},  // twelve rows, index 6; without the anchor's: 5
      {{11, 3}, 11},                                // two rows: the upper one is the anchor's
  };
  for (const auto& c : cases) {
    const cv::Mat blended(20, 24, CV_8UC1, cv::Scalar(100));
    std::vector<cv::Mat> crops;
    for (int d : c.diffs) crops.emplace_back(20, 24, CV_8UC1, cv::Scalar(100 + d));
    const float d = static_cast<float>(c.medianDiff);
    EXPECT_NEAR(estimateNoiseSigma(crops, blended), 0.8f * d * d * 6.3f, 1e-3f) << crops.size() << " frames";
  }
}

// Bins 0, 1 and 2 hold exactly half of these 5210 samples, but their float shares add
// up to a little below 0.5, so the walk goes on to bin 254; there the excess over the
// fraction rounds above the bin's own share and the first measure comes out below 0.
TEST(NoiseEstimation, ANegativeMeasureGivesANoiseLevelOfZeroNotNaN) {
  std::vector<int> row(256, 0);
  row[0] = 2603, row[1] = 1, row[2] = 1, row[254] = 1999, row[255] = 606;
  ASSERT_LT(truncatedSecondMoment(row.data(), 5210, 0.5f, 16.1f), 0.0f);
  // The same differences on the 10 x 521 samples of a 40 x 2084 region.
  const cv::Mat anchor(2084, 40, CV_8UC1, cv::Scalar(0));
  cv::Mat frame(2084, 40, CV_8UC1, cv::Scalar(0));
  int sample = 0;
  for (int y = 0; y < frame.rows; y += 4) {
    for (int x = 0; x < frame.cols; x += 4, ++sample) {
      frame.at<uchar>(y, x) = sample < 2603 ? 0 : sample == 2603 ? 1 : sample == 2604 ? 2 : sample < 4604 ? 254 : 255;
    }
  }
  // Below 0 is not 0, so there is no fall-back; the root is of the clamped value.
  EXPECT_EQ(getNoiseVarianceFromImageSet({anchor, frame}), 0.0f);
  // The residual variance is returned as measured; its root is clamped the same way.
  EXPECT_EQ(sigmaOfVariance(-0.00025f), 0.0f);
  EXPECT_EQ(sigmaOfVariance(504.0f), std::sqrt(504.0f));
}

}  // namespace
}  // namespace zaza
