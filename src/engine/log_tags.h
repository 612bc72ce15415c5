// The library's three log tags: the exported entries, the two drivers, and the inner
// stages (feature matching, fitting, refinement, the warp, motion masks, the filter).
#pragma once

#include "platform/android_log.h"

namespace zaza {

constexpr const char* kWrapperLogTag = "tolumfnrwrapper";
constexpr const char* kDriverLogTag = "tolumfnr";
constexpr const char* kInnerLogTag = "zq";

}  // namespace zaza
