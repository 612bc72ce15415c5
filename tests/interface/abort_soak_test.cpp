// The abort protocol under load: the host's processing thread registers a burst
// over and over, marking each frame running around its call, while a control thread
// aborts at random moments (often just after a frame has started) and now and then
// resets the flag. Every call must end with 0 or 28; a call that ended with 0 and met
// no abort gives exactly the bytes of an undisturbed run, and so does a burst run
// after the soak.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "interface/instance.h"
#include "orvix_zaza_t4.h"
#include "support/log_capture.h"
#include "support/serial_opencv.h"
#include "support/synthetic_burst.h"

namespace zaza_test {
namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kFrames = 3;
constexpr int kSoakBursts = 20;
constexpr int kStatusAborted = 28;

// Host planes of one frame, rows back to back.
struct Planes {
  std::vector<uint8_t> y, vu;
  Planes() : y(kWidth * kHeight), vu(kWidth * (kHeight / 2)) {}
  explicit Planes(const Nv21Frame& f) : Planes() {
    f.y.copyTo(cv::Mat(kHeight, kWidth, CV_8UC1, y.data()));
    f.vu.copyTo(cv::Mat(kHeight / 2, kWidth / 2, CV_8UC2, vu.data()));
  }
  bool operator==(const Planes& o) const { return y == o.y && vu == o.vu; }
};

// What one call produced.
struct CallResult {
  uint32_t status = 0;
  bool metAbort = false;  // the library logged an abort during the call
  Planes out;
  ZazaRect rect{-1, -1, -1, -1};
};

bool sameRect(const ZazaRect& a, const ZazaRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Which calls the control thread goes after: the host announces each call (a new
// serial number, and whether it is a target) before it marks the frame running.
struct CallAnnouncement {
  std::atomic<int> serial{0};
  std::atomic<bool> target{false};
};

class Host {
 public:
  Host(const SyntheticBurst& burst, CallAnnouncement& announce) : _announce(announce), _rng(777) {
    for (const Nv21Frame& f : burst.frames) frames.emplace_back(f);
  }

  // One burst: configure, then register every frame after the anchor, each call
  // marked running.
  std::vector<CallResult> run(ZazaHandle h, LogCapture& log) {
    EXPECT_EQ(Mfnrjmf9K6K5NQ(h, false, 0, 0, 0.5f, 0.5f, 1.0f, 1.0f), ZAZA_OK);
    std::vector<CallResult> results;
    for (int i = 1; i < kFrames; ++i) {
      CallResult r;
      log.clear();
      _announce.target.store(_rng() % 2 == 0);
      _announce.serial.fetch_add(1);
      ZazaSetFrameRunningState(h, 1);
      r.status = MfnriKtXNRGAUM(h, frames[0].y.data(), 0, kWidth, 0, frames[i].y.data(), frames[i].vu.data(), kWidth,
                                kWidth, kWidth, kHeight, r.out.y.data(), r.out.vu.data(), kWidth, kWidth, 0, &r.rect);
      ZazaSetFrameRunningState(h, 0);
      r.metAbort = !log.find("Aborting").empty();
      // As a host does, the next frame starts once a pending abort has finished
      // (it clears the flag when it sees the frame no longer running).
      while (ZazaIsFrameAborted(h) != 0) std::this_thread::yield();
      results.push_back(std::move(r));
    }
    return results;
  }

  std::vector<Planes> frames;

 private:
  CallAnnouncement& _announce;
  std::mt19937 _rng;
};

// The control thread. For a target call it waits until the frame is marked running,
// then aborts after a random delay (from at once to longer than a call takes) and
// sometimes resets the flag right after; between calls it sometimes aborts at once,
// whatever the host is doing then.
class Aborter {
 public:
  Aborter(ZazaHandle h, const CallAnnouncement& announce) : _thread([this, h, &announce] { loop(h, announce); }) {}
  ~Aborter() {
    _stop.store(true);
    _thread.join();
  }

 private:
  void loop(ZazaHandle h, const CallAnnouncement& announce) {
    static const int kDelaysUs[] = {0, 20, 200, 2000, 20000};
    std::mt19937 rng(12345);
    const zaza::ZazaContext& ctx = *zaza::contextFromHandle(h);
    int seen = announce.serial.load();
    while (!_stop.load()) {
      if (announce.serial.load() == seen) {
        std::this_thread::yield();
        continue;
      }
      seen = announce.serial.load();
      if (!announce.target.load()) {
        if (rng() % 3 == 0) ZazaAbortFrame(h);
        continue;
      }
      while (!_stop.load() && ctx.frameRunning.load() == 0 && announce.serial.load() == seen) {
        std::this_thread::yield();
      }
      std::this_thread::sleep_for(std::chrono::microseconds(kDelaysUs[rng() % 5]));
      ZazaAbortFrame(h);
      if (rng() % 4 == 0) ZazaResetFrameAbortFlag(h);
    }
  }

  std::atomic<bool> _stop{false};
  std::thread _thread;
};

// Ends the process when the soak has not finished after a generous time: a deadlock
// would otherwise hold the suite until its timeout.
class Watchdog {
 public:
  explicit Watchdog(int seconds)
      : _thread([this, seconds] {
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
          while (!_done.load()) {
            if (std::chrono::steady_clock::now() > deadline) {
              std::fprintf(stderr, "abort soak: no progress for %d s, a deadlock\n", seconds);
              std::abort();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
        }) {}
  ~Watchdog() {
    _done.store(true);
    _thread.join();
  }

 private:
  std::atomic<bool> _done{false};
  std::thread _thread;
};

class AbortSoak : public SerialOpenCV {};

TEST_F(AbortSoak, EveryCallEndsCleanlyAndResultsStayTheSame) {
  BurstSettings settings;
  settings.size = cv::Size(kWidth, kHeight);
  settings.frames = kFrames;
  settings.maxShift = 4;
  CallAnnouncement announce;
  Host host(renderBurst(settings), announce);
  Instance inst;
  LogCapture log;

  const std::vector<CallResult> reference = host.run(inst.handle(), log);
  for (const CallResult& r : reference) ASSERT_EQ(r.status, ZAZA_OK);

  int aborted = 0, completed = 0;
  {
    Watchdog watchdog(300);
    Aborter aborter(inst.handle(), announce);
    for (int b = 0; b < kSoakBursts; ++b) {
      const std::vector<CallResult> results = host.run(inst.handle(), log);
      for (size_t i = 0; i < results.size(); ++i) {
        const CallResult& r = results[i];
        SCOPED_TRACE(testing::Message() << "burst " << b << ", call " << i);
        ASSERT_TRUE(r.status == ZAZA_OK || r.status == kStatusAborted) << r.status;
        if (r.status == kStatusAborted) {
          ++aborted;
          EXPECT_TRUE(sameRect(r.rect, ZazaRect{-1, -1, -1, -1})) << "an aborted call wrote its rectangle";
        } else if (!r.metAbort) {
          ++completed;
          EXPECT_TRUE(r.out == reference[i].out);
          EXPECT_TRUE(sameRect(r.rect, reference[i].rect));
        }
      }
    }
  }
  EXPECT_GT(aborted, 0) << "the soak aborted nothing";
  EXPECT_GT(completed, 0) << "the soak let nothing finish";

  ZazaResetFrameAbortFlag(inst.handle());
  const std::vector<CallResult> after = host.run(inst.handle(), log);
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].status, ZAZA_OK);
    EXPECT_TRUE(after[i].out == reference[i].out) << "call " << i;
    EXPECT_TRUE(sameRect(after[i].rect, reference[i].rect)) << "call " << i;
  }
}

}  // namespace
}  // namespace zaza_test
