// The process-wide pool of worker threads that runs every pipeline.
//
// The pool knows nothing of rows: runOnAll() runs one task once on each worker and
// returns when all of them have returned from it. An exception a task throws on a
// worker is caught there and rethrown by runOnAll() on the caller (the first one, if
// several workers throw); the worker stays in the pool.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace zaza {

// Set on the worker threads of every pool, so that work that must not wait for the
// pool from inside it can tell.
inline thread_local bool tOnPoolWorker = false;

inline bool onPoolWorker() { return tOnPoolWorker; }

template <unsigned kWorkers, bool kUnused>
class _ThreadPool {
  static_assert(kWorkers >= 1 && kWorkers <= 32, "one mask bit per worker");

 public:
  _ThreadPool() {
    for (unsigned i = 0; i < kWorkers; ++i) {
      try {
        _threads.emplace_back([this] { _workerThread(); });
      } catch (const std::system_error&) {
        break;  // run with the workers that did start
      }
    }
    std::lock_guard<std::mutex> lock(_mutex);
    _fullMask = _threads.size() >= 32 ? 0xFFFFFFFFu : ((1u << _threads.size()) - 1u);
  }

  ~_ThreadPool() {
    {
      std::unique_lock<std::mutex> lock(_mutex);
      _exitMask = _fullMask;
      _workCv.notify_all();
      _exitCv.wait(lock, [this] { return _exitMask == 0; });
    }
    for (std::thread& t : _threads) t.join();
  }

  _ThreadPool(const _ThreadPool&) = delete;
  _ThreadPool& operator=(const _ThreadPool&) = delete;

  // Runs `task` once on every worker; returns (or rethrows the first exception a
  // worker caught from it) when each has returned from it.
  void runOnAll(std::function<void()> task) {
    std::unique_lock<std::mutex> lock(_mutex);
    if (_fullMask == 0) {
      // No worker could be started: the caller does the work itself.
      lock.unlock();
      task();
      return;
    }
    _task = std::move(task);
    _pendingMask = _fullMask;
    _workCv.notify_all();
    _idleCv.wait(lock, [this] { return _pendingMask == 0; });
    std::exception_ptr failure;
    failure.swap(_taskFailure);
    lock.unlock();
    if (failure) std::rethrow_exception(failure);
  }

  unsigned workerCount() const { return static_cast<unsigned>(_threads.size()); }

 private:
  int _workerThread() {
    tOnPoolWorker = true;
    std::unique_lock<std::mutex> lock(_mutex);
    const unsigned index = _workerCounter++;
    pthread_setname_np(pthread_self(), "zq_thread");
    const uint32_t bit = 1u << index;
    while ((_exitMask & bit) == 0) {
      _workCv.wait(lock, [&] { return ((_pendingMask | _exitMask) & bit) != 0; });
      if (_exitMask & bit) break;  // an exit request wins over a pending task
      lock.unlock();
      std::exception_ptr failure;
      try {
        _task();
      } catch (...) {
        failure = std::current_exception();  // an exception leaving the thread would end the process
      }
      lock.lock();
      if (failure && !_taskFailure) _taskFailure = std::move(failure);
      _pendingMask &= ~bit;
      if (_pendingMask == 0) _idleCv.notify_all();
    }
    _exitMask &= ~bit;
    if (_exitMask == 0) _exitCv.notify_all();
    return 0;
  }

  std::vector<std::thread> _threads;
  std::mutex _mutex;
  std::condition_variable _workCv;
  std::condition_variable _idleCv;
  std::condition_variable _exitCv;
  uint32_t _pendingMask = 0;
  uint32_t _exitMask = 0;
  std::function<void()> _task;
  std::exception_ptr _taskFailure;  // first exception caught from the current task
  uint32_t _workerCounter = 0;
  uint32_t _fullMask = 0;  // bits of the workers that started
};

using WorkerPool = _ThreadPool<4, false>;

// The one pool of the process, built when the library is loaded.
WorkerPool& workerPool();

}  // namespace zaza
