// The per-level parts of the coarse-to-fine estimation that need no pyramid: the
// working scale, the grid of cells of a level, the motion models of the coarse levels
// and the outlier test of the final fit.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

namespace zaza {

// Reduction from the full-size luma to pyramid level 0: 4 when the shorter side is
// at least 1200, 2 from 301 to 1199, 1 up to 300.
int registrationScale(int rows, int cols);

// Grid of cells over the candidate area (cols - 6) x (rows - 6) of one level: cells
// of about equal size, about 2000 of them, at least 10 pixels a side; the last column
// and row take the remainder. A level of 6 or fewer columns or rows has no cells.
struct CellGrid {
  int cellSize = 0;
  int nX = 0;
  int nY = 0;
  int lastWidth = 0;
  int lastHeight = 0;
  int count() const { return nX * nY; }
};
CellGrid cellGridOf(int rows, int cols);

// Median displacement of the pairs, per axis in whole pixels (the bin of a histogram
// over the truncated displacement range). Returns false, touching nothing, for no
// pairs; otherwise writes the translation into H (a new 3x3 CV_64F identity with
// h02 = medX, h12 = medY).
bool medianTranslation(const std::vector<cv::Point2f>& P, const std::vector<cv::Point2f>& Q, cv::Mat& H);

// Similarity transform (rotation, uniform scale, translation) from at least three
// pairs; false, touching nothing, when there are fewer or no estimate is found.
bool rigidModel(const std::vector<cv::Point2f>& P, const std::vector<cv::Point2f>& Q, cv::Mat& H);

// The outlier test of the final fit: rejected when 0.3 * pairs > inliers, in single
// precision.
bool tooManyOutliers(size_t pairs, size_t inliers);

}  // namespace zaza
