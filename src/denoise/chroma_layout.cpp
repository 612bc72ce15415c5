// Packing the chroma plane and the mask into the eight-lane layout, and the write-back.
#include "denoise/chroma_layout.h"

#include <algorithm>
#include <cmath>

#include "denoise/layout_rows.h"
#include "denoise/work_image.h"

namespace zaza {

// The 6 extra pairs and rows make the two tiles of a direction overlap around the middle. For a
// plane 101 pairs wide the tile is 51 + 6 = 57 wide and the right one starts at pair 44, so its
// column 6 falls on pair 50, which is floor(101 / 2).
cv::Size chromaTileSize(cv::Size plane) {
  return cv::Size(static_cast<int>(std::ceil(plane.width * 0.5) + 6),
                  static_cast<int>(std::ceil(plane.height * 0.5) + 6));
}

namespace {

// The four tiles' pairs of a top and a bottom row (pairs, from their row starts) into one
// eight-lane row of `width` pixels.
void interleaveTiles(const uint8_t* top, const uint8_t* bottom, const std::vector<int>& xOffsets, int width,
                     uint8_t* dst) {
  // The offsets count pairs while the row pointers count bytes, hence the doubling. Passing the
  // top tiles before the bottom ones fixes the lane order that the write-back relies on.
  const int x0 = 2 * xOffsets[0], x1 = 2 * xOffsets[1];
  lynInterleave4PairsPerRow(top + x0, top + x1, bottom + x0, bottom + x1, width, dst);
}

}  // namespace

// The plane must be at least as large as the tile, or the second offsets go negative: 12 pairs
// give a tile of 12 and offset 0, 11 would give -1.
RowOpInterleave2ChInto8Ch::RowOpInterleave2ChInto8Ch(const cv::Mat& src, cv::Size tileSize, cv::Mat& interleavedImg)
    : RowOperationBase(static_cast<unsigned int>(tileSize.height), 8, 0), _src(src), _tileSize(tileSize) {
  // The view has to be prepared before _dst copies its header, because the call may replace the
  // matrix. The scratch ring is then sized from _dst.
  prepareWorkImage(interleavedImg, tileSize.height, tileSize.width, CV_16SC(8), WorkImageStart::kCurrentView);
  _dst = interleavedImg;
  _xOffsets = {0, src.cols - tileSize.width};
  _yOffsets = {0, src.rows - tileSize.height};
  _interleavedRow = RowRing(8, _dst.cols, CV_8UC(8));
}

void RowOpInterleave2ChInto8Ch::perform(unsigned int row) {
  const int r = static_cast<int>(row);
  uint8_t* lanes = _interleavedRow.store(row);
  interleaveTiles(_src.ptr(_yOffsets[0] + r), _src.ptr(_yOffsets[1] + r), _xOffsets, _tileSize.width, lanes);
  // The length counts samples, not pixels: eight lanes for each tile column.
  lynWidenBy128PerRow(lanes, 8 * _dst.cols, _dst.ptr<int16_t>(r));
}

// The operation runs over all tileSize.height rows, but the output holds just ringRows of them, so
// _tileSize deliberately keeps the ring height instead of the tile height.
RowOpInterleaveQtrMaskVU::RowOpInterleaveQtrMaskVU(const cv::Mat& mask, cv::Size planeSize, cv::Size tileSize,
                                                   cv::Mat& maskRing, int ringRows)
    : RowOperationBase(static_cast<unsigned int>(tileSize.height), 8, 0),
      _src(mask),
      _planeCols(planeSize.width),
      _xOffsets{0, planeSize.width - tileSize.width},
      _yOffsets{0, planeSize.height - tileSize.height},
      _tileSize(tileSize.width, ringRows),
      _ringRows(ringRows) {
  prepareWorkImage(maskRing, ringRows, tileSize.width, CV_16SC(8), WorkImageStart::kCurrentView);
  _dst = maskRing;
  _interleavedRow = RowRing(8, _dst.cols, CV_8UC(8));
  _maskRow0 = RowRing(8, planeSize.width, CV_8UC2);
  _maskRow1 = RowRing(8, planeSize.width, CV_8UC2);
  // Built last, since it wraps the view that prepareWorkImage left in _dst.
  _ringTags = std::make_unique<PublishedMaskRing>(_dst);
}

void RowOpInterleaveQtrMaskVU::perform(unsigned int row) {
  const int r = static_cast<int>(row);
  const int lastRow = _src.rows - 1;
  uint8_t* top = _maskRow0.store(row);
  uint8_t* bottom = _maskRow1.store(row);
  // The halving is applied to the plane row, offset included, so both tiles see the same mask row
  // where they overlap. With offset 24, tile row 3 reads mask row 27 / 2 = 13. A full plane row is
  // upsampled once and both tiles are cut from it.
  lynUpsampleMaskPerRow<true>(_src.ptr(std::min((_yOffsets[0] + r) / 2, lastRow)), _src.cols, 2, _planeCols, top);
  lynUpsampleMaskPerRow<true>(_src.ptr(std::min((_yOffsets[1] + r) / 2, lastRow)), _src.cols, 2, _planeCols, bottom);
  uint8_t* lanes = _interleavedRow.store(row);
  interleaveTiles(top, bottom, _xOffsets, _tileSize.width, lanes);
  lynWidenBy128PerRow(lanes, 8 * _dst.cols, _ringTags->ring().store<int16_t>(row));
}

// The header is taken after a possible create, so _dst and the caller's dstVU refer to the same
// pixels.
RowOpDeinterleave8ChInto2Ch::RowOpDeinterleave8ChInto2Ch(const cv::Mat& interleavedImg, cv::Mat& dstVU,
                                                         cv::Size planeSize)
    : RowOperationBase(static_cast<unsigned int>(interleavedImg.rows), 8, 0), _src(interleavedImg), _overlap(6) {
  if (dstVU.dims > 2 || dstVU.size() != planeSize || dstVU.type() != CV_8UC2 || dstVU.data == nullptr) {
    dstVU.create(planeSize, CV_8UC2);
  }
  _dst = dstVU;
  _xOffsets = {0, static_cast<int>(std::floor(planeSize.width * 0.5))};
  _yOffsets = {0, static_cast<int>(std::floor(planeSize.height * 0.5))};
  // Equals ceil(Hc / 2). For 101 rows the tile height is 57 and the split 51: top tiles fill rows
  // 0 to 50, bottom tiles start at tile row 7, which is output row 50 + 7 - 6 = 51.
  _splitRow = _src.rows - _overlap;
  _interleavedRow = RowRing(8, _src.cols, CV_8UC(8));
  // The middle row or pair of an odd size lies in two cores; it keeps the top or left
  // tile's value, written by one task only.
  _bottomFrom = _overlap + (planeSize.height & 1);
  _rightFrom = _overlap + (planeSize.width & 1);
}

void RowOpDeinterleave8ChInto2Ch::perform(unsigned int row) {
  const int r = static_cast<int>(row);
  uint8_t* lanes = _interleavedRow.store(row);
  lynNarrowBy128PerRow(_src.ptr<int16_t>(r), 8 * _src.cols, lanes);
  const int n = _src.cols;
  const int left = 2 * _xOffsets[0], right = 2 * _xOffsets[1];
  // Not an either-or: tile rows from _bottomFrom up to _splitRow feed a top and a bottom output
  // row, so the lanes are narrowed once and used twice.
  if (r < _splitRow) {
    uint8_t* out = _dst.ptr(_yOffsets[0] + r);
    lynDeinterleave8ChInto2ChPerRow<0>(lanes, n, _overlap, out + left, out + right, _rightFrom);
  }
  if (r >= _bottomFrom) {
    uint8_t* out = _dst.ptr(_yOffsets[1] + r - _overlap);
    lynDeinterleave8ChInto2ChPerRow<4>(lanes, n, _overlap, out + left, out + right, _rightFrom);
  }
}

}  // namespace zaza
