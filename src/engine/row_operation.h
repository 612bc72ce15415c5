// Base class of every row operation: a unit of pixel work split into rows numbered
// from 0, any one of which can be computed on request by perform(row).
//
// The scheduling triple (rows, window, lag) says how the pipeline may hand rows out:
// at most `window` rows beyond the first unfinished one, and row r only once the
// producer has finished, in proportion to the two row counts, more than r + lag rows.
// perform(r) writes only row r's output (and per-row state indexed by r).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace zaza {

class RowOperationBase {
 public:
  RowOperationBase(unsigned int numRows, unsigned int rowWindow, int rowLag)
      : _numRows(numRows), _rowWindow(rowWindow), _rowLag(rowLag) {}
  virtual ~RowOperationBase() = default;

  RowOperationBase(const RowOperationBase&) = delete;
  RowOperationBase& operator=(const RowOperationBase&) = delete;

  virtual void perform(unsigned int row) = 0;
  virtual void release() {}
  // Called once per run, after the last row has finished (with _rowMutex held).
  virtual void postprocess() {}
  // Called for every operation at the start of every run, on the calling thread.
  virtual void preprocess() {}

  // Scheduling state. Links are set by the pipeline's template addOperation or by
  // the owner of hand-linked chains; the counters belong to the pipeline run.
  uint32_t _numRows;
  uint32_t _rowWindow;  // 1 to 32
  RowOperationBase* _producer = nullptr;
  RowOperationBase* _consumer = nullptr;
  int32_t _rowLag;  // 0 or more
  std::mutex _rowMutex;
  std::atomic<uint32_t> _nextRow{0};
  std::atomic<uint32_t> _rowsDone{0};
  uint32_t _doneMask = 0;  // bit k: row _rowsDone + k finished ahead of an earlier row
};

}  // namespace zaza
