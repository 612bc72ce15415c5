// The reduction row operations.
#include "engine/scale_down.h"

#include "engine/pixel_overlap.h"
#include "engine/scale_down_rows.h"

namespace zaza {

namespace {

// Rounds up, so a partial block at the edge still gets an output: size 5 by 2 gives (5 + 2 - 1) /
// 2 = 3. It follows that size is at least 2 * count - 1 by 2, or 4 * count - 3 by 4, which the row
// kernels require of their widths. A size of 0 or less gives 0.
unsigned int outputCount(int size, int factor) {
  return size > 0 ? (static_cast<unsigned int>(size) + factor - 1) / factor : 0;
}

// Sum of channel c of the factor x factor block at output column x, kChannels samples
// per pixel, the pixels of the last block mirrored.
template <int kFactor, int kChannels = 1>
unsigned int blockSum(const unsigned char* const rows[kFactor], unsigned int x, int c, bool last, int srcPixels) {
  unsigned int sum = 0;
  for (int k = 0; k < kFactor; ++k) {
    int p = static_cast<int>(kFactor * x) + k;
    // Only the last block can reach past the source, so earlier ones skip the folding. With 5
    // pixels and a factor of 4, block 1 covers pixels 4 to 7 and reads 4, 3, 2, 1.
    if (last) p = reflect101(p, srcPixels);
    for (int r = 0; r < kFactor; ++r) sum += rows[r][kChannels * p + c];
  }
  return sum;
}

template <int kFactor>
void floatRow(const unsigned char* const rows[kFactor], int srcWidth, float* dst, unsigned int n, float scale) {
  for (unsigned int x = 0; x < n; ++x) {
    // The sum is at most 16 * 255 = 4080 and the scales passed are powers of two, so neither the
    // conversion nor the product rounds.
    dst[x] = static_cast<float>(blockSum<kFactor>(rows, x, 0, x + 1 == n, srcWidth)) * scale;
  }
}

}  // namespace

// _src takes its own header before dst is touched, so the source pixels stay referenced even when
// dst is the same object as src.
ScaleDownRowOperation::ScaleDownRowOperation(const cv::Mat& src, cv::Mat& dst, int factor, int dstType)
    : RowOperationBase(outputCount(src.rows, factor), 8, 1), _src(src) {
  // Both sizes are worked out before the destination is created, since that step may change src's
  // dimensions when the two are one object.
  const int rows = static_cast<int>(_numRows);
  const int cols = static_cast<int>(outputCount(src.cols, factor));
  createApartFrom(src, dst, rows, cols, dstType);
  // Must follow the creation, or _dst would refer to the buffer dst had before it.
  _dst = dst;
}

const unsigned char* ScaleDownRowOperation::sourceRow(unsigned int y) const {
  return _src.ptr(reflect101(static_cast<int>(y), _src.rows));
}

RowOpScaleDownBy2u8::RowOpScaleDownBy2u8(const cv::Mat& src, cv::Mat& dst)
    : ScaleDownRowOperation(src, dst, 2, CV_8UC1) {}

// Rows are mirrored here by sourceRow and columns by the kernel: with 5 source rows, output row 2
// averages rows 4 and 3.
void RowOpScaleDownBy2u8::perform(unsigned int row) {
  lynScaleDownBy2PerRow(sourceRow(2 * row), sourceRow(2 * row + 1), static_cast<unsigned int>(_src.cols), _dst.ptr(row),
                        static_cast<unsigned int>(_dst.cols));
}

RowOpScaleDownBy4u8::RowOpScaleDownBy4u8(const cv::Mat& src, cv::Mat& dst)
    : ScaleDownRowOperation(src, dst, 4, CV_8UC1) {}

void RowOpScaleDownBy4u8::perform(unsigned int row) {
  lynScaleDownBy4PerRow(sourceRow(4 * row), sourceRow(4 * row + 1), sourceRow(4 * row + 2), sourceRow(4 * row + 3),
                        static_cast<unsigned int>(_src.cols), _dst.ptr(row), static_cast<unsigned int>(_dst.cols));
}

RowOp2ChannelScaleDownBy2u8::RowOp2ChannelScaleDownBy2u8(const cv::Mat& src, cv::Mat& dst)
    : ScaleDownRowOperation(src, dst, 2, CV_8UC2) {}

void RowOp2ChannelScaleDownBy2u8::perform(unsigned int row) {
  // Widths are passed in pixels, not bytes; the kernel does the scaling by two samples per pixel.
  lyn2ChannelScaleDownBy2PerRow(sourceRow(2 * row), sourceRow(2 * row + 1), static_cast<unsigned int>(_src.cols),
                                _dst.ptr(row), static_cast<unsigned int>(_dst.cols));
}

RowOp2ChannelScaleDownBy4u8::RowOp2ChannelScaleDownBy4u8(const cv::Mat& src, cv::Mat& dst)
    : ScaleDownRowOperation(src, dst, 4, CV_8UC2) {}

void RowOp2ChannelScaleDownBy4u8::perform(unsigned int row) {
  const unsigned char* rows[4] = {sourceRow(4 * row), sourceRow(4 * row + 1), sourceRow(4 * row + 2),
                                  sourceRow(4 * row + 3)};
  const unsigned int n = static_cast<unsigned int>(_dst.cols);
  const int srcPixels = _src.cols;
  unsigned char* out = _dst.ptr(row);
  for (unsigned int x = 0; x < n; ++x) {
    for (int c = 0; c < 2; ++c) {
      // The shift drops the remainder: a sum of 31 gives 1, and the largest sum, 4080, gives 255,
      // so the cast loses nothing.
      out[2 * x + static_cast<unsigned int>(c)] =
          static_cast<unsigned char>(blockSum<4, 2>(rows, x, c, x + 1 == n, srcPixels) >> 4);
    }
  }
}

RowOpScaleDownBy2u8f32::RowOpScaleDownBy2u8f32(const cv::Mat& src, cv::Mat& dst)
    : ScaleDownRowOperation(src, dst, 2, CV_32FC1) {}

void RowOpScaleDownBy2u8f32::perform(unsigned int row) {
  const unsigned char* rows[2] = {sourceRow(2 * row), sourceRow(2 * row + 1)};
  // The fraction is kept, unlike in the 8-bit form: a block sum of 7 gives 1.75.
  floatRow<2>(rows, _src.cols, _dst.ptr<float>(row), static_cast<unsigned int>(_dst.cols), 0.25f);
}

RowOpScaleDownBy4u8f32::RowOpScaleDownBy4u8f32(const cv::Mat& src, cv::Mat& dst)
    : ScaleDownRowOperation(src, dst, 4, CV_32FC1) {}

void RowOpScaleDownBy4u8f32::perform(unsigned int row) {
  const unsigned char* rows[4] = {sourceRow(4 * row), sourceRow(4 * row + 1), sourceRow(4 * row + 2),
                                  sourceRow(4 * row + 3)};
  floatRow<4>(rows, _src.cols, _dst.ptr<float>(row), static_cast<unsigned int>(_dst.cols), 0.0625f);
}

}  // namespace zaza
