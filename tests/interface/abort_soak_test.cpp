// The abort protocol under load: the host's processing thread registers and
// processes a burst over and over, marking each frame running around its call,
// while a control thread aborts at random moments (often just after a frame has
// started) and now and then resets the flag. Every call must end with 0 or 28; a call that ended with 0 and met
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

constexpr int kWidth = 192;
constexpr int kHeight = 160;
constexpr int kFrames = 3;
constexpr int kSoakBursts = 20;
constexpr uint32_t kStatusAborted = 28;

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

bool sameRect(const ZazaRect& a, const ZazaRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

const ZazaRect kUnwritten{-1, -1, -1, -1};

// What one call produced: the registered frame and its rectangle, or the blended
// frame with the good region, blend confidence and number of frames blended.
struct CallResult {
  uint32_t status = 0;
  bool metAbort = false;  // the library logged an abort during the call
  Planes out;
  ZazaRect rect = kUnwritten;
  float confidence = -1.0f;
  uint32_t blended = 12345;

  bool clean() const { return status == ZAZA_OK && !metAbort; }
  bool sameAs(const CallResult& o) const {
    return out == o.out && sameRect(rect, o.rect) && confidence == o.confidence && blended == o.blended;
  }
};

// One burst: a registration per frame after the anchor, then the process call.
struct BurstResult {
  std::vector<CallResult> calls;
  bool clean() const {
    for (const CallResult& c : calls) {
      if (!c.clean()) return false;
    }
    return true;
  }
};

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

  // One burst: configure, register every frame after the anchor, process the
  // anchor with the registered frames; each call marked running.
  BurstResult run(ZazaHandle h, LogCapture& log) {
    EXPECT_EQ(Mfnrjmf9K6K5NQ(h, false, 0, 0, 0.5f, 0.5f, 1.0f, 1.0f), ZAZA_OK);
    BurstResult b;
    for (int i = 1; i < kFrames; ++i) {
      b.calls.push_back(call(h, log, [&](CallResult& r) {
        return MfnriKtXNRGAUM(h, frames[0].y.data(), 0, kWidth, 0, frames[i].y.data(), frames[i].vu.data(), kWidth,
                              kWidth, kWidth, kHeight, r.out.y.data(), r.out.vu.data(), kWidth, kWidth, 0, &r.rect);
      }));
    }
    // Whatever the registrations left (an aborted one: partly written planes and an
    // unwritten rectangle) goes into the process call, as copies: the process may
    // write into a registered frame, and the registrations' results stay as they were.
    std::vector<Planes> registered;
    std::vector<ZazaRect> rects{kUnwritten};
    for (const CallResult& r : b.calls) {
      registered.push_back(r.out);
      rects.push_back(r.rect);
    }
    std::vector<uint8_t*> y{frames[0].y.data()}, vu{frames[0].vu.data()};
    for (Planes& p : registered) {
      y.push_back(p.y.data());
      vu.push_back(p.vu.data());
    }
    b.calls.push_back(call(h, log, [&](CallResult& r) {
      return MfnryPGmb6U2bt(h, y.data(), vu.data(), kFrames, kWidth, kWidth, kWidth, kHeight, r.out.y.data(),
                            r.out.vu.data(), kWidth, kWidth, rects.data(), 0, &r.rect, &r.confidence, &r.blended);
    }));
    return b;
  }

  std::vector<Planes> frames;

 private:
  template <class Entry>
  CallResult call(ZazaHandle h, LogCapture& log, const Entry& entry) {
    CallResult r;
    log.clear();
    _announce.target.store(_rng() % 2 == 0);
    _announce.serial.fetch_add(1);
    ZazaSetFrameRunningState(h, 1);
    r.status = entry(r);
    ZazaSetFrameRunningState(h, 0);
    r.metAbort = !log.find("Aborting").empty();
    // As a host does, the next frame starts once a pending abort has finished (it
    // clears the flag when it sees the frame no longer running).
    while (ZazaIsFrameAborted(h) != 0) std::this_thread::yield();
    return r;
  }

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

  const BurstResult reference = host.run(inst.handle(), log);
  ASSERT_TRUE(reference.clean());

  int aborted = 0, completed = 0;
  {
    Watchdog watchdog(300);
    Aborter aborter(inst.handle(), announce);
    for (int b = 0; b < kSoakBursts; ++b) {
      const BurstResult burst = host.run(inst.handle(), log);
      for (size_t i = 0; i < burst.calls.size(); ++i) {
        const CallResult& r = burst.calls[i];
        const bool isProcess = i + 1 == burst.calls.size();
        SCOPED_TRACE(testing::Message() << "burst " << b << ", call " << i);
        ASSERT_TRUE(r.status == ZAZA_OK || r.status == kStatusAborted) << r.status;
        if (r.status == kStatusAborted) {
          ++aborted;
          // The register entry leaves its rectangle alone; the process entry writes
          // its results when the stop came from inside the driver.
          if (!isProcess) {
            EXPECT_TRUE(sameRect(r.rect, kUnwritten)) << "an aborted registration wrote its rectangle";
          }
        } else if (!r.metAbort) {
          ++completed;
          // A process call is compared only on clean registrations.
          if (!isProcess || burst.clean()) {
            EXPECT_TRUE(r.sameAs(reference.calls[i]));
          }
        }
      }
    }
  }
  EXPECT_GT(aborted, 0) << "the soak aborted nothing";
  EXPECT_GT(completed, 0) << "the soak let nothing finish";

  ZazaResetFrameAbortFlag(inst.handle());
  const BurstResult after = host.run(inst.handle(), log);
  ASSERT_TRUE(after.clean());
  for (size_t i = 0; i < after.calls.size(); ++i)
    EXPECT_TRUE(after.calls[i].sameAs(reference.calls[i])) << "call " << i;
}

}  // namespace
}  // namespace zaza_test
