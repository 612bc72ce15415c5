// Two instances merging bursts at the same time on two host threads: each gives the
// bytes it gives alone, and a burst merged again gives the same bytes.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <string>
#include <thread>
#include <vector>

#include "interface/whole_burst.h"
#include "support/serial_opencv.h"
#include "support/synthetic_burst.h"

namespace {

// OpenCV's own work (rendering the bursts, its calls inside the entries) on the calling
// thread, as the thread sanitizer needs.
class WholeBurstThreads : public zaza_test::SerialOpenCV {};

using zaza_test::Nv21Frame;
using zaza_test::WholeBurstResult;

// Everything the host receives from a whole burst, as bytes to compare.
std::vector<uint8_t> bytesOf(const WholeBurstResult& r) {
  std::vector<uint8_t> out;
  const auto add = [&out](const void* p, size_t n) {
    out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
  };
  const auto addMat = [&add](const cv::Mat& m) {
    for (int row = 0; row < m.rows; ++row) add(m.ptr(row), m.cols * m.elemSize());
  };
  add(r.registerStatuses.data(), r.registerStatuses.size() * sizeof(uint32_t));
  add(r.rects.data(), r.rects.size() * sizeof(ZazaRect));
  for (const Nv21Frame& f : r.registered) {
    addMat(f.y);
    addMat(f.vu);
  }
  add(&r.processStatus, sizeof r.processStatus);
  add(&r.goodRoi, sizeof r.goodRoi);
  add(&r.blendConfidence, sizeof r.blendConfidence);
  add(&r.nFramesBlended, sizeof r.nFramesBlended);
  addMat(r.merged.y);
  addMat(r.merged.vu);
  return out;
}

zaza_test::SyntheticBurst burstOf(uint64_t seed, cv::Size size) {
  zaza_test::BurstSettings s;
  s.size = size;
  s.frames = 4;
  s.noiseSigma = 6.0;
  s.seed = seed;
  return zaza_test::renderBurst(s);
}

TEST_F(WholeBurstThreads, TwoInstancesAtOnceGiveTheBytesOfOneAtATime) {
  // Different sizes and scenes, so that a mix-up of the two shows.
  const zaza_test::SyntheticBurst first = burstOf(41, cv::Size(320, 240));
  const zaza_test::SyntheticBurst second = burstOf(42, cv::Size(288, 224));

  const std::vector<uint8_t> firstAlone = bytesOf(zaza_test::runWholeBurst(first.frames));
  const std::vector<uint8_t> secondAlone = bytesOf(zaza_test::runWholeBurst(second.frames));
  ASSERT_EQ(zaza_test::runWholeBurst(first.frames).processStatus, ZAZA_OK);

  for (int round = 0; round < 2; ++round) {
    const ZazaHandle a = Mfnry303();
    const ZazaHandle b = Mfnry303();
    std::vector<uint8_t> firstTogether, secondTogether;
    // Each thread runs its burst twice on its instance: the second run reconfigures it
    // and must repeat the first's bytes.
    std::vector<uint8_t> firstAgain, secondAgain;
    std::thread ta([&] {
      firstTogether = bytesOf(zaza_test::runWholeBurst(a, first.frames));
      firstAgain = bytesOf(zaza_test::runWholeBurst(a, first.frames));
    });
    std::thread tb([&] {
      secondTogether = bytesOf(zaza_test::runWholeBurst(b, second.frames));
      secondAgain = bytesOf(zaza_test::runWholeBurst(b, second.frames));
    });
    ta.join();
    tb.join();
    EXPECT_TRUE(firstTogether == firstAlone) << "round " << round;
    EXPECT_TRUE(secondTogether == secondAlone) << "round " << round;
    EXPECT_TRUE(firstAgain == firstAlone) << "round " << round;
    EXPECT_TRUE(secondAgain == secondAlone) << "round " << round;
    Mfnry404(a);
    Mfnry404(b);
  }
}

}  // namespace
