// Histogram-equalisation tables of the anchor's pyramid levels and their application.
//
// A histogram operation counts the rows it sees into eight partial histograms, row r
// into histogram r & 7; with a window of 8 no two rows in flight share one, so the
// counts need no lock. postprocess merges them into the level's 256-entry table.
//
// A level without pixels (no rows, or rows of no columns) gets no table: the caller's
// table matrix is released at construction and stays empty, so that a caller can tell
// such a level from one with a table.
#pragma once

#include <opencv2/core.hpp>

#include "engine/row_operation.h"

namespace zaza {

// Merges the eight partial histograms (256 ints each, consecutive) into the first and
// turns the merged histogram of a width x height image into the equalisation table.
// pdf and cdf are 256-entry work arrays. Returns false, writing nothing, for an image
// without pixels (the table would divide by zero).
bool compHistLUT(int* hist, int width, int height, float* pdf, float* cdf, unsigned char* lut);

// The eight partial histograms and work arrays of an operation that makes a table.
struct LevelHistogram {
  cv::Mat _lut;   // 1 x 256 CV_8UC1, the caller's table; empty for a level without pixels
  cv::Mat _hist;  // 8 x 256 CV_32SC1, zeroed at construction
  float _pdf[256];
  float _cdf[256];

  // Creates (or, for a level of rows x cols without pixels, releases) the caller's table.
  void init(cv::Mat& lut, int rows, int cols);
  // Counts the pixels of one row of the level into partial histogram row & 7.
  void countRow(unsigned int row, const uint8_t* pixels, int cols);
  // Makes the table from the counts of a level of width x height pixels.
  void makeTable(int width, int height);
};

// Histogram and table of an existing image (level 0 when it is the full-size anchor).
// Scheduling (src.rows, 8, 0).
class RowOpGenHistLUT : public RowOperationBase {
 public:
  RowOpGenHistLUT(const cv::Mat& src, cv::Mat& lut);
  void perform(unsigned int row) override;
  void postprocess() override;

  cv::Mat _src;
  LevelHistogram _table;
};

// Maps every row of an anchor level through the level's table into `dst`, which the
// caller has created with src's size and type. Scheduling (src.rows, 8, 0).
class RowOpEqHist : public RowOperationBase {
 public:
  RowOpEqHist(const cv::Mat& src, const cv::Mat& dst, const cv::Mat& lut);
  void perform(unsigned int row) override;
  void postprocess() override {}

  cv::Mat _src;
  cv::Mat _dst;
  cv::Mat _lut;
};

}  // namespace zaza
