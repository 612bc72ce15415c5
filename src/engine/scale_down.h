// Row operations that reduce a whole image by 2 or 4 in both directions, one output
// row per task: each output sample is the mean of its 2x2 or 4x4 source block.
//
// The output covers the source completely, ceil(W/2) x ceil(H/2) or ceil(W/4) x ceil(H/4);
// rows and columns past the source's last one mirror about it without repeating it
// (see reflect101). The constructor creates the destination with the output's size and
// type, keeping the caller's buffer when it already has them, except when that buffer
// overlaps the source's pixels: then the destination becomes a new image, so that output
// never overwrites input. perform(r) reads source rows 2r, 2r + 1 (by 2) or 4r .. 4r + 3
// (by 4) and writes output row r only.
#pragma once

#include <opencv2/core.hpp>

#include "engine/row_operation.h"

namespace zaza {

// Shared part of the six reductions: the source and destination headers and the
// selection of source rows.
class ScaleDownRowOperation : public RowOperationBase {
 protected:
  ScaleDownRowOperation(const cv::Mat& src, cv::Mat& dst, int factor, int dstType);

  // Source row y of the block, y counted from the start of the image and mirrored.
  const unsigned char* sourceRow(unsigned int y) const;

 public:
  cv::Mat _src;
  cv::Mat _dst;
};

// CV_8UC1 to CV_8UC1 by 2, through lynScaleDownBy2PerRow.
class RowOpScaleDownBy2u8 : public ScaleDownRowOperation {
 public:
  RowOpScaleDownBy2u8(const cv::Mat& src, cv::Mat& dst);
  void perform(unsigned int row) override;
};

// CV_8UC1 to CV_8UC1 by 4, through lynScaleDownBy4PerRow.
class RowOpScaleDownBy4u8 : public ScaleDownRowOperation {
 public:
  RowOpScaleDownBy4u8(const cv::Mat& src, cv::Mat& dst);
  void perform(unsigned int row) override;
};

// CV_8UC2 to CV_8UC2 by 2, each channel on its own. Two formulas by column, both part of
// the result: the outputs before the last one in whole groups of eight, from the start of
// the row, drop every remainder of three halvings, ((a + b) >> 1 + (c + d) >> 1) >> 1;
// the others are (a + b + c + d) >> 2, which may be one above.
class RowOp2ChannelScaleDownBy2u8 : public ScaleDownRowOperation {
 public:
  RowOp2ChannelScaleDownBy2u8(const cv::Mat& src, cv::Mat& dst);
  void perform(unsigned int row) override;
};

// CV_8UC2 to CV_8UC2 by 4, each channel (sum of the 16 samples) >> 4.
class RowOp2ChannelScaleDownBy4u8 : public ScaleDownRowOperation {
 public:
  RowOp2ChannelScaleDownBy4u8(const cv::Mat& src, cv::Mat& dst);
  void perform(unsigned int row) override;
};

// CV_8UC1 to CV_32FC1 by 2: the block's sum times 0.25, exact.
class RowOpScaleDownBy2u8f32 : public ScaleDownRowOperation {
 public:
  RowOpScaleDownBy2u8f32(const cv::Mat& src, cv::Mat& dst);
  void perform(unsigned int row) override;
};

// CV_8UC1 to CV_32FC1 by 4: the block's sum times 0.0625, exact.
class RowOpScaleDownBy4u8f32 : public ScaleDownRowOperation {
 public:
  RowOpScaleDownBy4u8f32(const cv::Mat& src, cv::Mat& dst);
  void perform(unsigned int row) override;
};

}  // namespace zaza
