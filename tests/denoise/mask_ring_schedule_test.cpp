// How far the mask operation at the head of a filter chain can run ahead of the weight
// operations that read its ring, under the pipeline's claim rules: stand-ins with the
// triples of the chain's first five operations, one row of one of them held back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "denoise/mask_ring.h"
#include "engine/operation_pipeline.h"

namespace {

class StandIn : public zaza::RowOperationBase {
 public:
  StandIn(unsigned rows, unsigned window, int lag) : RowOperationBase(rows, window, lag) {}

  void perform(unsigned row) override {
    if (readers[0] != nullptr) {
      // The mask operation: ring row row mod depth is about to be overwritten; the lead
      // is counted from the oldest row a reader has not finished.
      const unsigned oldest = std::min(readers[0]->_rowsDone.load(), readers[1]->_rowsDone.load());
      int lead = static_cast<int>(row) - static_cast<int>(oldest);
      int seen = maxLead.load();
      while (lead > seen && !maxLead.compare_exchange_weak(seen, lead)) {
      }
    }
    if (static_cast<int>(row) == holdRow) {
      held = true;
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    performed.fetch_add(1);
  }

  const zaza::RowOperationBase* readers[2] = {nullptr, nullptr};
  int holdRow = -1;
  std::atomic<bool> held{false}, release{false};
  std::atomic<int> maxLead{0};
  std::atomic<int> performed{0};
};

// Runs the chain head with row 100 of operation `heldOp` (1 .. 4) and row `secondRow` of
// operation `secondOp` (none for 0) held until the pipeline has stalled around them;
// returns the largest lead of the mask operation.
int maxLeadWithHeldRows(int heldOp, int secondOp, int secondRow) {
  const unsigned t = 546;  // tile rows of a 1080-row plane
  zaza::OperationPipeline p;
  auto mask = p.addOperation<StandIn>(t, 8u, 0);
  auto gradY = p.addOperation<StandIn>(t - 1, 8u, 1);
  auto weightV = p.addOperation<StandIn>(t - 1, 8u, 0);
  auto gradX = p.addOperation<StandIn>(t, 8u, 0);
  auto weightH = p.addOperation<StandIn>(t, 8u, 0);
  p.addOperation<StandIn>(t, 8u, 0);      // the packing of the plane
  p.addOperation<StandIn>(t / 2, 8u, 1);  // the horizontal pass
  mask->readers[0] = weightV.get();
  mask->readers[1] = weightH.get();
  StandIn* ops[] = {mask.get(), gradY.get(), weightV.get(), gradX.get(), weightH.get()};
  StandIn* held = ops[heldOp];
  held->holdRow = 100;
  if (secondOp > 0) ops[secondOp]->holdRow = secondRow;

  std::thread runner([&] { p.run(); });
  while (!held->held && (secondOp == 0 || !ops[secondOp]->held))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Stalled: no operation has performed a row for a while.
  int last = -1;
  for (;;) {
    int total = 0;
    for (StandIn* op : ops) total += op->performed;
    if (total == last) break;
    last = total;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  for (StandIn* op : ops) op->release = true;
  runner.join();
  return mask->maxLead;
}

// The oldest unfinished horizontal-weight row held, and with it, in turn, a later row of
// each operation between: two stalled workers. The lead never reaches the ring's depth;
// a ring of 50 rows would have been lapped.
TEST(MaskRingSchedule, MaskOperationStaysWithinTheRing) {
  const struct { int op, row; } second[] = {{0, 0}, {1, 132}, {2, 124}, {3, 116}};
  int largest = 0;
  for (const auto& s : second) {
    const int lead = maxLeadWithHeldRows(4, s.op, s.row);
    EXPECT_LT(lead, zaza::kMaskRingRows) << "second held operation " << s.op;
    largest = std::max(largest, lead);
  }
  EXPECT_GE(largest, 50);
}

}  // namespace
