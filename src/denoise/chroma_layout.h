// The chroma plane in the filter's eight-lane tile layout.
//
// The VU plane (Wc pairs x Hc rows, CV_8UC2) is cut into 2 x 2 overlapping tiles of
// tileW = ceil(Wc / 2) + 6 pairs by tileH = ceil(Hc / 2) + 6 rows (chromaTileSize), at
// pairs {0, Wc - tileW} and rows {0, Hc - tileH}. Each tile takes two 16-bit lanes, V
// then U: lanes 0-1 top-left, 2-3 top-right, 4-5 bottom-left, 6-7 bottom-right; each
// byte is stored as value x 128.
//
// The write-back keeps the cores: pairs [0, ceil(Wc/2)) from the left tiles and
// [floor(Wc/2), Wc) from the right tiles (their tile columns from 6), rows
// [0, ceil(Hc/2)) from the top tiles and [floor(Hc/2), Hc) from the bottom tiles (their
// tile rows from 6). For an odd Wc or Hc the middle pair or row lies in both cores and
// keeps the left or top tile's value: the right tiles then write from their column 7
// and the bottom tiles from their row 7, so no output row is written by two tasks.
//
// The row operations below are built by the chroma chain. They prepare the work image
// they write with prepareWorkImage(..., kCurrentView): the view the luma chain of the
// same call left is used when it is large enough, else the image is allocated at
// exactly the chroma size. Each writes only its own row of its output; the 8-row
// scratch rings rely on the window of 8.
#pragma once

#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "denoise/mask_ring_tags.h"
#include "engine/row_operation.h"
#include "engine/row_ring.h"

namespace zaza {

// tileW x tileH of a Wc x Hc chroma plane (products, ceilings and sums in double).
cv::Size chromaTileSize(cv::Size plane);

// RowOpInterleave2ChInto8Ch(srcVU, tileW x tileH, interleavedImg): packs the plane.
// Rows: tileH, window 8, lag 0. interleavedImg becomes a tileH x tileW CV_16SC8 view;
// tile row r goes to its row r.
class RowOpInterleave2ChInto8Ch : public RowOperationBase {
 public:
  RowOpInterleave2ChInto8Ch(const cv::Mat& src, cv::Size tileSize, cv::Mat& interleavedImg);
  void perform(unsigned int row) override;

  cv::Mat _src;
  cv::Mat _dst;
  std::vector<int> _xOffsets;  // left and right tiles, in pairs
  std::vector<int> _yOffsets;  // top and bottom tiles
  cv::Size _tileSize;
  RowRing _interleavedRow;  // 8 x _dst columns, CV_8UC8
};

// RowOpInterleaveQtrMaskVU(mask, Wc x Hc, tileW x tileH, maskRing, ringRows): packs the
// mask (a quarter of the luma resolution, half the chroma one), ringRows =
// kMaskRingRows. Rows: tileH, window 8, lag 0. maskRing becomes a ringRows x tileW
// CV_16SC8 view; tile row r goes to ring row r mod ringRows, and in checked builds the
// ring records r there (see mask_ring_tags.h). Chroma pixel (y, x) takes mask byte
// (y / 2, x / 2) for V and U alike, the row and column clamped to the mask's last ones.
class RowOpInterleaveQtrMaskVU : public RowOperationBase {
 public:
  RowOpInterleaveQtrMaskVU(const cv::Mat& mask, cv::Size planeSize, cv::Size tileSize, cv::Mat& maskRing, int ringRows);
  void perform(unsigned int row) override;

  cv::Mat _src;
  cv::Mat _dst;
  int _planeCols;  // Wc
  std::vector<int> _xOffsets;
  std::vector<int> _yOffsets;
  cv::Size _tileSize;       // tileW x ring rows
  RowRing _interleavedRow;  // 8 x _dst columns, CV_8UC8
  RowRing _maskRow0;        // 8 x Wc, CV_8UC2: upsampled mask rows of the top tiles
  RowRing _maskRow1;        // the same for the bottom tiles
  int _ringRows;
  std::unique_ptr<PublishedMaskRing> _ringTags;  // the ring written through
};

// RowOpDeinterleave8ChInto2Ch(interleavedImg, dstVU, Wc x Hc): writes the tile cores of
// the filtered image back, each value v as clamp((v + 64) >> 7, 0, 255). dstVU is made
// Hc x Wc CV_8UC2 unless it already is (a region of a larger image is kept). Rows:
// interleavedImg's rows, window 8, lag 0. dstVU may be the source plane.
class RowOpDeinterleave8ChInto2Ch : public RowOperationBase {
 public:
  RowOpDeinterleave8ChInto2Ch(const cv::Mat& interleavedImg, cv::Mat& dstVU, cv::Size planeSize);
  void perform(unsigned int row) override;

  cv::Mat _src;
  cv::Mat _dst;
  int _splitRow;               // tile rows below it feed the top output rows
  int _overlap;                // 6
  std::vector<int> _xOffsets;  // output pair of the right tiles' cores: 0, floor(Wc/2)
  std::vector<int> _yOffsets;  // output row of the bottom tiles' cores: 0, floor(Hc/2)
  RowRing _interleavedRow;     // 8 x _src columns, CV_8UC8
  int _bottomFrom;             // first tile row written from the bottom tiles: 6, or 7 for an odd Hc
  int _rightFrom;              // first tile column written from the right tiles: 6, or 7 for an odd Wc
};

}  // namespace zaza
