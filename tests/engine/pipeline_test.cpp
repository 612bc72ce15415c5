#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/operation_pipeline.h"
#include "engine/thread_pool.h"

namespace zaza {
namespace {

// Records, for every row it performs, what its producer and the operation itself had
// finished at that moment, so the scheduling rules can be checked after the run.
class RecordingOp : public RowOperationBase {
 public:
  RecordingOp(unsigned rows, unsigned window, int lag) : RowOperationBase(rows, window, lag), _hits(rows) {}

  void perform(unsigned row) override {
    _hits[row].fetch_add(1);
    const uint32_t pDone = _producer ? _producer->_rowsDone.load(std::memory_order_acquire) : 0;
    const uint32_t mine = _rowsDone.load(std::memory_order_acquire);
    {
      std::lock_guard<std::mutex> lock(_logMutex);
      _log.push_back({row, pDone, mine});
    }
    if (_delayRow >= 0 && static_cast<int>(row) == _delayRow) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  void postprocess() override {
    _postCount.fetch_add(1);
    _rowsDoneAtPost = _rowsDone.load();
  }

  struct Entry {
    uint32_t row, producerDone, ownDone;
  };
  std::vector<std::atomic<int>> _hits;
  std::mutex _logMutex;
  std::vector<Entry> _log;
  std::atomic<int> _postCount{0};
  uint32_t _rowsDoneAtPost = 0;
  int _delayRow = -1;
};

void expectEveryRowOnce(const RecordingOp& op) {
  for (size_t r = 0; r < op._hits.size(); ++r) EXPECT_EQ(op._hits[r].load(), 1) << "row " << r;
}

TEST(Pipeline, EmptyPipelineReturns) {
  OperationPipeline p;
  p.run();
  p.runSequential();
}

TEST(Pipeline, EveryRowOfEveryOperationOnceAndOnePostprocess) {
  OperationPipeline p;
  auto a = p.addOperation<RecordingOp>(300u, 8u, 0);
  auto b = p.addOperation<RecordingOp>(300u, 8u, 1);
  auto c = p.addOperation<RecordingOp>(150u, 1u, 1);
  for (int round = 0; round < 3; ++round) {  // a pipeline may be run again
    for (auto* op : {a.get(), b.get(), c.get()}) {
      for (auto& h : op->_hits) h = 0;
      op->_postCount = 0;
    }
    p.run();
    for (auto* op : {a.get(), b.get(), c.get()}) {
      expectEveryRowOnce(*op);
      EXPECT_EQ(op->_postCount.load(), 1);
      EXPECT_EQ(op->_rowsDoneAtPost, op->_numRows);
    }
  }
  EXPECT_EQ(b->_producer, a.get());
  EXPECT_EQ(a->_consumer, b.get());
  EXPECT_EQ(c->_producer, b.get());
  EXPECT_EQ(c->_consumer, nullptr);
}

struct GatingCase {
  unsigned producerRows, consumerRows;
  int lag;
};

class ProducerGating : public ::testing::TestWithParam<GatingCase> {};

// Consumer row r may start only once the producer has finished more than
// (r + lag) * P / C rows, or all of them.
TEST_P(ProducerGating, ConsumerWaitsForProducer) {
  const GatingCase gc = GetParam();
  OperationPipeline p;
  auto prod = p.addOperation<RecordingOp>(gc.producerRows, 8u, 0);
  auto cons = p.addOperation<RecordingOp>(gc.consumerRows, 8u, gc.lag);
  prod->_delayRow = 3;
  p.run();
  expectEveryRowOnce(*prod);
  expectEveryRowOnce(*cons);
  for (const auto& e : cons->_log) {
    const uint64_t need = (uint64_t(e.row) + uint64_t(gc.lag)) * gc.producerRows;
    const bool ok = e.producerDone == gc.producerRows || uint64_t(e.producerDone) * gc.consumerRows > need;
    EXPECT_TRUE(ok) << "consumer row " << e.row << " ran with " << e.producerDone << " producer rows done";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProducerGating,
                         ::testing::Values(GatingCase{64, 64, 0}, GatingCase{64, 64, 1}, GatingCase{128, 64, 1},
                                           GatingCase{7, 1, 7}, GatingCase{40, 40, 2}));

// A producer whose consumer is stuck may only run ahead by the consumer's window and
// lag, in proportion. The consumer holds its row 0 for a while and then looks at how
// far the producer got.
class StuckConsumer : public RowOperationBase {
 public:
  StuckConsumer(unsigned rows, unsigned window, int lag) : RowOperationBase(rows, window, lag) {}
  void perform(unsigned row) override {
    if (row != 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    _producerNextSeen = _producer->_nextRow.load();
    _ownNextSeen = _nextRow.load();
  }
  uint32_t _producerNextSeen = 0;
  uint32_t _ownNextSeen = 0;
};

TEST(Pipeline, BackPressureFromAStuckConsumer) {
  OperationPipeline p;
  auto prod = p.addOperation<RecordingOp>(200u, 8u, 0);
  auto cons = p.addOperation<StuckConsumer>(100u, 2u, 1);
  p.run();
  expectEveryRowOnce(*prod);
  // While row 0 is held the consumer can hand out at most its window.
  ASSERT_LE(cons->_ownNextSeen, 2u);
  const uint32_t reach = cons->_ownNextSeen + cons->_rowWindow + uint32_t(cons->_rowLag);
  const uint32_t maxDoneAtClaim = reach * prod->_numRows / cons->_numRows;
  EXPECT_LE(cons->_producerNextSeen, maxDoneAtClaim + prod->_rowWindow);
  EXPECT_LT(cons->_producerNextSeen, prod->_numRows);
}

TEST(Pipeline, Window32CompletesOutOfOrderWithOnePostprocess) {
  OperationPipeline p;
  auto op = p.addOperation<RecordingOp>(97u, 32u, 0);
  op->_delayRow = 0;  // row 0 finishes last among the first rows
  p.run();
  expectEveryRowOnce(*op);
  EXPECT_EQ(op->_postCount.load(), 1);
  EXPECT_EQ(op->_rowsDoneAtPost, 97u);
  // While row 0 was delayed, later rows within the window ran.
  bool sawAhead = false;
  for (const auto& e : op->_log) sawAhead |= (e.row > 0 && e.row < 32 && e.ownDone == 0);
  EXPECT_TRUE(sawAhead);
  for (const auto& e : op->_log) EXPECT_LT(e.row, e.ownDone + 32u);
}

TEST(Pipeline, WindowOneRunsRowsInOrder) {
  OperationPipeline p;
  auto op = p.addOperation<RecordingOp>(50u, 1u, 0);
  p.run();
  for (size_t i = 0; i < op->_log.size(); ++i) {
    EXPECT_EQ(op->_log[i].row, i);
    EXPECT_EQ(op->_log[i].ownDone, i);
  }
}

TEST(Pipeline, ZeroRowOperations) {
  OperationPipeline p;
  auto a = p.addOperation<RecordingOp>(0u, 8u, 0);
  auto b = p.addOperation<RecordingOp>(10u, 8u, 0);
  auto c = p.addOperation<RecordingOp>(0u, 8u, 0);
  p.run();
  EXPECT_EQ(a->_postCount.load(), 0);
  EXPECT_EQ(c->_postCount.load(), 0);
  expectEveryRowOnce(*b);
  EXPECT_EQ(b->_postCount.load(), 1);
  p.runSequential();
  EXPECT_EQ(a->_postCount.load(), 1);
  EXPECT_EQ(c->_postCount.load(), 1);
}

TEST(Pipeline, HandAddedOperationsAreNotOwnedAndRunOneAfterAnother) {
  RecordingOp a(20u, 8u, 0), b(20u, 8u, 0);
  {
    OperationPipeline p;
    p.addOperation(a);
    p.addOperation(b);
    EXPECT_EQ(b._producer, nullptr);
    p.run();
  }
  expectEveryRowOnce(a);
  expectEveryRowOnce(b);
  EXPECT_EQ(a._postCount.load(), 1);
  EXPECT_EQ(b._postCount.load(), 1);
}

// A hand-linked chain whose last operation names a consumer outside the list: the
// scheduler must not look past the end of the list.
TEST(Pipeline, ConsumerOutsideTheListDoesNotEscapeTheList) {
  RecordingOp a(16u, 8u, 0), outside(16u, 1u, 0);
  a._consumer = &outside;
  outside._producer = &a;
  // Let the outside consumer appear started far enough for a to finish.
  outside._nextRow = 100;
  OperationPipeline p;
  p.addOperation(a);
  p.run();
  expectEveryRowOnce(a);
}

TEST(Pipeline, SequentialRunPerformsListOrder) {
  OperationPipeline p;
  auto a = p.addOperation<RecordingOp>(5u, 8u, 0);
  auto b = p.addOperation<RecordingOp>(3u, 8u, 0);
  p.runSequential();
  ASSERT_EQ(a->_log.size(), 5u);
  ASSERT_EQ(b->_log.size(), 3u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(a->_log[i].row, i);
  for (const auto& e : b->_log) EXPECT_EQ(e.producerDone, 0u);  // counters untouched by the sequential run
  EXPECT_EQ(a->_postCount.load(), 1);
  EXPECT_EQ(b->_postCount.load(), 1);
}

// Runs from two host threads are serialised: the spans of their rows, measured on
// one shared event counter, never overlap.
class SpanOp : public RowOperationBase {
 public:
  explicit SpanOp(std::atomic<uint64_t>& clock) : RowOperationBase(64, 8, 0), _clock(clock) {}
  void perform(unsigned) override {
    const uint64_t begin = _clock.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    const uint64_t end = _clock.fetch_add(1);
    uint64_t lo = _first.load();
    while (begin < lo && !_first.compare_exchange_weak(lo, begin)) {
    }
    uint64_t hi = _last.load();
    while (end > hi && !_last.compare_exchange_weak(hi, end)) {
    }
  }
  std::atomic<uint64_t>& _clock;
  std::atomic<uint64_t> _first{UINT64_MAX};
  std::atomic<uint64_t> _last{0};
};

TEST(Pipeline, RunsFromTwoThreadsAreSerialised) {
  std::atomic<uint64_t> clock{0};
  std::mutex m;
  std::vector<std::pair<uint64_t, uint64_t>> spans;
  auto body = [&] {
    for (int i = 0; i < 8; ++i) {
      OperationPipeline p;
      auto op = p.addOperation<SpanOp>(clock);
      p.run();
      std::lock_guard<std::mutex> lock(m);
      spans.emplace_back(op->_first.load(), op->_last.load());
    }
  };
  std::thread t1(body), t2(body);
  t1.join();
  t2.join();
  std::sort(spans.begin(), spans.end());
  ASSERT_EQ(spans.size(), 16u);
  for (size_t i = 1; i < spans.size(); ++i) EXPECT_LT(spans[i - 1].second, spans[i].first);
}

TEST(ThreadPool, WorkersAreNamed) {
  class NameOp : public RowOperationBase {
   public:
    NameOp() : RowOperationBase(64, 8, 0) {}
    void perform(unsigned) override {
      char name[32] = {};
      pthread_getname_np(pthread_self(), name, sizeof name);
      std::lock_guard<std::mutex> lock(_m);
      _names.insert(name);
      _threads.insert(std::this_thread::get_id());
    }
    std::mutex _m;
    std::set<std::string> _names;
    std::set<std::thread::id> _threads;
  };
  OperationPipeline p;
  auto op = p.addOperation<NameOp>();
  p.run();
  EXPECT_EQ(op->_names, std::set<std::string>{"zq_thread"});
  EXPECT_EQ(op->_threads.count(std::this_thread::get_id()), 0u);  // the caller performs no rows
}

TEST(ThreadPool, EveryWorkerRunsEachTaskOnce) {
  _ThreadPool<4, false> pool;
  for (int round = 0; round < 50; ++round) {
    std::atomic<int> calls{0};
    std::mutex m;
    std::set<std::thread::id> ids;
    pool.runOnAll([&] {
      calls.fetch_add(1);
      std::lock_guard<std::mutex> lock(m);
      ids.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(calls.load(), 4);
    EXPECT_EQ(ids.size(), 4u);
  }
}

}  // namespace
}  // namespace zaza
