// The library's log lines as the host tool sees them. The tool defines the log
// function itself (its definition takes precedence over the log library's), keeps
// what it reports from the lines of each entry call and, with --verbose, prints every
// line to stderr.
#pragma once

#include <optional>

namespace zaza_host {

// What the library said during one register call.
struct RegisterLog {
  bool warped = false;            // the warp's matrix was logged: the frame was warped, not copied
  bool tooManyOutliers = false;   // "Too many outliers, reduce transform_confidence"
  std::optional<double> totalMs;  // the registration driver's own "Total" time
};

// The denoising stage's decision line.
struct NetBlendLine {
  double netBlendConfidence = 0;
  double residualSigma = 0;  // "noisesigma": the noise left after the averaging
  int confidenceSteps = 0;   // the net confidence in steps of 1/32, 0 ... 32
  int remappedSteps = 0;     // the temporal result's base weight in the final mixing
};

// The good region that was too small for the burst, from the driver's line.
struct SmallRegion {
  int x = 0, y = 0, width = 0, height = 0;
  int minSide = 0;  // the smallest width and height the multi-frame stages take
};

// What the library said during one process call.
struct ProcessLog {
  std::optional<NetBlendLine> netBlend;    // absent when the denoising stage did not filter
  std::optional<SmallRegion> anchorAlone;  // the good region was too small: the anchor was processed alone
  int meanShiftFrames = 0;                 // "Mean shift noted": frames whose brightness differs from the anchor's
  bool highVariance = false;               // "High variance reduce transform confidence"
  std::optional<double> processMs;         // the entry's own "ZAZA Process" time
};

void setLibraryLogVerbose(bool verbose);

// Forgets the lines of the previous call.
void resetRegisterLog();
void resetProcessLog();

// What the lines since the last reset said.
RegisterLog registerLog();
ProcessLog processLog();

}  // namespace zaza_host
