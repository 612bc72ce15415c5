// One fuzzed call of the process entry and its checks, shared by the process
// harness and the configuration harness: a burst of 1 to 12 frames (now and then
// none) of any extent from 0 to 700, strides from the input, planes sharing buffers
// with each other and with the outputs, rectangles inside, outside, degenerate and
// overflowing, and pixel contents of one scene.
#pragma once

#include "fuzz_input.h"
#include "orvix_zaza_t4.h"

namespace zaza_fuzz {

// Builds the call from the input, runs it on the instance (or on a null handle when
// the input says so) and aborts with a finding when the status or an output is
// impossible.
void fuzzProcessCall(FuzzInput& in, ZazaHandle handle);

}  // namespace zaza_fuzz
