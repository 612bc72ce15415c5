// Reads a fuzzer's input bytes as the choices of one host call: small numbers, flags,
// special floats and sizes. Past the end of the input every read gives 0, so any
// input, even an empty one, describes a call.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace zaza_fuzz {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : _data(data), _size(size) {}

  uint8_t byte() { return _pos < _size ? _data[_pos++] : 0; }

  // Multi-byte values are little-endian; each read is its own statement so that every
  // compiler takes the bytes in the same order.
  uint32_t u16() {
    const uint32_t lo = byte();
    const uint32_t hi = byte();
    return lo | (hi << 8);
  }
  uint32_t u32() {
    const uint32_t lo = u16();
    const uint32_t hi = u16();
    return lo | (hi << 16);
  }

  bool flag() { return (byte() & 1) != 0; }

  // True for `num` of every 256 byte values.
  bool chance(unsigned num) { return byte() < num; }

  // A value in [lo, hi], both included.
  uint32_t range(uint32_t lo, uint32_t hi) {
    const uint64_t span = static_cast<uint64_t>(hi) - lo + 1;
    const uint32_t raw = span <= 256 ? byte() : (span <= 65536 ? u16() : u32());
    return lo + static_cast<uint32_t>(raw % span);
  }

  // A picture extent from 0 to 700, mostly small and tiny, odd values included.
  uint32_t extent() {
    switch (byte() & 3) {
      case 0:
        return range(0, 17);
      case 1:
        return range(18, 96);
      case 2:
        return range(97, 320);
      default:
        return range(321, 700);
    }
  }

  // A float a host could pass as a tuning value: ordinary values in [0, 1], and the
  // extremes (NaN, infinities, negatives, huge, tiny, raw bit patterns).
  float tuning() {
    switch (byte() % 12) {
      case 0:
        return std::numeric_limits<float>::quiet_NaN();
      case 1:
        return std::numeric_limits<float>::infinity();
      case 2:
        return -std::numeric_limits<float>::infinity();
      case 3:
        return -static_cast<float>(range(0, 1000)) / 100.0f;
      case 4:
        return std::numeric_limits<float>::max() * (flag() ? 1.0f : -1.0f);
      case 5:
        return std::numeric_limits<float>::denorm_min() * static_cast<float>(range(1, 100));
      case 6:
        return flag() ? 0.0f : -0.0f;
      case 7: {
        const uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
      }
      case 8:
        return static_cast<float>(range(1, 100000)) * 1000.0f;
      default:
        return static_cast<float>(range(0, 1000)) / 1000.0f;
    }
  }

  // A 32-bit integer with its extremes likely.
  int32_t anyInt() {
    switch (byte() & 7) {
      case 0:
        return std::numeric_limits<int32_t>::max() - static_cast<int32_t>(range(0, 2));
      case 1:
        return std::numeric_limits<int32_t>::min() + static_cast<int32_t>(range(0, 2));
      case 2:
        return static_cast<int32_t>(u32());
      default:
        return static_cast<int32_t>(range(0, 4)) - 2;
    }
  }

  // The bytes not yet read.
  const uint8_t* rest() const { return _data + _pos; }
  size_t remaining() const { return _size - _pos; }

 private:
  const uint8_t* _data;
  size_t _size;
  size_t _pos = 0;
};

}  // namespace zaza_fuzz
