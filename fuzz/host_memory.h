// The host's pixel memory in a fuzzed call: planes of any extent and stride, each in
// a buffer that ends exactly where the plane ends, in front of an inaccessible page,
// so that any read or write past a plane faults at once (whatever code makes it).
// Under the address sanitizer the bytes in front of a buffer are poisoned as well.
// Planes may share one buffer, at any offset, to alias each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "fuzz_input.h"

namespace zaza_fuzz {

// One plane as the host describes it: rows of rowBytes bytes, stride bytes apart
// (0 meaning rows back to back).
struct PlaneShape {
  uint32_t rows = 0;
  uint64_t rowBytes = 0;
  uint32_t stride = 0;

  uint64_t step() const { return stride == 0 ? rowBytes : stride; }
  // The bytes from the first byte of the plane to its last one.
  uint64_t bytes() const { return rows == 0 || rowBytes == 0 ? 0 : step() * (rows - 1) + rowBytes; }
  // Whether the library can wrap the plane with a non-null pointer.
  bool wrappable() const { return stride == 0 || stride >= rowBytes; }
};

// Largest buffer a fuzzed plane may take; a stride that would need more is replaced
// by the row length.
constexpr uint64_t kMaxPlaneBytes = 8u << 20;

// A stride for a plane of `rows` rows of `rowBytes` bytes: 0, equal to the row, a
// little above it, below it (refused by the library), or large (huge ones only where
// at most one row makes them cheap).
uint32_t pickStride(FuzzInput& in, uint64_t rowBytes, uint32_t rows);

// A plane shape for a luma (1 byte per pixel) or chroma (2 bytes per V,U pair) plane
// of a width x height frame, stride from the input.
PlaneShape lumaShape(FuzzInput& in, uint32_t width, uint32_t height);
PlaneShape chromaShape(FuzzInput& in, uint32_t width, uint32_t height);
// The same shapes with a given stride.
PlaneShape lumaShape(uint32_t width, uint32_t height, uint32_t stride);
PlaneShape chromaShape(uint32_t width, uint32_t height, uint32_t stride);

class HostMemory {
 public:
  HostMemory();
  ~HostMemory();
  HostMemory(const HostMemory&) = delete;
  HostMemory& operator=(const HostMemory&) = delete;

  // Adds a plane in a buffer of its own; returns its id.
  int add(const PlaneShape& shape);
  // Adds a plane that starts `offset` bytes after the start of plane `other`, in its
  // buffer.
  int addShared(const PlaneShape& shape, int other, uint64_t offset);
  // Adds a plane through the input's choice: mostly a buffer of its own, sometimes
  // the buffer of one of the planes added before (at its start or a small offset), and
  // rarely a null pointer.
  int addChosen(FuzzInput& in, const PlaneShape& shape, const std::vector<int>& candidates);

  // Maps every buffer and fills it with `fill`. Call once, after the last add.
  void allocate(uint8_t fill = 0xa5);

  uint8_t* data(int id) const;
  const PlaneShape& shape(int id) const { return _planes[static_cast<size_t>(id)].shape; }
  // Whether the plane's buffer holds no other plane.
  bool alone(int id) const;
  // Whether the library accepts the plane: a stride of 0 or of at least a row (even
  // for an empty plane), and a pointer unless the plane is empty.
  bool usable(int id) const;
  // A matrix header over the plane (type CV_8UC1 or CV_8UC2), for usable planes.
  cv::Mat view(int id, int type) const;
  // Whether the bytes between the rows of a plane (its stride's padding) still hold
  // `fill`.
  bool paddingHolds(int id, uint8_t fill) const;

 private:
  struct Plane {
    PlaneShape shape;
    int buffer = -1;  // -1: null pointer
    uint64_t offset = 0;
  };
  struct Buffer;

  std::vector<Plane> _planes;
  std::vector<uint64_t> _bufferBytes;
  std::vector<std::unique_ptr<Buffer>> _buffers;
};

}  // namespace zaza_fuzz
