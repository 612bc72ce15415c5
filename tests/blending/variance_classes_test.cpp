// The window-variance classification: thresholds, classes and marker updates, and
// which centres get a window.
#include "blending/variance_classes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <opencv2/imgproc.hpp>

namespace zaza {
namespace {

struct Classified {
  cv::Mat classes, marker;
  int64_t count;
};

// A difference image is the frame's difference from a black anchor.
Classified classify(const cv::Mat& absDiff, float varianceGain, const VarianceThresholds& t, uint8_t markerStart) {
  Classified c;
  c.classes = cv::Mat(absDiff.size(), CV_8UC1, cv::Scalar(77));  // every pixel is written
  c.marker = cv::Mat(absDiff.size(), CV_8UC1, cv::Scalar(markerStart));
  c.count =
      classifyWindowVariances(absDiff, cv::Mat::zeros(absDiff.size(), CV_8UC1), varianceGain, t, c.classes, c.marker);
  return c;
}

// The classification written plainly over whole integral images from cv::integral:
// single-precision sums (which round once they pass 2^24) and double-precision squares.
Classified classifyThroughCvIntegral(const cv::Mat& frame, const cv::Mat& anchor, float gain,
                                     const VarianceThresholds& t, const cv::Mat& markerStart) {
  cv::Mat absDiff, sums, squareSums;
  cv::absdiff(frame, anchor, absDiff);
  cv::integral(absDiff, sums, squareSums, CV_32F, -1);
  Classified c;
  c.classes = cv::Mat(frame.size(), CV_8UC1, cv::Scalar(0));
  c.marker = markerStart.clone();
  c.count = 0;
  for (int y = 7; y <= frame.rows - 9; ++y) {
    for (int x = 7; x <= frame.cols - 9; ++x) {
      const int top = y - 7, bottom = y + 8, left = x - 7, right = x + 8;
      const float s = ((sums.at<float>(top, left) + sums.at<float>(bottom, right)) - sums.at<float>(top, right)) -
                      sums.at<float>(bottom, left);
      const double q = ((squareSums.at<double>(top, left) + squareSums.at<double>(bottom, right)) -
                        squareSums.at<double>(top, right)) -
                       squareSums.at<double>(bottom, left);
      const float v = static_cast<float>((q + static_cast<double>((s * s) / -225.0f)) / 224.0) * gain;
      c.classes.at<uchar>(y, x) = varianceClass(v, t);
      c.count += c.classes.at<uchar>(y, x) != 0;
      c.marker.at<uchar>(y, x) = markerAfter(v, t, c.marker.at<uchar>(y, x));
    }
  }
  return c;
}

TEST(VarianceClasses, ThresholdsFromTheNoiseVariance) {
  const VarianceThresholds t = varianceThresholds(3.0f, 1.75f, 5.75f);
  EXPECT_EQ(15, t.low);
  EXPECT_EQ(51, t.high);
  const VarianceThresholds zero = varianceThresholds(0.0f, 1.75f, 5.75f);
  EXPECT_EQ(0, zero.low);
  EXPECT_EQ(0, zero.high);
  const VarianceThresholds huge = varianceThresholds(INFINITY, 1.0f, std::nanf(""));
  EXPECT_EQ(std::numeric_limits<int32_t>::max(), huge.low);
  EXPECT_EQ(0, huge.high);
}

TEST(VarianceClasses, ClassAndMarkerOfAWindowVariance) {
  const VarianceThresholds t = varianceThresholds(3.0f, 1.75f, 5.75f);  // 15, 51, bound 102
  const struct {
    float v;
    int cls, marker;  // marker from 200
  } cases[] = {
      {0.0f, 0, 0},       {14.9f, 0, 0},      {15.0f, 128, 200}, {50.9f, 128, 200},         {51.0f, 255, 200},
      {102.0f, 255, 200}, {102.5f, 255, 128}, {1e30f, 255, 128}, {std::nanf(""), 255, 200},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.cls, varianceClass(c.v, t)) << c.v;
    EXPECT_EQ(c.marker, markerAfter(c.v, t, 200)) << c.v;
  }
  EXPECT_EQ(100, markerAfter(500.0f, t, 100));  // a marker below 128 stays
  // A saturated high threshold: the bound is 2^32, not a wrapped negative number.
  const VarianceThresholds saturated{0, std::numeric_limits<int32_t>::max()};
  EXPECT_EQ(200, markerAfter(50.0f, saturated, 200));
}

// One impulse of height a inside the only window of a 16 x 16 difference image: the
// window's sample variance is a^2 / 225, so the impulse sets the class and marker of
// centre (7, 7) through the whole formula (markers start at 200).
TEST(VarianceClasses, ImpulseVarianceThroughTheWholeFormula) {
  const VarianceThresholds t = varianceThresholds(3.0f, 1.75f, 5.75f);
  const struct {
    int a;  // variance a^2 / 225
    float gain;
    int cls, marker;
  } cases[] = {
      {57, 1.0f, 0, 0},       // 14.44
      {60, 1.0f, 128, 200},   // 16
      {108, 1.0f, 255, 200},  // 51.84
      {151, 1.0f, 255, 200},  // 101.3: not above the bound, marker kept
      {152, 1.0f, 255, 128},  // 102.7: capped at 128
      {57, 1.3f, 128, 200},   // 18.8 with the first frame's gain
  };
  for (const auto& c : cases) {
    cv::Mat absDiff(16, 16, CV_8UC1, cv::Scalar(0));
    absDiff.at<uchar>(3, 5) = static_cast<uchar>(c.a);
    const Classified r = classify(absDiff, c.gain, t, 200);
    EXPECT_EQ(c.cls, r.classes.at<uchar>(7, 7)) << c.a;
    EXPECT_EQ(c.marker, r.marker.at<uchar>(7, 7)) << c.a;
    EXPECT_EQ(c.cls != 0 ? 1 : 0, r.count) << c.a;
  }
  cv::Mat absDiff(16, 16, CV_8UC1, cv::Scalar(0));
  absDiff.at<uchar>(3, 5) = 200;
  EXPECT_EQ(100, classify(absDiff, 1.0f, t, 100).marker.at<uchar>(7, 7));
  // The unbiased divisor: 153^2 / 225 = 104.04 reaches a high threshold of 104, which
  // the biased variance (103.58) would not.
  absDiff.at<uchar>(3, 5) = 153;
  EXPECT_EQ(255, classify(absDiff, 1.0f, VarianceThresholds{4, 104}, 100).classes.at<uchar>(7, 7));
}

// Centres 7 .. H - 9 and 7 .. W - 9 get a window and nothing else is written: with a
// variance of 0 and a low threshold of 1 every evaluated marker becomes 0, and with
// thresholds of 0 every evaluated class is 255 and counts while markers stay.
TEST(VarianceClasses, OnlyCentresWithAWholeWindowAreClassified) {
  const struct { int rows, cols; } sizes[] = {{16, 40}, {15, 40}, {40, 16}, {40, 15}, {80, 100}, {17, 17}};
  for (const auto& s : sizes) {
    const cv::Mat flat(s.rows, s.cols, CV_8UC1, cv::Scalar(5));
    const Classified low = classify(flat, 1.0f, varianceThresholds(1.0f, 1.0f, 2.0f), 128);
    const Classified zero = classify(flat, 1.0f, varianceThresholds(0.0f, 1.75f, 5.75f), 128);
    int64_t evaluated = 0;
    for (int y = 0; y < s.rows; ++y) {
      for (int x = 0; x < s.cols; ++x) {
        const bool inside = y >= 7 && y <= s.rows - 9 && x >= 7 && x <= s.cols - 9;
        evaluated += inside;
        ASSERT_EQ(inside ? 0 : 128, low.marker.at<uchar>(y, x)) << s.rows << "x" << s.cols << " at " << y << "," << x;
        ASSERT_EQ(0, low.classes.at<uchar>(y, x));
        ASSERT_EQ(inside ? 255 : 0, zero.classes.at<uchar>(y, x));
        ASSERT_EQ(128, zero.marker.at<uchar>(y, x));
      }
    }
    EXPECT_EQ(0, low.count);
    EXPECT_EQ(evaluated, zero.count) << s.rows << "x" << s.cols;
  }
}

// Frames large and bright enough that the single-precision integral sums round (a
// 1003 x 760 difference of up to 255 sums to about 2^27), textured so that all three
// classes and every marker rule occur, at odd sizes and on views with a row stride of
// their own: the same classes, markers and count as the classification over
// cv::integral's whole images, in frames that differ from the anchor on both sides.
TEST(VarianceClasses, EqualTheClassificationOverCvIntegral) {
  const struct {
    int rows, cols;
    float gain, sigma;
  } cases[] = {{760, 1003, 1.3f, 9.0f}, {47, 61, 1.0f, 12.0f}, {16, 16, 1.0f, 1.0f}, {300, 40, 0.7f, 30.0f}};
  cv::RNG rng(5);
  for (const auto& c : cases) {
    cv::Mat anchorBase(c.rows + 2, c.cols + 5, CV_8UC1), frameBase(c.rows + 2, c.cols + 5, CV_8UC1);
    rng.fill(anchorBase, cv::RNG::UNIFORM, 0, 256);
    // Smooth and rough patches of the frame: some windows of small variance, some large.
    cv::Mat spread(anchorBase.size(), CV_8UC1);
    for (int y = 0; y < spread.rows; ++y) {
      for (int x = 0; x < spread.cols; ++x) spread.at<uchar>(y, x) = static_cast<uchar>(((x / 23 + y / 17) % 4) * 60);
    }
    rng.fill(frameBase, cv::RNG::UNIFORM, 0, 256);
    frameBase = frameBase.mul(spread, 1.0 / 255.0) + anchorBase.mul(255 - spread, 1.0 / 255.0);
    frameBase.row(c.rows / 2).setTo(255);
    const cv::Rect view(3, 1, c.cols, c.rows);
    const cv::Mat frame = frameBase(view), anchor = anchorBase(view);
    cv::Mat markerStart(c.rows, c.cols, CV_8UC1);
    rng.fill(markerStart, cv::RNG::UNIFORM, 0, 256);
    const VarianceThresholds t = varianceThresholds(c.sigma, 1.75f, 5.75f);

    const Classified want = classifyThroughCvIntegral(frame, anchor, c.gain, t, markerStart);
    Classified got;
    got.marker = markerStart.clone();
    got.count = classifyWindowVariances(frame, anchor, c.gain, t, got.classes, got.marker);
    EXPECT_EQ(0, cv::norm(want.classes, got.classes, cv::NORM_INF)) << c.rows << "x" << c.cols;
    EXPECT_EQ(0, cv::norm(want.marker, got.marker, cv::NORM_INF)) << c.rows << "x" << c.cols;
    EXPECT_EQ(want.count, got.count) << c.rows << "x" << c.cols;
    // Every class occurs in the largest frame, so each rule was taken there.
    if (c.cols > 1000) {
      for (int cls : {0, 128, 255}) EXPECT_LT(0, cv::countNonZero(got.classes == cls)) << cls;
    }
  }
}

}  // namespace
}  // namespace zaza
