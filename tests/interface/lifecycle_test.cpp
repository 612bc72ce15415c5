/*
 * Checks how instances are created and destroyed, how entries answer handles they cannot use, and
 * how exceptions become status codes. Most tests read the context record behind a handle directly,
 * and some pass a record built on the stack in place of a created one. The first-call test depends
 * on state shared by the whole process, so it races its threads in a child process and reports
 * through the exit code.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "interface/context.h"
#include "interface/instance.h"
#include "interface/status_guard.h"
#include "orvix_zaza_t4.h"
#include "support/log_capture.h"

namespace zaza_test {
namespace {

TEST(Lifecycle, CreateBuildsAValueInitialisedRecord) {
  Instance inst;
  ASSERT_NE(inst.handle(), nullptr);
  const zaza::ZazaContext& ctx = inst.ctx();
  EXPECT_EQ(ctx.initialized, 1);
  EXPECT_EQ(ctx.abortRequested.load(), 0);
  EXPECT_EQ(ctx.frameRunning.load(), 0);
  ASSERT_NE(ctx.confidenceMutex, nullptr);
  EXPECT_TRUE(ctx.confidenceMutex->try_lock());
  // The successful try_lock took the mutex, so it has to be released before the instance is
  // destroyed; destroying a locked std::mutex is undefined behaviour.
  ctx.confidenceMutex->unlock();
  // This field starts at a non-zero value because a first configuration with strength 0 keeps what
  // it finds here.
  EXPECT_EQ(ctx.deghostingStates.guideBlurFactor, 0.01f);
  EXPECT_EQ(ctx.deghostingStates.motionThreshold, 0.0f);
  EXPECT_EQ(ctx.deghostingStates.maskThreshold, 0);
  EXPECT_EQ(ctx.dtfStates.localMotionSmoothing, 0.0f);
  EXPECT_FALSE(ctx.registerStates.imageRegDesc);
  EXPECT_EQ(ctx.transform_confidence, 0.0f);
  EXPECT_EQ(ctx.nSharpestFramesSelected, 0u);

  Instance other;
  EXPECT_NE(other.handle(), inst.handle());
  // Each instance owns its own mutex, so work on one does not block on the other's.
  EXPECT_NE(other.ctx().confidenceMutex.get(), ctx.confidenceMutex.get());
}

TEST(Lifecycle, DestroyAnswersNullHandleWith5) {
  // Destroy has its own answer for a null handle, unlike the configure entry, which answers
  // 0xbeefcafe.
  EXPECT_EQ(Mfnry404(nullptr), 5u);
  ZazaHandle h = Mfnry303();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Mfnry404(h), 0u);
}

TEST(Lifecycle, DestroyDoesNotReadInitialized) {
  ZazaHandle h = Mfnry303();
  ASSERT_NE(h, nullptr);
  // With this field at 0, initializedContext answers null for the record, yet destroy must still
  // accept the handle.
  zaza::contextFromHandle(h)->initialized = 0;
  EXPECT_EQ(Mfnry404(h), 0u);  // freed all the same (the leak checker would tell otherwise)
}

// Null and uninitialised handles are refused before anything is logged or written.
TEST(Lifecycle, RejectedHandles) {
  // A plain record has initialized at 0. It lives on the stack, so it must not be handed to
  // Mfnry404.
  zaza::ZazaContext uninitialised;
  // These start values differ from both the defaults and what a configuration stores (7 and 1.0),
  // so a stray write would show in the checks after the loop.
  uninitialised.nSharpestFramesSelected = 3;
  uninitialised.transform_confidence = 0.5f;
  for (ZazaHandle h : {static_cast<ZazaHandle>(nullptr), static_cast<ZazaHandle>(&uninitialised)}) {
    LogCapture log;
    EXPECT_EQ(Mfnrjmf9K6K5NQ(h, true, 1, 1, 0.5f, 0.5f, 1.0f, 1.0f), ZAZA_ERR_INVALID_HANDLE);
    EXPECT_EQ(Mfnrjmf9K6K5NQ(h, true, 1, 1, 0.5f, 0.5f, 1.0f, 1.0f), 0xbeefcafeu);

    uint8_t plane[8 * 20] = {};
    uint8_t* in[1] = {plane};
    // The marker is neither null nor the start of the plane, so an output slot that was cleared or
    // filled with the input pointer would be noticed.
    uint8_t* marker = plane + 1;
    uint8_t* yOut[1] = {marker};
    uint8_t* vuOut[1] = {marker};
    // This entry returns a number of frames rather than a status, so a refused handle gives 0.
    EXPECT_EQ(EstimateSharpnessScoreAndSortAnchorToFirst(h, in, in, 8, 8, 8, 20, 1, yOut, vuOut), 0u);
    EXPECT_EQ(yOut[0], marker);
    EXPECT_EQ(vuOut[0], marker);
    EXPECT_TRUE(log.lines().empty());
  }
  EXPECT_EQ(uninitialised.nSharpestFramesSelected, 3u);
  EXPECT_EQ(uninitialised.transform_confidence, 0.5f);
  EXPECT_FALSE(uninitialised.registerStates.imageRegDesc);
  EXPECT_EQ(uninitialised.deghostingStates.motionThreshold, 0.0f);
}

TEST(Lifecycle, InitializedContextHelper) {
  EXPECT_EQ(zaza::initializedContext(nullptr), nullptr);
  zaza::ZazaContext record;
  EXPECT_EQ(zaza::initializedContext(&record), nullptr);
  record.initialized = 1;
  EXPECT_EQ(zaza::initializedContext(&record), &record);
  // contextFromHandle also takes the handle as an integer; the round trip needs an unsigned long
  // wide enough for a pointer.
  EXPECT_EQ(zaza::contextFromHandle(reinterpret_cast<unsigned long>(&record)), &record);
}

TEST(Lifecycle, EntriesWithoutEffect) {
  LogCapture log;
  EXPECT_EQ(Mfnry101(), 0u);
  EXPECT_EQ(Mfnry202(), 0u);
  EXPECT_TRUE(log.lines().empty());
}

// The first-call flag is process-wide, so the check runs in a fresh process of its
// own: many threads race for the first call and exactly one of them sees 0.
TEST(LifecycleDeathTest, FirstCallTestAcrossThreads) {
  // In this style the child starts the test binary again and runs only this test, so calls made by
  // earlier tests cannot have used up the first-call flag.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        constexpr int kThreads = 8;
        constexpr int kCallsEach = 50;
        std::atomic<int> zeros{0};
        std::atomic<int> ones{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
          // The threads spin until go is set, so that their first calls overlap instead of
          // following the order in which the threads were started.
          threads.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < kCallsEach; ++i) {
              // The 8 * 50 = 400 calls must give one 0 and 399 ones, and one further call after
              // the joins must give 1 again. The counters are atomic because the threads share
              // them.
              const uint32_t r = Mfnruf6H4LqsSk();
              (r == 0 ? zeros : ones).fetch_add(1);
            }
          });
        }
        go.store(true);
        for (std::thread& t : threads) t.join();
        const bool ok = zeros.load() == 1 && ones.load() == kThreads * kCallsEach - 1 && Mfnruf6H4LqsSk() == 1;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(StatusGuard, MapsExceptionsToStatusCodes) {
  // A normal return value passes through unchanged. The lambdas spell out their return type
  // because one that only throws would otherwise be deduced as void.
  EXPECT_EQ(zaza::guardStatus([]() -> uint32_t { return 7; }), 7u);
  EXPECT_EQ(zaza::guardStatus([]() -> uint32_t { throw std::bad_alloc(); }), ZAZA_ERR_OUT_OF_MEMORY);
  // std::length_error derives from std::logic_error but maps to a different code, so the guard has
  // to recognise it before the general logic_error case.
  EXPECT_EQ(zaza::guardStatus([]() -> uint32_t { throw std::length_error("x"); }), ZAZA_ERR_OUT_OF_MEMORY);
  EXPECT_EQ(zaza::guardStatus([]() -> uint32_t { throw std::out_of_range("x"); }), ZAZA_ERR_INVALID_ARGUMENT);
  EXPECT_EQ(zaza::guardStatus([]() -> uint32_t { throw std::logic_error("x"); }), ZAZA_ERR_INVALID_ARGUMENT);
  EXPECT_EQ(zaza::guardStatus([]() -> uint32_t { throw zaza::PipelineStall("x"); }), ZAZA_ERR_INTERNAL);
  EXPECT_EQ(zaza::guardStatus([]() -> uint32_t { throw std::runtime_error("x"); }), ZAZA_ERR_INTERNAL);
  // An int is not a std::exception, so this case needs a catch-all handler.
  EXPECT_EQ(zaza::guardStatus([]() -> uint32_t { throw 1; }), ZAZA_ERR_INTERNAL);
  // OpenCV refuses a non-empty header over null data; its exception maps to an invalid argument,
  // while the StsNoMem code below is told apart as out of memory.
  EXPECT_EQ(zaza::guardStatus([]() -> uint32_t { return cv::Mat(4, 4, CV_8UC1, nullptr, 0).cols; }),
            ZAZA_ERR_INVALID_ARGUMENT);
  EXPECT_EQ(zaza::guardStatus([]() -> uint32_t { throw cv::Exception(cv::Error::StsNoMem, "x", "f", "file", 1); }),
            ZAZA_ERR_OUT_OF_MEMORY);
  // Our own codes stay apart from the codes the entries answer by design.
  for (uint32_t own : {ZAZA_ERR_INVALID_ARGUMENT, ZAZA_ERR_OUT_OF_MEMORY, ZAZA_ERR_INTERNAL}) {
    for (uint32_t fixed : {ZAZA_OK, ZAZA_ERR_NULL_HANDLE, ZAZA_ERR_ABORTED, ZAZA_ERR_INVALID_HANDLE}) {
      EXPECT_NE(own, fixed);
    }
  }
}

}  // namespace
}  // namespace zaza_test
