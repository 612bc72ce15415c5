// The random index sampler of the robust homography fit.
//
// A multiply-with-carry generator on a 64-bit state: next state = (state mod 2^32) *
// 4164903690 + floor(state / 2^32), each value the low 32 bits of the new state. It is
// the generator that OpenCV's cv::RNG uses, with cv::RNG's default seed and its way of
// drawing an integer from a range, but it is our own so that the sequence of samples,
// and therefore the fitted model, cannot change with the OpenCV version.
#pragma once

#include <cstdint>

namespace zaza {

class RandomSampler {
 public:
  static constexpr uint64_t kSeed = 0xFFFFFFFFu;
  static constexpr uint64_t kMultiplier = 4164903690u;

  uint32_t next() {
    _state = (_state & 0xFFFFFFFFu) * kMultiplier + (_state >> 32);
    return static_cast<uint32_t>(_state);
  }

  // An integer from [lo, hi): lo itself when the range is empty (no value is drawn
  // then), else lo + value mod (hi - lo).
  int uniform(int lo, int hi) {
    if (hi == lo) return lo;
    return static_cast<int>(next() % static_cast<uint32_t>(hi - lo) + static_cast<uint32_t>(lo));
  }

  uint64_t state() const { return _state; }

 private:
  uint64_t _state = kSeed;
};

}  // namespace zaza
