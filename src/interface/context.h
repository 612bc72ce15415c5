// The instance record behind the host's handle, and the settings records that the
// configuration fills for registration and for the process stage.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/instance_view.h"
#include "engine/settings_records.h"

namespace zaza {

// Everything one instance keeps between calls. Confidence and divisor stay 0 until
// the first configuration.
struct ZazaContext {
  uint8_t initialized = 0;
  ZazaRegisterStates registerStates;
  ZazaDeghostingStates deghostingStates;
  ZazaDtfStates dtfStates;
  std::atomic<uint8_t> abortRequested{0};
  std::atomic<uint8_t> frameRunning{0};
  // Registration confidence in [0, 1]; the registration driver updates it under
  // confidenceMutex.
  float transform_confidence = 0.0f;
  // Divisor of the registration confidence steps: 7, or the number of frames the
  // sharpness selection kept.
  uint32_t nSharpestFramesSelected = 0;
  std::unique_ptr<std::mutex> confidenceMutex;
};

// The record behind a handle (the drivers receive the handle as an unsigned long).
inline ZazaContext* contextFromHandle(void* handle) { return static_cast<ZazaContext*>(handle); }
inline ZazaContext* contextFromHandle(unsigned long handle) { return reinterpret_cast<ZazaContext*>(handle); }

// The record behind a handle that the configuration, register and process entries
// may use, or null for a null handle or a record whose `initialized` is 0.
ZazaContext* initializedContext(void* handle);

// What the registration and process drivers see of an instance.
InstanceView instanceViewOf(ZazaContext& ctx);

}  // namespace zaza
