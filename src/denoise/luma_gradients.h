// Guide differences across the links of the luma tiles, one byte per lane, in the
// eight-lane layout. The weight operation that follows each of them turns the bytes
// into link weights in place.
//
// RowOpGradientYAndInterleave1Ch(guide, alphaMaskVert, o): the tiles of the guide's
// W x (H - 1) geometry; alphaMaskVert becomes an (o + (H - 1)/2) x tile width CV_8UC8
// view (one row fewer than the image tiles for an even H, same offsets). Lane byte at
// tile pixel (x, y): |g(Y + y + 1, X + x) - g(Y + y, X + x)|, the link between tile rows
// y and y + 1. Rows: those of the view, window 8, lag 1.
//
// RowOpGradientXAndInterleave1Ch(guide, alphaMaskHort, o): the tiles of the (W - 1) x H
// geometry; alphaMaskHort becomes a tile height x (tile width of W - 1) CV_8UC8 view (one
// column fewer than the image tiles for W mod 4 != 3, same offsets). Lane byte at tile
// pixel (x, y): |g(Y + y, X + x + 1) - g(Y + y, X + x)|. Rows: o + H/2, window 8, lag 0.
//
// Both prepare their output with prepareWorkImage(..., kWholeAllocation), read the
// guide only, and write only their own row of the output.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "engine/row_operation.h"
#include "engine/row_ring.h"

namespace zaza {

class RowOpGradientYAndInterleave1Ch : public RowOperationBase {
 public:
  RowOpGradientYAndInterleave1Ch(const cv::Mat& guide, cv::Mat& alphaMaskVert, int overlap);
  void perform(unsigned int row) override;

  cv::Mat _guide;
  cv::Mat _dst;
  std::vector<int> _xOffsets;
  std::vector<int> _yOffsets;
  cv::Size _tileSize;  // size of the gradient image
  RowRing _gradRow0;   // 8 x W, full-width differences of the top tiles' row
  RowRing _gradRow1;   // the same for the bottom tiles
};

class RowOpGradientXAndInterleave1Ch : public RowOperationBase {
 public:
  RowOpGradientXAndInterleave1Ch(const cv::Mat& guide, cv::Mat& alphaMaskHort, int overlap);
  void perform(unsigned int row) override;

  cv::Mat _guide;
  cv::Mat _dst;
  std::vector<int> _xOffsets;
  std::vector<int> _yOffsets;
  cv::Size _tileSize;
  RowRing _gradRow0;
  RowRing _gradRow1;
};

}  // namespace zaza
