// An instance for one fuzzed call, created and destroyed through the public entries.
#pragma once

#include <opencv2/core.hpp>

#include "fuzz_check.h"
#include "orvix_zaza_t4.h"

namespace zaza_fuzz {

class FuzzInstance {
 public:
  FuzzInstance() : _handle(Mfnry303()) {
    // OpenCV's own work stays on the calling thread: its threads are not
    // instrumented for the thread sanitizer, which the replay also runs under.
    static const bool serial = (cv::setNumThreads(0), true);
    (void)serial;
    ZAZA_FUZZ_CHECK(_handle != nullptr, "create returned null");
  }
  ~FuzzInstance() { Mfnry404(_handle); }
  FuzzInstance(const FuzzInstance&) = delete;
  FuzzInstance& operator=(const FuzzInstance&) = delete;

  ZazaHandle handle() const { return _handle; }

 private:
  ZazaHandle _handle;
};

}  // namespace zaza_fuzz
