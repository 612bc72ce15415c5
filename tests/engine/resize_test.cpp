/*
 * Checks lynResize against references built from the same building blocks: a reduction by 2 or 4
 * run through a sequential pipeline, OpenCV's area interpolation, or the first followed by the
 * second. Comparisons demand equal size, type and pixels, so a wrong choice of route shows up as
 * well as a wrong pixel. The later tests cover who owns the destination buffer, sources and
 * destinations that share memory, and empty sources.
 */
#include "engine/resize.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "engine/operation_pipeline.h"
#include "engine/random_image.h"
#include "engine/scale_down.h"
#include "support/serial_opencv.h"

namespace zaza {
namespace {

using zaza_test::randomImage;

// The area interpolation runs on the calling thread.
using Resize = zaza_test::SerialOpenCV;

// Two empty matrices of equal size and type count as equal without a call to cv::norm.
bool same(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && (a.empty() || cv::norm(a, b, cv::NORM_INF) == 0);
}

// dst starts empty and is filled by the operation; the sequential run keeps the reference on the
// calling thread.
template <typename Op>
cv::Mat reduced(const cv::Mat& src) {
  cv::Mat dst;
  OperationPipeline p;
  p.addOperation<Op>(src, dst);
  p.runSequential();
  return dst;
}

cv::Mat area(const cv::Mat& src, cv::Size size) {
  cv::Mat out;
  cv::resize(src, out, size, 0, 0, cv::INTER_AREA);
  return out;
}

cv::Mat resized(const cv::Mat& src, cv::Size size) {
  cv::Mat dst;
  lynResize(src, dst, size, 0, 0, 0, 0);
  return dst;
}

// The references come from the operations themselves, so this test pins which route a size takes;
// the literal sizes and the block sum at the end tie the result to fixed numbers.
TEST_F(Resize, SizeTable) {
  const cv::Mat img = randomImage(300, 400, CV_8UC1, 3);
  const cv::Mat odd = randomImage(302, 402, CV_8UC1, 4);
  // randomImage takes rows first and cv::Size takes width first: this is 9 rows of 1 column, whose
  // reduced size is written cv::Size(1, 3).
  const cv::Mat column = randomImage(9, 1, CV_8UC1, 5);
  const cv::Mat narrow = randomImage(9, 2, CV_8UC1, 6);
  const cv::Mat quarter = reduced<RowOpScaleDownBy4u8>(img);
  struct Case {
    const char* name;
    cv::Mat src;
    cv::Size dsize;
    cv::Mat want;
  };
  // img is 400x300, so its half is 200x150 and its quarter 100x75. 90x70 fits inside the quarter,
  // 150x100 only inside the half, and 300x200 inside neither, which decides the reduction done
  // before any area step.
  const Case cases[] = {
      {"empty size: by 4 only", img, cv::Size(), quarter},
      {"zero width, height ignored", img, cv::Size(0, 5), quarter},
      {"odd sizes mirror", odd, cv::Size(), reduced<RowOpScaleDownBy4u8>(odd)},
      {"a width of 1 does not shrink", column, cv::Size(), area(column, cv::Size(1, 3))},
      {"a width of 2 reduces by 4", narrow, cv::Size(), reduced<RowOpScaleDownBy4u8>(narrow)},
      {"by 4 then area", img, cv::Size(90, 70), area(quarter, cv::Size(90, 70))},
      {"by 2 then area", img, cv::Size(150, 100), area(reduced<RowOpScaleDownBy2u8>(img), cv::Size(150, 100))},
      {"exactly half", img, cv::Size(200, 150), reduced<RowOpScaleDownBy2u8>(img)},
      {"no reduction applies", img, cv::Size(300, 200), area(img, cv::Size(300, 200))},
      {"same size copies", img, cv::Size(400, 300), img},
      {"larger in one direction", img, cv::Size(500, 200), area(img, cv::Size(500, 200))},
  };
  for (const Case& c : cases) {
    const cv::Mat got = resized(c.src, c.dsize);
    EXPECT_TRUE(same(got, c.want)) << c.name << ": got " << got.size() << " want " << c.want.size();
  }
  // Quarter sizes round up: 402 / 4 = 100.5 gives 101, 302 / 4 = 75.5 gives 76, and 9 / 4 gives 3.
  EXPECT_EQ(quarter.size(), cv::Size(100, 75));
  EXPECT_EQ(resized(odd, cv::Size()).size(), cv::Size(101, 76));
  EXPECT_EQ(resized(narrow, cv::Size()).size(), cv::Size(1, 3));
  // Every quarter pixel is its 4x4 block's sum shifted right by 4.
  int sum = 0;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) sum += img.at<unsigned char>(4 + y, 8 + x);
  }
  EXPECT_EQ(quarter.at<unsigned char>(1, 2), sum >> 4);
}

TEST_F(Resize, TwoChannelReducesOnThePool) {
  const cv::Mat img = randomImage(300, 400, CV_8UC2, 8);
  EXPECT_TRUE(same(resized(img, cv::Size()), reduced<RowOp2ChannelScaleDownBy4u8>(img)));
  EXPECT_TRUE(
      same(resized(img, cv::Size(150, 100)), area(reduced<RowOp2ChannelScaleDownBy2u8>(img), cv::Size(150, 100))));
}

TEST_F(Resize, OtherTypesAreOnlyCopiedOrAreaResized) {
  // With an empty size, 40x30 becomes 10x8, since 30 / 4 = 7.5 rounds up, and the pixels come from
  // area interpolation alone.
  for (int type : {CV_8UC3, CV_16UC1, CV_32FC1}) {
    cv::Mat img = randomImage(30, 40, type, 9);
    // Random bytes can form NaNs, and a NaN would make the norm in same() useless as an equality
    // test.
    if (type == CV_32FC1) cv::patchNaNs(img, 0.0);
    EXPECT_TRUE(same(resized(img, cv::Size()), area(img, cv::Size(10, 8)))) << type;
    EXPECT_TRUE(same(resized(img, img.size()), img)) << type;
  }
}

TEST_F(Resize, EmptySizeWritesStraightIntoAPreparedDestination) {
  const cv::Mat img = randomImage(300, 400, CV_8UC1, 10);
  cv::Mat dst(75, 100, CV_8UC1);
  // The destination already has the quarter's size and type, so an unchanged data pointer shows
  // that it was not reallocated.
  const unsigned char* buffer = dst.data;
  lynResize(img, dst, cv::Size(), 0, 0, 0, 0);
  EXPECT_EQ(dst.data, buffer);
  EXPECT_TRUE(same(dst, reduced<RowOpScaleDownBy4u8>(img)));
}

TEST_F(Resize, InPlace) {
  // The expected values are taken from original, because each call below may overwrite the pixels
  // it reads.
  const cv::Mat original = randomImage(302, 402, CV_8UC1, 11);
  cv::Mat m = original.clone();
  lynResize(m, m, cv::Size(), 0, 0, 0, 0);
  EXPECT_TRUE(same(m, reduced<RowOpScaleDownBy4u8>(original)));

  cv::Mat n = original.clone();
  // With an unchanged size, source and destination are one matrix and must keep both buffer and
  // contents.
  const unsigned char* buffer = n.data;
  lynResize(n, n, n.size(), 0, 0, 0, 0);
  EXPECT_EQ(n.data, buffer);
  EXPECT_TRUE(same(n, original));

  // A destination over the source's own pixels at another offset.
  cv::Mat parent = original.clone();
  const cv::Mat src = parent(cv::Rect(0, 0, 400, 300));
  // This rectangle lies wholly inside src, so writing output rows directly would destroy source
  // rows still to be read.
  cv::Mat dst = parent(cv::Rect(3, 1, 100, 75));
  lynResize(src, dst, cv::Size(), 0, 0, 0, 0);
  EXPECT_TRUE(same(dst, reduced<RowOpScaleDownBy4u8>(original(cv::Rect(0, 0, 400, 300)))));
}

TEST_F(Resize, EmptySourceGivesEmptyDestination) {
  // Starts non-empty, so a call that merely returned early would fail the check.
  cv::Mat dst(5, 5, CV_8UC1);
  lynResize(cv::Mat(), dst, cv::Size(), 0, 0, 0, 0);
  EXPECT_TRUE(dst.empty());
}

// A source with columns but no rows (or rows but no columns), such as a crop of zero
// height, is empty too: its quarter size has zero area and nothing is resized.
TEST_F(Resize, SourceWithOneZeroSideGivesEmptyDestination) {
  // cv::Size is width then height: 5 columns without rows, then 5 rows without columns.
  for (const cv::Size size : {cv::Size(5, 0), cv::Size(0, 5)}) {
    for (const int type : {CV_8UC1, CV_8UC2, CV_32FC1}) {
      SCOPED_TRACE(testing::Message() << size << " type " << type);
      const cv::Mat src(size, type);
      cv::Mat dst(5, 5, CV_8UC1);
      EXPECT_NO_THROW(lynResize(src, dst, cv::Size(), 0, 0, 0, 0));
      EXPECT_TRUE(dst.empty());
    }
  }
}

}  // namespace
}  // namespace zaza
