// RowOpWarp: warps one NV21 frame (luma plane and interleaved V,U plane) through a
// homography into destination planes, two luma rows and one chroma row per task.
// The homography maps destination luma coordinates to source luma coordinates.
#pragma once

#include <opencv2/core.hpp>

#include "engine/row_operation.h"

namespace zaza {

// The luma homography (3x3) expressed for chroma pairs, i.e. for coordinates at half the
// resolution in both directions: the translations h2, h5 halved, the perspective terms
// h6, h7 doubled, a single-precision 3x3 matrix of its own.
cv::Mat chromaHomography(const cv::Mat& lumaHomography);

class RowOpWarp : public RowOperationBase {
 public:
  // srcVU may be empty: then only luma is warped. The homography is a 3x3 matrix, used as
  // it is when single precision and continuous, else converted. The destination planes
  // must already have their sizes (dstVU: pairs, may be empty) and must not overlap the
  // sources. One row per two luma rows, the last one alone for an odd height.
  RowOpWarp(const cv::Mat& srcY, const cv::Mat& srcVU, const cv::Mat& homography, const cv::Mat& dstY,
            const cv::Mat& dstVU);

  void perform(unsigned int row) override;

  cv::Mat _srcY;
  cv::Mat _srcVU;
  cv::Mat _homographyY;
  cv::Mat _homographyVU;
  cv::Mat _dstY;
  cv::Mat _dstVU;
};

}  // namespace zaza
