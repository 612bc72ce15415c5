// Sizing of the filter's work images. The filter object keeps four images that every
// chain reuses; each chain turns them into views of the size it needs at the origin
// of their allocations, so that a call allocates only when it needs more rows or
// columns than the buffer has. A view keeps its allocation's row stride: readers and
// writers of a work image address rows through the image's own stride.
#pragma once

#include <opencv2/core.hpp>

namespace zaza {

// Grows the view m to the whole allocation it is a view of. A matrix without pixels,
// dimensions or elements is left as it is.
void ajustRoiToParentBuf(cv::Mat& m);

// How a chain prepares a work image: the luma chain first widens it back to its whole
// allocation; the chroma chain takes its view out of the view it finds (the luma
// chain's of the same call).
enum class WorkImageStart { kWholeAllocation, kCurrentView };

// Makes m a rows x cols view at the origin of its allocation when it has at least that
// many rows and columns and 8 channels (its depth is not compared), without touching a
// pixel; otherwise allocates m anew as exactly rows x cols of `type`.
void prepareWorkImage(cv::Mat& m, int rows, int cols, int type, WorkImageStart start);

}  // namespace zaza
