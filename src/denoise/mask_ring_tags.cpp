// The registry of published mask rings: a short list under a mutex, touched only when
// chains are built and destroyed.
#include "denoise/mask_ring_tags.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace zaza {

namespace {

struct Published {
  const uchar* pixels;
  std::weak_ptr<const RowRing> ring;
};

std::mutex& registryMutex() {
  static std::mutex m;
  return m;
}

std::vector<Published>& registry() {
  static std::vector<Published> r;
  return r;
}

}  // namespace

std::shared_ptr<const RowRing> maskRingTags(const cv::Mat& ring) {
  if (!kRowRingChecked || ring.data == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(registryMutex());
  for (const Published& p : registry()) {
    if (p.pixels == ring.data) return p.ring.lock();
  }
  return nullptr;
}

PublishedMaskRing::PublishedMaskRing(const cv::Mat& ring) : _ring(std::make_shared<RowRing>(ring)) {
  if (!_ring->checked() || ring.data == nullptr) return;
  std::lock_guard<std::mutex> lock(registryMutex());
  std::vector<Published>& r = registry();
  // A later mask operation over the same pixels replaces an earlier one.
  r.erase(std::remove_if(r.begin(), r.end(), [&](const Published& p) { return p.pixels == ring.data; }), r.end());
  r.push_back({ring.data, _ring});
}

PublishedMaskRing::~PublishedMaskRing() {
  if (!_ring || !_ring->checked()) return;
  std::lock_guard<std::mutex> lock(registryMutex());
  std::vector<Published>& r = registry();
  const RowRing* mine = _ring.get();
  r.erase(std::remove_if(r.begin(), r.end(),
                         [&](const Published& p) {
                           const std::shared_ptr<const RowRing> held = p.ring.lock();
                           return !held || held.get() == mine;
                         }),
          r.end());
}

}  // namespace zaza
