// The luma plane in the filter's eight-lane tile layout.
//
// The plane (W x H, one byte per pixel) is cut into four vertical strips and a top and
// a bottom row of tiles that overlap by o pixels towards every seam (o = 6 when H is a
// multiple of 4, else 7; the chain builder chooses it). The eight tiles are the eight
// 16-bit lanes of one image: lane k (k < 4) is strip k of the top row, lane 4 + k strip
// k of the bottom row; each sample is stored as value x 128.
//
// Geometry (calcInterleavedSize1ChTo8Ch): v = W rounded up to even, then lowered until a
// multiple of 4; strip width Q = v / 4 and extra = W - v (0, 1, 2 or -1). Tiles are
// (Q + extra + 2o) wide and o + H/2 high, at columns {0, Q - o, 2Q - o, 3Q - 2o} and
// rows {0, H - tile height}. The write-back keeps the cores: plane columns [0, Q),
// [Q, 2Q), [2Q, 3Q), [3Q, W) from strips 0 to 3 (tile columns from 0, o, o and 2o), and
// plane rows [0, H/2) from the top tiles and [H/2, H) from the bottom tiles (tile rows
// from o); every plane pixel of an even-sized plane lies in exactly one core.
//
// The row operations below are built by the luma chain and prepare the work image they
// write with prepareWorkImage(..., kWholeAllocation): the filter object's cv::Mat is
// passed by reference and becomes a view of the needed size. Each writes only its own
// row of its output; the 8-row scratch rings rely on the window of 8.
#pragma once

#include <memory>
#include <opencv2/core.hpp>
#include <type_traits>
#include <vector>

#include "denoise/mask_ring_tags.h"
#include "engine/row_operation.h"
#include "engine/row_ring.h"

namespace zaza {

// Tile geometry of a W x H plane (size = W x H) with overlap `overlap`: clears and fills
// the strip column offsets (4), the tile row offsets (2), the tile size and the extra
// columns of the last strip.
void calcInterleavedSize1ChTo8Ch(cv::Size size, int overlap, std::vector<int>& xOffsets, std::vector<int>& yOffsets,
                                 cv::Size& tileSize, int& extraCols);

// Packs a plane (kMask = false) or the quarter-resolution mask (kMask = true) into the
// eight-lane layout, one tile row per task, each byte b as b << 7.
//
// Plane form: RowOpInterleave1ChInto8Ch<false>(srcY, interleavedImg, o). Rows: the tile
// height (o + H/2), window 8, lag 0. interleavedImg becomes a tile height x tile width
// CV_16SC8 view; tile row r goes to its row r.
//
// Mask form: RowOpInterleave1ChInto8Ch<true>(mask, planeSize, maskRing, o, ringRows),
// with planeSize the luma plane's (the guide's) W x H and ringRows = kMaskRingRows.
// Rows: o + H/2, window 8, lag 0. maskRing becomes a ringRows x tile width CV_16SC8
// view; tile row r goes to ring row r mod ringRows, and in checked builds the ring
// records r there (see mask_ring_tags.h). Plane pixel (y, x) takes mask byte
// (y / 4, x / 4), the row and column clamped to the mask's last ones, so a mask one row
// or column short (rows / 4 of a height that is not a multiple of 4) repeats its edge.
template <bool kMask>
class RowOpInterleave1ChInto8Ch : public RowOperationBase {
 public:
  template <bool M = kMask, std::enable_if_t<!M, int> = 0>
  RowOpInterleave1ChInto8Ch(const cv::Mat& src, cv::Mat& interleavedImg, int overlap)
      : RowOpInterleave1ChInto8Ch(Init{}, src, src.size(), interleavedImg, overlap, 0) {}

  template <bool M = kMask, std::enable_if_t<M, int> = 0>
  RowOpInterleave1ChInto8Ch(const cv::Mat& mask, cv::Size planeSize, cv::Mat& maskRing, int overlap, int ringRows)
      : RowOpInterleave1ChInto8Ch(Init{}, mask, planeSize, maskRing, overlap, ringRows) {}

  void perform(unsigned int row) override;

  cv::Mat _src;
  cv::Mat _dst;
  std::vector<int> _xOffsets;
  std::vector<int> _yOffsets;
  cv::Size _tileSize;  // tile width x rows of _dst
  int _extraCols = 0;
  int _ringRows = 0;        // _dst row of tile row r: r mod _ringRows
  RowRing _maskRow0;        // 8 x W, upsampled mask rows of the top tiles (mask form)
  RowRing _maskRow1;        // the same for the bottom tiles
  RowRing _interleavedRow;  // 8 x _dst columns, CV_8UC8

  // Mask form: the ring written through, with its tile-row tags.
  std::unique_ptr<PublishedMaskRing> _ringTags;

 private:
  struct Init {};
  RowOpInterleave1ChInto8Ch(Init, const cv::Mat& src, cv::Size planeSize, cv::Mat& dst, int overlap, int ringRows);
};

extern template class RowOpInterleave1ChInto8Ch<false>;
extern template class RowOpInterleave1ChInto8Ch<true>;

// Writes the tile cores of the filtered eight-lane image back into the luma plane, one
// tile row per task: each value v becomes clamp((v + 64) >> 7, 0, 255).
//
// RowOpDeinterleave8ChInto1Ch(interleavedImg, dstY, o): expects dstY already made the
// plane's H x W CV_8UC1 (the builder does that; another type is re-created at dstY's
// size) and takes the plane size from it. Rows: interleavedImg's rows, window 8, lag 0.
// Tile row r writes plane row r from the top lanes (r < H/2) and plane row
// H/2 + r - o from the bottom lanes (r >= o). dstY may be the source plane: the chain
// writes back only after everything before it has read the source.
class RowOpDeinterleave8ChInto1Ch : public RowOperationBase {
 public:
  RowOpDeinterleave8ChInto1Ch(const cv::Mat& interleavedImg, cv::Mat& dstY, int overlap);

  void perform(unsigned int row) override;

  cv::Mat _src;
  cv::Mat _dst;
  int _coreWidth;  // Q
  int _splitRow;   // first plane row of the bottom half, and the first tile row not written from the top lanes
  int _overlap;
  int _extraCols;
  std::vector<int> _xOffsets;  // 0, Q, 2Q, 3Q
  std::vector<int> _yOffsets;  // 0, _splitRow
  RowRing _interleavedRow;     // 8 x _src columns, CV_8UC8
};

}  // namespace zaza
