// Vertical and horizontal guide differences of the luma tiles.
#include "denoise/luma_gradients.h"

#include "denoise/layout_rows.h"
#include "denoise/luma_layout.h"
#include "denoise/work_image.h"

namespace zaza {

namespace {

// The tile height of the geometry of a plane of `rows` rows.
unsigned int geometryRows(int rows, int overlap) { return static_cast<unsigned int>(overlap + rows / 2); }

// Interleaves the eight tiles of two full-width difference rows into one output row.
void interleaveTiles(const uint8_t* top, const uint8_t* bottom, const std::vector<int>& xOffsets, int width,
                     uint8_t* dst) {
  const int* x = xOffsets.data();
  lynInterleave8ChPerRow(top + x[0], top + x[1], top + x[2], top + x[3], bottom + x[0], bottom + x[1], bottom + x[2],
                         bottom + x[3], width, dst);
}

}  // namespace

RowOpGradientYAndInterleave1Ch::RowOpGradientYAndInterleave1Ch(const cv::Mat& guide, cv::Mat& alphaMaskVert,
                                                               int overlap)
    : RowOperationBase(geometryRows(guide.rows - 1, overlap), 8, 1), _guide(guide) {
  int extra = 0;
  calcInterleavedSize1ChTo8Ch(cv::Size(guide.cols, guide.rows - 1), overlap, _xOffsets, _yOffsets, _tileSize, extra);
  prepareWorkImage(alphaMaskVert, _tileSize.height, _tileSize.width, CV_8UC(8), WorkImageStart::kWholeAllocation);
  _dst = alphaMaskVert;
  _gradRow0 = RowRing(8, guide.cols, CV_8UC1);
  _gradRow1 = RowRing(8, guide.cols, CV_8UC1);
}

void RowOpGradientYAndInterleave1Ch::perform(unsigned int row) {
  const int r = static_cast<int>(row);
  const int w = _guide.cols;
  uint8_t* top = _gradRow0.store(row);
  uint8_t* bottom = _gradRow1.store(row);
  const int yT = _yOffsets[0] + r;
  const int yB = _yOffsets[1] + r;
  lynAbsDiffPerRow(_guide.ptr(yT), _guide.ptr(yT + 1), w, top);
  lynAbsDiffPerRow(_guide.ptr(yB), _guide.ptr(yB + 1), w, bottom);
  interleaveTiles(top, bottom, _xOffsets, _tileSize.width, _dst.ptr(r));
}

RowOpGradientXAndInterleave1Ch::RowOpGradientXAndInterleave1Ch(const cv::Mat& guide, cv::Mat& alphaMaskHort,
                                                               int overlap)
    : RowOperationBase(geometryRows(guide.rows, overlap), 8, 0), _guide(guide) {
  int extra = 0;
  calcInterleavedSize1ChTo8Ch(cv::Size(guide.cols - 1, guide.rows), overlap, _xOffsets, _yOffsets, _tileSize, extra);
  prepareWorkImage(alphaMaskHort, _tileSize.height, _tileSize.width, CV_8UC(8), WorkImageStart::kWholeAllocation);
  _dst = alphaMaskHort;
  _gradRow0 = RowRing(8, guide.cols, CV_8UC1);
  _gradRow1 = RowRing(8, guide.cols, CV_8UC1);
}

void RowOpGradientXAndInterleave1Ch::perform(unsigned int row) {
  const int r = static_cast<int>(row);
  const int w = _guide.cols;
  uint8_t* top = _gradRow0.store(row);
  uint8_t* bottom = _gradRow1.store(row);
  // The last column of each difference row has no link; the tiles of the W - 1
  // geometry end one column before it.
  lynAbsImageGradientX(_guide.ptr(_yOffsets[0] + r), w, top);
  lynAbsImageGradientX(_guide.ptr(_yOffsets[1] + r), w, bottom);
  interleaveTiles(top, bottom, _xOffsets, _tileSize.width, _dst.ptr(r));
}

}  // namespace zaza
