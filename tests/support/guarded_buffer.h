// Buffers for kernel tests that catch stray accesses. Header-only and free of the
// rest of the library, so the AArch64 check can use it too.
//
// GuardedRow: an output row with patterned guard bytes on both sides and a chosen
// start offset; intactExcept(n) tells whether every byte outside [0, n) still holds
// the pattern.
// PageEndBuffer: bytes that end exactly where an inaccessible page begins, so that a
// read past the end faults at once.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zaza_test {

class GuardedRow {
 public:
  static constexpr std::size_t kGuard = 64;
  static constexpr uint8_t kPattern = 0xa5;

  GuardedRow(std::size_t width, std::size_t offset)
      : _offset(offset), _width(width), _bytes(kGuard + offset + width + kGuard, kPattern) {}

  uint8_t* data() { return _bytes.data() + kGuard + _offset; }
  const uint8_t* data() const { return _bytes.data() + kGuard + _offset; }
  std::size_t width() const { return _width; }

  // True when nothing outside the first n bytes of the row was written.
  bool intactExcept(std::size_t n) const {
    const std::size_t first = kGuard + _offset;
    for (std::size_t i = 0; i < _bytes.size(); ++i) {
      if ((i < first || i >= first + n) && _bytes[i] != kPattern) return false;
    }
    return true;
  }

 private:
  std::size_t _offset;
  std::size_t _width;
  std::vector<uint8_t> _bytes;
};

class PageEndBuffer {
 public:
  explicit PageEndBuffer(std::size_t bytes) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    _mapped = (bytes + page - 1) / page * page + page;
    void* p = mmap(nullptr, _mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) std::abort();
    _base = static_cast<uint8_t*>(p);
    if (mprotect(_base + _mapped - page, page, PROT_NONE) != 0) std::abort();
    _data = _base + _mapped - page - bytes;
  }
  ~PageEndBuffer() { munmap(_base, _mapped); }
  PageEndBuffer(const PageEndBuffer&) = delete;
  PageEndBuffer& operator=(const PageEndBuffer&) = delete;

  uint8_t* data() { return _data; }

 private:
  uint8_t* _base = nullptr;
  uint8_t* _data = nullptr;
  std::size_t _mapped = 0;
};

}  // namespace zaza_test
