/*
 * Builds the pyramid levels by row operations that are chained and run together, so that a level's
 * rows can be reduced while the level before it is still being produced. A reduction's constructor
 * allocates its two output images and links it to its producer, perform fills one row of both and
 * counts the anchor's, and postprocess turns the counts into the table. The constructors must run
 * in level order, because a later one takes its size from an image that an earlier one has
 * allocated.
 */
#include "registration/pyramid.h"

#include "engine/operation_pipeline.h"
#include "engine/scale_down_rows.h"

namespace zaza {

// Works on image headers that share pixels with the caller's pyramids. The outputs are therefore
// created before _dstA and _dstB are assigned: a header taken earlier would not refer to the new
// buffer, and the rows would never reach the caller. The row count comes from A alone, so B needs
// the same height.
PyramidLevelOperation::PyramidLevelOperation(int factor, RowOperationBase* parent, const cv::Mat& srcA,
                                             const cv::Mat& srcB, cv::Mat& dstA, cv::Mat& dstB, cv::Mat& lut)
    : RowOperationBase(static_cast<unsigned int>(srcA.rows / factor), 8, 1), _srcA(srcA), _srcB(srcB) {
  _producer = parent;
  if (parent != nullptr) parent->_consumer = this;
  dstA.create(srcA.rows / factor, srcA.cols / factor, CV_8UC1);
  _dstA = dstA;
  dstB.create(srcB.rows / factor, srcB.cols / factor, CV_8UC1);
  _dstB = dstB;
  _table.init(lut, _dstA.rows, _dstA.cols);
}

// Needs the counts of all rows. The size goes in as columns, rows here, but as rows, columns in
// init.
void PyramidLevelOperation::postprocess() { _table.makeTable(_dstA.cols, _dstA.rows); }

RowOpResizeby2AndGenHistLUT::RowOpResizeby2AndGenHistLUT(RowOperationBase* parent, const cv::Mat& srcA,
                                                         const cv::Mat& srcB, cv::Mat& dstA, cv::Mat& dstB,
                                                         cv::Mat& lut)
    : PyramidLevelOperation(2, parent, srcA, srcB, dstA, dstB, lut) {}

void RowOpResizeby2AndGenHistLUT::perform(unsigned int row) {
  if (_dstA.cols <= 0) return;  // a level without pixels: nothing to reduce or count
  const int r = static_cast<int>(row);
  uint8_t* outA = _dstA.ptr<uint8_t>(r);
  // Row 2r + 1 always exists, since r < floor(rows / 2): with 7 source rows, r ends at 2 and reads
  // rows 4 and 5.
  lynScaleDownBy2PerRow(_srcA.ptr<uint8_t>(2 * r), _srcA.ptr<uint8_t>(2 * r + 1), static_cast<unsigned>(_srcA.cols),
                        outA, static_cast<unsigned>(_dstA.cols));
  lynScaleDownBy2PerRow(_srcB.ptr<uint8_t>(2 * r), _srcB.ptr<uint8_t>(2 * r + 1), static_cast<unsigned>(_srcB.cols),
                        _dstB.ptr<uint8_t>(r), static_cast<unsigned>(_dstB.cols));
  // Counts the row just written, so this must follow the reduction of A; B is not counted.
  _table.countRow(row, outA, _dstA.cols);
}

RowOpResizeby4AndGenHistLUT::RowOpResizeby4AndGenHistLUT(RowOperationBase* parent, const cv::Mat& srcA,
                                                         const cv::Mat& srcB, cv::Mat& dstA, cv::Mat& dstB,
                                                         cv::Mat& lut)
    : PyramidLevelOperation(4, parent, srcA, srcB, dstA, dstB, lut) {}

void RowOpResizeby4AndGenHistLUT::perform(unsigned int row) {
  if (_dstA.cols <= 0) return;  // a level without pixels: nothing to reduce or count
  const int y = 4 * static_cast<int>(row);
  uint8_t* outA = _dstA.ptr<uint8_t>(static_cast<int>(row));
  // The same bound holds for four rows: 10 source rows give 2 output rows, and the last one reads
  // rows 4 to 7.
  lynScaleDownBy4PerRow(_srcA.ptr<uint8_t>(y), _srcA.ptr<uint8_t>(y + 1), _srcA.ptr<uint8_t>(y + 2),
                        _srcA.ptr<uint8_t>(y + 3), static_cast<unsigned>(_srcA.cols), outA,
                        static_cast<unsigned>(_dstA.cols));
  lynScaleDownBy4PerRow(_srcB.ptr<uint8_t>(y), _srcB.ptr<uint8_t>(y + 1), _srcB.ptr<uint8_t>(y + 2),
                        _srcB.ptr<uint8_t>(y + 3), static_cast<unsigned>(_srcB.cols),
                        _dstB.ptr<uint8_t>(static_cast<int>(row)), static_cast<unsigned>(_dstB.cols));
  _table.countRow(row, outA, _dstA.cols);
}

void schedulePyrLUTPipe(RowOperationBase& firstOp, std::vector<cv::Mat>& anchorPyramid,
                        std::vector<cv::Mat>& framePyramid, std::vector<cv::Mat>& tables) {
  // The constructors link the chain first -> 1 -> 2 -> 3. Level 2 reads level 0 and
  // level 3 reads level 1, neither of them its producer's output; the chain still
  // holds each row back until its source rows exist, because floor(H/2) >= 2 floor(H/4)
  // and floor(H/4) >= 2 floor(H/8).
  RowOpResizeby2AndGenHistLUT level1(&firstOp, anchorPyramid[0], framePyramid[0], anchorPyramid[1], framePyramid[1],
                                     tables[1]);
  RowOpResizeby4AndGenHistLUT level2(&level1, anchorPyramid[0], framePyramid[0], anchorPyramid[2], framePyramid[2],
                                     tables[2]);
  // Reads the size of anchorPyramid[1], which level1's constructor has set; constructed before
  // level1, this operation would see an image not yet allocated.
  RowOpResizeby4AndGenHistLUT level3(&level2, anchorPyramid[1], framePyramid[1], anchorPyramid[3], framePyramid[3],
                                     tables[3]);
  OperationPipeline pipeline;
  pipeline.addOperation(firstOp);
  pipeline.addOperation(level1);
  pipeline.addOperation(level2);
  pipeline.addOperation(level3);
  // The operations are locals linked by pointers, so the run has to be over before this function
  // returns.
  pipeline.run();
}

// For example, 4000 x 3000 planes at scale 4 give levels of 1000 x 750, 500 x 375, 250 x 187 and
// 125 x 93.
void buildRegistrationPyramids(const cv::Mat& anchor, const cv::Mat& frame, int scale,
                               std::vector<cv::Mat>& anchorPyramid, std::vector<cv::Mat>& framePyramid,
                               std::vector<cv::Mat>& tables) {
  // Sized before any operation is built, since the operations are given references to the elements
  // and a later resize could move them.
  anchorPyramid.resize(4);
  framePyramid.resize(4);
  tables.assign(4, cv::Mat());
  if (scale == 4) {
    RowOpResizeby4AndGenHistLUT level0(nullptr, anchor, frame, anchorPyramid[0], framePyramid[0], tables[0]);
    schedulePyrLUTPipe(level0, anchorPyramid, framePyramid, tables);
  } else if (scale == 2) {
    RowOpResizeby2AndGenHistLUT level0(nullptr, anchor, frame, anchorPyramid[0], framePyramid[0], tables[0]);
    schedulePyrLUTPipe(level0, anchorPyramid, framePyramid, tables);
  } else {
    anchorPyramid[0] = anchor;
    framePyramid[0] = frame;
    // Level 0 needs no reduction here, but its table is still made by a first operation, so the
    // chain has the same shape at each scale.
    RowOpGenHistLUT level0(anchorPyramid[0], tables[0]);
    schedulePyrLUTPipe(level0, anchorPyramid, framePyramid, tables);
  }
}

}  // namespace zaza
