// Work split into bands over plain threads (not the worker pool): band k on a thread
// of its own, joined before the call returns.
#pragma once

#include <functional>
#include <thread>

namespace zaza {

// Starts a thread running `work`; throws (std::system_error) when none can be had.
using ThreadStarter = std::function<std::thread(std::function<void()>)>;

std::thread startPlainThread(std::function<void()> work);

// Runs band(0) ... band(nBands - 1), each on a thread started by `start` in band
// order; a band whose thread cannot be started runs at once on the calling thread.
// Every started thread is joined, in start order, before the call returns; then the
// exception of the lowest band that threw one, if any, is rethrown.
void fanOut(int nBands, const std::function<void(int band)>& band, const ThreadStarter& start = startPlainThread);

}  // namespace zaza
