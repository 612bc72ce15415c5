#include "blending/final_mixing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace zaza {
namespace {

cv::Mat randomMat(int rows, int cols, int type, uint64_t seed) {
  cv::Mat m(rows, cols, type);
  cv::RNG rng(seed);
  rng.fill(m, cv::RNG::UNIFORM, 0, 256);
  return m;
}

TEST(FinalMixing, BandsGiveTheRemainderToTheLast) {
  for (int band = 0; band < 7; ++band) EXPECT_TRUE(mixingBand(3, band).empty()) << band;
  EXPECT_EQ(mixingBand(3, 7), cv::Range(0, 3));
  // 8 q + 5 rows with q = 2.
  for (int band = 0; band < 7; ++band) EXPECT_EQ(mixingBand(21, band), cv::Range(2 * band, 2 * band + 2)) << band;
  EXPECT_EQ(mixingBand(21, 7), cv::Range(14, 21));
  EXPECT_EQ(mixingBand(0, 7), cv::Range(0, 0));
}

// Output 0 averaged with an anchor of 200 gives 100 once; a row averaged twice would
// hold 150 and a row left out 0.
TEST(FinalMixing, AnchorAveragingTakesEveryRowOnce) {
  const struct { int lumaRows, chromaRows; } cases[] = {{3, 2}, {21, 13}, {8, 4}, {1, 1}, {16, 3}};
  for (const auto& c : cases) {
    cv::Mat outY(c.lumaRows, 20, CV_8UC1, cv::Scalar(0)), outVU(c.chromaRows, 10, CV_8UC2, cv::Scalar(0, 0));
    runAnchorAveraging(outY, outVU, cv::Mat(outY.size(), CV_8UC1, cv::Scalar(200)),
                       cv::Mat(outVU.size(), CV_8UC2, cv::Scalar(200, 200)));
    EXPECT_EQ(cv::countNonZero(outY != 100), 0) << c.lumaRows;
    EXPECT_EQ(cv::countNonZero(outVU.reshape(1) != 100), 0) << c.chromaRows;
  }
}

// Sixteen threads, started luma band 0 to 7 and then chroma band 0 to 7. The starter
// here runs each band as it is handed over, so the rows that changed since the last
// start tell which band it carried.
TEST(FinalMixing, StartsTheLumaBandsThenTheChromaBandsInOrder) {
  const int lumaRows = 21, chromaRows = 11;
  cv::Mat outY(lumaRows, 6, CV_8UC1, cv::Scalar(0)), outVU(chromaRows, 3, CV_8UC2, cv::Scalar(0, 0));
  std::vector<std::pair<cv::Range, cv::Range>> changed;  // luma rows, chroma rows per start
  cv::Mat seenY = outY.clone(), seenVU = outVU.clone();
  const auto rowsChanged = [](const cv::Mat& now, const cv::Mat& before) {
    cv::Range r(0, 0);
    for (int y = 0; y < now.rows; ++y) {
      if (cv::norm(now.row(y), before.row(y), cv::NORM_INF) == 0) continue;
      if (r.empty()) r.start = y;
      r.end = y + 1;
    }
    return r;
  };
  const ThreadStarter runAtOnce = [&](std::function<void()> work) {
    work();
    changed.emplace_back(rowsChanged(outY, seenY), rowsChanged(outVU, seenVU));
    outY.copyTo(seenY);
    outVU.copyTo(seenVU);
    return std::thread();
  };
  runAnchorAveraging(outY, outVU, cv::Mat(outY.size(), CV_8UC1, cv::Scalar(200)),
                     cv::Mat(outVU.size(), CV_8UC2, cv::Scalar(200, 200)), runAtOnce);
  ASSERT_EQ(changed.size(), 16u);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(changed[static_cast<size_t>(k)].first, mixingBand(lumaRows, k)) << "start " << k;
    EXPECT_TRUE(changed[static_cast<size_t>(k)].second.empty()) << "start " << k;
    EXPECT_TRUE(changed[static_cast<size_t>(k + 8)].first.empty()) << "start " << k + 8;
    EXPECT_EQ(changed[static_cast<size_t>(k + 8)].second, mixingBand(chromaRows, k)) << "start " << k + 8;
  }
}

// A one-column frame has chroma rows without columns, which the host may pass without
// a pointer: the luma is averaged, and the chroma rows are not walked (their row
// pointers would be offsets from a null pointer, undefined behaviour).
TEST(FinalMixing, AnchorAveragingWithoutChromaColumns) {
  cv::Mat outY(9, 1, CV_8UC1, cv::Scalar(0));
  cv::Mat outVU(4, 0, CV_8UC2, static_cast<void*>(nullptr), 4);
  const cv::Mat anchorVU(4, 0, CV_8UC2, static_cast<void*>(nullptr), 4);
  runAnchorAveraging(outY, outVU, cv::Mat(9, 1, CV_8UC1, cv::Scalar(200)), anchorVU);
  EXPECT_EQ(cv::countNonZero(outY != 100), 0);
}

// The mean is truncated, in the vector steps and the scalar tail alike.
TEST(FinalMixing, AnchorAveragingTruncates) {
  const uchar pairs[][3] = {{255, 254, 254}, {0, 1, 0}, {1, 0, 0}, {100, 201, 150}, {255, 255, 255}};
  const int w = 45;
  cv::Mat outY(2, w, CV_8UC1), anchorY(2, w, CV_8UC1), outVU(2, w, CV_8UC2), anchorVU(2, w, CV_8UC2);
  auto fill = [&](int k) { return pairs[k % 5]; };
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < w; ++x) {
      outY.at<uchar>(y, x) = fill(x + y)[0];
      anchorY.at<uchar>(y, x) = fill(x + y)[1];
      outVU.at<cv::Vec2b>(y, x) = cv::Vec2b(fill(x)[0], fill(x + 1)[0]);
      anchorVU.at<cv::Vec2b>(y, x) = cv::Vec2b(fill(x)[1], fill(x + 1)[1]);
    }
  }
  runAnchorAveraging(outY, outVU, anchorY, anchorVU);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < w; ++x) {
      ASSERT_EQ(outY.at<uchar>(y, x), fill(x + y)[2]) << y << "," << x;
      ASSERT_EQ(outVU.at<cv::Vec2b>(y, x), cv::Vec2b(fill(x)[2], fill(x + 1)[2])) << y << "," << x;
    }
  }
}

// Flat planes of 4 rows and 13 columns (one vector step and a scalar tail): the
// temporal result d, the raw anchor r, the denoised anchor n and the weight map w.
TEST(FinalMixing, BalancingWeights) {
  const struct {
    unsigned keep, mix;
    int w, d, r, n, expected;
  } cases[] = {
      {32, 20, 0, 77, 10, 250, 77},       // keep 32: unchanged
      {30, 20, 255, 77, 10, 250, 77},     // 30 + 4 is capped at 32: unchanged
      {0, 12, 31, 200, 101, 100, 100},    // keep 0, w < 32: the spatial estimate (1200 + 2020) >> 5
      {0, 0, 0, 200, 90, 250, 90},        // mix 0: the raw anchor
      {0, 32, 0, 200, 90, 250, 250},      // mix 32: the denoised anchor
      {16, 12, 100, 200, 101, 100, 156},  // a = 16 + 2: (14 x 100 + 18 x 200 + 16) >> 5
      {4, 16, 224, 60, 180, 20, 90},      // a = 4 + 4: s = 100, (24 x 100 + 8 x 60 + 16) >> 5
  };
  for (const auto& c : cases) {
    const int rows = 4, cols = 13;
    cv::Mat dstY(rows, cols, CV_8UC1, cv::Scalar(c.d)), dstVU(rows, cols, CV_8UC2, cv::Scalar(c.d, c.d));
    const std::vector<cv::Mat> lumaFrames = {cv::Mat(rows, cols, CV_8UC1, cv::Scalar(c.r)),
                                             cv::Mat(rows, cols, CV_8UC1, cv::Scalar(c.n))};
    const std::vector<cv::Mat> chromaFrames = {cv::Mat(rows, cols, CV_8UC2, cv::Scalar(c.r, c.r)),
                                               cv::Mat(rows, cols, CV_8UC2, cv::Scalar(c.n, c.n))};
    const cv::Mat weights(rows, cols, CV_8UC1, cv::Scalar(c.w));
    SpatioTemporalDenoiseBalanceY(dstY, lumaFrames, weights, 0, c.keep, c.mix, 0, 0, rows, cols);
    SpatioTemporalDenoiseBalanceVU(dstVU, chromaFrames, weights, 0, c.keep, c.mix, 0, 0, rows, cols);
    EXPECT_EQ(cv::countNonZero(dstY != c.expected), 0) << c.keep << " " << c.mix << " " << c.w;
    EXPECT_EQ(cv::countNonZero(dstVU.reshape(1) != c.expected), 0) << c.keep << " " << c.mix << " " << c.w;
  }
}

// The balanced value of one sample, written out plainly.
int balanced(int d, int r, int n, int w, int keep, int mix) {
  const int s = (n * mix + r * (32 - mix)) / 32;
  const int a = std::min(keep + (w + 32) / 64, 32);
  return ((32 - a) * s + a * d + 16) / 32;
}

// Crops with strides of their own: each luma pixel reads the map at (y/4, x/4), each
// chroma pair at (y/2, x/2) for both bytes, and nothing outside the crops changes.
TEST(FinalMixing, BalancingMatchesThePerPixelMixOnCrops) {
  const int w = 38, h = 26;
  const cv::Rect crop(6, 4, w, h), chromaCrop(3, 2, w / 2, h / 2);
  const cv::Mat planeY = randomMat(h + 8, w + 12, CV_8UC1, 1), planeVU = randomMat(h / 2 + 4, w / 2 + 6, CV_8UC2, 2);
  cv::Mat outPlaneY = planeY.clone(), outPlaneVU = planeVU.clone();
  cv::Mat outY = outPlaneY(crop), outVU = outPlaneVU(chromaCrop);
  const cv::Mat rawY = randomMat(h + 2, w + 2, CV_8UC1, 3)(cv::Rect(1, 1, w, h));
  const cv::Mat denY = randomMat(h, w + 5, CV_8UC1, 4)(cv::Rect(5, 0, w, h));
  const cv::Mat rawVU = randomMat(h / 2, w / 2, CV_8UC2, 5),
                denVU = randomMat(h / 2, w / 2 + 1, CV_8UC2, 6).colRange(1, w / 2 + 1);
  const cv::Mat map = randomMat((h + 3) / 4, (w + 3) / 4, CV_8UC1, 7);
  const unsigned keep = 9, mix = 14;
  runSpatioTemporalBalancing(outY, outVU, {rawY, denY}, {rawVU, denVU}, map, keep, mix);
  for (int y = 0; y < h + 8; ++y) {
    for (int x = 0; x < w + 12; ++x) {
      const int before = planeY.at<uchar>(y, x);
      const bool inside = crop.contains(cv::Point(x, y));
      const int want = inside ? balanced(before, rawY.at<uchar>(y - 4, x - 6), denY.at<uchar>(y - 4, x - 6),
                                         map.at<uchar>((y - 4) / 4, (x - 6) / 4), keep, mix)
                              : before;
      ASSERT_EQ(outPlaneY.at<uchar>(y, x), want) << y << "," << x;
    }
  }
  for (int y = 0; y < h / 2 + 4; ++y) {
    for (int x = 0; x < w / 2 + 6; ++x) {
      const bool inside = chromaCrop.contains(cv::Point(x, y));
      for (int c = 0; c < 2; ++c) {
        const int before = planeVU.at<cv::Vec2b>(y, x)[c];
        const int want =
            inside ? balanced(before, rawVU.at<cv::Vec2b>(y - 2, x - 3)[c], denVU.at<cv::Vec2b>(y - 2, x - 3)[c],
                              map.at<uchar>((y - 2) / 2, (x - 3) / 2), keep, mix)
                   : before;
        ASSERT_EQ(outPlaneVU.at<cv::Vec2b>(y, x)[c], want) << y << "," << x << "," << c;
      }
    }
  }
}

// Bands whose thread cannot be started run on the calling thread: the same bytes, and
// every thread that did start has been joined when the call returns.
TEST(FinalMixing, ThreadsThatCannotStartRunTheirBandsOnTheCaller) {
  const int w = 40, h = 36;
  const cv::Mat rawY = randomMat(h, w, CV_8UC1, 11), denY = randomMat(h, w, CV_8UC1, 12);
  const cv::Mat rawVU = randomMat(h / 2, w / 2, CV_8UC2, 13), denVU = randomMat(h / 2, w / 2, CV_8UC2, 14);
  const cv::Mat map = randomMat(h / 4, w / 4, CV_8UC1, 15);
  const cv::Mat startY = randomMat(h, w, CV_8UC1, 16), startVU = randomMat(h / 2, w / 2, CV_8UC2, 17);
  auto run = [&](const ThreadStarter& start) {
    cv::Mat y = startY.clone(), vu = startVU.clone();
    runSpatioTemporalBalancing(y, vu, {rawY, denY}, {rawVU, denVU}, map, 6, 18, start);
    runAnchorAveraging(y, vu, rawY, rawVU, start);
    return std::make_pair(y, vu);
  };
  const auto want = run(startPlainThread);
  for (int failEvery : {1, 2, 5}) {
    std::atomic<int> calls{0}, started{0}, finished{0};
    const ThreadStarter flaky = [&](std::function<void()> work) {
      if (calls.fetch_add(1) % failEvery == 0) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      }
      started.fetch_add(1);
      return std::thread([work = std::move(work), &finished] {
        work();
        finished.fetch_add(1);
      });
    };
    const auto got = run(flaky);
    EXPECT_EQ(calls.load(), 32) << failEvery;  // sixteen per ending
    EXPECT_EQ(finished.load(), started.load()) << failEvery;
    EXPECT_EQ(cv::norm(got.first, want.first, cv::NORM_INF), 0) << failEvery;
    EXPECT_EQ(cv::norm(got.second, want.second, cv::NORM_INF), 0) << failEvery;
  }
}

TEST(FinalMixing, AWeightMapTooSmallIsRefused) {
  cv::Mat y(16, 16, CV_8UC1, cv::Scalar(0)), vu(8, 8, CV_8UC2, cv::Scalar(0, 0));
  EXPECT_THROW(runSpatioTemporalBalancing(y, vu, {y.clone(), y.clone()}, {vu.clone(), vu.clone()},
                                          cv::Mat(3, 4, CV_8UC1, cv::Scalar(0)), 4, 12),
               cv::Exception);
}

}  // namespace
}  // namespace zaza
