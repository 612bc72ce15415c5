// The filter's mask ring: tile rows of the quarter-resolution mask, packed in the
// eight-lane layout, tile row r in ring row r mod kMaskRingRows. The mask operation
// can run well ahead of the weight operations that read it under the schedule's
// claim rules, so the ring is deep enough that a row is never overwritten before
// both weight operations have read it.
#pragma once

namespace zaza {

constexpr int kMaskRingRows = 128;

}  // namespace zaza
