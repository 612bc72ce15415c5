// Fuzzes the configuration entry with any tuning values (NaN, infinities, negative,
// huge, tiny, raw bit patterns; any integer for the two registration switches),
// configured once or twice (a strength of 0 keeps a value of the first), followed by
// one process call that reads what the configuration made of them.
#include <cstdint>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "fuzz_instance.h"
#include "process_call.h"

using namespace zaza_fuzz;

namespace {

void configure(FuzzInput& in, ZazaHandle handle) {
  const bool gyro = in.flag();
  const int32_t desc = in.anyInt();
  const int32_t mode = in.anyInt();
  const float deghosting = in.tuning();
  const float smoothing = in.tuning();
  const float dtfY = in.tuning();
  const float dtfChroma = in.tuning();
  const uint32_t status = Mfnrjmf9K6K5NQ(handle, gyro, desc, mode, deghosting, smoothing, dtfY, dtfChroma);
  ZAZA_FUZZ_CHECK(status == ZAZA_OK, "configuration: status %#x", status);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  FuzzInstance instance;
  configure(in, instance.handle());
  if (in.chance(64)) configure(in, instance.handle());
  fuzzProcessCall(in, instance.handle());
  return 0;
}
