// Views and allocations of the filter's work images.
#include "denoise/work_image.h"

namespace zaza {

void ajustRoiToParentBuf(cv::Mat& m) {
  if (m.data == nullptr || m.dims == 0 || m.total() == 0) return;
  cv::Size whole;
  cv::Point ofs;
  m.locateROI(whole, ofs);
  // With a non-zero offset the bottom and right amounts overshoot, and adjustROI clips them to the
  // allocation.
  m.adjustROI(ofs.y, whole.height - m.rows, ofs.x, whole.width - m.cols);
}

void prepareWorkImage(cv::Mat& m, int rows, int cols, int type, WorkImageStart start) {
  // Widening comes before the size test; otherwise a view left small by an earlier call would
  // force a new allocation.
  if (start == WorkImageStart::kWholeAllocation) ajustRoiToParentBuf(m);
  if (m.dims == 2 && m.rows >= rows && m.cols >= cols && m.channels() == 8) {
    m = cv::Mat(m, cv::Rect(0, 0, cols, rows));
  } else {
    m.create(rows, cols, type);
  }
}

}  // namespace zaza
