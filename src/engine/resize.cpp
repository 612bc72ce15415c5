#include "engine/resize.h"

#include <cmath>
#include <cstdint>
#include <opencv2/imgproc.hpp>

#include "engine/operation_pipeline.h"
#include "engine/saturate.h"
#include "engine/scale_down.h"

namespace zaza {
namespace {

// Reduces `source` by 4 or by 2 when that stays at or above `size`; the result is `dst`'s
// own buffer when it could be written there, else a new image, or `source` itself when no
// reduction applies.
template <typename By4, typename By2>
cv::Mat reduce(const cv::Mat& source, const cv::Mat& dst, cv::Size size, bool onPool) {
  cv::Mat reduced = dst;
  OperationPipeline pipeline;
  if (size.width <= (source.cols + 3) / 4 && size.height <= (source.rows + 3) / 4) {
    pipeline.addOperation<By4>(source, reduced);
  } else if (size.width <= (source.cols + 1) / 2 && size.height <= (source.rows + 1) / 2) {
    pipeline.addOperation<By2>(source, reduced);
  } else {
    return source;
  }
  if (onPool) {
    pipeline.run();
  } else {
    pipeline.runSequential();
  }
  return reduced;
}

}  // namespace

void lynResize(const cv::Mat& src, cv::Mat& dst, cv::Size dsize, double, double, int, int) {
  // Holds the source's pixels for the whole call, also when dst is src and is re-created.
  const cv::Mat source = src;

  if (static_cast<int64_t>(dsize.width) * dsize.height == 0) {
    dsize = cv::Size(truncToInt32(std::ceil(source.cols * 0.25)), truncToInt32(std::ceil(source.rows * 0.25)));
  }
  const int type = source.type();
  dst.create(dsize, type);

  const bool shrinks = dsize.width < source.cols && dsize.height < source.rows;
  if (shrinks && (type == CV_8UC1 || type == CV_8UC2)) {
    const cv::Mat reduced =
        type == CV_8UC1 ? reduce<RowOpScaleDownBy4u8, RowOpScaleDownBy2u8>(source, dst, dsize, false)
                        : reduce<RowOp2ChannelScaleDownBy4u8, RowOp2ChannelScaleDownBy2u8>(source, dst, dsize, true);
    if (reduced.size() == dsize) {
      if (reduced.data != dst.data) reduced.copyTo(dst);
    } else {
      cv::resize(reduced, dst, dsize, 0, 0, cv::INTER_AREA);
    }
    return;
  }

  // An empty source asked for an empty size (its quarter size has zero area when one
  // side is 0): dst is already that empty image, and there is nothing to interpolate.
  if (source.empty() && dst.empty()) return;
  if (dsize == source.size()) {
    if (dst.data != source.data) source.copyTo(dst);
  } else {
    cv::resize(source, dst, dsize, 0, 0, cv::INTER_AREA);
  }
}

}  // namespace zaza
