// The FAST-9 prescreen over a run of pixels of one row: for each pixel, whether it may
// still be a corner at the threshold (fast9MayBeCorner), computed 16 pixels a step on
// vectors where the circles of a whole step lie inside the image.
#pragma once

#include <cstddef>

namespace zaza {

// The byte offsets of the 16 circle pixels from their centre, for rows `stride` apart.
void fast9CircleOffsets(unsigned int stride, ptrdiff_t offsets[16]);

// pass[i] = 1 when pixel first + i may be a FAST-9 corner at `threshold`, else 0, for
// i < count. `offsets` are fast9CircleOffsets(stride). `available` (>= count) is the
// number of pixels from `first` on whose circles lie inside the image: vector steps
// never read beyond those circles.
void fast9PrescreenRow(const unsigned char* first, const ptrdiff_t offsets[16], unsigned int stride, int threshold,
                       int count, int available, unsigned char* pass);

namespace fast9_detail {
// The same, one pixel at a time: the definition the vector steps reproduce.
void prescreenRowReference(const unsigned char* first, unsigned int stride, int threshold, int count,
                           unsigned char* pass);
}  // namespace fast9_detail

}  // namespace zaza
