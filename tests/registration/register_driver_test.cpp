/*
 * Drives registerFrame with scripted stages, so its decisions, abort points, copies and logging
 * are tested without real estimation. The Fixture owns the instance fields and the image planes;
 * its stage lambdas count their calls and return the matrices set in it. A test changes the
 * fixture first, since the lambdas read its fields when called, then calls run and inspects
 * counters, planes, rectangle and confidence. Where log lines are checked, the LogCapture has to
 * exist before run.
 */
#include "registration/register_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "engine/pixel_overlap.h"
#include "support/homographies.h"
#include "support/log_capture.h"

namespace zaza {
namespace {

using zaza_test::translation;

// An instance record's registration fields, stages that return scripted results and
// record what the driver asked of them.
struct Fixture {
  std::atomic<uint8_t> abort{0};
  float confidence = 1.0f;
  uint32_t divisor = 7;
  std::mutex mutex;
  // The view holds addresses of the members above, so what the driver writes shows up in the
  // fixture and carries over to the next run. The stage lambdas capture this as well, so a Fixture
  // has to stay where it was built.
  InstanceView instance{&abort, &confidence, &divisor, &mutex};

  cv::Mat coarse = translation(3, -2);
  int inlierCount = 50;
  bool accepted = true;
  // Differs from coarse by a quarter and a half pixel, both exact in float, so the warped matrix
  // tells which estimate was used.
  cv::Mat refined = translation(3.25, -2.5);
  int trackedPairs = 40;

  int estimateCalls = 0, refineCalls = 0, warpCalls = 0;
  cv::Mat warpedWith;
  RegisterStages stages;

  cv::Mat anchorY, frameY, frameVU, outY, outVU;

  explicit Fixture(cv::Size size = cv::Size(64, 48)) {
    anchorY = cv::Mat(size, CV_8UC1, cv::Scalar(10));
    frameY = cv::Mat(size, CV_8UC1, cv::Scalar(20));
    frameVU = cv::Mat(size.height / 2, size.width / 2, CV_8UC2, cv::Scalar(30, 40));
    outY = cv::Mat(size, CV_8UC1, cv::Scalar(0));
    outVU = cv::Mat(size.height / 2, size.width / 2, CV_8UC2, cv::Scalar(0, 0));
    stages.estimate = [this](const cv::Mat&, const cv::Mat&, std::vector<cv::Point2f>& pts, bool& acc) {
      ++estimateCalls;
      // The driver learns the inlier count from the size of this list; the coordinates are only
      // filler.
      pts.assign(static_cast<size_t>(inlierCount), cv::Point2f(20.f, 20.f));
      // The flag is cleared but never set here, so the driver has to pass it in as true.
      if (!accepted) acc = false;
      // A clone keeps the scripted matrix unchanged for the comparison after the run.
      return coarse.clone();
    };
    stages.refine = [this](const cv::Mat&, const cv::Mat&, const std::vector<cv::Point2f>&, const cv::Mat&,
                           int& pairs) {
      ++refineCalls;
      pairs = trackedPairs;
      return refined.clone();
    };
    stages.warp = [this](const cv::Mat& srcY, const cv::Mat&, const cv::Mat& h, cv::Mat& dstY, cv::Mat& dstVU) {
      ++warpCalls;
      warpedWith = h.clone();
      EXPECT_EQ(h.type(), CV_32F);
      // Checked on every fake warp, so each test that reaches this stage also proves that source
      // and destination luma are apart.
      EXPECT_FALSE(pixelsOverlap(srcY, dstY));
      // These values differ from the source fill and from the initial zeros, which shows whether
      // the warp, the copy or nothing wrote the output.
      dstY.setTo(77);
      dstVU.setTo(cv::Scalar(88, 99));
    };
  }

  // The rectangle is a by-value parameter that registerFrame may change. A returned (-1, -1, -1,
  // -1) means the driver did not write it.
  cv::Rect run(cv::Rect roi = cv::Rect(-1, -1, -1, -1)) {
    registerFrame(instance, stages, anchorY, frameY, frameVU, outY, outVU, roi);
    return roi;
  }
};

// The scripted matrices are 64-bit and the warp gets 32-bit ones, so b64 is narrowed before the
// exact comparison. The empty test makes a warp that never ran count as different.
bool sameMatrix(const cv::Mat& a32, const cv::Mat& b64) {
  cv::Mat b32;
  b64.convertTo(b32, CV_32F);
  return !a32.empty() && cv::norm(a32, b32, cv::NORM_INF) == 0.0;
}

TEST(RegisterDriver, ChoiceOfTheFinalHomographyAndConfidenceSteps) {
  struct Case {
    const char* name;
    int inliers;
    bool accepted;
    int tracked;
    bool refinedBad;
    bool coarseBad;
    int use;  // 0 none (copy), 1 coarse, 2 refined
    float confidence;
    bool outlierLine;
  };
  const Case cases[] = {
      {"19 inliers: no refinement, 0.75 step", 19, true, 40, false, false, 1, 0.892857134f, false},
      {"19 inliers, flag clear: flag not consulted", 19, false, 40, false, false, 1, 0.892857134f, false},
      {"refined and accepted", 20, true, 40, false, false, 2, 1.0f, false},
      {"refined, too many outliers", 20, false, 40, false, false, 2, 0.928571403f, true},
      {"refined estimate fails its check", 50, true, 40, true, false, 1, 0.928571403f, false},
      {"three tracked pairs", 50, true, 3, true, false, 1, 0.928571403f, false},
      {"no tracked pair keeps the coarse estimate", 50, true, 0, false, false, 1, 0.928571403f, false},
      {"no acceptable estimate: copy", 500, true, 40, false, true, 0, 1.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.inlierCount = c.inliers;
    f.accepted = c.accepted;
    f.trackedPairs = c.tracked;
    // A zero matrix fails the driver's check, as does a coarse shift of 500 pixels on a frame 64
    // wide.
    if (c.refinedBad) f.refined = cv::Mat::zeros(3, 3, CV_64F);
    if (c.coarseBad) f.coarse = translation(500, 0);
    // With no pair the refinement has nothing to fit, whatever it returns.
    if (c.tracked == 0) f.refined = cv::Mat::eye(3, 3, CV_64F);
    zaza_test::LogCapture log;
    const cv::Rect roi = f.run();

    EXPECT_EQ(f.confidence, c.confidence);
    // Refinement needs both 20 inliers and a good coarse estimate; with either missing the stage
    // must not be called at all.
    EXPECT_EQ(f.refineCalls, c.inliers >= 20 && !c.coarseBad ? 1 : 0);
    EXPECT_EQ(log.find("Too many outliers, reduce transform_confidence").size(), c.outlierLine ? 1u : 0u);
    // Two checks on every path: coarse then refined, or the coarse estimate twice.
    EXPECT_EQ(log.find("Maximum distance points moved").size(), 2u);
    if (c.use == 0) {
      EXPECT_EQ(f.warpCalls, 0);
      EXPECT_EQ(roi, cv::Rect(0, 0, 64, 48));
      EXPECT_EQ(cv::countNonZero(f.outY != f.frameY), 0);
      EXPECT_TRUE(log.find("warpMat").empty());
    } else {
      ASSERT_EQ(f.warpCalls, 1);
      EXPECT_TRUE(sameMatrix(f.warpedWith, c.use == 2 ? f.refined : f.coarse));
      EXPECT_EQ(cv::countNonZero(f.outY != 77), 0);
      EXPECT_EQ(log.find("warpMat 1st row").size(), 1u);
    }
    for (const auto& line : log.lines()) EXPECT_EQ(line.priority, 6);
    EXPECT_EQ(log.find("ZazaRegister: Total").size(), 1u);
    EXPECT_EQ(log.find("Total").at(0).tag, "tolumfnr");
  }
}

TEST(RegisterDriver, ValidRectangleOfTheWarp) {
  Fixture f(cv::Size(100, 100));
  // Fewer than 20 inliers skip refinement, so the coarse shift is the one warped.
  f.inlierCount = 10;
  f.coarse = translation(3.6, -2.2);
  // Output (x, y) reads source (x + 3.6, y - 2.2). The last column 99 is reached at 95.4, cut to
  // 95; the first row is reached at 2.2, cut to 2, leaving 100 - 2 = 98 rows.
  EXPECT_EQ(f.run(), cv::Rect(0, 2, 95, 98));
}

TEST(RegisterDriver, ConfidenceNeverFallsBelowZero) {
  Fixture f;
  f.divisor = 1;
  f.inlierCount = 5;
  // Five inliers take the 0.75 step on each run. With divisor 1 the confidence goes 1.0, 0.25,
  // then 0 instead of -0.5.
  f.run();
  EXPECT_EQ(f.confidence, 0.25f);
  f.run();
  EXPECT_EQ(f.confidence, 0.0f);
  f.divisor = 0;
  f.confidence = 1.0f;
  f.run();
  EXPECT_EQ(f.confidence, 0.0f);
}

// A second thread raises the abort flag just before each check point in turn; the
// driver stops there, logs its line, and leaves roi as it was.
TEST(RegisterDriver, AbortFromAnotherThreadAtEachCheckPoint) {
  for (int point = 1; point <= 5; ++point) {
    SCOPED_TRACE(point);
    Fixture f;
    // The driver calls this hook with the number of the check it is about to make. Joining the
    // thread inside the hook guarantees the flag is set before the driver reads it.
    f.stages.beforeAbortCheck = [&f, point](int at) {
      if (at != point) return;
      std::thread other([&f] { f.abort.store(1); });
      other.join();
    };
    zaza_test::LogCapture log;
    const cv::Rect untouched(-1, -1, -1, -1);
    EXPECT_EQ(f.run(untouched), untouched);
    const auto lines = log.find("Aborting: ZAZA");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "\n Aborting: ZAZA ZazaRegister");
    EXPECT_EQ(lines[0].tag, "tolumfnr");
    EXPECT_TRUE(log.find("Total").empty());
    // The counters place the checks: 1 before the estimate, 2 before and 3 after the refinement, 4
    // after the matrix is logged, 5 after the warp.
    EXPECT_EQ(f.estimateCalls, point >= 2 ? 1 : 0);
    EXPECT_EQ(f.refineCalls, point >= 3 ? 1 : 0);
    EXPECT_EQ(f.warpCalls, point >= 5 ? 1 : 0);
    EXPECT_EQ(log.find("warpMat").size(), point >= 4 ? 3u : 0u);
    EXPECT_EQ(f.abort.load(), 1);  // not cleared
    // An abort at check 5 does not undo the warp: the output is already filled although roi is not
    // set.
    EXPECT_EQ(cv::countNonZero(f.outY), point >= 5 ? 64 * 48 : 0);
  }
}

TEST(RegisterDriver, FramesBelowTheMinimumSizeAreCopied) {
  for (const cv::Size size : {cv::Size(7, 64), cv::Size(64, 7), cv::Size(1, 1), cv::Size(0, 0)}) {
    SCOPED_TRACE(size);
    Fixture f(size);
    EXPECT_EQ(f.run(), cv::Rect(0, 0, size.width, size.height));
    EXPECT_EQ(f.estimateCalls, 0);
    EXPECT_EQ(f.warpCalls, 0);
    // A frame copied for its size costs no confidence, unlike one with few inliers.
    EXPECT_EQ(f.confidence, 1.0f);
    if (size.area() > 0) {
      EXPECT_EQ(cv::countNonZero(f.outY != 20), 0);
    }
  }
}

// Destination planes that are the source planes, or overlap them, are written from a
// copy of the source, on both the warp and the copy path.
TEST(RegisterDriver, DestinationOverlappingTheSource) {
  for (bool copyPath : {false, true}) {
    SCOPED_TRACE(copyPath);
    Fixture f;
    if (copyPath) f.coarse = translation(900, 0);
    cv::Mat buffer(48 * 2, 64, CV_8UC1);
    // Each row holds its own number, so a row taken from the wrong place shows. Copying top down
    // without a separate source would put row 0 into buffer row 10, then read it back as source
    // row 10.
    for (int r = 0; r < buffer.rows; ++r) buffer.row(r).setTo(r);
    f.frameY = buffer.rowRange(0, 48);
    f.outY = buffer.rowRange(10, 58);  // shifted by ten rows
    // Cloned before the run, because the output covers source rows 10 to 47.
    const cv::Mat expected = f.frameY.clone();
    f.run();
    if (copyPath) {
      EXPECT_EQ(cv::countNonZero(f.outY != expected), 0);
    } else {
      EXPECT_EQ(f.warpCalls, 1);  // the fake warp checks that its source is apart
    }
  }
  EXPECT_TRUE(pixelsOverlap(cv::Mat(4, 4, CV_8UC1), cv::Mat()) == false);
  cv::Mat m(8, 8, CV_8UC1);
  EXPECT_FALSE(pixelsOverlap(m, m.rowRange(0, 0)));  // no pixels, though at the same address
  EXPECT_TRUE(pixelsOverlap(m, m(cv::Rect(7, 7, 1, 1))));
  // Neighbouring row ranges touch but share no byte, so they do not overlap.
  EXPECT_FALSE(pixelsOverlap(m.rowRange(0, 4), m.rowRange(4, 8)));
}

}  // namespace
}  // namespace zaza
