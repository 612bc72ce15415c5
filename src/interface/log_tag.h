// Log tag of the exported entries.
#pragma once

#include "platform/android_log.h"

namespace zaza {

constexpr const char* kWrapperLogTag = "tolumfnrwrapper";

}  // namespace zaza
