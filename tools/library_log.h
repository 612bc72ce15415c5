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

// The denoising stage's decision line.
struct NetBlendLine {
  double netBlendConfidence = 0;
  double residualSigma = 0;  // "noisesigma": the noise left after the averaging
  int confidenceSteps = 0;   // the net confidence in steps of 1/32, 0 ... 32
  int remappedSteps = 0;     // the temporal result's base weight in the final mixing
};

// What the library said during one process call.
struct ProcessLog {
  std::optional<NetBlendLine> netBlend;  // absent when the denoising stage did not filter
  bool anchorAlone = false;              // the good region was too small: the anchor was processed alone
  std::optional<double> processMs;       // the entry's own "ZAZA Process" time
};

void setLibraryLogVerbose(bool verbose);

// Forgets the lines of the previous call.
void resetRegisterLog();
void resetProcessLog();

// What the lines since the last reset said.
RegisterLog registerLog();
ProcessLog processLog();

}  // namespace zaza_host
