// ORB alignment: how many matches reach the fit, what happens around it, and that a
// synthetic shift and rotation are recovered. Keypoint sets are never compared: they
// differ in low bits between architectures.
#include "registration/orb_align.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <random>

#include "support/homographies.h"
#include "support/log_capture.h"
#include "support/serial_opencv.h"
#include "support/texture.h"

namespace zaza {
namespace {

using zaza_test::translation;

// A textured scene: smoothed noise with scattered rectangles and discs.
cv::Mat texturedScene(int cols, int rows, unsigned seed) {
  cv::RNG rng(seed);
  cv::Mat img = zaza_test::blurredNoise(rows, cols, rng, 2.0);
  for (int i = 0; i < 60; ++i) {
    const cv::Point c(rng.uniform(0, cols), rng.uniform(0, rows));
    const int r = rng.uniform(3, 14);
    const int v = rng.uniform(0, 256);
    if (i % 2) {
      cv::rectangle(img, cv::Rect(c.x, c.y, r * 2, r), cv::Scalar(v), cv::FILLED);
    } else {
      cv::circle(img, c, r, cv::Scalar(v), cv::FILLED);
    }
  }
  cv::equalizeHist(img, img);
  return img;
}

struct FitRecord {
  int calls = 0;
  size_t pairs = 0;
  bool giveModel = true;
};
FitRecord gFit;

cv::Mat recordingFit(const std::vector<cv::Point2f>& a, const std::vector<cv::Point2f>& b, int method, cv::Mat& mask) {
  EXPECT_EQ(method, 32);
  EXPECT_EQ(a.size(), b.size());
  ++gFit.calls;
  gFit.pairs = a.size();
  mask = cv::Mat::ones(static_cast<int>(a.size()), 1, CV_8U);
  if (!gFit.giveModel) {
    mask.setTo(0);
    return cv::Mat();
  }
  mask.at<uint8_t>(0) = 0;  // one outlier
  cv::Mat H = cv::Mat::eye(3, 3, CV_64F);
  H.at<double>(0, 2) = 1.5;
  return H;
}

// An anchor record whose descriptors are the first n of the frame's, so that exactly
// n matches are made.
_RefFrameCommonStatsToRegister statsWithMatches(const cv::Mat& frame, int n) {
  cv::Ptr<cv::ORB> orb = cv::ORB::create(500, 1.2f, 8, 31, 0, 2, cv::ORB::HARRIS_SCORE, 31, 20);
  std::vector<cv::KeyPoint> kps;
  cv::Mat desc;
  orb->detectAndCompute(frame, cv::noArray(), kps, desc);
  _RefFrameCommonStatsToRegister stats;
  EXPECT_GE(desc.rows, n);
  stats.anchorDescriptors = desc.rowRange(0, n).clone();
  stats.anchorKeypoints.assign(kps.begin(), kps.begin() + n);
  stats.anchorFeaturesReady = 1;
  return stats;
}

using OrbAlign = zaza_test::SerialOpenCV;

TEST_F(OrbAlign, KeptMatchCount) {
  const std::pair<int, int> cases[] = {{0, 0},   {1, 0},    {40, 20},  {41, 20},  {42, 21},
                                       {99, 49}, {100, 75}, {101, 75}, {102, 76}, {500, 275}};
  for (auto [n, kept] : cases) EXPECT_EQ(orbKeptMatchCount(n), kept) << n;
}

TEST_F(OrbAlign, FitRunsOnlyWithMoreThan20KeptPairs) {
  const cv::Mat frame = texturedScene(320, 240, 1);
  cv::Mat blankAnchor(240, 320, CV_8UC1, cv::Scalar(0));  // not looked at: features are ready
  const cv::Mat before = (cv::Mat_<double>(3, 3) << 1, 0, 7, 0, 1, 8, 0, 0, 1);
  for (auto [matches, fitted] : {std::pair<int, bool>{40, false}, {41, false}, {42, true}, {120, true}}) {
    gFit = FitRecord{};
    _RefFrameCommonStatsToRegister stats = statsWithMatches(frame, matches);
    cv::Mat H = before.clone();
    zaza_test::LogCapture log;
    cv::Mat frameCopy = frame.clone();
    const int k = alignImagesWithFit(blankAnchor, frameCopy, H, stats, recordingFit);
    EXPECT_EQ(log.find("alignImages: orb:").size(), 1u) << matches;
    if (!fitted) {
      EXPECT_EQ(gFit.calls, 0) << matches;
      EXPECT_EQ(k, 0);
      EXPECT_EQ(cv::norm(H, before, cv::NORM_INF), 0);
    } else {
      EXPECT_EQ(gFit.calls, 1);
      EXPECT_EQ(gFit.pairs, static_cast<size_t>(orbKeptMatchCount(matches)));
      EXPECT_EQ(k, static_cast<int>(gFit.pairs) - 1);  // inliers of the mask
      EXPECT_EQ(H.at<double>(0, 2), 1.5);
    }
  }
}

TEST_F(OrbAlign, NoModelLeavesTheHomographyAndReturnsZero) {
  const cv::Mat frame = texturedScene(320, 240, 2);
  gFit = FitRecord{};
  gFit.giveModel = false;
  _RefFrameCommonStatsToRegister stats = statsWithMatches(frame, 80);
  const cv::Mat before = (cv::Mat_<double>(3, 3) << 1, 0, 3, 0, 1, 4, 0, 0, 1);
  cv::Mat H = before.clone();
  cv::Mat anchor = frame.clone(), frameCopy = frame.clone();
  zaza_test::LogCapture log;
  EXPECT_EQ(alignImagesWithFit(anchor, frameCopy, H, stats, recordingFit), 0);
  EXPECT_EQ(gFit.calls, 1);
  EXPECT_EQ(cv::norm(H, before, cv::NORM_INF), 0);
  EXPECT_EQ(log.find("alignImages: orb:").size(), 1u);
}

TEST_F(OrbAlign, FeaturelessImagesReturnZeroWithoutLogging) {
  cv::Mat flat(240, 320, CV_8UC1, cv::Scalar(90));
  cv::Mat frame = texturedScene(320, 240, 3);
  cv::Mat H = cv::Mat::eye(3, 3, CV_64F);
  gFit = FitRecord{};
  zaza_test::LogCapture log;
  _RefFrameCommonStatsToRegister stats;
  EXPECT_EQ(alignImagesWithFit(flat, frame, H, stats, recordingFit), 0);
  EXPECT_EQ(stats.anchorFeaturesReady, 1);  // the anchor was looked at once, even without features
  EXPECT_TRUE(stats.anchorDescriptors.empty());
  _RefFrameCommonStatsToRegister stats2;
  EXPECT_EQ(alignImagesWithFit(frame, flat, H, stats2, recordingFit), 0);
  EXPECT_EQ(gFit.calls, 0);
  EXPECT_TRUE(log.find("alignImages").empty());
  EXPECT_EQ(cv::norm(H, cv::Mat::eye(3, 3, CV_64F), cv::NORM_INF), 0);
}

// Anchor and frame of one scene, the frame moved by `motion` (anchor to frame).
void expectRecovered(const cv::Mat& motion) {
  const cv::Mat big = texturedScene(400, 300, 5);
  const cv::Rect roi(40, 30, 320, 240);
  cv::Mat anchor = big(roi).clone();
  // Frame(x) = anchor(motion^-1 x): sample the scene through the inverse motion.
  cv::Mat frame;
  cv::warpPerspective(anchor, frame, motion, anchor.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
  cv::Mat H = cv::Mat::eye(3, 3, CV_64F);
  _RefFrameCommonStatsToRegister stats;
  const int inliers = alignImages(anchor, frame, H, stats);
  EXPECT_GE(inliers, 40);
  EXPECT_LE(inliers, orbKeptMatchCount(500));
  ASSERT_EQ(H.type(), CV_64F);
  // Corners of the central region land where the motion puts them, within a pixel.
  std::vector<cv::Point2f> probe = {{60, 50}, {260, 50}, {260, 190}, {60, 190}, {160, 120}}, got, want;
  cv::perspectiveTransform(probe, got, H);
  cv::perspectiveTransform(probe, want, motion);
  for (size_t i = 0; i < probe.size(); ++i) EXPECT_LT(cv::norm(got[i] - want[i]), 1.0) << probe[i];
}

cv::Mat rotation(double degrees, cv::Point2d centre) {
  cv::Mat R = cv::getRotationMatrix2D(centre, degrees, 1.0);
  cv::Mat H = cv::Mat::eye(3, 3, CV_64F);
  R.copyTo(H.rowRange(0, 2));
  return H;
}

TEST_F(OrbAlign, RecoversShiftAndSmallRotation) {
  expectRecovered(translation(7.0, -4.0));
  expectRecovered(translation(-12.5, 3.25));
  expectRecovered(rotation(3.0, {160, 120}));
  expectRecovered(rotation(-1.5, {100, 140}));
}

}  // namespace
}  // namespace zaza
