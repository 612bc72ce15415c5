/*
 * Appends two linked row operations to a pipeline, an equalisation and the keypoint search that
 * consumes its rows.
 */
#include "registration/level_keypoint_chain.h"

#include "registration/eq_hist.h"
#include "registration/grid_keypoints.h"

namespace zaza {

void appendLevelKeypointChain(OperationPipeline& pipeline, const cv::Mat& A, const cv::Mat& B, const cv::Mat& table,
                              const cv::Mat& equalized, const CellGrid& grid, const cv::Mat& H, const cv::Mat& mask,
                              bool warped, const CellKeypoints& out) {
  pipeline.addOperation<RowOpEqHist>(A, equalized, table);
  // Has to come second: corners are found on the rows the equalisation writes, while A supplies
  // the pixels for tracking.
  pipeline.addOperation<RowOpGenKptsPerRow>(equalized, A, B, out.ptsA, out.ptsB, out.found, H, grid.cellSize, grid.nX,
                                            grid.nY, grid.lastWidth, grid.lastHeight, mask, warped);
}

}  // namespace zaza
