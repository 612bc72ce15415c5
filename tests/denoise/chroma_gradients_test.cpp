#include "denoise/chroma_gradients.h"

#include <gtest/gtest.h>

#include "denoise/chroma_layout.h"
#include "denoise/lane_images.h"
#include "support/log_capture.h"

namespace zaza {
namespace {

using zaza_test::fillRandom;
using zaza_test::PageEndImage;
using zaza_test::runChain;

struct Gradients {
  cv::Mat vert, hort;
  cv::Size tile;
  int xs[2], ys[2];  // tile offsets from the guide, in chroma units
};

Gradients gradientsOf(const cv::Mat& guide, cv::Size plane) {
  Gradients g;
  g.tile = chromaTileSize(plane);
  auto gy =
      std::make_shared<RowOpResizeGradientYAndInterleave2Ch>(guide, cv::Size(g.tile.width, g.tile.height - 1), g.vert);
  auto gx =
      std::make_shared<RowOpResizeGradientXAndInterleave2Ch>(guide, cv::Size(g.tile.width - 1, g.tile.height), g.hort);
  runChain(gy, gx);
  g.xs[0] = g.ys[0] = 0;
  g.xs[1] = guide.cols / 2 - g.tile.width;
  g.ys[1] = guide.rows / 2 - g.tile.height;
  return g;
}

// Both lanes of tile k at tile pixel (x, y) hold the guide difference from (2Y, 2X) to
// (2Y + 2 dy, 2X + 2 dx), (X, Y) the chroma position.
void expectDifferences(const cv::Mat& guide, const Gradients& g, const cv::Mat& grad, int dx, int dy) {
  for (int y = 0; y < grad.rows; ++y) {
    for (int x = 0; x < grad.cols; ++x) {
      for (int l = 0; l < 8; ++l) {
        const int k = l / 2;
        const int gy = 2 * (g.ys[k / 2] + y), gx = 2 * (g.xs[k % 2] + x);
        const int expected = std::abs(guide.at<uint8_t>(gy + 2 * dy, gx + 2 * dx) - guide.at<uint8_t>(gy, gx));
        ASSERT_EQ(grad.ptr<uint8_t>(y)[8 * x + l], expected) << "tile pixel " << x << ", " << y << " lane " << l;
      }
    }
  }
}

TEST(ChromaGradients, LaneBytesAreTheGuideDifferencesAtEvenSamples) {
  struct Case {
    cv::Size plane, guide;
  };
  const Case cases[] = {{{960, 540}, {1920, 1080}},
                        {{961, 541}, {1922, 1082}},
                        {{12, 12}, {24, 24}},
                        {{13, 15}, {27, 31}},
                        {{20, 20}, {46, 44}}};  // odd and larger guides
  uint32_t seed = 400;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "plane " << c.plane << ", guide " << c.guide);
    PageEndImage guide(c.guide.height, c.guide.width, CV_8UC1);
    fillRandom(guide.mat(), seed++);
    const Gradients g = gradientsOf(guide.mat(), c.plane);
    EXPECT_EQ(g.vert.size(), cv::Size(g.tile.width, g.tile.height - 1));
    EXPECT_EQ(g.hort.size(), cv::Size(g.tile.width - 1, g.tile.height));
    expectDifferences(guide.mat(), g, g.vert, 0, 1);
    expectDifferences(guide.mat(), g, g.hort, 1, 0);
  }
}

// Only even guide rows are sampled: where a luma step or line shows in the chroma
// vertical gradient of a 960 x 540 plane (tiles at rows 0 and 264).
TEST(ChromaGradients, GuideSampling) {
  struct Case {
    const char* what;
    int from, to;           // guide rows [from, to) raised to 250
    std::vector<int> rows;  // chroma rows Y whose link shows 240
  };
  const Case cases[] = {{"step between luma rows 199 and 200", 200, 1080, {99}},
                        {"line on luma row 201", 201, 202, {}},
                        {"line on luma row 200", 200, 201, {99, 100}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cv::Mat guide(1080, 1920, CV_8UC1, cv::Scalar(10));
    guide.rowRange(c.from, c.to).setTo(250);
    const Gradients g = gradientsOf(guide, cv::Size(960, 540));
    for (int y = 0; y < g.vert.rows; ++y) {
      for (int l = 0; l < 8; ++l) {
        const int planeRow = g.ys[l / 4] + y;
        const bool shows = std::find(c.rows.begin(), c.rows.end(), planeRow) != c.rows.end();
        for (int x = 0; x < g.vert.cols; x += 97) {
          ASSERT_EQ(g.vert.ptr<uint8_t>(y)[8 * x + l], shows ? 240 : 0) << "tile row " << y << " lane " << l;
        }
      }
    }
    double lo, hi;
    cv::minMaxLoc(g.hort.reshape(1), &lo, &hi);
    EXPECT_EQ(hi, 0);
  }
}

// A guide narrower than 2 pixels leaves the horizontal operation's scratch empty: every
// row logs the line and is written as cut links.
TEST(ChromaGradients, EmptyScratchLogsAndCutsTheLinks) {
  const cv::Mat guide(30, 1, CV_8UC1, cv::Scalar(3));
  cv::Mat hort;
  auto gx = std::make_shared<RowOpResizeGradientXAndInterleave2Ch>(guide, cv::Size(5, 9), hort);
  ASSERT_EQ(hort.size(), cv::Size(5, 9));
  hort.reshape(1).setTo(7);
  zaza_test::LogCapture log;
  runChain(gx);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 9u);
  for (const auto& line : lines) {
    EXPECT_EQ(line.priority, 6);
    EXPECT_EQ(line.tag, "zq");
    EXPECT_EQ(line.message, "\n perform: NULL buffers- _rowBuf, _guide, _alphaWtRow0, _alphaWtRow1 ");
  }
  double lo, hi;
  cv::minMaxLoc(hort.reshape(1), &lo, &hi);
  EXPECT_EQ(lo, 255);
  EXPECT_EQ(hi, 255);
}

}  // namespace
}  // namespace zaza
