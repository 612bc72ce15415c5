// The masked temporal average of a burst: every output pixel is the mean of the
// frames' pixels at that place, each frame weighted by its motion mask there (weight
// 3 where static, down to 0 where moving; the anchor's mask is all static), rounded to
// nearest. At most ten frames, the anchor first.
#pragma once

#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

#include "engine/row_operation.h"
#include "engine/row_ring.h"

namespace zaza {

// Row r of this operation is mask row r: the 4 luma rows 4r .. 4r + 3 and the 2 chroma
// rows 2r, 2r + 1 of the output crops that it covers. Triple (M - 1, 8, 0) for masks of
// M rows: the last mask row, whose luma and chroma rows may be fewer, is produced by
// postprocess. Per-row scratch lives in 8-row rings indexed by the mask row.
//
// Takes the luma crops (CV_8UC1, H x W, even sizes) and the chroma crops (CV_8UC2,
// H/2 x W/2) of up to ten frames, their masks (CV_8UC1, ceil(H/4) x ceil(W/4)), and the
// output crops, which it creates with the crops' size and type (keeping the caller's
// pixels when they already have them). Either crop vector may be empty, which leaves
// that plane alone.
class RowOpAveUsingMotionMask : public RowOperationBase {
 public:
  static constexpr size_t kMaxFrames = 10;

  RowOpAveUsingMotionMask(const std::vector<cv::Mat>& frameY, const std::vector<cv::Mat>& frameVU,
                          const std::vector<cv::Mat>& masks, cv::Mat& dstY, cv::Mat& dstVU);
  ~RowOpAveUsingMotionMask() override;

  void perform(unsigned int row) override;
  // Sets the row counts of the last mask row to what is left of the planes, and
  // produces it.
  void postprocess() override;

  std::vector<cv::Mat> _frameY;
  std::vector<cv::Mat> _frameVU;
  std::vector<cv::Mat> _masks;
  std::vector<int16_t> _recipTable;   // Q15 reciprocal of each weight sum 0 .. 31
  std::vector<RowRing> _weightRings;  // per mask: the weights of a mask row
  cv::Mat _dstY;
  cv::Mat _dstVU;
  RowRing _recipRing;      // CV_16UC1: reciprocal of each mask pixel's weight sum
  RowRing _weightSumRing;  // CV_8UC1: weight sum of each mask pixel
  int32_t _rowsPerMaskRow;
  uint32_t _lumaRowCount;
  uint32_t _chromaRowCount;

 private:
  void _process(unsigned int maskRow);
};

// The averaging stage: the first min(luma crops, chroma crops, 10) frames (the anchor
// and up to nine more) averaged under their masks into the output crops, on one
// pipeline run. The callers' vectors are not changed. Takes the masks of at least as
// many frames.
void lynWeightedAverageUsingMask(const std::vector<cv::Mat>& lumaCrops, const std::vector<cv::Mat>& chromaCrops,
                                 const std::vector<cv::Mat>& motionMasks, cv::Mat& outY, cv::Mat& outVU);

}  // namespace zaza
