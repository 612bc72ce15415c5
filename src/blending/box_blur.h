// Box blur of an 8-bit one-channel image in two row operations that stand next to each
// other in one pipeline: the mean over a ksize.width x ksize.height window, borders
// mirrored without repeating the edge (reflect-101). An even size s gives a window of
// s + 1 that is still scaled by 1 / (width * height), so it saturates at 255 earlier.
//
//   RowOpBlurS1 (rows, 1, 0) keeps running column sums of the source and writes, per
//     source row y, the horizontal window sums over rows 0..y into row y & _ringMask of
//     a CV_32SC1 stage-1 image (allocated at full size; only its ring rows are written).
//   RowOpBlurS2 (rows, 8, ksize.height / 2) subtracts stage-1 rows to get each output
//     pixel's window sum and scales it to 8 bits with a shift and a Q15 multiplier.
//
// Stage 1 must run its rows in order (its window of 1 makes it so) and stage 2 must be
// added right after it with stage 1's output as source and the same size. The output
// may be stage 1's source: stage 2 writes row r only after stage 1 has read rows up to
// r + ksize.height / 2. All sums are unsigned 32-bit; they are differences of running
// sums, so they stay exact modulo 2^32 whatever the image size.
//
// The window must fit the image (2 * (size / 2) + 1 no larger than it in either
// direction) and cover at least two pixels; the constructors throw
// std::invalid_argument otherwise. fitBoxKernel (kernel_fit.h) gives such a size.
#pragma once

#include <cstdint>
#include <opencv2/core.hpp>

#include "engine/operation_pipeline.h"
#include "engine/row_operation.h"
#include "engine/row_ring.h"

namespace zaza {

// The stage-1 ring for a kernel of `height` rows: the smallest 2^m - 1 (m >= 4) that
// is at least height + 32, which is more than the stage-1 rows the schedule can keep
// alive at once.
uint32_t blurRingMask(int height);

// The scaling of a window sum D of a width x height kernel to 8 bits:
// min(255, (2 * min(D >> shift, 32767) * mult + 32768) >> 16).
struct BlurScale {
  int32_t shift;
  int16_t mult;
};
BlurScale blurScale(cv::Size ksize);

class RowOpBlurS1 : public RowOperationBase {
 public:
  RowOpBlurS1(cv::Mat& src, cv::Size ksize, cv::Mat& dst);
  void perform(unsigned int row) override;

  cv::Mat _src;
  cv::Size _ksize;
  cv::Mat _colSums;  // 1 x W, read as unsigned
  cv::Mat _dst;      // the stage-1 image, used as a ring of _ringMask + 1 rows
  uint32_t _ringMask;
};

class RowOpBlurS2 : public RowOperationBase {
 public:
  RowOpBlurS2(cv::Mat& src, cv::Size ksize, cv::Mat& dst);
  void perform(unsigned int row) override;

  cv::Mat _src;  // the stage-1 image
  cv::Size _ksize;
  cv::Mat _dst;
  int32_t _shift;
  int16_t _mult;
  RowRing _sumRing;  // window sums of output row r, 8 rows
  uint32_t _ringMask;
  uint32_t _dstRowMask;  // output row r goes to row r & _dstRowMask
};

// Adds a kernel x kernel box blur of src into dst to the pipeline, stage 1 writing
// into `stage1`, with the kernel fitted to src by fitBoxKernel. Returns false, adding
// nothing, when the fitted kernel gives no blur. dst may be src.
bool addBoxBlur(OperationPipeline& pipeline, cv::Mat& src, int kernel, cv::Mat& stage1, cv::Mat& dst);

}  // namespace zaza
