// Row operations of the recursive passes of one filter iteration over the
// tile-interleaved image J (CV_16SC8, R rows), in place.
//
// Rows are taken in pairs; with an odd R the last task covers row R - 1 alone, so that
// every row gets its horizontal passes and the downward pass (rows 0 .. R - 1).
//   RowOpIIRHort      (ceil(R/2), 8, lag): task r, rows 2r and 2r + 1: the horizontal
//                     passes with the weights H of the same row (H: R x (K - 1) links).
//   RowOpIIRVertDown  (ceil(R/2), 1, lag): task r, rows 2r and 2r + 1 in order, each
//                     towards the row above with V of that link (V: (R - 1) x K); row 0
//                     starts the pass unchanged. Window 1: strictly top to bottom.
//   RowOpIIRVertUp    (1, 1, ceil(R/2)): the whole upward pass, rows R - 2 .. 0, each
//                     towards the row below; it starts once the downward pass is done.
#pragma once

#include <opencv2/core.hpp>

#include "engine/row_operation.h"

namespace zaza {

// Tasks of the horizontal and downward passes over an image of `rows` rows.
inline unsigned int rowPairTasks(int rows) { return rows > 0 ? static_cast<unsigned int>(rows + 1) / 2 : 0; }

class RowOpIIRHort : public RowOperationBase {
 public:
  RowOpIIRHort(cv::Mat& img, cv::Mat& weights, int rowLag);
  void perform(unsigned int row) override;

  cv::Mat _alphaWt;
  cv::Mat _img;
  int _channels;
};

class RowOpIIRVertDown : public RowOperationBase {
 public:
  RowOpIIRVertDown(cv::Mat& img, cv::Mat& weights, int rowLag);
  void perform(unsigned int row) override;

  cv::Mat _alphaWt;
  cv::Mat _img;
  int _channels;
};

class RowOpIIRVertUp : public RowOperationBase {
 public:
  RowOpIIRVertUp(cv::Mat& img, cv::Mat& weights);
  void perform(unsigned int row) override;

  cv::Mat _alphaWt;
  cv::Mat _img;
  int _channels;
};

}  // namespace zaza
