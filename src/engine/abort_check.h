// The check every abort point makes: one atomic load of the instance's abort flag,
// and, when it is set, the "Aborting" line under the caller's tag and name.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/android_log.h"

namespace zaza {

inline bool abortLogged(const std::atomic<uint8_t>& flag, const char* tag, const char* name) {
  if (flag.load() == 0) return false;
  __android_log_print(ZAZA_LOG_ERROR, tag, "\n Aborting: ZAZA %s", name);
  return true;
}

}  // namespace zaza
