// An ordered chain of row operations, run row by row on the worker pool (run) or on
// the calling thread alone (runSequential).
//
// The pipeline is the schedule; the operations are the algorithm. A row is handed
// out only while it lies inside its operation's window, its producer has finished
// enough rows and its consumer has not fallen too far behind.
//
// An exception thrown by perform() or postprocess() on a worker ends the run: the
// workers stop claiming rows and return, and run() rethrows the first such exception
// on the calling thread. Rows other workers had already claimed are finished first;
// postprocess() runs only for operations whose rows all finished.
//
// run() returns only when every operation has performed all its rows. A chain that
// can no longer hand out a row while rows remain and none is in flight (a consumer
// whose producer is not in the list, a window of 0 set by hand) is a stall: the run
// ends with PipelineStall, a std::logic_error (engine/pipeline_stall.h). Operations
// with a window outside 1 ... 32 are refused when added (std::invalid_argument), and
// so is run() on a pool worker (std::logic_error), as it would wait for itself.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/row_operation.h"

namespace zaza {

template <unsigned kWorkers, bool kUnused>
class _OperationPipeline {
 public:
  _OperationPipeline() = default;
  ~_OperationPipeline() {
    // Operation references are released from last to first.
    while (!_operations.empty()) _operations.pop_back();
  }
  _OperationPipeline(const _OperationPipeline&) = delete;
  _OperationPipeline& operator=(const _OperationPipeline&) = delete;

  // Appends an operation the pipeline does not own; links nothing.
  void addOperation(RowOperationBase& op) {
    refuseBadWindow(op);
    _operations.emplace_back(&op, [](RowOperationBase*) {});
  }

  // Constructs a T owned by the pipeline, links it as the consumer of the operation
  // added last, appends it and returns it.
  template <typename T, typename... Args>
  std::shared_ptr<T> addOperation(Args&&... args) {
    std::shared_ptr<T> op = std::make_shared<T>(std::forward<Args>(args)...);
    linkAndAppend(op);
    return op;
  }

  // Links `op` after the last operation (overwriting that one's consumer) and
  // appends it; what the template addOperation does after constructing.
  void linkAndAppend(std::shared_ptr<RowOperationBase> op) {
    refuseBadWindow(*op);
    if (!_operations.empty()) {
      op->_producer = _operations.back().get();
      _operations.back()->_consumer = op.get();
    }
    _operations.push_back(std::move(op));
  }

  // An exception thrown by an operation reaches the caller of either.
  void run();
  void runSequential();

  std::vector<std::shared_ptr<RowOperationBase>> _operations;
  std::mutex _mutex;
  std::condition_variable _cv;
  uint8_t _wakeFlag = 0;
  uint8_t _finishedFlag = 0;
  uint32_t _waitingWorkers = 0;

 private:
  // The first exception a worker caught in this run (written under _mutex), and the
  // flag that tells the other workers to stop claiming rows.
  std::exception_ptr _failure;
  std::atomic<bool> _failedFlag{false};
  // Rows claimed and not yet completed, and the number of completions so far: a
  // worker that found nothing to claim tells a stall from a wait by these two.
  std::atomic<uint32_t> _rowsInFlight{0};
  std::atomic<uint64_t> _completions{0};

  enum class Claim { kRow, kBusy, kWindowFull, kProducerBehind, kConsumerBehind, kExhausted };

  static void refuseBadWindow(const RowOperationBase& op) {
    if (op._rowWindow < 1 || op._rowWindow > 32) {
      throw std::invalid_argument("row operation window must lie in 1 ... 32");
    }
  }

  void resetAll();
  void rowSchedulerTask();
  void recordFailure(std::exception_ptr failure);
  Claim tryClaim(RowOperationBase& op, uint32_t& row);
  void complete(RowOperationBase& op, uint32_t row);
  void requireAllRowsDone() const;
};

using OperationPipeline = _OperationPipeline<4, false>;

extern template class _OperationPipeline<4, false>;

}  // namespace zaza
