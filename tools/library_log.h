// The library's log lines as the host tool sees them. The tool defines the log
// function itself (its definition takes precedence over the log library's), keeps
// what it reports from the lines of each entry call and, with --verbose, prints every
// line to stderr.
#pragma once

#include <optional>

namespace zaza_host {

// What the library said during one register call.
struct RegisterLog {
  bool rejected = false;          // "Rejecting this frame for blending"
  bool warped = false;            // the warp's matrix was logged: the frame was warped, not copied
  std::optional<double> totalMs;  // the registration driver's own "Total" time
};

void setLibraryLogVerbose(bool verbose);

// Forgets the lines of the previous call.
void resetRegisterLog();

// What the lines since the last reset said.
RegisterLog registerLog();

}  // namespace zaza_host
