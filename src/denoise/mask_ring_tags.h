// Which tile row each row of a filter's mask ring holds.
//
// A chain's mask operation writes tile row r of the mask into ring row
// r mod kMaskRingRows, and the two weight operations read it there later. The mask
// operation writes through a RowRing over the ring's pixels; in checked builds
// (sanitizer and debug builds, see kRowRingChecked) that ring records the tile row each
// ring row holds, and the mask operation publishes it for as long as it lives, keyed by
// the ring's pixels. A weight operation looks it up once, in its constructor, with
// maskRingTags(mask) and then reads mask row r with load<int16_t>(r): a ring row
// already overwritten by a later tile row (or never written) throws std::logic_error
// instead of handing out another row's mask.
#pragma once

#include <memory>
#include <opencv2/core.hpp>

#include "engine/row_ring.h"

namespace zaza {

// The tagged ring of the live mask operation that writes `ring` (the same pixels, at
// the same origin); null in unchecked builds, for an empty matrix, and when no mask
// operation writing `ring` exists.
std::shared_ptr<const RowRing> maskRingTags(const cv::Mat& ring);

// The writer's side: a RowRing over the mask ring `ring`, published while this object
// lives (checked builds only).
class PublishedMaskRing {
 public:
  PublishedMaskRing() = default;
  explicit PublishedMaskRing(const cv::Mat& ring);
  ~PublishedMaskRing();
  PublishedMaskRing(const PublishedMaskRing&) = delete;
  PublishedMaskRing& operator=(const PublishedMaskRing&) = delete;

  RowRing& ring() { return *_ring; }

 private:
  std::shared_ptr<RowRing> _ring;
};

}  // namespace zaza
