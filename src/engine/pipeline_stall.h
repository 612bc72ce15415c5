// The failure of a pipeline run whose chain can no longer hand out a row while rows
// remain: a fault in how the library wired its own operations, never a consequence of
// what the host passed. It stays a std::logic_error for the pipeline's callers; the
// exported entries report it as an internal failure.
#pragma once

#include <stdexcept>

namespace zaza {

class PipelineStall : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

}  // namespace zaza
