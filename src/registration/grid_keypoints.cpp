#include "registration/grid_keypoints.h"

#include "registration/fast9.h"
#include "registration/ncc_trackers.h"

namespace zaza {

namespace {

// Lists the cell's FAST-9 corners at threshold t in raster order; stops when full.
int listCandidates(const uint8_t* origin, size_t stride, int width, int height, int t, int maxCandidates,
                   uint32_t* candidates) {
  int n = 0;
  const unsigned int s = static_cast<unsigned int>(stride);
  for (int y = 3; y < 3 + height; ++y) {
    const uint8_t* row = origin + static_cast<size_t>(y) * stride;
    for (int x = 3; x < 3 + width; ++x) {
      const uint8_t* p = row + x;
      if (!fast9MayBeCorner(p, t, s) || !check_fast9_corner(p, t, s)) continue;
      candidates[2 * n] = static_cast<uint32_t>(x);
      candidates[2 * n + 1] = static_cast<uint32_t>(y);
      if (++n == maxCandidates) return n;
    }
  }
  return n;
}

// The widest cell (plus its circle margins) that the detection handles.
constexpr int kMaxDetectionWidth = 2048;

}  // namespace

bool findCellCorner(const uint8_t* origin, size_t stride, int width, int height, int threshold, int maxCandidates,
                    uint32_t* candidates, uint32_t* scores, int& cornerX, int& cornerY) {
  if (maxCandidates <= 0) return false;
  bool found = false;
  int t = threshold;
  for (;;) {
    const int n = listCandidates(origin, stride, width, height, t, maxCandidates, candidates);
    if (n == 0) break;  // a rescan without candidates keeps the previous best
    uint32_t best = 0;
    int bestIndex = 0;
    for (int i = 0; i < n; ++i) {
      const uint8_t* p = origin + candidates[2 * i + 1] * stride + candidates[2 * i];
      scores[i] = static_cast<uint32_t>(fast9CornerScore(p, static_cast<unsigned int>(stride)));
      if (scores[i] > best) {
        best = scores[i];
        bestIndex = i;
      }
    }
    cornerX = static_cast<int>(candidates[2 * bestIndex]);
    cornerY = static_cast<int>(candidates[2 * bestIndex + 1]);
    found = true;
    if (n < maxCandidates) break;
    t = static_cast<int>(best) + 1;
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
      _lastCellHeight(lastCellHeight),
      _candidates(8 * 2 * 64),
      _scores(8 * 64) {
  if (!mask.empty()) {
    _maskScaleX = static_cast<float>(mask.cols) / static_cast<float>(srcA.cols);
    _maskScaleY = static_cast<float>(mask.rows) / static_cast<float>(srcA.rows);
  }
}

void RowOpGenKptsPerRow::perform(unsigned int row) {
  const int cs = _cellSize;
  const int r = static_cast<int>(row);
  const int height = (r == _nCellsY - 1) ? _lastCellHeight : cs;
  const unsigned int slot = row & 7;
  uint32_t* candidates = _candidates.data() + slot * 2 * 64;
  uint32_t* scores = _scores.data() + slot * 64;
  const size_t stride = _eqA.step[0];
  const double* h = _homography.ptr<double>();
  const bool masked = _mask.data != nullptr && _mask.total() > 0 && _mask.dims > 0;

  for (int cx = 0; cx < _nCellsX; ++cx) {
    const int width = (cx == _nCellsX - 1) ? _lastCellWidth : cs;
    const int x0 = cx * cs, y0 = r * cs;
    const int i = r * _nCellsX + cx;
    if (width + 6 > kMaxDetectionWidth || static_cast<size_t>(width + 6) > stride) continue;

    int x = 0, y = 0;
    if (!findCellCorner(_eqA.ptr<uint8_t>(y0) + x0, stride, width, height, _fastThreshold, _maxCandidates, candidates,
                        scores, x, y)) {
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
