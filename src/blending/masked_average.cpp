/*
 * Averages aligned frames into one luma and one chroma plane, each frame weighted by its motion
 * mask. Work goes by mask row: the masks become per-frame weights and their sum, the sum becomes a
 * reciprocal, and the output rows under that mask row are blended with both. perform handles all
 * mask rows but the last, which postprocess produces because the planes may end partway through
 * it. The row counts are shared state that postprocess overwrites, so it has to run after every
 * perform call has finished.
 */
#include "blending/masked_average.h"

#include <algorithm>
#include <cmath>

#include "blending/masked_average_rows.h"
#include "engine/operation_pipeline.h"

namespace zaza {
namespace {

constexpr int kRingRows = 8;
// A mask pixel covers 4 x 4 luma pixels or 2 x 2 chroma pairs, which is the relation checkInputs
// enforces, rounding up at the edges.
constexpr int kLumaRowsPerMaskRow = 4;
constexpr int kChromaRowsPerMaskRow = 2;

// Entries 0 and 1 are 0 (no such weight sum occurs: the anchor alone brings 3);
// entry S is 32768 / S rounded.
std::vector<int16_t> reciprocalTable() {
  std::vector<int16_t> table(32, 0);
  // Starting at 2 keeps the values within int16_t: 32768 / 2 is 16384, while 32768 / 1 would not
  // fit. For a sum of 3, 10922.67 + 0.5 truncates to 10923.
  for (int s = 2; s < 32; ++s) table[static_cast<size_t>(s)] = static_cast<int16_t>(std::trunc(32768.0 / s + 0.5));
  return table;
}

// 1082 luma rows need 271 mask rows, the last covering only two.
int ceilQuarter(int v) { return (v + 3) / 4; }

void checkInputs(const std::vector<cv::Mat>& frameY, const std::vector<cv::Mat>& frameVU,
                 const std::vector<cv::Mat>& masks) {
  CV_Assert(!masks.empty() && masks.size() <= RowOpAveUsingMotionMask::kMaxFrames);
  CV_Assert(frameY.empty() || frameY.size() == masks.size());
  CV_Assert(frameVU.empty() || frameVU.size() == masks.size());
  const cv::Size maskSize = masks[0].size();
  for (const cv::Mat& m : masks) CV_Assert(m.type() == CV_8UC1 && m.size() == maskSize);
  for (const cv::Mat& f : frameY) {
    CV_Assert(f.type() == CV_8UC1 && f.size() == frameY[0].size());
    CV_Assert(ceilQuarter(f.rows) == maskSize.height && ceilQuarter(f.cols) == maskSize.width);
  }
  for (const cv::Mat& f : frameVU) {
    CV_Assert(f.type() == CV_8UC2 && f.size() == frameVU[0].size());
    CV_Assert((f.rows + 1) / 2 == maskSize.height && (f.cols + 1) / 2 == maskSize.width);
  }
}

}  // namespace

// The base is initialized before checkInputs runs, so the row count has to cope with an empty mask
// list itself. It is one less than the mask's rows, leaving the last to postprocess.
RowOpAveUsingMotionMask::RowOpAveUsingMotionMask(const std::vector<cv::Mat>& frameY,
                                                 const std::vector<cv::Mat>& frameVU, const std::vector<cv::Mat>& masks,
                                                 cv::Mat& dstY, cv::Mat& dstVU)
    : RowOperationBase(masks.empty() || masks[0].rows < 1 ? 0u : static_cast<unsigned>(masks[0].rows - 1), 8, 0),
      _frameY(frameY),
      _frameVU(frameVU),
      _masks(masks) {
  checkInputs(_frameY, _frameVU, _masks);
  const int cols = _masks[0].cols;
  for (size_t i = 0; i < _masks.size(); ++i) _weightRings.emplace_back(kRingRows, cols, CV_8UC1);
  _recipRing = RowRing(kRingRows, cols, CV_16UC1);
  _weightSumRing = RowRing(kRingRows, cols, CV_8UC1);
  _recipTable = reciprocalTable();
  // Counts for a full mask row; a plane without frames gets 0, so its loop in _process does
  // nothing and its output is left as it was.
  _lumaRowCount = _frameY.empty() ? 0 : kLumaRowsPerMaskRow;
  _chromaRowCount = _frameVU.empty() ? 0 : kChromaRowsPerMaskRow;
  _rowsPerMaskRow = _frameY.empty() ? 0 : kLumaRowsPerMaskRow;
  if (!_frameY.empty()) dstY.create(_frameY[0].size(), CV_8UC1);
  if (!_frameVU.empty()) dstVU.create(_frameVU[0].size(), CV_8UC2);
  _dstY = dstY;
  _dstVU = dstVU;
}

RowOpAveUsingMotionMask::~RowOpAveUsingMotionMask() = default;

void RowOpAveUsingMotionMask::perform(unsigned int row) { _process(row); }

// With 1082 luma and 541 chroma rows under 271 mask rows, last is 270, leaving 1082 - 1080 = 2
// luma rows and 541 - 540 = 1 chroma row. A mask of one row is handled entirely here.
void RowOpAveUsingMotionMask::postprocess() {
  const int last = static_cast<int>(_numRows);  // the mask row left to produce
  if (!_frameY.empty()) _lumaRowCount = static_cast<uint32_t>(std::max(_dstY.rows - _rowsPerMaskRow * last, 0));
  if (!_frameVU.empty()) {
    _chromaRowCount = static_cast<uint32_t>(std::max(_dstVU.rows - kChromaRowsPerMaskRow * last, 0));
  }
  if (_lumaRowCount != 0 || _chromaRowCount != 0) _process(_numRows);
}

void RowOpAveUsingMotionMask::_process(unsigned int maskRow) {
  const unsigned int cols = static_cast<unsigned int>(_masks[0].cols);
  unsigned char* weightSum = _weightSumRing.store(maskRow);
  // The ring reuses its rows, and the sum builds up over the frames, so it must start from 0.
  std::fill(weightSum, weightSum + cols, 0);
  for (size_t i = 0; i < _masks.size(); ++i) {
    maskWeightsPerRow(_masks[i].ptr(static_cast<int>(maskRow)), cols, _weightRings[i].store(maskRow), weightSum);
  }
  // Valid only once the last frame's weights are in the sum.
  uint16_t* recip = _recipRing.store<uint16_t>(maskRow);
  weightReciprocalsPerRow(weightSum, cols, _recipTable.data(), recip);

  // One output row of n bytes from the same row of every frame's plane.
  auto blendRow = [&](const std::vector<cv::Mat>& frames, cv::Mat& dst, int y, unsigned int n) {
    // checkInputs bounds the frame count by kMaxFrames, which keeps these arrays from overflowing.
    const unsigned char* rows[kMaxFrames];
    const unsigned char* weights[kMaxFrames];
    for (size_t i = 0; i < frames.size(); ++i) {
      rows[i] = frames[i].ptr(y);
      weights[i] = _weightRings[i].load(maskRow);
    }
    blendWeightedPerRow(rows, weights, frames.size(), n, _recipRing.load<uint16_t>(maskRow), dst.ptr(y));
  };
  const int lumaFirst = static_cast<int>(maskRow) * _rowsPerMaskRow;
  for (uint32_t k = 0; k < _lumaRowCount; ++k) {
    blendRow(_frameY, _dstY, lumaFirst + static_cast<int>(k), static_cast<unsigned int>(_dstY.cols));
  }
  const int chromaFirst = static_cast<int>(maskRow) * kChromaRowsPerMaskRow;
  for (uint32_t k = 0; k < _chromaRowCount; ++k) {
    // Counted in bytes, two per chroma pair. Two pairs, like four luma pixels, make 4 bytes per
    // mask column, so one kernel serves both planes.
    blendRow(_frameVU, _dstVU, chromaFirst + static_cast<int>(k), static_cast<unsigned int>(2 * _dstVU.cols));
  }
}

void lynWeightedAverageUsingMask(const std::vector<cv::Mat>& lumaCrops, const std::vector<cv::Mat>& chromaCrops,
                                 const std::vector<cv::Mat>& motionMasks, cv::Mat& outY, cv::Mat& outVU) {
  // Frames beyond the shortest list or kMaxFrames are dropped; if either crop list is empty, the
  // outputs stay untouched.
  const size_t count = std::min({lumaCrops.size(), chromaCrops.size(), RowOpAveUsingMotionMask::kMaxFrames});
  if (count == 0) return;
  CV_Assert(motionMasks.size() >= count);
  // Copies headers only; the pixels are shared with the caller's crops.
  const std::vector<cv::Mat> frameY(lumaCrops.begin(), lumaCrops.begin() + static_cast<long>(count));
  const std::vector<cv::Mat> frameVU(chromaCrops.begin(), chromaCrops.begin() + static_cast<long>(count));
  const std::vector<cv::Mat> masks(motionMasks.begin(), motionMasks.begin() + static_cast<long>(count));
  OperationPipeline pipeline;
  pipeline.addOperation<RowOpAveUsingMotionMask>(frameY, frameVU, masks, outY, outVU);
  pipeline.run();
}

}  // namespace zaza
