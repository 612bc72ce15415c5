#include "denoise/work_image.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "denoise/luma_gradients.h"
#include "denoise/luma_layout.h"
#include "denoise/work_image_allocator.h"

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

// Allocations of every size hold all their rows (first and last byte of each written and
// read back) and are released whole; a large one comes from the work-image allocator on
// a 2 MiB boundary (except where the address sanitizer keeps every block on its heap),
// a small one from the default allocator, and an image that brings an allocator keeps
// it.
TEST(WorkImage, AllocationsHoldEveryRow) {
  const struct {
    int rows, cols;
    bool large;
  } cases[] = {{3, 5, false}, {1506, 1012, true}, {545, 1013, true}, {50, 1012, false}, {2049, 257, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols);
    cv::Mat m;
    prepareWorkImage(m, c.rows, c.cols, CV_16SC(8), WorkImageStart::kWholeAllocation);
    ASSERT_EQ(m.size(), cv::Size(c.cols, c.rows));
    ASSERT_NE(m.u, nullptr);
    const bool own = m.u->currAllocator == workImageAllocator();
    EXPECT_EQ(own, c.large && workImageMappings());
    if (own) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(m.data) % (uintptr_t{2} << 20), 0u);
    }
    for (int y = 0; y < m.rows; ++y) {
      m.ptr<int16_t>(y)[0] = static_cast<int16_t>(y);
      m.ptr<int16_t>(y)[8 * m.cols - 1] = static_cast<int16_t>(-y);
    }
    cv::Mat view = m;  // the pixels stay while a header shares them
    m.release();
    for (int y = 0; y < view.rows; ++y) {
      ASSERT_EQ(view.ptr<int16_t>(y)[0], y);
      ASSERT_EQ(view.ptr<int16_t>(y)[8 * view.cols - 1], -y);
    }
  }

  cv::Mat brought;
  brought.allocator = cv::Mat::getDefaultAllocator();
  prepareWorkImage(brought, 1506, 1012, CV_16SC(8), WorkImageStart::kWholeAllocation);
  EXPECT_EQ(brought.u->currAllocator, cv::Mat::getDefaultAllocator());
}

}  // namespace
}  // namespace zaza
