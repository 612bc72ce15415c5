// Pieces shared by the luma and chroma chains of the filter.
#pragma once

#include <opencv2/core.hpp>

#include "engine/operation_pipeline.h"

namespace zaza {

// A matrix that holds pixels: data, at least one dimension and a non-zero element
// count. A mask that does not is no mask.
inline bool holdsPixels(const cv::Mat& m) { return m.data != nullptr && m.dims > 0 && m.total() > 0; }

// Appends the recursive passes of `iterations` iterations over img with the horizontal
// and vertical weights: horizontal, downward and upward pass, and before every further
// iteration the squaring of each weight image ahead of the passes that use it.
void appendRecursivePasses(OperationPipeline& pipeline, cv::Mat& img, cv::Mat& hort, cv::Mat& vert, int iterations);

}  // namespace zaza
