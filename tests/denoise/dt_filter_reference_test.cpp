// The filter against OpenCV's domain-transform filter (recursive form) with the same
// sigmas and iterations: our fixed-point tiles stay within a fraction of a level of it.
#include <gtest/gtest.h>

#include <opencv2/ximgproc.hpp>

#include "denoise/dt_filter.h"
#include "denoise/filter_planes.h"
#include "support/log_capture.h"
#include "support/serial_opencv.h"

namespace {

// OpenCV's own threads stay out of the thread sanitizer's way.
class DTFilterReference : public zaza_test::SerialOpenCV {};

struct Difference {
  double mean, max;
};

Difference compare(const cv::Mat& a, const cv::Mat& b) {
  cv::Mat d;
  cv::absdiff(a, b, d);
  double mx = 0;
  cv::minMaxLoc(d.reshape(1), nullptr, &mx);
  return {cv::mean(d.reshape(1))[0], mx};
}

TEST_F(DTFilterReference, LumaAgreesWithOpenCV) {
  zaza_test::LogCapture log;
  const cv::Mat plane = zaza_test::noisyPlane(1080, 1920, 123);
  const struct {
    double sigmaSpatial, sigmaRange;
    int iterations;
  } cases[] = {{4, 6, 1}, {4, 6, 2}, {24, 18, 2}};
  for (const auto& c : cases) {
    zaza::LynDTFilter f;
    cv::Mat ours, theirs;
    f.filter(plane, plane, cv::noArray(), ours, cv::noArray(), c.sigmaSpatial, c.sigmaRange, 1, 1, cv::noArray(),
             c.iterations, false);
    cv::ximgproc::dtFilter(plane, plane, theirs, c.sigmaSpatial, c.sigmaRange, cv::ximgproc::DTF_RF, c.iterations);
    const Difference d = compare(ours, theirs);
    EXPECT_LT(d.mean, 0.15) << c.sigmaSpatial << "/" << c.sigmaRange << "/" << c.iterations;
    EXPECT_LE(d.max, 2) << c.sigmaSpatial << "/" << c.sigmaRange << "/" << c.iterations;
    // and it does filter
    EXPECT_GT(compare(ours, plane).mean, 1.0);
  }
}

}  // namespace
