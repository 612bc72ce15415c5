// The row chain of one pyramid level's keypoints: the equalisation of the anchor level
// feeding the grid keypoint operation that finds a corner per cell and tracks it.
#pragma once

#include <opencv2/core.hpp>

#include "engine/operation_pipeline.h"
#include "registration/coarse_to_fine_models.h"

namespace zaza {

// Where the chain writes, one entry per cell of the grid (see RowOpGenKptsPerRow).
struct CellKeypoints {
  cv::Point2f* ptsA;
  cv::Point2f* ptsB;
  unsigned char* found;
};

// Appends to `pipeline`, linked after each other: the equalisation of anchor level A
// through `table` into `equalized` (created by the caller with A's size and type), and
// the keypoints of `grid` on `equalized`, tracked from A into frame level B through
// the homography H (plain or warped tracking; limited to where a non-empty mask is
// not 0). The matrices must outlive the pipeline's runs.
void appendLevelKeypointChain(OperationPipeline& pipeline, const cv::Mat& A, const cv::Mat& B, const cv::Mat& table,
                              const cv::Mat& equalized, const CellGrid& grid, const cv::Mat& H, const cv::Mat& mask,
                              bool warped, const CellKeypoints& out);

}  // namespace zaza
