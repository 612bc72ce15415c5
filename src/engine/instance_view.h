// What the registration and process drivers read and write of their instance: the
// abort flag, the registration confidence with its mutex, and the confidence divisor.
// The instance record itself stays in the interface folder; the drivers take this view.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace zaza {

struct InstanceView {
  const std::atomic<uint8_t>* abortRequested = nullptr;
  float* transformConfidence = nullptr;
  const uint32_t* confidenceDivisor = nullptr;  // frames of the burst (nSharpestFramesSelected)
  std::mutex* confidenceMutex = nullptr;

  bool abortSet() const { return abortRequested->load() != 0; }

  uint32_t divisor() const { return *confidenceDivisor; }

  // The confidence, read under the instance mutex.
  float confidence() const {
    std::lock_guard<std::mutex> lock(*confidenceMutex);
    return *transformConfidence;
  }

  // One read-modify-write of the confidence under the instance mutex: it becomes
  // update(old); returns the new value.
  template <class Update>
  float updateConfidence(Update&& update) const {
    std::lock_guard<std::mutex> lock(*confidenceMutex);
    *transformConfidence = update(*transformConfidence);
    return *transformConfidence;
  }
};

}  // namespace zaza
