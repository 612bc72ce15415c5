// Runs the process entry with other stages than the library's for the length of a
// scope: stubs that record what the driver hands them, or the library's stages with
// one of them replaced.
#pragma once

#include <utility>

#include "blending/zaza_process.h"

namespace zaza_test {

class ScopedStages {
 public:
  explicit ScopedStages(zaza::ProcessStages stages) : _stages(std::move(stages)) {
    zaza::setProcessStagesForTesting(&_stages);
  }
  ~ScopedStages() { zaza::setProcessStagesForTesting(nullptr); }
  ScopedStages(const ScopedStages&) = delete;
  ScopedStages& operator=(const ScopedStages&) = delete;

 private:
  zaza::ProcessStages _stages;
};

}  // namespace zaza_test
