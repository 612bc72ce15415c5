// Registration of synthetic handheld bursts with the library's own stages: the
// homography that warps each frame is compared with the motion the frame was
// rendered with.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <tuple>

#include "registration/zaza_register.h"
#include "support/homographies.h"
#include "support/log_capture.h"
#include "support/serial_opencv.h"
#include "support/synthetic_burst.h"

namespace zaza {
namespace {

struct Outcome {
  cv::Mat applied;  // the warp's homography, empty for a copied frame
  cv::Rect roi;
  float confidence = 1.0f;
};

Outcome registerWithLibrary(const ZazaRegisterStates& states, const zaza_test::Nv21Frame& anchor,
                            const zaza_test::Nv21Frame& frame) {
  std::atomic<uint8_t> abort{0};
  Outcome o;
  uint32_t divisor = 7;
  std::mutex mutex;
  const InstanceView instance{&abort, &o.confidence, &divisor, &mutex};
  RegisterScratch scratch;
  RegisterStages stages = libraryStages(states, scratch);
  auto warp = stages.warp;
  stages.warp = [&](const cv::Mat& y, const cv::Mat& vu, const cv::Mat& h, cv::Mat& outY, cv::Mat& outVU) {
    o.applied = h.clone();
    warp(y, vu, h, outY, outVU);
  };
  cv::Mat outY(frame.y.size(), CV_8UC1), outVU(frame.vu.size(), CV_8UC2);
  std::unique_ptr<zaza_test::LogCapture> quiet(std::getenv("ZAZA_TEST_SHOW_LOG") ? nullptr : new zaza_test::LogCapture);
  registerFrame(instance, stages, anchor.y, frame.y, frame.vu, outY, outVU, o.roi);
  return o;
}

const zaza_test::SyntheticBurst& burstOf(cv::Size size) {
  static std::map<std::pair<int, int>, zaza_test::SyntheticBurst> cache;
  auto it = cache.find({size.width, size.height});
  if (it == cache.end()) {
    zaza_test::BurstSettings settings;
    settings.size = size;
    settings.frames = 4;
    settings.maxShift = 40;
    settings.maxRotationDeg = 0.5;
    settings.seed = static_cast<uint64_t>(size.width);
    it = cache.emplace(std::make_pair(size.width, size.height), zaza_test::renderBurst(settings)).first;
  }
  return it->second;
}

// OpenCV works on the calling thread (see serial_opencv.h).
class RegisterEndToEnd : public zaza_test::SerialOpenCV,
                         public testing::WithParamInterface<std::tuple<cv::Size, bool, bool>> {};
class RegisterEndToEndLimits : public zaza_test::SerialOpenCV {};

TEST_P(RegisterEndToEnd, RecoversHandheldMotion) {
  const auto [size, desc, mode] = GetParam();
  ZazaRegisterStates states;
  states.imageRegDesc = desc;
  states.imageRegMode = mode;
  const zaza_test::SyntheticBurst& burst = burstOf(size);
  for (size_t i = 1; i < burst.frames.size(); ++i) {
    SCOPED_TRACE(i);
    const Outcome o = registerWithLibrary(states, burst.frames[0], burst.frames[i]);
    ASSERT_FALSE(o.applied.empty());
    const double err = zaza_test::meanGridDistance(o.applied, burst.truth[i], size);
    RecordProperty("error_px_" + std::to_string(i), std::to_string(err));
    EXPECT_LT(err, 0.25) << "true motion " << burst.truth[i] << "\napplied " << o.applied;
    EXPECT_EQ(o.confidence, 1.0f);
    EXPECT_GT(o.roi.area(), size.area() * 8 / 10);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RegisterEndToEnd,
                         testing::Combine(testing::Values(cv::Size(1920, 1080), cv::Size(4000, 3000)), testing::Bool(),
                                          testing::Bool()));

// A frame moved by more than a tenth of the frame is never warped by the model of
// that motion: where the motion is found (the ORB start reaches it) the model fails
// its check and the frame is copied with the whole-frame rectangle. Without the ORB
// start the motion is beyond the trackers' reach; the level-0 fit then rests on few
// chance inliers, and the frame is flagged through the confidence.
TEST_F(RegisterEndToEndLimits, FarMovedFrameIsNotWarpedByAWrongModel) {
  const cv::Size size(1920, 1080);
  for (const double shift : {0.12, 0.2}) {
    SCOPED_TRACE(shift);
    const cv::Mat truth = zaza_test::translation(shift * size.width, 0.05 * size.height);
    zaza_test::BurstSettings settings;
    settings.size = size;
    const zaza_test::SyntheticBurst b = zaza_test::renderBurst(settings, {cv::Mat::eye(3, 3, CV_64F), truth});
    for (bool mode : {false, true}) {
      SCOPED_TRACE(mode);
      ZazaRegisterStates states;
      states.imageRegMode = mode;
      states.imageRegDesc = true;
      const Outcome found = registerWithLibrary(states, b.frames[0], b.frames[1]);
      EXPECT_TRUE(found.applied.empty()) << found.applied;
      EXPECT_EQ(found.roi, cv::Rect(0, 0, size.width, size.height));
      EXPECT_EQ(found.confidence, 1.0f);

      states.imageRegDesc = false;
      const Outcome lost = registerWithLibrary(states, b.frames[0], b.frames[1]);
      if (!lost.applied.empty()) {
        EXPECT_LT(lost.confidence, 1.0f);
      }
    }
  }
}

// Without corners the estimate is the identity with no inliers: the frame is warped by
// the identity and the confidence takes the 0.75 step.
TEST_F(RegisterEndToEndLimits, FlatFrameTakesTheIdentityPath) {
  const cv::Size size(1280, 720);
  const zaza_test::Nv21Frame flat{cv::Mat(size, CV_8UC1, cv::Scalar(120)),
                                  cv::Mat(size.height / 2, size.width / 2, CV_8UC2, cv::Scalar(128, 128))};
  const Outcome o = registerWithLibrary(ZazaRegisterStates{}, flat, flat);
  ASSERT_FALSE(o.applied.empty());
  EXPECT_EQ(cv::norm(o.applied, cv::Mat::eye(3, 3, CV_32F), cv::NORM_INF), 0.0);
  EXPECT_EQ(o.roi, cv::Rect(0, 0, size.width - 1, size.height - 1));
  EXPECT_EQ(o.confidence, 0.892857134f);
}

}  // namespace
}  // namespace zaza
