// The process entry's test seam.
#pragma once

#include <functional>

namespace zaza {

// Tests: called, when set, just before the process entry's abort check 1 and 2 with
// the check's number. Set it only while no process call runs.
void setProcessEntryCheckHookForTesting(std::function<void(int checkPoint)> hook);

}  // namespace zaza
