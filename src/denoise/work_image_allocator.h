// Where the filter's work images get their pixels. At 12 MP the three large images take
// about 45 MB that one process call writes and frees at its end; in 4 KiB pages that is
// some 11000 first-touch faults taken by the pool's workers inside the first filter
// call and as many pages to unmap, 5 to 7 ms, when the filter object is released.
// The allocator maps each large image on its own, aligned to 2 MiB and marked for
// transparent huge pages, and touches one byte of every 2 MiB on the allocating thread,
// so that the image comes in a few dozen faults before any worker writes it (workers
// racing for the same huge page would each clear one) and unmaps as a few dozen pages.
// The pixels are the same either way: no chain reads a work image before it writes it.
#pragma once

#include <opencv2/core.hpp>

namespace zaza {

// The process-wide allocator of work images. Small images, a failed mapping and
// builds with the address sanitizer (which watches only its own heap) take the
// default allocator.
cv::MatAllocator* workImageAllocator();

// Whether this build maps large work images of its own (false under the address sanitizer).
bool workImageMappings();

}  // namespace zaza
