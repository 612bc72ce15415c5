// The chroma chain: guide differences at the even guide rows and columns and link
// weights, the packing of the V, U plane, the recursive passes and the write-back, as
// one pipeline run.
#include <memory>

#include "denoise/chroma_gradients.h"
#include "denoise/chroma_layout.h"
#include "denoise/dt_filter.h"
#include "denoise/filter_chain.h"
#include "denoise/link_weights.h"
#include "denoise/mask_ring.h"

namespace zaza {

void LynDTFilter::_filterVU(const cv::Mat& guide, const cv::Mat& srcVU, const cv::Mat& mask, cv::Mat& dstVU,
                            double sigmaSpatial, double sigmaRange, int iterations, bool) {
  const cv::Size tile = chromaTileSize(srcVU.size());
  const bool hasMask = holdsPixels(mask);
  const cv::Mat noMask;
  // Both weight operations get this reference: the mask ring filled by the first operation, or an
  // empty image when there is no mask.
  const cv::Mat& ring = hasMask ? _maskRing : noMask;
  int ringRows = kMaskRingRows;

  OperationPipeline p;
  if (hasMask) {
    p.linkAndAppend(std::make_shared<RowOpInterleaveQtrMaskVU>(mask, srcVU.size(), tile, _maskRing, ringRows));
  }
  // A tile of N rows has N - 1 vertical links, so 60 rows give 59 rows of differences. The
  // constructor allocates _alphaMaskVert at once, so it has to come before the weight operation
  // that is handed the same image.
  p.linkAndAppend(std::make_shared<RowOpResizeGradientYAndInterleave2Ch>(guide, cv::Size(tile.width, tile.height - 1),
                                                                         _alphaMaskVert));
  // Source and destination are the same image: the differences are replaced by link weights in
  // place.
  p.addOperation<RowOpCalcWeight>(_alphaMaskVert, _lutBase, _lutSlope, iterations, sigmaSpatial, sigmaRange,
                                  _alphaMaskVert, ring, ringRows);
  // Here the width is one less, for the links between neighbouring columns.
  p.linkAndAppend(std::make_shared<RowOpResizeGradientXAndInterleave2Ch>(guide, cv::Size(tile.width - 1, tile.height),
                                                                         _alphaMaskHort));
  p.addOperation<RowOpCalcWeight>(_alphaMaskHort, _lutBase, _lutSlope, iterations, sigmaSpatial, sigmaRange,
                                  _alphaMaskHort, ring, ringRows);
  p.linkAndAppend(std::make_shared<RowOpInterleave2ChInto8Ch>(srcVU, tile, _interleavedImg));
  // Appended after both weight operations and the packing, since the passes work on the packed
  // image with both sets of weights.
  appendRecursivePasses(p, _interleavedImg, _alphaMaskHort, _alphaMaskVert, iterations);
  // Allocates only when size or type differ, and must precede the write-back, which is given this
  // image.
  dstVU.create(srcVU.rows, srcVU.cols, CV_8UC2);
  p.linkAndAppend(std::make_shared<RowOpDeinterleave8ChInto2Ch>(_interleavedImg, dstVU, srcVU.size()));
  p.run();
}

}  // namespace zaza
