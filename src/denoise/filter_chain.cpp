/*
 * Queues the recursive passes in the order they depend on each other. The weights are squared
 * cumulatively, so iteration i works with weights squared i - 1 times; three iterations queue 3 +
 * 2 * 5 = 13 operations.
 */
#include "denoise/filter_chain.h"

#include "denoise/link_weights.h"
#include "denoise/recursive_passes.h"

namespace zaza {

void appendRecursivePasses(OperationPipeline& pipeline, cv::Mat& img, cv::Mat& hort, cv::Mat& vert, int iterations) {
  pipeline.addOperation<RowOpIIRHort>(img, hort, 1);
  pipeline.addOperation<RowOpIIRVertDown>(img, vert, 0);
  pipeline.addOperation<RowOpIIRVertUp>(img, vert);
  for (int i = 2; i <= iterations; ++i) {
    pipeline.addOperation<RowOpSquareAlphaMask>(hort, 0);
    pipeline.addOperation<RowOpIIRHort>(img, hort, 1);
    pipeline.addOperation<RowOpSquareAlphaMask>(vert, 0);
    pipeline.addOperation<RowOpIIRVertDown>(img, vert, 1);
    pipeline.addOperation<RowOpIIRVertUp>(img, vert);
  }
}

}  // namespace zaza
