#include "engine/operation_pipeline.h"

#include <algorithm>
#include <stdexcept>

#include "engine/pipeline_stall.h"
#include "engine/thread_pool.h"

namespace zaza {
namespace {

// One pipeline run at a time in the whole process.
std::mutex& runMutex() {
  static std::mutex m;  // created by the first run, destroyed at process exit
  return m;
}

uint32_t trailingOnes(uint32_t mask) { return mask == 0xFFFFFFFFu ? 32u : static_cast<uint32_t>(__builtin_ctz(~mask)); }

bool allRowsHandedOut(const RowOperationBase& op) { return op._nextRow.load(std::memory_order_acquire) >= op._numRows; }

}  // namespace

template <unsigned kWorkers, bool kUnused>
void _OperationPipeline<kWorkers, kUnused>::resetAll() {
  _waitingWorkers = 0;
  _wakeFlag = 0;
  _finishedFlag = 0;
  _failure = nullptr;
  _failedFlag.store(false, std::memory_order_relaxed);
  _rowsInFlight.store(0);
  _completions.store(0);
  for (const auto& op : _operations) {
    op->_nextRow.store(0, std::memory_order_relaxed);
    op->_rowsDone.store(0, std::memory_order_relaxed);
    op->_doneMask = 0;
    op->preprocess();
  }
}

template <unsigned kWorkers, bool kUnused>
void _OperationPipeline<kWorkers, kUnused>::run() {
  if (onPoolWorker()) throw std::logic_error("a pipeline cannot be run from a pool worker");
  resetAll();
  {
    std::lock_guard<std::mutex> runLock(runMutex());
    workerPool().runOnAll([this] {
      try {
        rowSchedulerTask();
      } catch (...) {
        recordFailure(std::current_exception());
      }
    });
  }
  // Every worker has returned from the task: _failure is settled.
  if (_failure) std::rethrow_exception(_failure);
  requireAllRowsDone();
}

template <unsigned kWorkers, bool kUnused>
void _OperationPipeline<kWorkers, kUnused>::requireAllRowsDone() const {
  for (const auto& op : _operations) {
    if (op->_rowsDone.load(std::memory_order_acquire) != op->_numRows) {
      throw std::logic_error("a pipeline run ended with rows not performed");
    }
  }
}

template <unsigned kWorkers, bool kUnused>
void _OperationPipeline<kWorkers, kUnused>::recordFailure(std::exception_ptr failure) {
  std::unique_lock<std::mutex> lock(_mutex);
  if (!_failure) _failure = std::move(failure);
  _failedFlag.store(true, std::memory_order_relaxed);
  // Wake the sleepers: they may be waiting for rows that will never be done.
  _wakeFlag = 1;
  lock.unlock();
  _cv.notify_all();
}

template <unsigned kWorkers, bool kUnused>
void _OperationPipeline<kWorkers, kUnused>::runSequential() {
  resetAll();
  for (const auto& op : _operations) {
    for (uint32_t r = 0; r < op->_numRows; ++r) op->perform(r);
    op->postprocess();
  }
}

template <unsigned kWorkers, bool kUnused>
typename _OperationPipeline<kWorkers, kUnused>::Claim _OperationPipeline<kWorkers, kUnused>::tryClaim(
    RowOperationBase& op, uint32_t& row) {
  std::unique_lock<std::mutex> lock(op._rowMutex, std::try_to_lock);
  if (!lock.owns_lock()) return Claim::kBusy;

  const uint64_t n = op._numRows;
  const uint32_t r = op._nextRow.load(std::memory_order_relaxed);
  const uint32_t done = op._rowsDone.load(std::memory_order_relaxed);
  if (r >= n) return Claim::kExhausted;
  if (static_cast<uint64_t>(r) >= static_cast<uint64_t>(done) + op._rowWindow) return Claim::kWindowFull;

  // The products are taken in 64 bits: the same answers as exact integers, at any size.
  if (const RowOperationBase* p = op._producer) {
    const uint64_t pRows = p->_numRows;
    const uint64_t pDone = p->_rowsDone.load(std::memory_order_acquire);
    if (pDone < pRows && pDone * n <= (static_cast<uint64_t>(r) + static_cast<uint64_t>(op._rowLag)) * pRows) {
      return Claim::kProducerBehind;
    }
  }
  if (const RowOperationBase* c = op._consumer) {
    const uint64_t cRows = c->_numRows;
    const uint64_t cNext = c->_nextRow.load(std::memory_order_acquire);
    const uint64_t reach = cNext + c->_rowWindow + static_cast<uint64_t>(c->_rowLag);
    if (static_cast<uint64_t>(done) * cRows > reach * n) return Claim::kConsumerBehind;
  }
  _rowsInFlight.fetch_add(1);  // before the claim shows, so that no one sees a stall meanwhile
  op._nextRow.store(r + 1, std::memory_order_release);
  row = r;
  return Claim::kRow;
}

template <unsigned kWorkers, bool kUnused>
void _OperationPipeline<kWorkers, kUnused>::complete(RowOperationBase& op, uint32_t row) {
  uint32_t advanced = 0;
  {
    std::lock_guard<std::mutex> lock(op._rowMutex);
    const uint32_t done = op._rowsDone.load(std::memory_order_relaxed);
    op._doneMask |= 1u << (row - done);
    advanced = trailingOnes(op._doneMask);
    op._doneMask = advanced == 32 ? 0u : (op._doneMask >> advanced);
    const uint32_t nowDone = done + advanced;
    op._rowsDone.store(nowDone, std::memory_order_release);
    if (advanced >= 1 && nowDone >= op._numRows) op.postprocess();
  }
  // Counted before the row leaves the flight: see rowSchedulerTask.
  _completions.fetch_add(1);
  _rowsInFlight.fetch_sub(1);
  if (advanced >= 1) {
    std::unique_lock<std::mutex> lock(_mutex);
    if (_waitingWorkers != 0) {
      _wakeFlag = 1;
      lock.unlock();
      _cv.notify_all();
    }
  }
}

template <unsigned kWorkers, bool kUnused>
void _OperationPipeline<kWorkers, kUnused>::rowSchedulerTask() {
  const size_t count = _operations.size();
  if (count == 0) return;
  const size_t last = count - 1;
  size_t start = 0;   // highest index looked at, looked at first
  size_t lowest = 0;  // every operation below it has handed out all its rows

  for (;;) {
    // Another worker's operation threw: claim nothing more.
    if (_failedFlag.load(std::memory_order_relaxed)) return;
    const uint64_t completionsBefore = _completions.load();
    bool busy = false;
    bool rescan = false;
    for (size_t i = start + 1; i-- > lowest;) {
      RowOperationBase& op = *_operations[i];
      uint32_t row = 0;
      switch (tryClaim(op, row)) {
        case Claim::kRow:
          op.perform(row);
          complete(op, row);
          rescan = true;
          break;
        case Claim::kBusy:
          busy = true;
          break;
        case Claim::kWindowFull:
        case Claim::kProducerBehind:
          break;
        case Claim::kConsumerBehind:
          // Never step past the end of the list (hand-linked chains may have a
          // consumer outside it).
          if (start < i + 1 && i + 1 <= last) {
            start = i + 1;
            rescan = true;
          }
          break;
        case Claim::kExhausted:
          if (i == lowest) {
            while (lowest <= last && allRowsHandedOut(*_operations[lowest])) ++lowest;
            if (lowest > last) {
              // Every row is handed out; those still in flight finish on their workers.
              std::unique_lock<std::mutex> lock(_mutex);
              _finishedFlag = 1;
              const bool wake = _waitingWorkers != 0;
              if (wake) _wakeFlag = 1;
              lock.unlock();
              if (wake) _cv.notify_all();
              return;
            }
            start = std::max(start, lowest);
            rescan = true;
          } else if (i < last && start < i + 1) {
            // Its consumer comes next; the operations below still have rows.
            start = i + 1;
            rescan = true;
          }
          break;
      }
      if (rescan) break;
    }
    if (rescan || busy) continue;

    std::unique_lock<std::mutex> lock(_mutex);
    if (_finishedFlag || _failedFlag.load(std::memory_order_relaxed)) return;
    // Nothing could be claimed. With a row in flight its completion may free one:
    // wait for it. With none in flight and no completion since the scan began, what
    // the scan saw stands still: unless operations above `start` were not looked at,
    // no row will ever be claimable again.
    if (_rowsInFlight.load() == 0) {
      if (_completions.load() != completionsBefore) continue;
      if (start < last) {
        start = last;
        continue;
      }
      lock.unlock();
      recordFailure(std::make_exception_ptr(PipelineStall("pipeline stalled: rows remain but none can be claimed")));
      return;
    }
    ++_waitingWorkers;
    _wakeFlag = 0;
    _cv.wait(lock, [this] { return _wakeFlag != 0; });
    --_waitingWorkers;
  }
}

template class _OperationPipeline<4, false>;

}  // namespace zaza
