// The abort protocol's exported functions. They take the handle of a live instance
// and log nothing.
#include "interface/abort.h"

#include <chrono>
#include <cstdint>
#include <thread>

#include "orvix_zaza_t4.h"

extern "C" ZAZA_API uint32_t ZazaAbortFrame(ZazaHandle handle) {
  try {
    zaza::abortFrame(
        *zaza::contextFromHandle(handle), [] { std::this_thread::sleep_for(std::chrono::nanoseconds(1000000)); },
        [] {});
    return 0;
  } catch (...) {
    return ZAZA_ERR_INTERNAL;  // only the sleep could throw
  }
}

extern "C" ZAZA_API uint32_t ZazaIsFrameAborted(ZazaHandle handle) {
  return zaza::contextFromHandle(handle)->abortRequested.load();
}

extern "C" ZAZA_API uint32_t ZazaResetFrameAbortFlag(ZazaHandle handle) {
  zaza::contextFromHandle(handle)->abortRequested.store(0);
  return 0;
}

extern "C" ZAZA_API uint32_t ZazaSetFrameRunningState(ZazaHandle handle, uint8_t running) {
  zaza::contextFromHandle(handle)->frameRunning.store(running);
  return 0;
}
