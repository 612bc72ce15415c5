// The luma chain: guide differences and link weights, the packing of the plane, the
// recursive passes and the write-back, as one pipeline run.
#include <memory>

#include "denoise/dt_filter.h"
#include "denoise/filter_chain.h"
#include "denoise/link_weights.h"
#include "denoise/luma_gradients.h"
#include "denoise/luma_layout.h"
#include "denoise/mask_ring.h"

namespace zaza {

void LynDTFilter::_filterY(const cv::Mat& guide, const cv::Mat& srcY, const cv::Mat& mask, cv::Mat& dstY,
                           double sigmaSpatial, double sigmaRange, int iterations, bool) {
  // An even tile height for every even plane height: the passes take rows in pairs.
  const int overlap = srcY.rows % 4 == 0 ? 6 : 7;
  const bool hasMask = holdsPixels(mask);
  // Without a mask the weights get none, whatever the ring holds from an earlier call.
  const cv::Mat noMask;
  const cv::Mat& ring = hasMask ? _maskRing : noMask;

  OperationPipeline p;
  if (hasMask) {
    p.linkAndAppend(
        std::make_shared<RowOpInterleave1ChInto8Ch<true>>(mask, guide.size(), _maskRing, overlap, kMaskRingRows));
  }
  p.linkAndAppend(std::make_shared<RowOpGradientYAndInterleave1Ch>(guide, _alphaMaskVert, overlap));
  p.addOperation<RowOpCalcWeight>(_alphaMaskVert, _lutBase, _lutSlope, iterations, sigmaSpatial, sigmaRange,
                                  _alphaMaskVert, ring, kMaskRingRows);
  p.linkAndAppend(std::make_shared<RowOpGradientXAndInterleave1Ch>(guide, _alphaMaskHort, overlap));
  p.addOperation<RowOpCalcWeight>(_alphaMaskHort, _lutBase, _lutSlope, iterations, sigmaSpatial, sigmaRange,
                                  _alphaMaskHort, ring, kMaskRingRows);
  p.linkAndAppend(std::make_shared<RowOpInterleave1ChInto8Ch<false>>(srcY, _interleavedImg, overlap));
  appendRecursivePasses(p, _interleavedImg, _alphaMaskHort, _alphaMaskVert, iterations);
  dstY.create(srcY.rows, srcY.cols, CV_8UC1);
  p.linkAndAppend(std::make_shared<RowOpDeinterleave8ChInto1Ch>(_interleavedImg, dstY, overlap));
  // In parallel, not sequentially: the mask operation would run all its rows ahead of
  // the weights and lap the ring.
  p.run();
}

}  // namespace zaza
