// One tracked keypoint per grid cell of a pyramid level: the strongest FAST-9 corner of
// each cell of the equalised anchor level, tracked into the frame level by normalized
// cross-correlation from its position predicted by the current homography.
#pragma once

#include <cstddef>
#include <cstdint>
#include <opencv2/core.hpp>

#include "engine/row_operation.h"

namespace zaza {

// The strongest FAST-9 corner (at least `threshold`) among the candidate pixels
// origin + (x, y), 3 <= x < 3 + width, 3 <= y < 3 + height, of a cell whose origin pixel
// is at `origin` (rows `stride` bytes apart); the first in raster order among equals.
// `available` (>= width) counts the pixels from origin + 3 on, along a row, whose FAST
// circles lie inside the image. Widths above 2042 are not searched. On success writes
// the corner's offset (x, y) from the origin and returns true.
bool findCellCorner(const uint8_t* origin, size_t stride, int width, int height, int available, int threshold,
                    int& cornerX, int& cornerY);

// Row r: cell row r of the grid over the level. The grid's cells cover the candidate
// area x in [3, cols - 3), y in [3, rows - 3) of the level, nX x nY cells of cellSize
// pixels except the last column and row (lastCellWidth, lastCellHeight); cell
// (cx, cy) has its origin at (cx, cy) * cellSize and index cy * nX + cx.
//
// For each cell of the row: its strongest corner on the equalised level eqA, dropped
// where the mask (when given) is 0 at the corner scaled to the mask's size, predicted
// through the homography into the frame level and tracked there from srcA (plain or
// warped tracking). ptsA[i], ptsB[i] and found[i] are written for a cell with a corner
// that the mask keeps: found[i] is 1 when the tracking succeeded, else 0; other cells
// are not written.
//
// Scheduling (nY, 8, 2); the caller links the equalisation of eqA as the producer.
// Rows share no scratch: any number of them may run at once.
class RowOpGenKptsPerRow : public RowOperationBase {
 public:
  RowOpGenKptsPerRow(const cv::Mat& eqA, const cv::Mat& srcA, const cv::Mat& srcB, cv::Point_<float>* ptsA,
                     cv::Point_<float>* ptsB, unsigned char* found, const cv::Mat& homography, int cellSize,
                     int nCellsX, int nCellsY, int lastCellWidth, int lastCellHeight, const cv::Mat& mask, bool warped);
  void perform(unsigned int row) override;
  void postprocess() override {}

  cv::Mat _eqA;   // equalised anchor level: corner detection
  cv::Mat _srcA;  // anchor level: patches
  cv::Mat _srcB;  // frame level: search
  cv::Point_<float>* _ptsA;
  cv::Point_<float>* _ptsB;
  unsigned char* _found;
  cv::Size_<int> _patchSize{8, 8};
  cv::Size_<int> _searchSize{18, 18};
  cv::Mat _homography;  // 3 x 3 CV_64F, shares the caller's nine doubles
  int _cellSize;
  int _fastThreshold = 30;
  cv::Mat _mask;
  float _maskScaleX = 0.0f;
  float _maskScaleY = 0.0f;
  int _targetCells = 2000;  // the cell count the caller's grid aims at
  double _nccThreshold = 0.5;
  bool _warped;
  int _nCellsX;
  int _nCellsY;
  int _lastCellWidth;
  int _lastCellHeight;
};

}  // namespace zaza
