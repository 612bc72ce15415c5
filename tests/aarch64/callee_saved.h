// Calls a function under known values in the callee-saved registers x19-x28 and d8-d15
// and tells whether it kept them. The trampoline is in callee_saved.cpp.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// Loads x19-x28 and d8-d15 from in, calls fn with x0-x7 = args[0..7] and args[8] as the
// first stack argument, stores the same registers to out after the call and returns
// fn's x0.
extern "C" uint64_t callWithSentinels(const void* fn, const uint64_t* args, const uint64_t* in, uint64_t* out);

namespace zaza_test {

// Calls fn with args (unused ones zero) under a distinct value in each callee-saved
// register, expects every value back afterwards (failures name the register and
// `what`) and returns fn's x0.
inline uint64_t callKeepingCalleeSaved(const void* fn, const uint64_t (&args)[9], const std::string& what) {
  uint64_t in[18], out[18];
  for (int i = 0; i < 18; ++i) in[i] = 0x0123456789ABCDEFull ^ (0x1111111111111111ull * static_cast<uint64_t>(i + 1));
  const uint64_t result = callWithSentinels(fn, args, in, out);
  for (int i = 0; i < 18; ++i) {
    EXPECT_EQ(in[i], out[i]) << what << (i < 10 ? " x" : " d") << (i < 10 ? 19 + i : i - 2);
  }
  return result;
}

}  // namespace zaza_test
