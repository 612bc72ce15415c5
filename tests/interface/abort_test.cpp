#include "interface/abort.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "interface/instance.h"
#include "orvix_zaza_t4.h"
#include "support/log_capture.h"

namespace zaza_test {
namespace {

// Polls `done` for up to ten seconds; generous so that slow or loaded machines pass.
bool waitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// ZazaAbortFrame on a second thread, as a host's control thread would call it.
class AbortThread {
 public:
  explicit AbortThread(ZazaHandle h)
      : _thread([this, h] {
          _result.store(ZazaAbortFrame(h));
          _returned.store(true);
        }) {}
  ~AbortThread() {
    if (_thread.joinable()) _thread.join();
  }
  bool returned() const { return _returned.load(); }
  uint32_t result() const { return _result.load(); }

 private:
  std::atomic<bool> _returned{false};
  std::atomic<uint32_t> _result{0xffffffffu};
  std::thread _thread;
};

TEST(Abort, WhileIdleReturnsWithBothFlagsClear) {
  Instance inst;
  LogCapture log;
  EXPECT_EQ(ZazaAbortFrame(inst.handle()), 0u);
  EXPECT_EQ(ZazaIsFrameAborted(inst.handle()), 0u);
  EXPECT_EQ(inst.ctx().frameRunning.load(), 0);
  // The idle abort leaves nothing behind for the next frame.
  EXPECT_EQ(ZazaSetFrameRunningState(inst.handle(), 1), 0u);
  EXPECT_EQ(ZazaIsFrameAborted(inst.handle()), 0u);
  EXPECT_TRUE(log.lines().empty());
}

TEST(Abort, FlagEntriesStoreWhatTheyAreGiven) {
  Instance inst;
  EXPECT_EQ(ZazaSetFrameRunningState(inst.handle(), 2), 0u);
  EXPECT_EQ(inst.ctx().frameRunning.load(), 2);
  inst.ctx().abortRequested.store(1);
  EXPECT_EQ(ZazaIsFrameAborted(inst.handle()), 1u);
  EXPECT_EQ(ZazaResetFrameAbortFlag(inst.handle()), 0u);
  EXPECT_EQ(ZazaIsFrameAborted(inst.handle()), 0u);
  EXPECT_EQ(inst.ctx().frameRunning.load(), 2);
}

// While the frame is marked running (any non-zero value) the abort waits, its flag
// reads 1, and it returns only once the host clears the mark.
TEST(Abort, WaitsUntilTheHostClearsRunning) {
  for (uint8_t running : {uint8_t{1}, uint8_t{2}}) {
    SCOPED_TRACE(static_cast<int>(running));
    Instance inst;
    LogCapture log;
    ZazaSetFrameRunningState(inst.handle(), running);
    AbortThread abort(inst.handle());
    ASSERT_TRUE(waitUntil([&] { return ZazaIsFrameAborted(inst.handle()) == 1; }));
    // However long we look, the abort cannot return while the frame is marked running.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(abort.returned());
    EXPECT_EQ(ZazaIsFrameAborted(inst.handle()), 1u);

    ZazaSetFrameRunningState(inst.handle(), 0);
    ASSERT_TRUE(waitUntil([&] { return abort.returned(); }));
    EXPECT_EQ(abort.result(), 0u);
    EXPECT_EQ(ZazaIsFrameAborted(inst.handle()), 0u);
    EXPECT_EQ(inst.ctx().frameRunning.load(), 0);
    EXPECT_TRUE(log.lines().empty());
  }
}

TEST(Abort, ResetDuringTheWaitEndsIt) {
  Instance inst;
  ZazaSetFrameRunningState(inst.handle(), 1);
  AbortThread abort(inst.handle());
  ASSERT_TRUE(waitUntil([&] { return ZazaIsFrameAborted(inst.handle()) == 1; }));
  EXPECT_FALSE(abort.returned());
  ZazaResetFrameAbortFlag(inst.handle());
  ASSERT_TRUE(waitUntil([&] { return abort.returned(); }));
  EXPECT_EQ(abort.result(), 0u);
  EXPECT_EQ(ZazaIsFrameAborted(inst.handle()), 0u);
  EXPECT_EQ(inst.ctx().frameRunning.load(), 0);  // a withdrawn abort still ends the frame's mark
}

// The host ends its frame during the wait and marks the next one as running before
// the abort has finished: that mark survives, and the next abort waits for it.
TEST(Abort, NextFrameMarkedRunningSurvivesTheEndOfTheWait) {
  Instance inst;
  zaza::ZazaContext& ctx = inst.ctx();
  ctx.frameRunning.store(1);
  int pauses = 0;
  zaza::abortFrame(
      ctx,
      [&] {
        ++pauses;
        ctx.frameRunning.store(0);  // the host's frame returns
      },
      [&] { ctx.frameRunning.store(1); });  // ... and the host starts its next frame
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(ctx.abortRequested.load(), 0);
  EXPECT_EQ(ctx.frameRunning.load(), 1);

  AbortThread next(inst.handle());
  ASSERT_TRUE(waitUntil([&] { return ZazaIsFrameAborted(inst.handle()) == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(next.returned());
  ZazaSetFrameRunningState(inst.handle(), 0);
  ASSERT_TRUE(waitUntil([&] { return next.returned(); }));
}

TEST(Abort, WaitEndingPaths) {
  struct Case {
    const char* name;
    uint8_t runningAtStart;
    bool resetInPause;     // else the host clears running in the pause
    uint8_t runningAtEnd;  // what the host stores once the wait is over
    int expectedPauses;
    uint8_t expectedRunning;
  };
  const Case cases[] = {
      {"idle, host marks a frame right after", 0, false, 1, 0, 1},
      {"host clears, then marks the next frame", 1, false, 1, 1, 1},
      {"reset during the wait", 1, true, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zaza::ZazaContext ctx;
    ctx.initialized = 1;
    ctx.frameRunning.store(c.runningAtStart);
    int pauses = 0;
    zaza::abortFrame(
        ctx,
        [&] {
          ++pauses;
          EXPECT_EQ(ctx.abortRequested.load(), 1);
          if (c.resetInPause) {
            ctx.abortRequested.store(0);
          } else {
            ctx.frameRunning.store(0);
          }
        },
        [&] { ctx.frameRunning.store(c.runningAtEnd); });
    EXPECT_EQ(pauses, c.expectedPauses);
    EXPECT_EQ(ctx.abortRequested.load(), 0);
    EXPECT_EQ(ctx.frameRunning.load(), c.expectedRunning);
  }
}

}  // namespace
}  // namespace zaza_test
