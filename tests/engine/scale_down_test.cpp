/*
 * Checks the reduction row operations against scalar models that compute one output sample
 * straight from the source pixels. A table pairs each operation with its factor, its types, a
 * function that adds it to a pipeline, and its model, so one loop can cover them all. Smaller
 * tests then use hand-made images to pin scheduling values, mirrored rows, rounding and the
 * treatment of overlapping destinations.
 */
#include "engine/scale_down.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/operation_pipeline.h"
#include "engine/random_image.h"
#include "engine/scale_down_rows.h"

namespace zaza {
namespace {

using zaza_test::randomImage;

// Sample of channel c of pixel (y, x), both indices mirrored.
int at(const cv::Mat& m, int y, int x, int c = 0) {
  // Channels are interleaved, so the mirrored column is scaled by the channel count before c is
  // added. The row is read as bytes, which limits this helper to 8-bit sources.
  return m.ptr(reflect101(y, m.rows))[reflect101(x, m.cols) * m.channels() + c];
}

// Sums the factor x factor block behind output (r, x); a block that sticks out past the last row
// or column picks up mirrored samples through at().
int blockSum(const cv::Mat& m, int factor, int r, int x, int c) {
  int sum = 0;
  for (int i = 0; i < factor; ++i) {
    for (int j = 0; j < factor; ++j) sum += at(m, factor * r + i, factor * x + j, c);
  }
  return sum;
}

// The value of output (r, x, c) written out from the definitions, as a double.
using Model = std::function<double(const cv::Mat& src, int r, int x, int c, int dstCols)>;

// Each row's pair is halved downwards, then the two halves are averaged with the half going up.
// Upper samples 1, 1 and lower 2, 2 give (1 + 2 + 1) >> 1 = 2, where the block sum would give 6 >>
// 2 = 1.
double by2u8(const cv::Mat& s, int r, int x, int c, int) {
  const int h0 = (at(s, 2 * r, 2 * x, c) + at(s, 2 * r, 2 * x + 1, c)) >> 1;
  const int h1 = (at(s, 2 * r + 1, 2 * x, c) + at(s, 2 * r + 1, 2 * x + 1, c)) >> 1;
  return (h0 + h1 + 1) >> 1;
}
double by4u8(const cv::Mat& s, int r, int x, int c, int) { return blockSum(s, 4, r, x, c) >> 4; }
// Two formulas share a row, so the model needs the output width n.
double twoChannelBy2(const cv::Mat& s, int r, int x, int c, int n) {
  // Columns below this bound use the three halvings, the rest the block sum. The last column is
  // left out of the groups: n = 8 gives 0, n = 9 gives 8, n = 17 gives 16.
  const int grouped = n - 1 >= 8 ? (n - 1) / 8 * 8 : 0;
  if (x >= grouped) return blockSum(s, 2, r, x, c) >> 2;
  const int h0 = (at(s, 2 * r, 2 * x, c) + at(s, 2 * r, 2 * x + 1, c)) >> 1;
  const int h1 = (at(s, 2 * r + 1, 2 * x, c) + at(s, 2 * r + 1, 2 * x + 1, c)) >> 1;
  // Rounds down here too, unlike by2u8, which adds 1 before this shift.
  return (h0 + h1) >> 1;
}
// The float models can be compared exactly: the sums are small integers (at most 4 * 255 or 16 *
// 255), and scaling by a power of two loses nothing in a float.
double by2f32(const cv::Mat& s, int r, int x, int c, int) { return blockSum(s, 2, r, x, c) * 0.25; }
double by4f32(const cv::Mat& s, int r, int x, int c, int) { return blockSum(s, 4, r, x, c) * 0.0625; }

struct Member {
  std::string name;
  int factor, srcType, dstType;
  std::function<void(OperationPipeline&, const cv::Mat&, cv::Mat&)> add;
  Model model;
};

// Hides the operation's type behind a common signature, because addOperation needs it as a
// template argument and the table holds different operations.
template <typename T>
std::function<void(OperationPipeline&, const cv::Mat&, cv::Mat&)> adder() {
  return [](OperationPipeline& p, const cv::Mat& src, cv::Mat& dst) { p.addOperation<T>(src, dst); };
}

// The order matters: tests below pick entries by index, 0 and 1 for the one-channel byte
// operations, 2 and 3 for the two-channel ones, 4 for the float halving.
std::vector<Member> members() {
  return {
      {"RowOpScaleDownBy2u8", 2, CV_8UC1, CV_8UC1, adder<RowOpScaleDownBy2u8>(), by2u8},
      {"RowOpScaleDownBy4u8", 4, CV_8UC1, CV_8UC1, adder<RowOpScaleDownBy4u8>(), by4u8},
      {"RowOp2ChannelScaleDownBy2u8", 2, CV_8UC2, CV_8UC2, adder<RowOp2ChannelScaleDownBy2u8>(), twoChannelBy2},
      {"RowOp2ChannelScaleDownBy4u8", 4, CV_8UC2, CV_8UC2, adder<RowOp2ChannelScaleDownBy4u8>(), by4u8},
      {"RowOpScaleDownBy2u8f32", 2, CV_8UC1, CV_32FC1, adder<RowOpScaleDownBy2u8f32>(), by2f32},
      {"RowOpScaleDownBy4u8f32", 4, CV_8UC1, CV_32FC1, adder<RowOpScaleDownBy4u8f32>(), by4f32},
  };
}

// Reads an output sample as a double whatever the depth is. Unlike at(), it does not mirror, so
// indices must be in range.
double sample(const cv::Mat& m, int y, int x, int c) {
  return m.depth() == CV_32F ? m.ptr<float>(y)[x * m.channels() + c] : m.ptr(y)[x * m.channels() + c];
}

cv::Mat reduce(const Member& m, const cv::Mat& src, bool onPool) {
  cv::Mat dst;
  OperationPipeline p;
  m.add(p, src, dst);
  if (onPool) {
    p.run();
  } else {
    p.runSequential();
  }
  return dst;
}

// Every member on random images of many sizes, narrow ones included, against the
// definitions; the pool and the calling thread give the same bytes.
TEST(ScaleDownOperations, MatchTheDefinitionsOnEverySize) {
  // The widths include both sides of the two-channel split: 16 columns halve to 8 outputs with no
  // grouped column, 17 halve to 9 with eight. Widths below the factor need mirroring for even the
  // first block.
  const int colsList[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 16, 17, 18, 19, 33, 40, 41};
  const int rowsList[] = {1, 2, 3, 4, 5, 7, 10};
  uint32_t seed = 7;
  for (const Member& m : members()) {
    for (int cols : colsList) {
      for (int rows : rowsList) {
        const cv::Mat src = randomImage(rows, cols, m.srcType, seed++);
        const cv::Mat pooled = reduce(m, src, true);
        const cv::Mat sequential = reduce(m, src, false);
        // Rounds up, so a partial block still yields an output: 5 columns by 4 give (5 + 3) / 4 =
        // 2.
        const int outRows = (rows + m.factor - 1) / m.factor, outCols = (cols + m.factor - 1) / m.factor;
        ASSERT_EQ(pooled.type(), m.dstType);
        ASSERT_EQ(pooled.size(), cv::Size(outCols, outRows)) << m.name;
        // Once both runs are known to agree, checking the pooled image against the model covers
        // the sequential one as well.
        ASSERT_EQ(cv::norm(pooled, sequential, cv::NORM_INF), 0) << m.name;
        for (int r = 0; r < outRows; ++r) {
          for (int x = 0; x < outCols; ++x) {
            for (int c = 0; c < src.channels(); ++c) {
              ASSERT_EQ(sample(pooled, r, x, c), m.model(src, r, x, c, outCols))
                  << m.name << " " << cols << "x" << rows << " at (" << r << ", " << x << ", " << c << ")";
            }
          }
        }
      }
    }
  }
}

TEST(ScaleDownOperations, SchedulingTriple) {
  const cv::Mat src(10, 6, CV_8UC1, cv::Scalar(0));
  cv::Mat dst2, dst4;
  RowOpScaleDownBy2u8 by2(src, dst2);
  RowOpScaleDownBy4u8 by4(src, dst4);
  // 10 source rows give 5 output rows by 2, and (10 + 3) / 4 = 3 by 4.
  EXPECT_EQ(by2._numRows, 5u);
  EXPECT_EQ(by4._numRows, 3u);
  for (const RowOperationBase* op : {static_cast<RowOperationBase*>(&by2), static_cast<RowOperationBase*>(&by4)}) {
    EXPECT_EQ(op->_rowWindow, 8u);
    EXPECT_EQ(op->_rowLag, 1);
  }
}

// Each source row holds 10 times its index, so the output tells which rows were read.
TEST(ScaleDownOperations, LastRowMirrors) {
  // Both heights leave the last block incomplete: 7 rows by 2 lack row 7, which folds to 5, and 10
  // rows by 4 lack rows 10 and 11, which fold to 8 and 7.
  cv::Mat src7(7, 4, CV_8UC1), src10(10, 4, CV_8UC1);
  for (int y = 0; y < 10; ++y) {
    if (y < 7) src7.row(y).setTo(10 * y);
    src10.row(y).setTo(10 * y);
  }
  const Member by2 = members()[0], by4 = members()[1];
  const cv::Mat out2 = reduce(by2, src7, false), out4 = reduce(by4, src10, false);
  ASSERT_EQ(out2.rows, 4);
  EXPECT_EQ(out2.at<unsigned char>(3, 0), (60 + 50 + 1) >> 1);  // rows 6 and 5
  ASSERT_EQ(out4.rows, 3);
  EXPECT_EQ(out4.at<unsigned char>(2, 0), (4 * (80 + 90 + 80 + 70)) >> 4);  // rows 8, 9, 8, 7
}

TEST(ScaleDownOperations, TwoChannelHalvingSplitsItsFormulasByColumn) {
  // Every block: upper samples 1, 0 and lower 1, 2 in both channels. Three halvings give
  // 0, the quarter of the sum 1.
  cv::Mat src(2, 20, CV_8UC2);
  // Per block the row halves are (1 + 0) >> 1 = 0 and (1 + 2) >> 1 = 1, and (0 + 1) >> 1 = 0,
  // while the block sum gives 4 >> 2 = 1.
  for (int x = 0; x < 20; ++x) {
    src.at<cv::Vec2b>(0, x) = x % 2 == 0 ? cv::Vec2b(1, 1) : cv::Vec2b(0, 0);
    src.at<cv::Vec2b>(1, x) = x % 2 == 0 ? cv::Vec2b(1, 1) : cv::Vec2b(2, 2);
  }
  const cv::Mat out = reduce(members()[2], src, true);
  ASSERT_EQ(out.cols, 10);
  for (int x = 0; x < 10; ++x) {
    // With 10 output pixels the grouped part ends at (10 - 1) / 8 * 8 = 8, so pixels 8 and 9 use
    // the block sum.
    const int want = x < 8 ? 0 : 1;
    EXPECT_EQ(out.at<cv::Vec2b>(0, x), cv::Vec2b(want, want)) << "pixel " << x;
  }
}

TEST(ScaleDownOperations, TwoChannelQuarteringOfEightPixelsDoesNotMirror) {
  // 8 is a multiple of 4, so the last output pixel has all four of its source columns, and the two
  // channels differ by 1 to expose any mix-up between them.
  cv::Mat src(4, 8, CV_8UC2);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) src.at<cv::Vec2b>(y, x) = cv::Vec2b(10 * x, 10 * x + 1);
  }
  const cv::Mat out = reduce(members()[3], src, false);
  // Pixels 4 to 7: 4 * (10 * 22 + 4 c) >> 4.
  EXPECT_EQ(out.at<cv::Vec2b>(0, 1), cv::Vec2b(55, 56));
}

TEST(ScaleDownOperations, FloatHalvingIsExact) {
  const cv::Mat src = (cv::Mat_<unsigned char>(2, 2) << 1, 2, 3, 4);
  const cv::Mat out = reduce(members()[4], src, false);
  // The sum 10 times 0.25 keeps its fraction, which a byte output would lose.
  EXPECT_EQ(out.at<float>(0, 0), 2.5f);
}

// A destination whose pixels share memory with the source's, at the same or another
// offset, is replaced by a new image; one elsewhere with the right size is kept.
TEST(ScaleDownOperations, DestinationOverlappingTheSourceIsRecreated) {
  // 12 rows by 16 columns reduce to 3 by 4, the size of every dstRect below, so a size mismatch
  // cannot be what causes a reallocation.
  const cv::Mat original = randomImage(12, 16, CV_8UC1, 99);
  const Member by4 = members()[1];
  const cv::Mat want = reduce(by4, original, false);

  struct Case {
    const char* name;
    cv::Rect dstRect;  // inside the parent image that also holds the source
    bool overlaps;
  };
  const Case cases[] = {
      {"same data", cv::Rect(0, 0, 4, 3), true},
      {"other offset", cv::Rect(1, 2, 4, 3), true},
      {"below the source", cv::Rect(0, 12, 4, 3), false},
  };
  for (const Case& c : cases) {
    // Built afresh for each case, because a destination that is kept receives its output inside
    // this parent image.
    cv::Mat parent(16, 16, CV_8UC1, cv::Scalar(0));
    original.copyTo(parent(cv::Rect(0, 0, 16, 12)));
    const cv::Mat src = parent(cv::Rect(0, 0, 16, 12));
    cv::Mat dst = parent(c.dstRect);
    const unsigned char* before = dst.data;
    {
      OperationPipeline p;
      p.addOperation<RowOpScaleDownBy4u8>(src, dst);
      p.run();
    }
    // A changed data pointer means dst was given new memory. The source comparison further down
    // would catch output written over the shared pixels.
    EXPECT_EQ(dst.data != before, c.overlaps) << c.name;
    EXPECT_EQ(cv::norm(dst, want, cv::NORM_INF), 0) << c.name;
    EXPECT_EQ(cv::norm(src, original, cv::NORM_INF), 0) << c.name;
  }
}

}  // namespace
}  // namespace zaza
