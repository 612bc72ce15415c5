// The four-level registration pyramids of anchor (A) and frame (B), with the anchor
// levels' equalisation tables, built in one pipeline run.
//
// Level 0 is A and B reduced by the registration scale (the images themselves at
// scale 1); level 1 is level 0 halved, level 2 level 0 quartered, level 3 level 1
// quartered. Every reduction truncates (floor(rows / f) x floor(cols / f)), so each
// output sample comes from a whole block and the source's last partial block is not
// read. Each reduction operation also counts its new anchor row into the level's
// histogram; its postprocess makes the table (eq_hist.h). Frame levels get no table.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "engine/row_operation.h"
#include "registration/eq_hist.h"

namespace zaza {

// Shared part of the two reduction operations: sources, next levels and the table of
// the new anchor level. Scheduling (srcA.rows / f, 8, 1); the constructor links the
// operation as the consumer of `parent` (when given) and `parent` as its producer.
class PyramidLevelOperation : public RowOperationBase {
 public:
  void postprocess() override;

  cv::Mat _srcA;
  cv::Mat _srcB;
  cv::Mat _dstA;
  cv::Mat _dstB;
  LevelHistogram _table;

 protected:
  PyramidLevelOperation(int factor, RowOperationBase* parent, const cv::Mat& srcA, const cv::Mat& srcB, cv::Mat& dstA,
                        cv::Mat& dstB, cv::Mat& lut);
};

// Row r: A and B rows 2r, 2r + 1 halved into row r of the next levels; the new anchor
// row counted.
class RowOpResizeby2AndGenHistLUT : public PyramidLevelOperation {
 public:
  RowOpResizeby2AndGenHistLUT(RowOperationBase* parent, const cv::Mat& srcA, const cv::Mat& srcB, cv::Mat& dstA,
                              cv::Mat& dstB, cv::Mat& lut);
  void perform(unsigned int row) override;
};

// Row r: A and B rows 4r .. 4r + 3 quartered into row r of the next levels; the new
// anchor row counted.
class RowOpResizeby4AndGenHistLUT : public PyramidLevelOperation {
 public:
  RowOpResizeby4AndGenHistLUT(RowOperationBase* parent, const cv::Mat& srcA, const cv::Mat& srcB, cv::Mat& dstA,
                              cv::Mat& dstB, cv::Mat& lut);
  void perform(unsigned int row) override;
};

// Chains `firstOp` (which makes level 0 and tables[0], or only tables[0] when level 0
// is given) with the operations of levels 1, 2 and 3 and runs the chain once on the
// pool. The vectors hold at least four entries; on return levels 1 to 3 of both
// pyramids and tables 0 to 3 are filled (a level without pixels gets an empty table).
void schedulePyrLUTPipe(RowOperationBase& firstOp, std::vector<cv::Mat>& anchorPyramid,
                        std::vector<cv::Mat>& framePyramid, std::vector<cv::Mat>& tables);

// Both pyramids and the four tables from the full-size luma planes `anchor` and
// `frame` (same size, CV_8UC1) at registration scale `scale` (1, 2 or 4). The vectors
// are resized to four entries; at scale 1 level 0 is a header of the input.
void buildRegistrationPyramids(const cv::Mat& anchor, const cv::Mat& frame, int scale,
                               std::vector<cv::Mat>& anchorPyramid, std::vector<cv::Mat>& framePyramid,
                               std::vector<cv::Mat>& tables);

}  // namespace zaza
