// The filter's row operations allocate no image in perform: a filter call builds its
// chains (and sizes the work images) on the calling thread, and only the pool's workers
// perform rows, so every matrix allocated on another thread during the call would come
// from a perform. Luma and chroma, with and without a mask, one and two iterations,
// the first call on an object (work images allocated) and later ones (reused).
#include <gtest/gtest.h>

#include <atomic>
#include <opencv2/core.hpp>
#include <thread>

#include "denoise/dt_filter.h"
#include "denoise/filter_planes.h"
#include "support/log_capture.h"
#include "support/serial_opencv.h"

namespace {

// The default matrix allocator, counting the allocations made off the thread that
// installed it; restores the previous default when it goes.
class OffThreadAllocations : public cv::MatAllocator {
 public:
  OffThreadAllocations()
      : _std(cv::Mat::getStdAllocator()),
        _previous(cv::Mat::getDefaultAllocator()),
        _owner(std::this_thread::get_id()) {
    cv::Mat::setDefaultAllocator(this);
  }
  ~OffThreadAllocations() override { cv::Mat::setDefaultAllocator(_previous); }

  int count() const { return _count.load(); }

  cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step, cv::AccessFlag flags,
                         cv::UMatUsageFlags usage) const override {
    if (std::this_thread::get_id() != _owner) _count.fetch_add(1);
    return _std->allocate(dims, sizes, type, data, step, flags, usage);
  }
  bool allocate(cv::UMatData* u, cv::AccessFlag flags, cv::UMatUsageFlags usage) const override {
    return _std->allocate(u, flags, usage);
  }
  void deallocate(cv::UMatData* u) const override { _std->deallocate(u); }

 private:
  cv::MatAllocator* _std;
  cv::MatAllocator* _previous;
  std::thread::id _owner;
  mutable std::atomic<int> _count{0};
};

// OpenCV's own threads stay out of the thread sanitizer's way.
class FilterPerform : public zaza_test::SerialOpenCV {};

TEST_F(FilterPerform, AllocatesNoImage) {
  zaza_test::LogCapture log;
  const cv::Size sizes[] = {{640, 360}, {1922, 1082}};
  for (const cv::Size& s : sizes) {
    const cv::Mat y = zaza_test::noisyPlane(s.height, s.width, 3);
    const cv::Mat vu = zaza_test::noisyPlane(s.height / 2, s.width / 2, 4, 2);
    const cv::Mat mask = zaza_test::randomPlane((s.height + 3) / 4, (s.width + 3) / 4, CV_8UC1, 5, 100, 256);
    zaza::LynDTFilter f;
    for (int call = 0; call < 2; ++call) {
      for (int n : {1, 2}) {
        for (bool withMask : {true, false}) {
          cv::Mat dstY, dstVU;
          OffThreadAllocations counter;
          f.filter(y, y, vu, dstY, dstVU, 4, 6, 4, 6, withMask ? mask : cv::Mat(), n, false);
          EXPECT_EQ(0, counter.count()) << s << " call " << call << " n " << n << " mask " << withMask;
          ASSERT_FALSE(dstY.empty());
          ASSERT_FALSE(dstVU.empty());
        }
      }
    }
  }
}

}  // namespace
