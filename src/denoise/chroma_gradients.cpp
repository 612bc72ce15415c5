// Vertical and horizontal guide differences of the chroma tiles.
#include "denoise/chroma_gradients.h"

#include <cstring>

#include "denoise/layout_rows.h"
#include "denoise/work_image.h"
#include "engine/log_tags.h"

namespace zaza {

namespace {

// Truncates, so an odd size drops its last sample: 7 columns give 3, taken from columns 0, 2 and
// 4.
int halfOf(int n) { return static_cast<int>(n * 0.5); }

bool holdsPixels(const cv::Mat& m) { return m.data != nullptr && m.dims > 0 && m.total() > 0; }

// Even samples of guide row 2y into `even`.
void evenSamples(const cv::Mat& guide, int y, int n, uint8_t* even) { lynTakeEvenPerRow(guide.ptr(2 * y), n, even); }

// Joins the same row of four tiles, two from the top row and two from the bottom one, into 8 bytes
// per pixel: one pair from each tile.
void interleaveTiles(const uint8_t* top, const uint8_t* bottom, const std::vector<int>& xOffsets, int width,
                     uint8_t* dst) {
  // Offsets count samples, but each sample is stored twice, once per chroma channel, so offset 40
  // starts at byte 80.
  const int x0 = 2 * xOffsets[0], x1 = 2 * xOffsets[1];
  lynInterleave4PairsPerRow(top + x0, top + x1, bottom + x0, bottom + x1, width, dst);
}

}  // namespace

// The height passed in counts links, one less than the tile's rows, so the bottom offset adds the
// 1 back. With 200 guide rows and a height of 59 the offset is 100 - 60 = 40; the last row, r =
// 58, then compares half-size rows 98 and 99, the end of the guide.
RowOpResizeGradientYAndInterleave2Ch::RowOpResizeGradientYAndInterleave2Ch(const cv::Mat& guide, cv::Size tileSize,
                                                                           cv::Mat& alphaMaskVert)
    : RowOperationBase(static_cast<unsigned int>(tileSize.height), 8, 1),
      _guide(guide),
      _xOffsets{0, halfOf(guide.cols) - tileSize.width},
      _yOffsets{0, halfOf(guide.rows) - (tileSize.height + 1)},
      _tileSize(tileSize) {
  prepareWorkImage(alphaMaskVert, tileSize.height, tileSize.width, CV_8UC(8), WorkImageStart::kCurrentView);
  // Shares the pixels of the image prepared above; taken earlier, it could refer to a buffer that
  // has since been replaced.
  _dst = alphaMaskVert;
  // The rings span the whole half-width guide, because the left and right tiles are cut from the
  // same row.
  const int n = halfOf(guide.cols);
  _rowBuf = RowRing(8, n, CV_8UC1);
  _rowBufNext = RowRing(8, n, CV_8UC1);
  _alphaWtRow0 = RowRing(8, n, CV_8UC2);
  _alphaWtRow1 = RowRing(8, n, CV_8UC2);
}

void RowOpResizeGradientYAndInterleave2Ch::perform(unsigned int row) {
  const int r = static_cast<int>(row);
  const int n = _rowBuf.mat().cols;
  RowRing* weights[2] = {&_alphaWtRow0, &_alphaWtRow1};
  for (int k = 0; k < 2; ++k) {
    // Counts half-size rows: y = 3 compares guide rows 6 and 8.
    const int y = _yOffsets[k] + r;
    // Both rounds use these scratch rows, so the first tile's differences must be in their own
    // weight ring before the second round overwrites them.
    uint8_t* d = _rowBuf.store(row);
    uint8_t* next = _rowBufNext.store(row);
    evenSamples(_guide, y, n, d);
    evenSamples(_guide, y + 1, n, next);
    lynAbsDiffPerRow(d, next, n, d);
    lynDuplicateToPairsPerRow(d, n, weights[k]->store(row));
  }
  interleaveTiles(_alphaWtRow0.load(row), _alphaWtRow1.load(row), _xOffsets, _tileSize.width, _dst.ptr(r));
}

// The mirror case of the vertical operation: the width is one short and the 1 is added back in the
// x offset, while the height is the full tile's.
RowOpResizeGradientXAndInterleave2Ch::RowOpResizeGradientXAndInterleave2Ch(const cv::Mat& guide, cv::Size tileSize,
                                                                           cv::Mat& alphaMaskHort)
    : RowOperationBase(static_cast<unsigned int>(tileSize.height), 8, 0),
      _guide(guide),
      _xOffsets{0, halfOf(guide.cols) - (tileSize.width + 1)},
      _yOffsets{0, halfOf(guide.rows) - tileSize.height},
      _tileSize(tileSize) {
  prepareWorkImage(alphaMaskHort, tileSize.height, tileSize.width, CV_8UC(8), WorkImageStart::kCurrentView);
  _dst = alphaMaskHort;
  const int n = halfOf(guide.cols);
  _rowBuf = RowRing(8, n, CV_8UC1);
  _alphaWtRow0 = RowRing(8, n, CV_8UC2);
  _alphaWtRow1 = RowRing(8, n, CV_8UC2);
}

void RowOpResizeGradientXAndInterleave2Ch::perform(unsigned int row) {
  const int r = static_cast<int>(row);
  if (!holdsPixels(_rowBuf.mat()) || !holdsPixels(_guide) || !holdsPixels(_alphaWtRow0.mat()) ||
      !holdsPixels(_alphaWtRow1.mat())) {
    __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag,
                        "\n %s: NULL buffers- _rowBuf, _guide, _alphaWtRow0, _alphaWtRow1 ", "perform");
    // The weight operation reads this row next: give it cut links, not stale bytes.
    if (holdsPixels(_dst) && r < _dst.rows) std::memset(_dst.ptr(r), 255, static_cast<size_t>(_dst.cols) * 8);
    return;
  }
  const int n = _rowBuf.mat().cols;
  RowRing* weights[2] = {&_alphaWtRow0, &_alphaWtRow1};
  for (int k = 0; k < 2; ++k) {
    uint8_t* b = _rowBuf.store(row);
    // Half-size samples are taken first, so the gradient is between guide columns two apart.
    evenSamples(_guide, _yOffsets[k] + r, n, b);
    // The last entry keeps its sample: it has no link and is never interleaved.
    lynAbsImageGradientX(b, n, b);
    lynDuplicateToPairsPerRow(b, n, weights[k]->store(row));
  }
  // With 100 samples and a width of 59, the right tiles start at 40 and end at entry 98, which
  // leaves out entry 99, the one without a right neighbour.
  interleaveTiles(_alphaWtRow0.load(row), _alphaWtRow1.load(row), _xOffsets, _tileSize.width, _dst.ptr(r));
}

}  // namespace zaza
