// Guide differences across the links of the chroma tiles. The guide is the luma plane,
// twice the chroma resolution: chroma position (y, x) stands for guide sample
// g(2y, 2x), and both lanes of a V,U pair get the same byte.
//
// Tile offsets come from the guide (Wg x Hg): pairs {0, (int)(Wg * 0.5) - tileW}, rows
// {0, (int)(Hg * 0.5) - tileH}, equal to the chroma tiles' offsets when the guide is
// exactly twice the plane.
//
// RowOpResizeGradientYAndInterleave2Ch(guide, tileW x (tileH - 1), alphaMaskVert):
// alphaMaskVert becomes a (tileH - 1) x tileW CV_8UC8 view; byte at tile pixel (x, y):
// |g(2Y + 2, 2X) - g(2Y, 2X)|, the link between tile rows y and y + 1 (X, Y the chroma
// position). Rows: tileH - 1, window 8, lag 1.
//
// RowOpResizeGradientXAndInterleave2Ch(guide, (tileW - 1) x tileH, alphaMaskHort):
// alphaMaskHort becomes a tileH x (tileW - 1) CV_8UC8 view; byte at tile pixel (x, y):
// |g(2Y, 2X + 2) - g(2Y, 2X)|. Rows: tileH, window 8, lag 0. A guide narrower than 2
// pixels leaves its scratch rows empty: each row then logs "NULL buffers" and is
// written as 255, a cut link.
//
// Both prepare their output with prepareWorkImage(..., kCurrentView) and read the guide
// only.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "engine/row_operation.h"
#include "engine/row_ring.h"

namespace zaza {

class RowOpResizeGradientYAndInterleave2Ch : public RowOperationBase {
 public:
  RowOpResizeGradientYAndInterleave2Ch(const cv::Mat& guide, cv::Size tileSize, cv::Mat& alphaMaskVert);
  void perform(unsigned int row) override;

  cv::Mat _guide;
  cv::Mat _dst;
  std::vector<int> _xOffsets;  // left and right tiles, in pairs
  std::vector<int> _yOffsets;  // top and bottom tiles
  cv::Size _tileSize;          // size of the gradient image, tileW x (tileH - 1)
  RowRing _rowBuf;             // 8 x Wg/2: guide row 2Y at even columns, then the differences
  RowRing _rowBufNext;         // 8 x Wg/2: guide row 2Y + 2 at even columns
  RowRing _alphaWtRow0;        // 8 x Wg/2 pairs: differences of the top tiles' row, each twice
  RowRing _alphaWtRow1;        // the same for the bottom tiles
};

class RowOpResizeGradientXAndInterleave2Ch : public RowOperationBase {
 public:
  RowOpResizeGradientXAndInterleave2Ch(const cv::Mat& guide, cv::Size tileSize, cv::Mat& alphaMaskHort);
  void perform(unsigned int row) override;

  cv::Mat _guide;
  cv::Mat _dst;
  std::vector<int> _xOffsets;
  std::vector<int> _yOffsets;
  cv::Size _tileSize;    // (tileW - 1) x tileH
  RowRing _rowBuf;       // 8 x Wg/2: guide row 2Y at even columns, then its differences
  RowRing _alphaWtRow0;  // 8 x Wg/2 pairs
  RowRing _alphaWtRow1;
};

}  // namespace zaza
