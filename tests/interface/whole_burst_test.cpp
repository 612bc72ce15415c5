// Whole bursts through the exported entries: synthetic and filmed handheld bursts are
// selected, registered and merged, and the merge is judged against the scene rendered
// without noise.
#include "interface/whole_burst.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "blending/good_region.h"
#include "support/homographies.h"
#include "support/log_capture.h"
#include "support/serial_opencv.h"
#include "support/synthetic_burst.h"

namespace {

// OpenCV's own work (rendering the bursts, its calls inside the entries) on the calling
// thread, as the thread sanitizer needs.
class WholeBurst : public zaza_test::SerialOpenCV {};

using zaza_test::BurstSettings;
using zaza_test::Nv21Frame;
using zaza_test::WholeBurstResult;

// Sanitizer builds check the same roads on smaller frames.
#if defined(ZAZA_CHECKED)
constexpr bool kChecked = true;
#else
constexpr bool kChecked = false;
#endif

std::string sizeText(cv::Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

// What every merge must satisfy, whatever its stages: every call succeeded, the good
// region is even and inside the frame, the confidence is a share and the count of
// blended frames is at most the registered ones the averaging takes (nine).
void expectSoundMerge(const WholeBurstResult& r, cv::Size size, const std::string& what) {
  EXPECT_EQ(r.configureStatus, ZAZA_OK) << what;
  for (uint32_t s : r.registerStatuses) EXPECT_EQ(s, ZAZA_OK) << what;
  ASSERT_EQ(r.processStatus, ZAZA_OK) << what;
  const cv::Rect roi = r.roi();
  EXPECT_GT(roi.area(), 0) << what;
  EXPECT_EQ(roi & cv::Rect(cv::Point(0, 0), size), roi) << what;
  EXPECT_EQ((roi.x | roi.y | roi.width | roi.height) & 1, 0) << what;
  EXPECT_TRUE(r.blendConfidence >= 0.0f && r.blendConfidence <= 1.0f) << what << ": " << r.blendConfidence;
  EXPECT_LE(r.nFramesBlended, std::max<size_t>(std::min<size_t>(r.order.size(), 10) - 1, 1)) << what;
}

struct Quality {
  double anchorY, mergedY, anchorVU, mergedVU;  // PSNR against the clean anchor, dB
  double levelY;                                // mean luma of the merge less the clean anchor's
};

Quality qualityInGoodRegion(const WholeBurstResult& r, const Nv21Frame& anchor, const Nv21Frame& clean) {
  const cv::Rect roi = r.roi();
  const cv::Rect croi = r.chromaRoi();
  return Quality{zaza_test::psnr(anchor.y(roi), clean.y(roi)), zaza_test::psnr(r.merged.y(roi), clean.y(roi)),
                 zaza_test::psnr(anchor.vu(croi), clean.vu(croi)), zaza_test::psnr(r.merged.vu(croi), clean.vu(croi)),
                 cv::mean(r.merged.y(roi))[0] - cv::mean(clean.y(roi))[0]};
}

// A static scene merged from six handheld frames gains at least `lumaGain` dB over the
// anchor against the clean anchor, in luma and, where asked, 3 dB in chroma. The warp
// keeps brightness: every registered frame's mean luma in the good region is within 0.1
// levels of the clean anchor's, whatever road the merge takes (the first registered
// frame is left out: the balancing writes the denoised anchor into its planes). Where
// the library blends the frames with a confidence of at least one half, so does the
// merge, within 0.3 levels. With less confidence the merge is mostly the anchor's
// spatial denoising and the balancing, which truncate: some -0.35 levels on 640 x 360
// frames at noise 8, the size the sanitizer builds run.
void expectMergeGain(const zaza_test::SyntheticBurst& burst, cv::Size size, const std::string& what, double lumaGain,
                     bool chromaGain) {
  const WholeBurstResult r = zaza_test::runWholeBurst(burst.frames);
  expectSoundMerge(r, size, what);
  ASSERT_EQ(r.order[0], 0) << what << ": the selection moved the anchor; the clean render is of frame 0";
  const Quality q = qualityInGoodRegion(r, burst.frames[0], burst.cleanAnchor);
  EXPECT_GE(q.mergedY, q.anchorY + lumaGain) << what << ": luma " << q.anchorY << " -> " << q.mergedY;
  if (chromaGain) {
    EXPECT_GE(q.mergedVU, q.anchorVU + 3.0) << what << ": chroma " << q.anchorVU << " -> " << q.mergedVU;
  }
  const double cleanLevel = cv::mean(burst.cleanAnchor.y(r.roi()))[0];
  for (size_t k = 1; k < r.registered.size(); ++k) {
    const double level = cv::mean(r.registered[k].y(r.roi()))[0] - cleanLevel;
    EXPECT_LE(std::fabs(level), 0.1) << what << ": registered frame " << k + 1 << "'s mean luma is " << level
                                     << " levels from the clean anchor's";
  }
  if (r.blendConfidence >= 0.5f) {
    EXPECT_LE(std::fabs(q.levelY), 0.3) << what << ": the merge's mean luma is " << q.levelY
                                        << " levels from the clean anchor's";
  }
}

TEST_F(WholeBurst, SyntheticStaticBurstsMergeWellAboveTheAnchor) {
  const cv::Size sizes[] = {kChecked ? cv::Size(640, 360) : cv::Size(1920, 1080),
                            kChecked ? cv::Size(641, 361) : cv::Size(1921, 1081)};
  for (const cv::Size size : sizes) {
    for (double noise : {4.0, 8.0}) {
      BurstSettings s;
      s.size = size;
      s.noiseSigma = noise;
      s.seed = 21;
      // The procedural scene carries a grain at the finest scale, which the registered
      // frames keep only in part (luma is interpolated, chroma is warped to the nearest
      // pair) and the denoising smooths: at noise 4 the merge stops some 6.9 dB above
      // the anchor, and its chroma does not gain.
      expectMergeGain(zaza_test::renderBurst(s), size, sizeText(size) + " noise " + std::to_string(noise),
                      noise < 6 ? 2.5 : 3.0, false);
    }
  }
}

// Photographs filmed by a handheld camera: smooth real scenes register less precisely
// than the procedural one, and the merge must still gain and not blur.
cv::Mat photo(const std::string& name) {
  const std::string folder = zaza_test::photoFolder();
  return folder.empty() ? cv::Mat() : cv::imread(folder + "/" + name, cv::IMREAD_COLOR);
}

const char* const kPhotos[] = {"astronaut.png", "coffee.png", "chelsea.png"};

// Large enough for registration to find the smooth scenes' few corners; smaller
// frames of them register so loosely that the masks rightly keep the anchor.
cv::Size photoBurstSize() { return cv::Size(1280, 960); }

TEST_F(WholeBurst, FilmedPhotographsMergeWellAboveTheAnchor) {
  if (photo(kPhotos[0]).empty()) GTEST_SKIP() << "no photographs (python3-skimage) found when configured";
  for (const char* name : kPhotos) {
    for (double noise : {4.0, 8.0}) {
      BurstSettings s;
      s.size = photoBurstSize();
      s.photo = photo(name);
      ASSERT_FALSE(s.photo.empty()) << name;
      s.noiseSigma = noise;
      s.seed = 5;
      expectMergeGain(zaza_test::renderBurst(s), s.size, std::string(name) + " noise " + std::to_string(noise), 3.0,
                      true);
    }
  }
}

// An object that appears in frames 2 and 3 only, at two places: the merge keeps the
// anchor there (no ghost), so its error in that area stays within the anchor's noise.
TEST_F(WholeBurst, MovingObjectLeavesNoGhost) {
  const cv::Mat scene = photo("coffee.png");
  for (const bool filmed : {false, true}) {
    if (filmed && scene.empty()) continue;
    BurstSettings s;
    s.size = photoBurstSize();
    s.noiseSigma = 6.0;
    s.seed = 9;
    if (filmed) s.photo = scene;
    const int side = s.size.width / 10;
    const cv::Rect places[] = {
        cv::Rect(s.size.width * 3 / 10, s.size.height * 4 / 10, side, side),
        cv::Rect(s.size.width * 3 / 10 + side / 2, s.size.height * 4 / 10 + side / 3, side, side)};
    s.beforeNoise = [&places](int index, Nv21Frame& f) {
      if (index != 2 && index != 3) return;
      const cv::Rect at = places[index - 2];
      f.y(at).setTo(235);
      f.vu(cv::Rect(at.x / 2, at.y / 2, at.width / 2, at.height / 2)).setTo(cv::Scalar(90, 170));
    };
    const zaza_test::SyntheticBurst burst = zaza_test::renderBurst(s);

    zaza_test::WholeBurstOptions o;
    o.sharpness = false;  // the clean render is of frame 0
    const WholeBurstResult r = zaza_test::runWholeBurst(burst.frames, o);
    const std::string what = filmed ? "filmed" : "synthetic";
    expectSoundMerge(r, s.size, what);

    // Where the object lies in the anchor's coordinates: its places mapped back
    // through each frame's motion, widened by the blur of the masks.
    cv::Mat area(s.size, CV_8UC1, cv::Scalar(0));
    for (int i : {2, 3}) {
      const cv::Rect at = places[i - 2];
      std::vector<cv::Point2f> corners{cv::Point2f(at.x, at.y), cv::Point2f(at.br().x, at.y), cv::Point2f(at.br()),
                                       cv::Point2f(at.x, at.br().y)};
      cv::perspectiveTransform(corners, corners, burst.truth[static_cast<size_t>(i)].inv());
      std::vector<cv::Point> poly(corners.begin(), corners.end());
      cv::fillConvexPoly(area, poly, cv::Scalar(255));
    }
    cv::dilate(area, area, cv::Mat(), cv::Point(-1, -1), 4);
    cv::Mat inRoi(s.size, CV_8UC1, cv::Scalar(0));
    inRoi(r.roi()).setTo(255);
    area &= inRoi;
    ASSERT_GT(cv::countNonZero(area), side * side) << what;

    const auto rmsIn = [&area](const cv::Mat& a, const cv::Mat& b) {
      cv::Mat d;
      cv::absdiff(a, b, d);
      d.convertTo(d, CV_32F);
      d = d.mul(d);
      return std::sqrt(cv::mean(d, area)[0]);
    };
    const double anchorRms = rmsIn(burst.frames[0].y, burst.cleanAnchor.y);
    const double mergedRms = rmsIn(r.merged.y, burst.cleanAnchor.y);
    // A ghost of the object (160 levels above the scene) even at one sixth of the
    // weight would be some 25 levels.
    EXPECT_LE(mergedRms, 1.25 * anchorRms) << what << ": anchor " << anchorRms << ", merged " << mergedRms;
  }
}

// Bursts of 1, 2, 10 and 12 frames: the counts the merge reports, and the gain where
// there are frames to average.
TEST_F(WholeBurst, FrameCounts) {
  const cv::Size size = kChecked ? cv::Size(320, 240) : cv::Size(640, 480);
  for (int n : {1, 2, 10, 12}) {
    BurstSettings s;
    s.size = size;
    s.frames = n;
    s.noiseSigma = 6.0;
    s.seed = 33;
    const zaza_test::SyntheticBurst burst = zaza_test::renderBurst(s);
    zaza_test::WholeBurstOptions o;
    o.sharpness = false;
    const WholeBurstResult r = zaza_test::runWholeBurst(burst.frames, o);
    const std::string what = std::to_string(n) + " frames";
    expectSoundMerge(r, size, what);
    ASSERT_EQ(r.registerStatuses.size(), static_cast<size_t>(n - 1)) << what;

    const Quality q = qualityInGoodRegion(r, burst.frames[0], burst.cleanAnchor);
    if (n == 1) {
      EXPECT_EQ(r.roi(), cv::Rect(cv::Point(0, 0), size)) << what;
      EXPECT_EQ(r.nFramesBlended, 1u) << what;
      EXPECT_EQ(r.blendConfidence, 1.0f) << what;
      EXPECT_GT(q.mergedY, q.anchorY) << what << ": the single frame is denoised";
    } else {
      // Every registered frame is blended, up to the nine the averaging takes.
      EXPECT_GE(r.nFramesBlended, std::min(n, 10) - 1u) << what;
      EXPECT_GE(q.mergedY, q.anchorY + (n >= 10 ? 3.0 : 1.0)) << what << ": " << q.anchorY << " -> " << q.mergedY;
    }
  }
}

// Frames moved apart so far that the region they all cover is too small for the
// multi-frame stages: the anchor is merged alone.
TEST_F(WholeBurst, GoodRegionBelowTheGateMergesTheAnchorAlone) {
  BurstSettings s;
  s.size = cv::Size(320, 150);
  s.noiseSigma = 4.0;
  s.seed = 3;
  const std::vector<cv::Mat> truth{cv::Mat::eye(3, 3, CV_64F), zaza_test::translation(14, 17),
                                   zaza_test::translation(-14, -17)};
  const zaza_test::SyntheticBurst burst = zaza_test::renderBurst(s, truth);
  zaza_test::WholeBurstOptions o;
  o.sharpness = false;
  zaza_test::LogCapture log;
  const WholeBurstResult r = zaza_test::runWholeBurst(burst.frames, o);
  expectSoundMerge(r, s.size, "gate");
  // The registered frames' rectangles really do leave too little.
  const zaza::GoodRegion together = zaza::computeGoodRegion(
      s.size.width, s.size.height,
      {cv::Rect(0, 0, 320, 150), cv::Rect(r.rects[1].x, r.rects[1].y, r.rects[1].width, r.rects[1].height),
       cv::Rect(r.rects[2].x, r.rects[2].y, r.rects[2].width, r.rects[2].height)});
  ASSERT_FALSE(together.usable) << "rects " << r.rects[1].x << "," << r.rects[1].y << " " << r.rects[2].x;
  EXPECT_FALSE(log.find("the anchor is processed alone").empty());
  EXPECT_EQ(r.roi(), cv::Rect(0, 0, 320, 150));
  EXPECT_EQ(r.nFramesBlended, 1u);
  // The anchor alone is blended with full confidence, which the entry still divides
  // by the burst's two registered frames.
  EXPECT_EQ(r.blendConfidence, 0.5f);
}

// Aborts from a second host thread at random moments of a burst: every call ends with
// 0 or 28, an aborted register call leaves its rectangle alone (and the host gives up
// the burst), and an aborted process call leaves its outputs as far as it got.
TEST_F(WholeBurst, AbortsFromAnotherThreadAtRandomMoments) {
  BurstSettings s;
  s.size = kChecked ? cv::Size(256, 192) : cv::Size(480, 320);
  s.frames = 4;
  s.noiseSigma = 6.0;
  s.seed = 13;
  const zaza_test::SyntheticBurst burst = zaza_test::renderBurst(s);
  const int W = s.size.width;
  const int H = s.size.height;
  const uint32_t strideY = static_cast<uint32_t>(W);
  const uint32_t strideVU = static_cast<uint32_t>(2 * (W / 2));
  zaza_test::WholeBurstOptions o;
  o.sharpness = false;

  // The burst without aborts, and how long it takes.
  const auto t0 = std::chrono::steady_clock::now();
  const WholeBurstResult reference = zaza_test::runWholeBurst(burst.frames, o);
  const double fullUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
  ASSERT_EQ(reference.processStatus, ZAZA_OK);

  std::mt19937 rng(1234);
  int registerAborts = 0, entryAborts = 0, driverAborts = 0, completed = 0;
  double processUs = 0;  // measured by the first trial, which has no abort
  const ZazaHandle handle = Mfnry303();
  for (int trial = 0; trial < 25; ++trial) {
    ASSERT_EQ(Mfnrjmf9K6K5NQ(handle, false, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f), ZAZA_OK);
    // Half of the trials aim at the process call only.
    const bool processOnly = trial % 2 == 0;
    std::vector<Nv21Frame> registered;
    std::vector<ZazaRect> rects{ZazaRect{0, 0, W, H}};
    const auto registerFrame = [&](int i, bool allowAbort) {
      Nv21Frame dst{cv::Mat(H, W, CV_8UC1, cv::Scalar(0)), cv::Mat(H / 2, W / 2, CV_8UC2, cv::Scalar(128, 128))};
      const ZazaRect sentinel{-3, -4, -5, -6};
      ZazaRect rect = sentinel;
      const Nv21Frame& f = burst.frames[static_cast<size_t>(i)];
      ZazaSetFrameRunningState(handle, 1);
      const uint32_t st = MfnriKtXNRGAUM(handle, burst.frames[0].y.data, 0, strideY, 0, f.y.data, f.vu.data, strideY,
                                         strideVU, W, H, dst.y.data, dst.vu.data, strideY, strideVU, 0, &rect);
      ZazaSetFrameRunningState(handle, 0);
      EXPECT_TRUE(st == ZAZA_OK || (allowAbort && st == ZAZA_ERR_ABORTED)) << "register status " << st;
      if (st == ZAZA_ERR_ABORTED) {
        EXPECT_EQ(std::vector<int>({rect.x, rect.y, rect.width, rect.height}), std::vector<int>({-3, -4, -5, -6}));
        return false;
      }
      rects.push_back(rect);
      registered.push_back(dst);
      return true;
    };
    if (processOnly) {
      for (int i = 1; i < s.frames; ++i) ASSERT_TRUE(registerFrame(i, false));
    }

    std::uniform_real_distribution<double> delay(0.0, processOnly ? 1.2 * processUs : fullUs);
    const auto wait = std::chrono::microseconds(static_cast<int64_t>(delay(rng)));
    // The delay counts from the start of the calls it aims at.
    std::atomic<bool> go{false};
    std::thread aborter;
    if (trial > 0) {
      aborter = std::thread([handle, wait, &go] {
        while (!go.load()) std::this_thread::yield();
        std::this_thread::sleep_for(wait);
        EXPECT_EQ(ZazaAbortFrame(handle), 0u);
      });
    }

    bool gaveUp = false;
    if (!processOnly) {
      go = true;
      for (int i = 1; i < s.frames && !gaveUp; ++i) gaveUp = !registerFrame(i, true);
    }
    if (gaveUp) {
      ++registerAborts;
    } else {
      std::vector<uint8_t*> ys{burst.frames[0].y.data}, vus{burst.frames[0].vu.data};
      for (Nv21Frame& f : registered) {
        ys.push_back(f.y.data);
        vus.push_back(f.vu.data);
      }
      Nv21Frame out{cv::Mat(H, W, CV_8UC1, cv::Scalar(0)), cv::Mat(H / 2, W / 2, CV_8UC2, cv::Scalar(128, 128))};
      ZazaRect goodRoi{-1, -1, -1, -1};
      float confidence = -9.0f;
      uint32_t blended = 4321;
      go = true;
      const auto p0 = std::chrono::steady_clock::now();
      ZazaSetFrameRunningState(handle, 1);
      const uint32_t st =
          MfnryPGmb6U2bt(handle, ys.data(), vus.data(), static_cast<uint32_t>(ys.size()), strideY, strideVU, W, H,
                         out.y.data, out.vu.data, strideY, strideVU, rects.data(), 0, &goodRoi, &confidence, &blended);
      ZazaSetFrameRunningState(handle, 0);
      if (trial == 0)
        processUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - p0).count();
      ASSERT_TRUE(st == ZAZA_OK || st == ZAZA_ERR_ABORTED) << "process status " << st;
      const bool untouched = cv::countNonZero(out.y) == 0;
      if (st == ZAZA_ERR_ABORTED && goodRoi.x == -1) {
        // Seen by the entry before its driver started: nothing written.
        ++entryAborts;
        EXPECT_TRUE(untouched);
        EXPECT_EQ(confidence, -9.0f);
        EXPECT_EQ(blended, 4321u);
      } else {
        // The driver wrote the good region before its first check.
        const zaza::GoodRegion expected = zaza::computeGoodRegion(W, H, [&rects] {
          std::vector<cv::Rect> v;
          for (const ZazaRect& q : rects) v.emplace_back(q.x, q.y, q.width, q.height);
          return v;
        }());
        const cv::Rect roi(goodRoi.x, goodRoi.y, goodRoi.width, goodRoi.height);
        EXPECT_EQ(roi, expected.roi);
        if (st == ZAZA_OK) {
          ++completed;
          // Registration and merge are deterministic: the bytes of the burst without aborts.
          EXPECT_EQ(cv::norm(out.y, reference.merged.y, cv::NORM_INF), 0.0);
          EXPECT_EQ(cv::norm(out.vu, reference.merged.vu, cv::NORM_INF), 0.0);
          EXPECT_EQ(blended, reference.nFramesBlended);
        } else {
          ++driverAborts;
          EXPECT_EQ(blended, 0u);
          // Stopped before the last step, which alone writes outside the good region.
          cv::Mat outside = out.y.clone();
          outside(roi).setTo(0);
          EXPECT_EQ(cv::countNonZero(outside), 0);
          const float notWritten = -9.0f / static_cast<float>(ys.size() - 1);
          EXPECT_TRUE(confidence == notWritten || (confidence >= 0.0f && confidence <= 1.0f)) << confidence;
        }
      }
    }
    if (aborter.joinable()) aborter.join();
    EXPECT_EQ(ZazaIsFrameAborted(handle), 0u);
  }
  Mfnry404(handle);
  // The random moments reached more than one kind of stop.
  EXPECT_GT(registerAborts + entryAborts + driverAborts, 0);
  EXPECT_GT(completed + driverAborts + entryAborts, 0);
  std::printf("aborts: %d in registration, %d at the process entry, %d in the process driver; %d completed\n",
              registerAborts, entryAborts, driverAborts, completed);
}

}  // namespace
