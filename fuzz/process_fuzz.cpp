// Fuzzes the process entry on a configured instance (see process_call.h for the
// bursts it builds), after the sharpness selection has set the divisor now and then.
#include <cstdint>

#include "fuzz_input.h"
#include "fuzz_instance.h"
#include "process_call.h"

using namespace zaza_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  FuzzInstance instance;
  Mfnrjmf9K6K5NQ(instance.handle(), false, 0, 0, 0.5f, 0.5f, 1.0f, 1.0f);
  fuzzProcessCall(in, instance.handle());
  return 0;
}
