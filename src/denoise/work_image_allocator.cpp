#include "denoise/work_image_allocator.h"

#include <sys/mman.h>

#include <cstdint>

namespace zaza {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnMappings = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kOwnMappings = false;
#else
constexpr bool kOwnMappings = true;
#endif
#else
constexpr bool kOwnMappings = true;
#endif

constexpr size_t kHugePage = size_t{2} << 20;

// Below this an image stays with the default allocator.
constexpr size_t kOwnMappingMin = 4 * kHugePage;

size_t roundUp(size_t v, size_t to) { return (v + to - 1) / to * to; }

// A mapping of at least `bytes` that starts on a 2 MiB boundary (the slack before and
// after is unmapped at once), advised for huge pages and touched once per 2 MiB. Null
// when the system refuses the mapping.
void* mapAligned(size_t bytes) {
  const size_t length = roundUp(bytes, kHugePage);
  const size_t reserve = length + kHugePage;
  void* p = mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t aligned = roundUp(start, kHugePage);
  if (aligned > start) munmap(p, aligned - start);
  const uintptr_t end = start + reserve;
  if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
  unsigned char* data = reinterpret_cast<unsigned char*>(aligned);
#if defined(MADV_HUGEPAGE)
  madvise(data, length, MADV_HUGEPAGE);  // advice only: without huge pages the touches fault one small page each
#endif
  // Anonymous pages read as zero, so writing zero changes no byte; it only faults the page in.
  volatile unsigned char* touch = data;
  for (size_t offset = 0; offset < length; offset += kHugePage) touch[offset] = 0;
  return data;
}

class WorkImageAllocator final : public cv::MatAllocator {
 public:
  cv::UMatData* allocate(int dims, const int* sizes, int type, void* data0, size_t* step, cv::AccessFlag flags,
                         cv::UMatUsageFlags usage) const override {
    size_t total = CV_ELEM_SIZE(type);
    for (int i = dims - 1; i >= 0; --i) {
      if (step != nullptr) {
        if (data0 != nullptr && step[i] != cv::Mat::AUTO_STEP) {
          CV_Assert(total <= step[i]);
          total = step[i];
        } else {
          step[i] = total;
        }
      }
      total *= static_cast<size_t>(sizes[i]);
    }
    void* data = nullptr;
    if (kOwnMappings && data0 == nullptr && total >= kOwnMappingMin) data = mapAligned(total);
    if (data0 == nullptr && data == nullptr) {
      return cv::Mat::getDefaultAllocator()->allocate(dims, sizes, type, data0, step, flags, usage);
    }
    cv::UMatData* u = new cv::UMatData(this);
    u->data = u->origdata = static_cast<uchar*>(data0 != nullptr ? data0 : data);
    u->size = total;
    if (data0 != nullptr) u->flags |= cv::UMatData::USER_ALLOCATED;
    return u;
  }

  bool allocate(cv::UMatData* u, cv::AccessFlag, cv::UMatUsageFlags) const override { return u != nullptr; }

  void deallocate(cv::UMatData* u) const override {
    if (u == nullptr) return;
    CV_Assert(u->urefcount == 0 && u->refcount == 0);
    if (!(u->flags & cv::UMatData::USER_ALLOCATED)) munmap(u->origdata, roundUp(u->size, kHugePage));
    delete u;
  }
};

}  // namespace

cv::MatAllocator* workImageAllocator() {
  static WorkImageAllocator allocator;
  return &allocator;
}

bool workImageMappings() { return kOwnMappings; }

}  // namespace zaza
