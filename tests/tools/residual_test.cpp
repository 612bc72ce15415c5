// The host tool's own alignment measurement, on frames whose misalignment is known.
#include "residual.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <string>

#include "support/synthetic_burst.h"

namespace {

cv::Mat sceneLuma(cv::Size size) {
  cv::Mat gray;
  cv::cvtColor(zaza_test::renderScene(size, 11), gray, cv::COLOR_BGR2GRAY);
  return gray;
}

// The anchor moved by (dx, dy): registered(p + d) = anchor(p).
cv::Mat shifted(const cv::Mat& anchor, double dx, double dy) {
  const cv::Mat M = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
  cv::Mat out;
  cv::warpAffine(anchor, out, M, anchor.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
  return out;
}

TEST(ResidualMisalignment, MeasuresKnownShiftsFromSubpixelToTensOfPixels) {
  struct Case {
    cv::Size size;
    double dx, dy;
  };
  // Small frames are measured at full size, larger ones at half size; the large
  // shifts are beyond what ECC reaches from the identity at a single scale.
  const Case cases[] = {
      {{160, 120}, 0.0, 0.0},  {{160, 120}, 0.4, -0.3},   {{160, 120}, 9.0, 5.0},   {{320, 240}, 0.0, 0.0},
      {{320, 240}, -0.7, 0.2}, {{320, 240}, 30.0, -20.0}, {{640, 480}, 36.0, 12.0},
  };
  for (const Case& c : cases) {
    const cv::Mat anchor = sceneLuma(c.size);
    const double truth = std::hypot(c.dx, c.dy);
    const zaza_host::ResidualMeasure d = zaza_host::residualMisalignment(
        anchor, shifted(anchor, c.dx, c.dy), cv::Rect(0, 0, c.size.width, c.size.height), truth + 2.0);
    ASSERT_TRUE(d.px.has_value()) << c.size << " shift " << truth << ": " << d.notMeasurable;
    EXPECT_NEAR(*d.px, truth, 0.05 + 0.01 * truth) << c.size;
  }
}

// A result beyond what the frame can be off is ECC running away, not a measurement.
TEST(ResidualMisalignment, ResultBeyondThePlausibleLimitIsNotMeasurable) {
  const cv::Mat anchor = sceneLuma(cv::Size(320, 240));
  const cv::Mat moved = shifted(anchor, 30.0, -20.0);
  const cv::Rect all(0, 0, 320, 240);
  EXPECT_TRUE(zaza_host::residualMisalignment(anchor, moved, all, 38.0).px.has_value());
  const zaza_host::ResidualMeasure capped = zaza_host::residualMisalignment(anchor, moved, all, 30.0);
  EXPECT_FALSE(capped.px.has_value());
  ASSERT_NE(capped.notMeasurable, nullptr);
  EXPECT_NE(std::string(capped.notMeasurable).find("ran away"), std::string::npos) << capped.notMeasurable;
}

TEST(ResidualMisalignment, NotMeasurableWithoutEnoughAreaOrCorrelation) {
  const cv::Mat anchor = sceneLuma(cv::Size(320, 240));
  // Valid rectangles too small or empty, frames the library accepts but too small to
  // correlate.
  const auto measure = [](const cv::Mat& a, const cv::Mat& r, const cv::Rect& roi) {
    const zaza_host::ResidualMeasure m = zaza_host::residualMisalignment(a, r, roi, 1e9);
    EXPECT_NE(m.notMeasurable, nullptr);
    return m.px;
  };
  EXPECT_FALSE(measure(anchor, anchor, cv::Rect(0, 0, 0, 0)));
  EXPECT_FALSE(measure(anchor, anchor, cv::Rect(100, 100, 60, 20)));
  for (const cv::Size s : {cv::Size(1, 1), cv::Size(7, 5), cv::Size(31, 31), cv::Size(1, 400)}) {
    const cv::Mat small = sceneLuma(s);
    EXPECT_FALSE(measure(small, small, cv::Rect(0, 0, s.width, s.height))) << s;
  }
  // A flat registered frame: nothing to correlate with.
  const cv::Mat flat(anchor.size(), CV_8UC1, cv::Scalar(90));
  EXPECT_FALSE(measure(anchor, flat, cv::Rect(0, 0, 320, 240)));
}

}  // namespace
