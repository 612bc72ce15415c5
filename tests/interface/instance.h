// An instance created through the public entries for the length of a test.
#pragma once

#include <gtest/gtest.h>

#include "interface/context.h"
#include "orvix_zaza_t4.h"

namespace zaza_test {

class Instance {
 public:
  Instance() : _handle(Mfnry303()) {}
  ~Instance() { Mfnry404(_handle); }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  ZazaHandle handle() const { return _handle; }
  zaza::ZazaContext& ctx() const { return *zaza::contextFromHandle(_handle); }

  // Configures with the given strength values; gyro off, descriptor and mode 0.
  void configure(float deghosting = 0.5f, float smoothing = 0.5f, float dtfY = 1.0f, float dtfChroma = 1.0f) const {
    ASSERT_EQ(Mfnrjmf9K6K5NQ(_handle, false, 0, 0, deghosting, smoothing, dtfY, dtfChroma), ZAZA_OK);
  }

 private:
  ZazaHandle _handle;
};

}  // namespace zaza_test
