/*
 * Planes are recorded first and mapped later: adding one stores its shape, buffer index and
 * offset, and sharing a buffer may raise the size wanted for it. allocate then maps each buffer
 * once at its final size, so data, view and paddingHolds work on non-null planes only after it.
 * alone and usable need just the records.
 */
#include "host_memory.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "support/guarded_buffer.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZAZA_FUZZ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZAZA_FUZZ_ASAN 1
#endif
#endif

#ifdef ZAZA_FUZZ_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace zaza_fuzz {

uint32_t pickStride(FuzzInput& in, uint64_t rowBytes, uint32_t rows) {
  const uint32_t row = static_cast<uint32_t>(rowBytes);
  uint32_t stride = 0;
  switch (in.byte() & 7) {
    case 0:
    case 1:
      stride = 0;
      break;
    case 2:
    case 3:
      stride = row;
      break;
    case 4:
    case 5:
      stride = row + in.range(1, 64);
      break;
    case 6:
      // For rows of at most 16 bytes the subtraction can reach 0, which means rows back to back
      // and not a stride that is too short.
      stride = row == 0 ? in.range(0, 3) : row - in.range(1, std::min<uint32_t>(row, 16));
      break;
    default: {
      static const uint32_t kLarge[] = {4096, 65536, 1u << 20, 0x7fffffffu, 0x80000000u, 0xffffffffu};
      stride = kLarge[in.byte() % 6];
      if (stride < row) stride += row;
      break;
    }
  }
  PlaneShape s{rows, rowBytes, stride};
  // The size is computed in 64 bits. Stride 65536 with 200 rows of 700 bytes needs 65536 * 199 +
  // 700 = 13042364 bytes, over the limit of 8388608, so the stride falls back to 700. A single row
  // needs only its own 700 bytes, so even 0xffffffff stays.
  if (s.bytes() > kMaxPlaneBytes) stride = row;
  return stride;
}

PlaneShape lumaShape(uint32_t width, uint32_t height, uint32_t stride) { return PlaneShape{height, width, stride}; }

PlaneShape chromaShape(uint32_t width, uint32_t height, uint32_t stride) {
  // Odd sizes round down: a 7x5 frame has 2 chroma rows of 3 pairs, 6 bytes each.
  return PlaneShape{height / 2, 2ull * (width / 2), stride};
}

PlaneShape lumaShape(FuzzInput& in, uint32_t width, uint32_t height) {
  return lumaShape(width, height, pickStride(in, width, height));
}

PlaneShape chromaShape(FuzzInput& in, uint32_t width, uint32_t height) {
  return chromaShape(width, height, pickStride(in, 2ull * (width / 2), height / 2));
}

// A mapping that ends in an inaccessible page; under the address sanitizer the bytes
// of its last accessible page in front of the data are poisoned too.
struct HostMemory::Buffer {
  explicit Buffer(uint64_t bytes) : pages(static_cast<size_t>(bytes)) {
#ifdef ZAZA_FUZZ_ASAN
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t start = reinterpret_cast<uintptr_t>(pages.data());
    front = reinterpret_cast<uint8_t*>(start / page * page);
    frontBytes = static_cast<size_t>(start - reinterpret_cast<uintptr_t>(front));
    ASAN_POISON_MEMORY_REGION(front, frontBytes);
#endif
  }
  ~Buffer() {
#ifdef ZAZA_FUZZ_ASAN
    // This runs before the member pages is destroyed. Poison left behind would raise false reports
    // once a later mapping reuses the addresses.
    ASAN_UNPOISON_MEMORY_REGION(front, frontBytes);
#endif
  }
  uint8_t* data() { return pages.data(); }

  zaza_test::PageEndBuffer pages;
  uint8_t* front = nullptr;
  size_t frontBytes = 0;
};

// Defined here because destroying the unique_ptr elements needs the complete Buffer type, which
// the header only declares.
HostMemory::HostMemory() = default;
HostMemory::~HostMemory() = default;

int HostMemory::add(const PlaneShape& shape) {
  _bufferBytes.push_back(shape.bytes());
  _planes.push_back(Plane{shape, static_cast<int>(_bufferBytes.size()) - 1, 0});
  return static_cast<int>(_planes.size()) - 1;
}

int HostMemory::addShared(const PlaneShape& shape, int other, uint64_t offset) {
  const Plane& o = _planes[static_cast<size_t>(other)];
  if (o.buffer < 0) return add(shape);
  Plane p{shape, o.buffer, o.offset + offset};
  uint64_t& bytes = _bufferBytes[static_cast<size_t>(o.buffer)];
  // The buffer grows to the end of its farthest plane: an 800-byte plane at offset 300 raises a
  // 1000-byte buffer to 1100. This has to finish before the push_back below, which may move the
  // plane that o refers to.
  bytes = std::max(bytes, p.offset + shape.bytes());
  _planes.push_back(p);
  return static_cast<int>(_planes.size()) - 1;
}

int HostMemory::addChosen(FuzzInput& in, const PlaneShape& shape, const std::vector<int>& candidates) {
  const uint8_t choice = in.byte();
  if (choice < 4) {
    _planes.push_back(Plane{shape, -1, 0});
    return static_cast<int>(_planes.size()) - 1;
  }
  if (choice < 48 && !candidates.empty()) {
    const int other = candidates[in.byte() % candidates.size()];
    const uint64_t offset = in.flag() ? 0 : in.range(1, 4096);
    return addShared(shape, other, offset);
  }
  return add(shape);
}

void HostMemory::allocate(uint8_t fill) {
  for (uint64_t bytes : _bufferBytes) {
    // Buffers are appended in the order of _bufferBytes, so that a plane's buffer index finds its
    // mapping.
    _buffers.push_back(std::make_unique<Buffer>(bytes));
    std::memset(_buffers.back()->data(), fill, static_cast<size_t>(bytes));
  }
}

uint8_t* HostMemory::data(int id) const {
  const Plane& p = _planes[static_cast<size_t>(id)];
  if (p.buffer < 0) return nullptr;
  return _buffers[static_cast<size_t>(p.buffer)]->data() + p.offset;
}

bool HostMemory::alone(int id) const {
  const Plane& p = _planes[static_cast<size_t>(id)];
  // Null planes all carry buffer -1, so two of them count as sharing, while a single one counts as
  // alone.
  return std::count_if(_planes.begin(), _planes.end(), [&p](const Plane& q) { return q.buffer == p.buffer; }) == 1;
}

bool HostMemory::usable(int id) const {
  const Plane& p = _planes[static_cast<size_t>(id)];
  return p.shape.wrappable() && (p.buffer >= 0 || p.shape.bytes() == 0);
}

cv::Mat HostMemory::view(int id, int type) const {
  const PlaneShape& s = shape(id);
  const int cols = static_cast<int>(s.rowBytes / static_cast<uint64_t>(CV_ELEM_SIZE(type)));
  if (s.bytes() == 0) return cv::Mat(static_cast<int>(s.rows), cols, type);
  // A stride of 0 can be passed on as it is, since OpenCV also reads it as rows back to back.
  return cv::Mat(static_cast<int>(s.rows), cols, type, data(id), static_cast<size_t>(s.stride));
}

bool HostMemory::paddingHolds(int id, uint8_t fill) const {
  const PlaneShape& s = shape(id);
  const uint8_t* d = data(id);
  if (d == nullptr || s.bytes() == 0 || s.step() <= s.rowBytes) return true;
  // The last row is left out because the plane ends with its pixels. Three rows of 6 bytes with
  // stride 8 have gaps at bytes 6-7 and 14-15, and the plane ends after byte 21.
  for (uint32_t r = 0; r + 1 < s.rows; ++r) {
    const uint8_t* gap = d + s.step() * r + s.rowBytes;
    for (uint64_t i = 0; i < s.step() - s.rowBytes; ++i) {
      if (gap[i] != fill) return false;
    }
  }
  return true;
}

}  // namespace zaza_fuzz
