#include "denoise/work_image.h"

#include <gtest/gtest.h>

#include "denoise/luma_gradients.h"
#include "denoise/luma_layout.h"

namespace zaza {
namespace {

TEST(WorkImage, WideningRestoresTheWholeAllocation) {
  cv::Mat whole(50, 60, CV_8UC(8));
  cv::Mat view(whole, cv::Rect(0, 0, 20, 50));
  ajustRoiToParentBuf(view);
  EXPECT_EQ(view.size(), whole.size());
  EXPECT_EQ(view.data, whole.data);

  // From inside the allocation too, not only from its origin.
  cv::Mat inner(whole, cv::Rect(7, 3, 10, 20));
  ajustRoiToParentBuf(inner);
  EXPECT_EQ(inner.size(), whole.size());
  EXPECT_EQ(inner.data, whole.data);

  cv::Mat empty;
  ajustRoiToParentBuf(empty);
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.data, nullptr);
}

// Each case: the image before, what the chain needs, whether a new buffer results.
TEST(WorkImage, ViewOrAllocate) {
  struct Case {
    const char* what;
    int allocRows, allocCols, allocType;  // allocation before (0 rows: empty)
    cv::Rect view;                        // the view the image holds of it
    WorkImageStart start;
    int rows, cols;
    bool reallocates;
  };
  const Case cases[] = {
      {"smaller: a view", 100, 40, CV_16SC(8), {0, 0, 40, 100}, WorkImageStart::kCurrentView, 80, 30, false},
      {"equal: a view", 100, 40, CV_16SC(8), {0, 0, 40, 100}, WorkImageStart::kCurrentView, 100, 40, false},
      {"more columns, fewer rows", 100, 40, CV_16SC(8), {0, 0, 40, 100}, WorkImageStart::kCurrentView, 20, 41, true},
      {"more rows", 100, 40, CV_16SC(8), {0, 0, 40, 100}, WorkImageStart::kCurrentView, 101, 10, true},
      {"other channel count", 100, 40, CV_16SC4, {0, 0, 40, 100}, WorkImageStart::kCurrentView, 10, 10, true},
      {"empty", 0, 0, CV_16SC(8), {}, WorkImageStart::kWholeAllocation, 10, 10, true},
      {"small view, widened first",
       100,
       40,
       CV_16SC(8),
       {0, 0, 30, 20},
       WorkImageStart::kWholeAllocation,
       80,
       35,
       false},
      {"small view, kept as it is", 100, 40, CV_16SC(8), {0, 0, 30, 20}, WorkImageStart::kCurrentView, 80, 35, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cv::Mat alloc = c.allocRows > 0 ? cv::Mat(c.allocRows, c.allocCols, c.allocType) : cv::Mat();
    cv::Mat m = c.allocRows > 0 ? cv::Mat(alloc, c.view) : cv::Mat();
    prepareWorkImage(m, c.rows, c.cols, CV_16SC(8), c.start);
    EXPECT_EQ(m.rows, c.rows);
    EXPECT_EQ(m.cols, c.cols);
    if (c.reallocates) {
      EXPECT_NE(m.data, alloc.data);
      EXPECT_EQ(m.type(), CV_16SC(8));
      EXPECT_TRUE(m.isContinuous());  // exactly its own size
      cv::Size whole;
      cv::Point ofs;
      m.locateROI(whole, ofs);
      EXPECT_EQ(whole, cv::Size(c.cols, c.rows));
    } else {
      EXPECT_EQ(m.data, alloc.data);
      EXPECT_EQ(m.step[0], alloc.step[0]);  // the allocation's stride
    }
  }
}

// The luma operations widen their images first: a smaller chain after a larger one
// keeps the buffers, and the next larger one finds them whole again.
TEST(WorkImage, LumaChainsReuseTheirBuffers) {
  cv::Mat interleaved, vert, hort, ring;
  auto build = [&](int w, int h) {
    const cv::Mat plane(h, w, CV_8UC1, cv::Scalar(0));
    const cv::Mat mask((h + 3) / 4, (w + 3) / 4, CV_8UC1, cv::Scalar(0));
    const int o = h % 4 == 0 ? 6 : 7;
    RowOpInterleave1ChInto8Ch<true> m(mask, plane.size(), ring, o, 128);
    RowOpGradientYAndInterleave1Ch gy(plane, vert, o);
    RowOpGradientXAndInterleave1Ch gx(plane, hort, o);
    RowOpInterleave1ChInto8Ch<false> p(plane, interleaved, o);
  };
  build(1920, 1080);
  const uchar* first[4] = {interleaved.data, vert.data, hort.data, ring.data};
  const size_t steps[4] = {interleaved.step[0], vert.step[0], hort.step[0], ring.step[0]};
  EXPECT_EQ(interleaved.size(), cv::Size(492, 546));
  EXPECT_EQ(vert.size(), cv::Size(492, 545));
  EXPECT_EQ(hort.size(), cv::Size(491, 546));
  EXPECT_EQ(ring.size(), cv::Size(492, 128));

  build(96, 62);
  const cv::Mat* now[4] = {&interleaved, &vert, &hort, &ring};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(now[i]->data, first[i]) << i;
    EXPECT_EQ(now[i]->step[0], steps[i]) << i;
  }
  EXPECT_EQ(interleaved.size(), cv::Size(38, 38));  // o = 7: Q = 24, tiles 38 x 38

  build(1920, 1080);  // whole again: no new buffer
  for (int i = 0; i < 4; ++i) EXPECT_EQ(now[i]->data, first[i]) << i;

  build(1924, 1080);  // wider than the allocation
  EXPECT_NE(interleaved.data, first[0]);
  EXPECT_EQ(interleaved.size(), cv::Size(493, 546));
  EXPECT_TRUE(interleaved.isContinuous());
}

}  // namespace
}  // namespace zaza
