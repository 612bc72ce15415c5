// A row operation that throws on a worker ends the run; run() rethrows on the caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/operation_pipeline.h"
#include "engine/thread_pool.h"

namespace zaza {
namespace {

struct RowFailure : std::runtime_error {
  explicit RowFailure(unsigned r) : std::runtime_error("row " + std::to_string(r) + " failed"), row(r) {}
  unsigned row;
};

// Counts the rows it performs and its postprocess calls; can be told to throw from
// one row (after a pause, so the other workers have run dry and sleep by then), from
// every row below a count (all at once, see below), or from postprocess.
class ThrowingOp : public RowOperationBase {
 public:
  ThrowingOp(unsigned rows, unsigned window, int lag) : RowOperationBase(rows, window, lag), _hits(rows) {}

  void perform(unsigned row) override {
    _hits[row].fetch_add(1);
    if (static_cast<int>(row) == _throwRow) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      throw RowFailure(row);
    }
    if (row < _throwTogether) {
      // Hold until as many rows as asked are in perform at once (or give up after a
      // while, so a broken pool cannot hang the test here), then all of them throw.
      const unsigned in = _arrived.fetch_add(1) + 1;
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (_arrived.load() < _throwTogether && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
      _maxArrived.store(std::max(in, _arrived.load()));
      _thrown.fetch_add(1);
      throw RowFailure(row);
    }
  }
  void postprocess() override {
    _postCount.fetch_add(1);
    if (_throwInPostprocess) throw RowFailure(_numRows);
  }

  void clear() {
    for (auto& h : _hits) h = 0;
    _postCount = 0;
  }
  void expectEveryRowOnce() const {
    for (size_t r = 0; r < _hits.size(); ++r) EXPECT_EQ(_hits[r].load(), 1) << "row " << r;
    EXPECT_EQ(_postCount.load(), 1);
  }

  std::vector<std::atomic<int>> _hits;
  std::atomic<int> _postCount{0};
  int _throwRow = -1;
  bool _throwInPostprocess = false;
  unsigned _throwTogether = 0;
  std::atomic<unsigned> _arrived{0}, _maxArrived{0}, _thrown{0};
};

// Runs the pipeline and returns the row of the RowFailure it threw (-1 when it
// returned, -2 when it threw something else).
int failedRow(const std::function<void()>& run) {
  try {
    run();
  } catch (const RowFailure& e) {
    return static_cast<int>(e.row);
  } catch (...) {
    return -2;
  }
  return -1;
}

TEST(PipelineException, ProducerRowThrowsMidRunThenTheNextRunIsWhole) {
  OperationPipeline p;
  auto prod = p.addOperation<ThrowingOp>(300u, 8u, 0);
  auto cons = p.addOperation<ThrowingOp>(300u, 8u, 1);
  prod->_throwRow = 40;
  for (int round = 0; round < 3; ++round) {
    prod->clear();
    cons->clear();
    // The consumer waits on producer row 40, which is never done: the run must still end.
    EXPECT_EQ(failedRow([&] { p.run(); }), 40);
    // The run stopped there: the producer got no further than its window past row 40,
    // the consumer no further than row 40 allows, and nothing was postprocessed.
    for (unsigned r = 0; r < 300; ++r) {
      EXPECT_LE(prod->_hits[r].load(), r < 48 ? 1 : 0) << "producer row " << r;
      EXPECT_LE(cons->_hits[r].load(), r < 39 ? 1 : 0) << "consumer row " << r;
    }
    EXPECT_EQ(prod->_postCount.load(), 0);
    EXPECT_EQ(cons->_postCount.load(), 0);
  }

  // The sequential run throws on the caller as it comes.
  prod->clear();
  EXPECT_EQ(failedRow([&] { p.runSequential(); }), 40);
  EXPECT_EQ(prod->_hits[41].load(), 0);

  prod->_throwRow = -1;
  for (int round = 0; round < 2; ++round) {
    prod->clear();
    cons->clear();
    p.run();
    prod->expectEveryRowOnce();
    cons->expectEveryRowOnce();
  }
}

TEST(PipelineException, PostprocessThrows) {
  for (size_t thrower = 0; thrower < 3; ++thrower) {
    SCOPED_TRACE("operation " + std::to_string(thrower));
    OperationPipeline p;
    std::vector<std::shared_ptr<ThrowingOp>> ops = {p.addOperation<ThrowingOp>(120u, 8u, 0),
                                                    p.addOperation<ThrowingOp>(60u, 4u, 1),
                                                    p.addOperation<ThrowingOp>(60u, 1u, 0)};
    ops[thrower]->_throwInPostprocess = true;
    EXPECT_EQ(failedRow([&] { p.run(); }), static_cast<int>(ops[thrower]->_numRows));
    ops[thrower]->expectEveryRowOnce();  // all its rows finished, postprocess called once

    ops[thrower]->_throwInPostprocess = false;
    for (auto& op : ops) op->clear();
    p.run();
    for (auto& op : ops) op->expectEveryRowOnce();
  }
}

// Every worker throws at the same moment; which one is recorded first is up to the
// race, but exactly one of them reaches the caller and the others are dropped.
TEST(PipelineException, SeveralWorkersThrowAtOnce) {
  const unsigned workers = std::max(1u, workerPool().workerCount());
  OperationPipeline p;
  auto op = p.addOperation<ThrowingOp>(64u, 8u, 0);
  auto next = p.addOperation<ThrowingOp>(64u, 8u, 0);
  op->_throwTogether = workers;
  const int row = failedRow([&] { p.run(); });
  EXPECT_GE(row, 0);
  EXPECT_LT(row, static_cast<int>(workers));
  EXPECT_EQ(op->_maxArrived.load(), workers);
  EXPECT_EQ(op->_thrown.load(), workers);

  op->_throwTogether = 0;
  op->clear();
  next->clear();
  p.run();
  op->expectEveryRowOnce();
  next->expectEveryRowOnce();
}

// A task that throws on workers does not end the process: runOnAll() rethrows it on
// the caller once every worker has returned, and the pool runs the next task.
TEST(ThreadPool, ATaskThatThrowsReachesTheCaller) {
  _ThreadPool<4, false> pool;
  const int workers = static_cast<int>(pool.workerCount());
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> calls{0};
    EXPECT_THROW(pool.runOnAll([&] {
      if (calls.fetch_add(1) < 2) throw std::runtime_error("task");
    }),
                 std::runtime_error);
    EXPECT_EQ(calls.load(), workers);
    calls = 0;
    pool.runOnAll([&] { calls.fetch_add(1); });
    EXPECT_EQ(calls.load(), workers);
  }
}

}  // namespace
}  // namespace zaza
