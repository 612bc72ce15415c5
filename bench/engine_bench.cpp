// Cost of the scheduler itself: an empty run, and chains of trivial row operations.
#include <benchmark/benchmark.h>

#include <atomic>

#include "engine/operation_pipeline.h"

namespace {

using zaza::OperationPipeline;
using zaza::RowOperationBase;

// The relaxed atomic add lets several workers call perform at once without a data race; no row
// needs to see another's update, so no stronger ordering is required.
class TouchOp : public RowOperationBase {
 public:
  TouchOp(unsigned rows, unsigned window, int lag) : RowOperationBase(rows, window, lag) {}
  void perform(unsigned row) override { _sum.fetch_add(row, std::memory_order_relaxed); }
  std::atomic<uint64_t> _sum{0};
};

void BM_EmptyRun(benchmark::State& state) {
  OperationPipeline p;
  for (auto _ : state) p.run();
}
BENCHMARK(BM_EmptyRun)->UseRealTime();

void BM_ThreeOpChain3000Rows(benchmark::State& state) {
  const unsigned window = static_cast<unsigned>(state.range(0));
  OperationPipeline p;
  p.addOperation<TouchOp>(3000u, window, 0);
  p.addOperation<TouchOp>(3000u, window, 1);
  p.addOperation<TouchOp>(3000u, window, 1);
  // The pipeline and its operations are built once and rerun, so construction stays out of the
  // timing.
  for (auto _ : state) p.run();
  // One run performs 3 operations of 3000 rows, hence 9000 items per iteration.
  state.SetItemsProcessed(state.iterations() * 9000);
}
BENCHMARK(BM_ThreeOpChain3000Rows)->Arg(1)->Arg(8)->Arg(32)->UseRealTime();

}  // namespace
