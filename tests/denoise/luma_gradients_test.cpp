#include "denoise/luma_gradients.h"

#include <gtest/gtest.h>

#include "denoise/lane_images.h"
#include "denoise/luma_layout.h"

namespace zaza {
namespace {

using zaza_test::fillRandom;
using zaza_test::PageEndImage;
using zaza_test::runChain;

// Lane byte of tile pixel (x, y) in the geometry of `geometry`: the guide's difference
// across the link from (X + x, Y + y) by (dx, dy).
void expectDifferences(const cv::Mat& guide, const cv::Mat& grad, cv::Size geometry, int o, int dx, int dy) {
  std::vector<int> xs, ys;
  cv::Size tile;
  int extra = 0;
  calcInterleavedSize1ChTo8Ch(geometry, o, xs, ys, tile, extra);
  ASSERT_EQ(grad.size(), tile);
  ASSERT_EQ(grad.type(), CV_8UC(8));
  for (int y = 0; y < tile.height; ++y) {
    for (int x = 0; x < tile.width; ++x) {
      for (int l = 0; l < 8; ++l) {
        const int gy = ys[l / 4] + y, gx = xs[l % 4] + x;
        const int expected = std::abs(guide.at<uint8_t>(gy + dy, gx + dx) - guide.at<uint8_t>(gy, gx));
        const int v = grad.ptr<uint8_t>(y)[8 * x + l];
        if (v != expected) FAIL() << "tile pixel (" << x << ", " << y << ") lane " << l << ": " << v;
      }
    }
  }
}

TEST(LumaGradients, LaneBytesAreTheGuideDifferencesOfTheirTiles) {
  const cv::Size sizes[] = {{1920, 1080}, {1922, 1082}, {1926, 1080}, {96, 62}, {24, 12}};
  uint32_t seed = 100;
  for (const cv::Size& s : sizes) {
    SCOPED_TRACE(s);
    const int o = s.height % 4 == 0 ? 6 : 7;
    PageEndImage guide(s.height, s.width, CV_8UC1);
    fillRandom(guide.mat(), seed++);
    cv::Mat vertAlloc(600, 500, CV_8UC(8)), hortAlloc(600, 500, CV_8UC(8));
    cv::Mat vert(vertAlloc, cv::Rect(0, 0, 1, 1)), hort(hortAlloc, cv::Rect(0, 0, 1, 1));
    auto gy = std::make_shared<RowOpGradientYAndInterleave1Ch>(guide.mat(), vert, o);
    auto gx = std::make_shared<RowOpGradientXAndInterleave1Ch>(guide.mat(), hort, o);
    EXPECT_EQ(vert.data, vertAlloc.data);
    EXPECT_EQ(hort.data, hortAlloc.data);
    EXPECT_EQ(gy->_numRows, static_cast<unsigned>(vert.rows));
    EXPECT_EQ(gy->_rowLag, 1);
    EXPECT_EQ(gx->_numRows, static_cast<unsigned>(o + s.height / 2));
    EXPECT_EQ(gx->_rowLag, 0);
    runChain(gy, gx);
    // One link fewer than pixels across, same offsets as the image tiles.
    EXPECT_EQ(vert.rows, o + s.height / 2 - 1);
    EXPECT_EQ(hort.rows, o + s.height / 2);
    expectDifferences(guide.mat(), vert, cv::Size(s.width, s.height - 1), o, 0, 1);
    expectDifferences(guide.mat(), hort, cv::Size(s.width - 1, s.height), o, 1, 0);
  }
}

// Steps placed on known links of a 1920 x 1080 guide (o = 6: strips at 0, 474, 954, 1428,
// halves at 0 and 534).
TEST(LumaGradients, StepsShowOnTheirLinkOnly) {
  cv::Mat guide(1080, 1920, CV_8UC1, cv::Scalar(10));
  guide.colRange(500, 1920).setTo(250);  // between columns 499 and 500
  cv::Mat hort;
  runChain(std::make_shared<RowOpGradientXAndInterleave1Ch>(guide, hort, 6));
  ASSERT_EQ(hort.size(), cv::Size(491, 546));
  for (int y = 0; y < hort.rows; ++y) {
    for (int x = 0; x < hort.cols; ++x) {
      for (int l = 0; l < 8; ++l) {
        const bool link = x == 25 && (l == 1 || l == 5);  // strip 0's image ends at tile column 490
        ASSERT_EQ(hort.ptr<uint8_t>(y)[8 * x + l], link ? 240 : 0) << x << " " << y << " " << l;
      }
    }
  }

  guide.setTo(10);
  guide.rowRange(100, 1080).setTo(250);  // between rows 99 and 100
  cv::Mat vert;
  runChain(std::make_shared<RowOpGradientYAndInterleave1Ch>(guide, vert, 6));
  ASSERT_EQ(vert.size(), cv::Size(492, 545));
  for (int y = 0; y < vert.rows; ++y) {
    for (int l = 0; l < 8; ++l) {
      const bool link = y == 99 && l < 4;  // the bottom half starts at row 534
      ASSERT_EQ(vert.ptr<uint8_t>(y)[8 * 17 + l], link ? 240 : 0) << y << " " << l;
    }
  }
}

}  // namespace
}  // namespace zaza
