// The tone curve applied to quarter-size grey levels before the motion test: the
// built-in brightening curve (dark tones lifted strongly, mid tones mildly, bright
// tones unchanged) or the identity, read with its input shifted by a brightness shift.
#pragma once

#include <mutex>
#include <vector>

namespace zaza {

// Takes whether to use the built-in curve (else the identity) and a brightness shift;
// returns the 256 entries out[i] = base[clamp(i + s, 0, 255)], s being the shift
// rounded to the nearest integer, ties to even. A positive shift (a frame darker than
// the anchor) reads the curve further up. Safe to call from any thread.
std::vector<unsigned char> generateLutBrightening(bool useBrighteningCurve, float shift);

namespace brightening_detail {

// A curve table built on first use under a one-time guard and kept until exit; an
// exception while building leaves it unbuilt for the next call to retry.
class OnceBuiltCurve {
 public:
  const std::vector<unsigned char>& get();
  int builds() const { return _builds; }

 private:
  std::once_flag _once;
  std::vector<unsigned char> _curve;
  int _builds = 0;
};

// The process's built-in curve.
OnceBuiltCurve& builtInCurve();

}  // namespace brightening_detail
}  // namespace zaza
