// The pipeline's refusals: windows outside 1 ... 32, chains that stall, and a run
// started from inside a run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/operation_pipeline.h"
#include "interface/status_guard.h"

namespace zaza {
namespace {

class CountingOp : public RowOperationBase {
 public:
  CountingOp(unsigned rows, unsigned window, int lag) : RowOperationBase(rows, window, lag), _hits(rows) {}
  void perform(unsigned row) override { _hits[row].fetch_add(1); }
  void postprocess() override { _postCount.fetch_add(1); }

  // k when rows 0 ... k - 1 were performed once each and no other row was; else -1.
  int leadingRowsPerformedOnce() const {
    size_t k = 0;
    while (k < _hits.size() && _hits[k].load() == 1) ++k;
    for (size_t r = k; r < _hits.size(); ++r) {
      if (_hits[r].load() != 0) return -1;
    }
    return static_cast<int>(k);
  }

  std::vector<std::atomic<int>> _hits;
  std::atomic<int> _postCount{0};
};

TEST(PipelineChecks, WindowOutsideOneToThirtyTwoIsRefusedWhenAdded) {
  for (const unsigned window : {0u, 33u, 1000u}) {
    SCOPED_TRACE("window " + std::to_string(window));
    OperationPipeline p;
    auto first = p.addOperation<CountingOp>(4u, 8u, 0);
    EXPECT_THROW(p.addOperation<CountingOp>(4u, window, 0), std::invalid_argument);
    CountingOp handAdded(4u, window, 0);
    EXPECT_THROW(p.addOperation(handAdded), std::invalid_argument);
    EXPECT_THROW(p.linkAndAppend(std::make_shared<CountingOp>(4u, window, 0)), std::invalid_argument);
    // Nothing was appended or linked.
    EXPECT_EQ(p._operations.size(), 1u);
    EXPECT_EQ(first->_consumer, nullptr);
  }
  OperationPipeline p;
  auto one = p.addOperation<CountingOp>(40u, 1u, 0);
  auto full = p.addOperation<CountingOp>(40u, 32u, 0);
  p.run();
  EXPECT_EQ(one->leadingRowsPerformedOnce(), 40);
  EXPECT_EQ(full->leadingRowsPerformedOnce(), 40);
}

// Hand-linked chains; `link` wires a, b and an operation outside the list and adds
// what the case runs. A stall must end the run with std::logic_error, having
// performed exactly the rows that could be claimed; a chain that can finish must.
struct StallCase {
  const char* name;
  std::function<void(OperationPipeline& p, CountingOp& a, CountingOp& b, CountingOp& outside)> link;
  bool stalls;
  int aRows, bRows;  // leading rows performed once each
};

TEST(PipelineChecks, StalledChainFailsInsteadOfReturningOrHanging) {
  const StallCase cases[] = {
      {"producer outside the list, none of its rows done",
       [](OperationPipeline& p, CountingOp& a, CountingOp&, CountingOp& outside) {
         a._producer = &outside;
         p.addOperation(a);
       },
       true, 0, 0},
      {"producer outside the list, 5 of its 20 rows done",
       [](OperationPipeline& p, CountingOp& a, CountingOp&, CountingOp& outside) {
         a._producer = &outside;
         outside._rowsDone = 5;
         p.addOperation(a);
       },
       true, 5, 0},
      {"second operation linked to a producer outside the list instead of the first",
       [](OperationPipeline& p, CountingOp& a, CountingOp& b, CountingOp& outside) {
         b._producer = &outside;
         p.addOperation(a);
         p.addOperation(b);
       },
       true, 20, 0},
      {"consumer outside the list that never starts",
       [](OperationPipeline& p, CountingOp& a, CountingOp&, CountingOp& outside) {
         a._rowWindow = 1;  // one row at a time: it stops after exactly two
         a._consumer = &outside;
         outside._rowWindow = 1;
         p.addOperation(a);
       },
       true, 2, 0},
      {"window set to 0 after adding",
       [](OperationPipeline& p, CountingOp& a, CountingOp&, CountingOp&) {
         p.addOperation(a);
         a._rowWindow = 0;
       },
       true, 0, 0},
      {"consumer listed before its producer",
       [](OperationPipeline& p, CountingOp& a, CountingOp& b, CountingOp&) {
         a._consumer = &b;
         b._producer = &a;
         p.addOperation(b);
         p.addOperation(a);
       },
       false, 20, 20},
  };
  for (const StallCase& c : cases) {
    SCOPED_TRACE(c.name);
    CountingOp a(20u, 8u, 0), b(20u, 8u, 0), outside(20u, 8u, 0);
    OperationPipeline p;
    c.link(p, a, b, outside);
    if (c.stalls) {
      EXPECT_THROW(p.run(), std::logic_error);
    } else {
      EXPECT_NO_THROW(p.run());
    }
    EXPECT_EQ(a.leadingRowsPerformedOnce(), c.aRows);
    EXPECT_EQ(b.leadingRowsPerformedOnce(), c.bRows);
    EXPECT_EQ(a._postCount.load(), c.aRows == 20 ? 1 : 0);
  }
}

TEST(PipelineChecks, RunAfterAStallIsWholeOnceTheLinkIsMended) {
  CountingOp a(30u, 8u, 1), outside(30u, 8u, 0);
  a._producer = &outside;
  OperationPipeline p;
  p.addOperation(a);
  EXPECT_THROW(p.run(), std::logic_error);
  outside._rowsDone = 30;  // the producer has finished after all
  for (auto& h : a._hits) h = 0;
  p.run();
  EXPECT_EQ(a.leadingRowsPerformedOnce(), 30);
  EXPECT_EQ(a._postCount.load(), 1);
}

// A consumer may claim its last row while its producer still has a row it does not
// need; the run must still perform that row before returning. The pauses shape the
// schedule: the slow first consumer rows let the producer run ahead (so every worker
// looks at the consumer first), and the slow producer row 126 lets the consumer catch
// up, so that consumer row 63 is claimable the moment row 126 is done, before
// producer row 127 (window 1) has been handed out.
class PausingOp : public CountingOp {
 public:
  PausingOp(unsigned rows, unsigned window, std::function<int(unsigned)> pauseMs)
      : CountingOp(rows, window, 0), _pauseMs(std::move(pauseMs)) {}
  void perform(unsigned row) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(_pauseMs(row)));
    CountingOp::perform(row);
  }
  std::function<int(unsigned)> _pauseMs;
};

TEST(PipelineChecks, ProducerRowsBeyondWhatTheConsumerNeedsAreStillPerformed) {
  OperationPipeline p;
  auto producer = p.addOperation<PausingOp>(128u, 1u, [](unsigned row) { return row == 126 ? 20 : 0; });
  auto consumer = p.addOperation<PausingOp>(64u, 8u, [](unsigned row) { return row < 8 ? 5 : 0; });
  p.run();
  EXPECT_EQ(producer->leadingRowsPerformedOnce(), 128);
  EXPECT_EQ(consumer->leadingRowsPerformedOnce(), 64);
  EXPECT_EQ(producer->_postCount.load(), 1);
}

// run() on a pool worker would wait for the pool it runs on.
TEST(PipelineChecks, RunFromInsideAPerformIsRefused) {
  class NestingOp : public RowOperationBase {
   public:
    explicit NestingOp(OperationPipeline& inner) : RowOperationBase(4, 8, 0), _inner(inner) {}
    void perform(unsigned) override { _inner.run(); }
    OperationPipeline& _inner;
  };
  OperationPipeline inner;
  auto innerOp = inner.addOperation<CountingOp>(10u, 8u, 0);
  OperationPipeline outer;
  outer.addOperation<NestingOp>(inner);
  EXPECT_THROW(outer.run(), std::logic_error);
  EXPECT_EQ(innerOp->leadingRowsPerformedOnce(), 0);

  inner.run();  // from the test's own thread it runs
  EXPECT_EQ(innerOp->leadingRowsPerformedOnce(), 10);
}

// What an exported entry answers when its pipeline fails: a stall is the library's own
// fault (internal), while a refused operation or a nested run keeps the status of a
// refused argument that it always had.
TEST(PipelineChecks, StallReachesTheHostAsAnInternalFailure) {
  const auto statusOf = [](const std::function<void()>& body) {
    return guardStatus([&body]() -> uint32_t {
      body();
      return ZAZA_OK;
    });
  };
  EXPECT_EQ(statusOf([] {
              CountingOp a(20u, 8u, 0), outside(20u, 8u, 0);
              a._producer = &outside;
              OperationPipeline p;
              p.addOperation(a);
              p.run();
            }),
            ZAZA_ERR_INTERNAL);
  EXPECT_EQ(statusOf([] {
              CountingOp a(20u, 0u, 0);
              OperationPipeline p;
              p.addOperation(a);
            }),
            ZAZA_ERR_INVALID_ARGUMENT);
  EXPECT_EQ(statusOf([] {
              class NestingOp : public RowOperationBase {
               public:
                NestingOp() : RowOperationBase(1, 8, 0) {}
                void perform(unsigned) override { OperationPipeline().run(); }
              };
              OperationPipeline outer;
              outer.addOperation<NestingOp>();
              outer.run();
            }),
            ZAZA_ERR_INVALID_ARGUMENT);
  EXPECT_EQ(statusOf([] {
              CountingOp a(20u, 8u, 0);
              OperationPipeline p;
              p.addOperation(a);
              p.run();
            }),
            ZAZA_OK);
}

}  // namespace
}  // namespace zaza
