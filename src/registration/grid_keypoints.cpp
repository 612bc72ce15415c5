#include "registration/grid_keypoints.h"

#include "registration/fast9.h"
#include "registration/fast9_prescreen.h"
#include "registration/ncc_trackers.h"

namespace zaza {

namespace {

// The widest cell (plus its circle margins) that the detection handles.
constexpr int kMaxDetectionWidth = 2048;

}  // namespace

bool findCellCorner(const uint8_t* origin, size_t stride, int width, int height, int available, int threshold,
                    int& cornerX, int& cornerY) {
  // One raster pass with a rising threshold: a pixel can only beat the best corner so
  // far (score s) by passing the segment test at s + 1, and then its own score becomes
  // the bar. Equal scores later in raster order do not pass, so the first among equals
  // is kept. Each row is prescreened at the threshold its scan starts with; a threshold
  // raised within the row only rejects more, and the segment test decides at the
  // current one.
  if (width <= 0 || width + 6 > kMaxDetectionWidth) return false;
  const unsigned int s = static_cast<unsigned int>(stride);
  uint8_t pass[kMaxDetectionWidth];
  ptrdiff_t offsets[16];
  fast9CircleOffsets(s, offsets);
  bool found = false;
  int t = threshold;
  for (int y = 3; y < 3 + height; ++y) {
    const uint8_t* row = origin + static_cast<size_t>(y) * stride + 3;
    fast9PrescreenRow(row, offsets, s, t, width, available, pass);
    for (int x = 0; x < width; ++x) {
      if (!pass[x] || !check_fast9_corner(row + x, t, s)) continue;
      cornerX = x + 3;
      cornerY = y;
      found = true;
      t = fast9CornerScore(row + x, s) + 1;
    }
  }
  return found;
}

RowOpGenKptsPerRow::RowOpGenKptsPerRow(const cv::Mat& eqA, const cv::Mat& srcA, const cv::Mat& srcB,
                                       cv::Point_<float>* ptsA, cv::Point_<float>* ptsB, unsigned char* found,
                                       const cv::Mat& homography, int cellSize, int nCellsX, int nCellsY,
                                       int lastCellWidth, int lastCellHeight, const cv::Mat& mask, bool warped)
    : RowOperationBase(static_cast<unsigned int>(nCellsY), 8, 2),
      _eqA(eqA),
      _srcA(srcA),
      _srcB(srcB),
      _ptsA(ptsA),
      _ptsB(ptsB),
      _found(found),
      _homography(homography),
      _cellSize(cellSize),
      _mask(mask),
      _warped(warped),
      _nCellsX(nCellsX),
      _nCellsY(nCellsY),
      _lastCellWidth(lastCellWidth),
      _lastCellHeight(lastCellHeight) {
  if (!mask.empty()) {
    _maskScaleX = static_cast<float>(mask.cols) / static_cast<float>(srcA.cols);
    _maskScaleY = static_cast<float>(mask.rows) / static_cast<float>(srcA.rows);
  }
}

void RowOpGenKptsPerRow::perform(unsigned int row) {
  const int cs = _cellSize;
  const int r = static_cast<int>(row);
  const int height = (r == _nCellsY - 1) ? _lastCellHeight : cs;
  const size_t stride = _eqA.step[0];
  const double* h = _homography.ptr<double>();
  const bool masked = !_mask.empty();

  for (int cx = 0; cx < _nCellsX; ++cx) {
    const int width = (cx == _nCellsX - 1) ? _lastCellWidth : cs;
    const int x0 = cx * cs, y0 = r * cs;
    const int i = r * _nCellsX + cx;
    // Cells too wide for the detection are refused by findCellCorner itself.
    if (static_cast<size_t>(width + 6) > stride) continue;

    int x = 0, y = 0;
    if (!findCellCorner(_eqA.ptr<uint8_t>(y0) + x0, stride, width, height, _eqA.cols - x0 - 6, _fastThreshold, x, y)) {
      continue;
    }
    const cv::Point_<float> pA(static_cast<float>(x0 + x), static_cast<float>(y0 + y));
    if (masked) {
      const int mx = static_cast<int>(pA.x * _maskScaleX);
      const int my = static_cast<int>(pA.y * _maskScaleY);
      if (_mask.ptr<uint8_t>(my)[mx] == 0) continue;
    }

    const double X = pA.x, Y = pA.y;
    const float w = static_cast<float>(h[6] * X + h[7] * Y + h[8]);
    const cv::Point_<float> pred(static_cast<float>((h[0] * X + h[1] * Y + h[2]) / w),
                                 static_cast<float>((h[3] * X + h[4] * Y + h[5]) / w));
    const bool tracked =
        _warped ? trackNCCPerGridWarped(_srcA, _srcB, pA, pred, _ptsA[i], _ptsB[i], _patchSize, _searchSize,
                                        _nccThreshold, h)
                : trackNCCPerGrid(_srcA, _srcB, pA, pred, _ptsA[i], _ptsB[i], _patchSize, _searchSize, _nccThreshold);
    _found[i] = tracked ? 1 : 0;
  }
}

}  // namespace zaza
