// Packing the luma plane and the mask into the eight-lane layout, and the write-back.
#include "denoise/luma_layout.h"

#include <algorithm>

#include "denoise/layout_rows.h"
#include "denoise/work_image.h"

namespace zaza {

// For 1920 x 1080 and an overlap of 6, q is 480, the tiles are 492 x 546, the columns 0, 474, 954,
// 1428 and the rows 0, 534. The last strip ends exactly at the plane's edge, as 3q - 2 * overlap
// plus the tile width is 4q + extraCols = w. Offsets turn negative if q or h - h / 2 is below the
// overlap.
void calcInterleavedSize1ChTo8Ch(cv::Size size, int overlap, std::vector<int>& xOffsets, std::vector<int>& yOffsets,
                                 cv::Size& tileSize, int& extraCols) {
  xOffsets.clear();
  yOffsets.clear();
  const int w = size.width;
  const int h = size.height;
  // Width 10 gives v = 8 and two extra columns; width 7 rounds up to v = 8, and extraCols = -1
  // makes the tiles one column narrower.
  int v = 2 * (w - w / 2);
  while (v % 4 != 0) --v;
  const int q = v / 4;
  extraCols = w - v;
  xOffsets = {0, q - overlap, 2 * q - overlap, 3 * q - 2 * overlap};
  tileSize = cv::Size(q + extraCols + 2 * overlap, overlap + h / 2);
  yOffsets = {0, h - tileSize.height};
}

namespace {

// Rows of the eight-lane image of a plane of H rows: the tile height.
unsigned int tileRows(int planeRows, int overlap) { return static_cast<unsigned int>(overlap + planeRows / 2); }

}  // namespace

template <bool kMask>
RowOpInterleave1ChInto8Ch<kMask>::RowOpInterleave1ChInto8Ch(Init, const cv::Mat& src, cv::Size planeSize, cv::Mat& dst,
                                                            int overlap, int ringRows)
    : RowOperationBase(tileRows(planeSize.height, overlap), 8, 0), _src(src) {
  calcInterleavedSize1ChTo8Ch(planeSize, overlap, _xOffsets, _yOffsets, _tileSize, _extraCols);
  // Only the stored height shrinks to the ring. The row count and _yOffsets keep the full tile
  // geometry, so every tile row is still produced.
  if (ringRows >= 1) _tileSize.height = ringRows;
  _ringRows = _tileSize.height;
  prepareWorkImage(dst, _tileSize.height, _tileSize.width, CV_16SC(8), WorkImageStart::kWholeAllocation);
  _dst = dst;
  if (kMask) {
    _maskRow0 = RowRing(8, planeSize.width, CV_8UC1);
    _maskRow1 = RowRing(8, planeSize.width, CV_8UC1);
  }
  _interleavedRow = RowRing(8, _dst.cols, CV_8UC(8));
  // The tags wrap the prepared view, so this has to follow prepareWorkImage.
  if (kMask) _ringTags = std::make_unique<PublishedMaskRing>(_dst);
}

template <bool kMask>
void RowOpInterleave1ChInto8Ch<kMask>::perform(unsigned int row) {
  const int r = static_cast<int>(row);
  const int yT = _yOffsets[0] + r;
  const int yB = _yOffsets[1] + r;
  const uint8_t* top;
  const uint8_t* bottom;
  if (kMask) {
    // Nearest-neighbour upsampling by 4, the mask row clamped like its columns.
    const int lastRow = _src.rows - 1;
    uint8_t* m0 = _maskRow0.store(row);
    uint8_t* m1 = _maskRow1.store(row);
    // A plane of 1082 rows may come with 270 mask rows: plane row 1081 asks for mask row 270 and
    // gets 269.
    lynUpsampleMaskPerRow<false>(_src.ptr(std::min(yT / 4, lastRow)), _src.cols, 4, _maskRow0.mat().cols, m0);
    lynUpsampleMaskPerRow<false>(_src.ptr(std::min(yB / 4, lastRow)), _src.cols, 4, _maskRow1.mat().cols, m1);
    top = m0;
    bottom = m1;
  } else {
    top = _src.ptr(yT);
    bottom = _src.ptr(yB);
  }
  const int* x = _xOffsets.data();
  uint8_t* lanes = _interleavedRow.store(row);
  lynInterleave8ChPerRow(top + x[0], top + x[1], top + x[2], top + x[3], bottom + x[0], bottom + x[1], bottom + x[2],
                         bottom + x[3], _tileSize.width, lanes);
  // In the plane form _ringRows is the tile height, so the modulo leaves r unchanged. The mask
  // form stores through the tagged ring, which lets the weight operation check the row it loads.
  int16_t* out = kMask ? _ringTags->ring().store<int16_t>(row) : _dst.ptr<int16_t>(r % _ringRows);
  // The largest sample, 255 * 128 = 32640, still fits in int16_t.
  lynWidenBy128PerRow(lanes, 8 * _dst.cols, out);
}

template class RowOpInterleave1ChInto8Ch<false>;
template class RowOpInterleave1ChInto8Ch<true>;

RowOpDeinterleave8ChInto1Ch::RowOpDeinterleave8ChInto1Ch(const cv::Mat& interleavedImg, cv::Mat& dstY, int overlap)
    : RowOperationBase(static_cast<unsigned int>(interleavedImg.rows), 8, 0), _src(interleavedImg), _overlap(overlap) {
  if (dstY.dims > 2 || dstY.type() != CV_8UC1 || dstY.data == nullptr) dstY.create(dstY.rows, dstY.cols, CV_8UC1);
  _dst = dstY;
  std::vector<int> unusedX, unusedY;
  cv::Size unusedTile;
  calcInterleavedSize1ChTo8Ch(_dst.size(), overlap, unusedX, unusedY, unusedTile, _extraCols);
  // Undoes the tile width formula, q + extraCols + 2 * overlap, to recover q. It holds only if the
  // overlap is the one the image was packed with.
  _coreWidth = _src.cols - 2 * overlap - _extraCols;
  _splitRow = _src.rows - overlap;
  _xOffsets = {0, _coreWidth, 2 * _coreWidth, 3 * _coreWidth};
  _yOffsets = {0, _splitRow};
  _interleavedRow = RowRing(8, _src.cols, CV_8UC(8));
}

// With 1080 plane rows and an overlap of 6, tile row 100 fills plane rows 100 and 634. Tile rows 0
// to 5 write only the top half and rows 540 to 545 only the bottom half, because the other lanes
// hold overlap there. No two tasks write the same plane row.
void RowOpDeinterleave8ChInto1Ch::perform(unsigned int row) {
  const int r = static_cast<int>(row);
  uint8_t* lanes = _interleavedRow.store(row);
  lynNarrowBy128PerRow(_src.ptr<int16_t>(r), 8 * _src.cols, lanes);
  const int q = _coreWidth;
  const int o = _overlap;
  const int* x = _xOffsets.data();
  if (r < _splitRow) {
    uint8_t* out = _dst.ptr(_yOffsets[0] + r);
    lynDeinterleave8ChRowPerRow<0>(lanes, q, o, _extraCols, out + x[0], out + x[1], out + x[2], out + x[3]);
  }
  if (r >= o) {
    uint8_t* out = _dst.ptr(_yOffsets[1] + (r - o));
    lynDeinterleave8ChRowPerRow<4>(lanes, q, o, _extraCols, out + x[0], out + x[1], out + x[2], out + x[3]);
  }
}

}  // namespace zaza
