/*
 * Runs numbered bands of work on short-lived threads, keeps what each band throws in its own slot,
 * and rethrows only after the joins.
 */
#include "engine/fan_out.h"

#include <exception>
#include <utility>
#include <vector>

namespace zaza {
namespace {

// Joins whatever threads were started, also when a band stops on an exception.
class JoinAll {
 public:
  explicit JoinAll(std::vector<std::thread>& threads) : _threads(threads) {}
  ~JoinAll() {
    for (std::thread& t : _threads) {
      if (t.joinable()) t.join();
    }
  }
  JoinAll(const JoinAll&) = delete;
  JoinAll& operator=(const JoinAll&) = delete;

 private:
  std::vector<std::thread>& _threads;
};

}  // namespace

std::thread startPlainThread(std::function<void()> work) { return std::thread(std::move(work)); }

void fanOut(int nBands, const std::function<void(int band)>& band, const ThreadStarter& start) {
  if (nBands <= 0) return;
  // One slot per band, sized up front, so the threads store exceptions without a lock.
  std::vector<std::exception_ptr> errors(static_cast<size_t>(nBands));
  std::vector<std::thread> threads;
  // With room reserved, push_back cannot fail to grow and destroy a still joinable thread, which
  // would terminate the process.
  threads.reserve(static_cast<size_t>(nBands));
  {
    // Leaving this scope joins the threads, so the loop below reads errors only after the last
    // write.
    JoinAll joinAll(threads);
    for (int k = 0; k < nBands; ++k) {
      auto work = [&band, &errors, k] {
        try {
          band(k);
        } catch (...) {
          errors[static_cast<size_t>(k)] = std::current_exception();
        }
      };
      try {
        // Passes a copy, which leaves work callable in the handler.
        threads.push_back(start(work));
      } catch (...) {
        work();  // no thread to be had: this band runs here
      }
    }
  }
  for (const std::exception_ptr& e : errors) {
    if (e) std::rethrow_exception(e);
  }
}

}  // namespace zaza
