// Test fixture: OpenCV runs its own work (blurs, warps, ORB) on the calling thread.
// Its threads (TBB) are not instrumented for the thread sanitizer, which then reports
// their internal hand-offs as races; the library's own pool is not affected.
#pragma once

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

namespace zaza_test {

class SerialOpenCV : public ::testing::Test {
 protected:
  void SetUp() override {
    _threads = cv::getNumThreads();
    cv::setNumThreads(0);
  }
  void TearDown() override { cv::setNumThreads(_threads); }

 private:
  int _threads = 0;
};

}  // namespace zaza_test
