#include "engine/thread_pool.h"

namespace zaza {
namespace {

// Built by the library's static initialiser at load, torn down at unload.
WorkerPool _pool;

}  // namespace

WorkerPool& workerPool() { return _pool; }

}  // namespace zaza
