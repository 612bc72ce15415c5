/*
 * Tests two helpers: a ring that maps a growing row number to a fixed set of slots, and a fan-out
 * that runs numbered bands on threads. The ring tests compare checked and unchecked reads of
 * reused slots. The fan-out tests inject failing thread starters and a throwing band.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/fan_out.h"
#include "engine/row_ring.h"

namespace zaza {
namespace {

TEST(RowRing, CheckedRingRefusesAReadOfALappedOrUnwrittenSlot) {
  RowRing ring(8, 4, CV_8UC1, /*checked=*/true);
  EXPECT_THROW(ring.load(0), std::logic_error);  // never written
  // Nine rows go into eight slots, so row 8 lands in slot 8 % 8 = 0 and replaces row 0.
  for (uint32_t r = 0; r < 9; ++r) ring.store(r)[0] = static_cast<uchar>(r);
  EXPECT_EQ(ring.load(8)[0], 8);                 // slot 0 holds row 8 now
  EXPECT_THROW(ring.load(0), std::logic_error);  // row 0 was overwritten by row 8
  EXPECT_EQ(ring.load(7)[0], 7);
  // 15 % 8 = 7, so this store takes over row 7's slot, and a load of row 15 must return the same
  // pointer.
  uchar* slot7 = ring.store(15);
  EXPECT_EQ(ring.load(15), slot7);
}

TEST(RowRing, UncheckedRingOnlyMapsRowsToSlots) {
  RowRing ring(3, 2, CV_16SC1, /*checked=*/false);
  // 4 % 3 = 1, so rows 4 and 1 share a slot.
  ring.store<int16_t>(4)[1] = -7;
  EXPECT_EQ(ring.load<int16_t>(1)[1], -7);  // same slot, no check
  EXPECT_EQ(ring.mat().ptr<int16_t>(1)[1], -7);
}

TEST(FanOut, BandsWithoutThreadsGiveTheSameResultAsThreads) {
  const int n = 16;
  // Each band writes its own element, so the bands need no lock.
  auto run = [n](const ThreadStarter& start) {
    std::vector<int> out(n, 0);
    fanOut(
        n, [&out](int k) { out[static_cast<size_t>(k)] = k * k + 1; }, start);
    return out;
  };
  std::atomic<int> started{0};
  // The counter makes the first, third and every later odd-numbered start fail, mixing bands with
  // and without a thread.
  const ThreadStarter everyOtherFails = [&started](std::function<void()> work) {
    if (started.fetch_add(1) % 2 == 0)
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(work));
  };
  const ThreadStarter noneStart = [](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  const std::vector<int> all = run(startPlainThread);
  EXPECT_EQ(run(everyOtherFails), all);
  EXPECT_EQ(run(noneStart), all);
  EXPECT_EQ(all[15], 226);
}

TEST(FanOut, RethrowsABandsExceptionAfterJoiningEveryThread) {
  std::atomic<int> finished{0};
  EXPECT_THROW(fanOut(4,
                      [&finished](int k) {
                        if (k == 1) throw std::runtime_error("band 1");
                        finished.fetch_add(1);
                      }),
               std::runtime_error);
  // Band 1 throws before it counts, leaving bands 0, 2 and 3. A rethrow before the joins could
  // leave this count short.
  EXPECT_EQ(finished.load(), 3);
}

}  // namespace
}  // namespace zaza
