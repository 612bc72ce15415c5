#include "interface/sharpness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include "interface/instance.h"
#include "orvix_zaza_t4.h"
#include "support/log_capture.h"

namespace zaza_test {
namespace {

using zaza::RankedFrame;
using zaza::SharpnessSlice;

// A luma frame with vertical stripes of period 4 (two columns at `amplitude`, two at
// 0) in the rows that `striped` selects and 0 elsewhere. In a striped row every
// difference two columns apart is `amplitude`; rows do not differ vertically when
// all rows are striped.
cv::Mat stripedFrame(int width, int height, int amplitude, const std::function<bool(int)>& striped) {
  cv::Mat frame(height, width, CV_8UC1, cv::Scalar(0));
  for (int y = 0; y < height; ++y) {
    if (!striped(y)) continue;
    for (int x = 0; x < width; ++x) frame.at<uint8_t>(y, x) = (x % 4 < 2) ? amplitude : 0;
  }
  return frame;
}

cv::Mat stripedFrame(int width, int height, int amplitude) {
  return stripedFrame(width, height, amplitude, [](int) { return true; });
}

// The score of a fully striped frame with `bands` scored bands: each band contributes
// 15 rows of (width - 2) horizontal differences of `amplitude`, and nothing vertically.
float stripedScore(int width, int height, int amplitude, int bands) {
  const double energy = static_cast<double>(bands) * 15.0 * (width - 2) * amplitude * amplitude;
  return static_cast<float>(energy * 160.0 / 15.0 / width / height);
}

// Starts real threads and counts them.
struct CountingLauncher {
  std::atomic<int> started{0};
  zaza::SliceLauncher launcher() {
    return [this](std::function<void()> work) {
      started.fetch_add(1);
      return std::thread(std::move(work));
    };
  }
};

TEST(Sharpness, SliceLayout) {
  struct Case {
    int height;
    int64_t sliceRows;
    std::vector<int64_t> starts;
  };
  const Case cases[] = {
      {1080, 288, {1, 289, 577, 865}},
      {130, 64, {1, 65, 129}},
      {100, 32, {1, 33, 65, 97}},
      {18, 32, {1}},
      {17, 32, {}},  // too short for a band: no slice, no thread
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    EXPECT_EQ(zaza::sharpnessSliceRows(c.height), c.sliceRows);
    const std::vector<SharpnessSlice> slices = zaza::sharpnessSlices(c.height);
    ASSERT_EQ(slices.size(), c.starts.size());
    for (size_t k = 0; k < slices.size(); ++k) {
      EXPECT_EQ(slices[k].start, c.starts[k]);
      EXPECT_EQ(slices[k].end, c.starts[k] + c.sliceRows);
    }
    if (!slices.empty()) {
      EXPECT_GE(slices.back().end, c.height);
    }
  }
}

// Bands start every 32 rows from row 1 and are scored while their start + 16 lies
// inside the frame; one thread per slice.
TEST(Sharpness, BandCountOverTheFrame) {
  struct Case {
    int width, height, bands, threads;
  };
  const Case cases[] = {
      {1920, 1080, 34, 4},  // bands start at rows 1 ... 1057
      {64, 1073, 33, 4},    // 1057 + 16 is not inside 1073 rows
      {64, 1074, 34, 4},   {64, 18, 1, 1}, {64, 49, 1, 2},
      {64, 50, 2, 2},      {3, 40, 1, 2},  // the narrowest scoreable frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const cv::Mat frame = stripedFrame(c.width, c.height, 10);
    CountingLauncher counter;
    EXPECT_FLOAT_EQ(zaza::sharpnessScore(frame, counter.launcher()), stripedScore(c.width, c.height, 10, c.bands));
    EXPECT_EQ(counter.started.load(), c.threads);
  }
}

// A band reads rows y - 1 ... y + 15: the rows 17 ... 31 of every 32 never count, nor
// the rows past the last band.
TEST(Sharpness, RowsOutsideTheBandsDoNotCount) {
  const cv::Mat between = stripedFrame(1920, 1080, 200, [](int y) { return y % 32 >= 17; });
  EXPECT_EQ(zaza::sharpnessScore(between), 0.0f);
  const cv::Mat bottom = stripedFrame(1920, 1080, 200, [](int y) { return y >= 1073; });
  EXPECT_EQ(zaza::sharpnessScore(bottom), 0.0f);
  const cv::Mat firstRowOfBand = stripedFrame(1920, 1080, 200, [](int y) { return y == 1057; });
  EXPECT_GT(zaza::sharpnessScore(firstRowOfBand), 0.0f);
}

// Differences two rows apart count like differences two columns apart.
TEST(Sharpness, VerticalDifferencesCount) {
  // Horizontal stripes of period 4: every row differs from the row two below by 10.
  cv::Mat frame(64, 64, CV_8UC1);
  for (int y = 0; y < frame.rows; ++y) frame.row(y).setTo(y % 4 < 2 ? 10 : 0);
  // Two bands of 15 rows x 62 columns, each vertical difference 10.
  const double energy = 2.0 * 15.0 * 62.0 * 100.0;
  EXPECT_FLOAT_EQ(zaza::sharpnessScore(frame), static_cast<float>(energy * 160.0 / 15.0 / 64.0 / 64.0));
}

TEST(Sharpness, DegenerateFramesScoreZeroWithoutThreads) {
  struct Case {
    int width, height;
  };
  const Case cases[] = {{2, 100}, {1, 100}, {0, 100}, {100, 17}, {100, 1}, {100, 0}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const cv::Mat frame =
        c.width * c.height > 0 ? stripedFrame(c.width, c.height, 255) : cv::Mat(c.height, c.width, CV_8UC1);
    CountingLauncher counter;
    EXPECT_EQ(zaza::sharpnessScore(frame, counter.launcher()), 0.0f);
    EXPECT_EQ(counter.started.load(), 0);
  }
}

// A slice whose thread cannot be started is scored on the calling thread, and the
// slice sums add up in the same order: the score does not change by a bit.
TEST(Sharpness, SliceWithoutAThreadIsScoredHere) {
  cv::Mat frame(1080, 333, CV_8UC1);
  cv::randu(frame, 0, 256);
  const float expected = zaza::sharpnessScore(frame);
  for (int failing : {0, 1, 3, -1}) {
    SCOPED_TRACE(failing);
    int call = 0;
    const zaza::SliceLauncher launcher = [&](std::function<void()> work) {
      const int k = call++;
      if (failing < 0 || k == failing)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      return std::thread(std::move(work));
    };
    EXPECT_EQ(zaza::sharpnessScore(frame, launcher), expected);
  }
}

TEST(Sharpness, KeepsFramesWithinTheThresholdOfTheBest) {
  struct Case {
    const char* name;
    std::vector<float> scores;       // by frame index
    std::vector<uint32_t> expected;  // kept frame indices, in order
  };
  const Case cases[] = {
      {"85 of 100 stays, 84.9 goes", {100.0f, 85.0f, 84.9f}, {0, 1}},
      {"order by score", {100.0f, 50.0f, 90.0f}, {0, 2}},
      {"ties: the higher index first", {7.0f, 7.0f}, {1, 0}},
      {"all zero: all stay, descending index", {0.0f, 0.0f, 0.0f}, {2, 1, 0}},
      {"best last", {1.0f, 2.0f, 3.0f, 2.9f}, {2, 3}},
      {"none", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RankedFrame> frames;
    for (uint32_t i = 0; i < c.scores.size(); ++i) frames.push_back({c.scores[i], i});
    std::vector<uint32_t> kept;
    for (const RankedFrame& f : zaza::keepSharpest(frames)) kept.push_back(f.index);
    EXPECT_EQ(kept, c.expected);
  }
}

// A burst of frames of known sharpness through the exported entry: the kept plane
// pointers arrive sharpest first, the count becomes the instance's divisor, output
// slots past the count stay as they were, and two log lines tell the sizes and counts.
class SharpnessEntry : public ::testing::Test {
 protected:
  static constexpr uint32_t kWidth = 48;
  static constexpr uint32_t kHeight = 40;
  static constexpr uint32_t kStride = 64;

  // Frame i holds stripes of amplitudes[i], rows kStride bytes apart; the chroma
  // "planes" are distinct markers only (never read).
  void makeBurst(const std::vector<int>& amplitudes) {
    lumaStore.assign(amplitudes.size(), std::vector<uint8_t>(kStride * kHeight, 0));
    chromaStore.assign(amplitudes.size(), std::vector<uint8_t>(1, 0));
    y.clear();
    vu.clear();
    for (size_t i = 0; i < amplitudes.size(); ++i) {
      cv::Mat view(kHeight, kWidth, CV_8UC1, lumaStore[i].data(), kStride);
      stripedFrame(kWidth, kHeight, amplitudes[i]).copyTo(view);
      y.push_back(lumaStore[i].data());
      vu.push_back(chromaStore[i].data());
    }
  }

  std::vector<std::vector<uint8_t>> lumaStore;
  std::vector<std::vector<uint8_t>> chromaStore;
  std::vector<uint8_t*> y;
  std::vector<uint8_t*> vu;
};

TEST_F(SharpnessEntry, OrdersKeepsAndSetsTheDivisor) {
  Instance inst;
  inst.configure();
  // Scores go with the squared amplitude: 361, 100, 400, 400 (0.85 * 400 = 340).
  makeBurst({19, 10, 20, 20});
  uint8_t sentinel = 0;
  std::vector<uint8_t*> yOut(4, &sentinel);
  std::vector<uint8_t*> vuOut(4, &sentinel);
  LogCapture log;
  const uint32_t n = EstimateSharpnessScoreAndSortAnchorToFirst(inst.handle(), y.data(), vu.data(), kStride, 96, kWidth,
                                                                kHeight, 4, yOut.data(), vuOut.data());
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(inst.ctx().nSharpestFramesSelected, 3u);
  EXPECT_EQ(yOut, (std::vector<uint8_t*>{y[3], y[2], y[0], &sentinel}));
  EXPECT_EQ(vuOut, (std::vector<uint8_t*>{vu[3], vu[2], vu[0], &sentinel}));

  const std::vector<LogLine> lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  for (const LogLine& line : lines) {
    EXPECT_EQ(line.priority, 6);
    EXPECT_EQ(line.tag, "tolumfnrwrapper");
  }
  EXPECT_EQ(lines[0].message,
            "\n EstimateSharpnessScoreAndSortAnchorToFirst: srcStrideY = 64, srcStrideVU = 96, Width x Height = (48 x "
            "40)");
  EXPECT_EQ(lines[1].message,
            "\n EstimateSharpnessScoreAndSortAnchorToFirst: nInputFrames = 4, nSharpestFramesSelected = 3");
}

// The host may hand the same arrays in and out.
TEST_F(SharpnessEntry, InPlaceArrays) {
  Instance inst;
  inst.configure();
  makeBurst({5, 30, 29, 1, 30});
  const std::vector<uint8_t*> yIn = y;
  const std::vector<uint8_t*> vuIn = vu;
  const uint32_t n = EstimateSharpnessScoreAndSortAnchorToFirst(inst.handle(), y.data(), vu.data(), kStride, kStride,
                                                                kWidth, kHeight, 5, y.data(), vu.data());
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(y, (std::vector<uint8_t*>{yIn[4], yIn[1], yIn[2], yIn[3], yIn[4]}));
  EXPECT_EQ(vu, (std::vector<uint8_t*>{vuIn[4], vuIn[1], vuIn[2], vuIn[3], vuIn[4]}));
}

// More than 256 frames: every frame keeps its own planes.
TEST_F(SharpnessEntry, LongBurstsKeepTheirFrameIndices) {
  Instance inst;
  inst.configure();
  std::vector<int> amplitudes(300, 1);
  amplitudes[280] = 40;
  amplitudes[290] = 39;
  amplitudes[40] = 38;
  makeBurst(amplitudes);
  std::vector<uint8_t*> yOut(300, nullptr);
  std::vector<uint8_t*> vuOut(300, nullptr);
  const uint32_t n = EstimateSharpnessScoreAndSortAnchorToFirst(inst.handle(), y.data(), vu.data(), kStride, kStride,
                                                                kWidth, kHeight, 300, yOut.data(), vuOut.data());
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(yOut[0], y[280]);
  EXPECT_EQ(yOut[1], y[290]);
  EXPECT_EQ(yOut[2], y[40]);
  EXPECT_EQ(vuOut[0], vu[280]);
  EXPECT_EQ(vuOut[1], vu[290]);
}

TEST_F(SharpnessEntry, EmptyAndDegenerateBursts) {
  Instance inst;
  inst.configure();
  {
    LogCapture log;
    EXPECT_EQ(EstimateSharpnessScoreAndSortAnchorToFirst(inst.handle(), nullptr, nullptr, 0, 0, kWidth, kHeight, 0,
                                                         nullptr, nullptr),
              0u);
    EXPECT_EQ(inst.ctx().nSharpestFramesSelected, 0u);
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[1].message,
              "\n EstimateSharpnessScoreAndSortAnchorToFirst: nInputFrames = 0, nSharpestFramesSelected = 0");
  }
  // Frames of 17 rows all score 0 and all stay, the last frame first.
  makeBurst({9, 0, 30});
  std::vector<uint8_t*> yOut(3, nullptr);
  std::vector<uint8_t*> vuOut(3, nullptr);
  EXPECT_EQ(EstimateSharpnessScoreAndSortAnchorToFirst(inst.handle(), y.data(), vu.data(), kStride, kStride, kWidth, 17,
                                                       3, yOut.data(), vuOut.data()),
            3u);
  EXPECT_EQ(yOut, (std::vector<uint8_t*>{y[2], y[1], y[0]}));
}

// A plane that the matrix library refuses (stride shorter than a row) ends the call
// with 0 and writes nothing.
TEST_F(SharpnessEntry, RefusedPlaneWritesNothing) {
  Instance inst;
  inst.configure();
  makeBurst({9, 10});
  uint8_t sentinel = 0;
  std::vector<uint8_t*> yOut(2, &sentinel);
  std::vector<uint8_t*> vuOut(2, &sentinel);
  EXPECT_EQ(EstimateSharpnessScoreAndSortAnchorToFirst(inst.handle(), y.data(), vu.data(), kWidth - 1, 0, kWidth,
                                                       kHeight, 2, yOut.data(), vuOut.data()),
            0u);
  EXPECT_EQ(yOut, (std::vector<uint8_t*>{&sentinel, &sentinel}));
  EXPECT_EQ(inst.ctx().nSharpestFramesSelected, 7u);
}

}  // namespace
}  // namespace zaza_test
