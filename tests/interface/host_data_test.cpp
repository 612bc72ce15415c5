/*
 * Checks the helpers that lay OpenCV headers over host image planes and convert rectangles,
 * including how they treat strides and which arguments they refuse.
 */
#include "interface/host_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zaza {
namespace {

TEST(HostData, PlanesAreViewsOfTheHostMemory) {
  std::vector<uint8_t> luma(40 * 7, 0);
  cv::Mat y = wrapLumaPlane(luma.data(), 40, 33, 7);
  EXPECT_EQ(y.rows, 7);
  EXPECT_EQ(y.cols, 33);
  EXPECT_EQ(y.type(), CV_8UC1);
  EXPECT_EQ(y.step[0], 40u);
  // The write lands in byte 2 * 40 + 5 = 85 of the buffer, which shows that nothing was copied and
  // that rows are 40 bytes apart, not 33.
  y.at<uint8_t>(2, 5) = 9;
  EXPECT_EQ(luma[2 * 40 + 5], 9);

  // Odd sizes lose their last chroma column and row.
  std::vector<uint8_t> chroma(1002 * 3, 0);
  const cv::Mat vu = wrapChromaPlane(chroma.data(), 1002, 1001, 7);
  EXPECT_EQ(vu.rows, 3);
  EXPECT_EQ(vu.cols, 500);
  EXPECT_EQ(vu.type(), CV_8UC2);
  EXPECT_EQ(vu.data, chroma.data());
}

TEST(HostData, StrideZeroMeansRowsBackToBack) {
  std::vector<uint8_t> buf(64);
  EXPECT_EQ(wrapLumaPlane(buf.data(), 0, 5, 3).step[0], 5u);
  // A width of 5 holds two chroma pairs of two bytes each, so a packed row takes 4 bytes, not 5.
  EXPECT_EQ(wrapChromaPlane(buf.data(), 0, 5, 6).step[0], 4u);
}

TEST(HostData, RefusedHeadersThrow) {
  std::vector<uint8_t> buf(64);
  EXPECT_THROW(wrapLumaPlane(nullptr, 8, 8, 8), cv::Exception);
  EXPECT_THROW(wrapLumaPlane(buf.data(), 4, 8, 2), cv::Exception);
  // This width is one more than the largest 32-bit int, so it cannot become a cv::Mat size.
  EXPECT_THROW(wrapLumaPlane(buf.data(), 0, 0x80000000u, 1), std::out_of_range);
  EXPECT_NO_THROW(wrapLumaPlane(nullptr, 0, 0, 0));
}

TEST(HostData, RectanglesCrossUnchanged) {
  const ZazaRect r{-3, 4, 100, 7};
  const cv::Rect c = toCvRect(r);
  EXPECT_EQ(c, cv::Rect(-3, 4, 100, 7));
  const ZazaRect back = toZazaRect(c);
  EXPECT_EQ(back.x, -3);
  EXPECT_EQ(back.y, 4);
  EXPECT_EQ(back.width, 100);
  EXPECT_EQ(back.height, 7);
}

}  // namespace
}  // namespace zaza
