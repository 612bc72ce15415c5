// Choice of one corner per grid cell: the strongest FAST-9 corner of the cell, the
// first in raster order among equals, found with a candidate list of fixed capacity.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zaza {

// Searches the candidate pixels origin + (x, y), 3 <= x < 3 + width, 3 <= y < 3 + height,
// of the image whose pixel (0, 0) of the cell's origin is at `origin` (rows `stride`
// bytes apart). Candidates passing FAST-9 at `threshold` are listed, up to
// `maxCandidates`; a full list raises the threshold above its best score and the cell
// is scanned again, so the result is the cell's strongest corner. `candidates` holds
// 2 * maxCandidates entries and `scores` maxCandidates (per-row scratch). On success
// writes the corner's offset (x, y) from the origin and returns true.
bool findCellCorner(const uint8_t* origin, size_t stride, int width, int height, int threshold, int maxCandidates,
                    uint32_t* candidates, uint32_t* scores, int& cornerX, int& cornerY);

}  // namespace zaza
