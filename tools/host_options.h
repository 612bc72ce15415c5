// Command line of the host tool.
#pragma once

#include <string>
#include <vector>

#include "support/synthetic_burst.h"

namespace zaza_host {

struct HostOptions {
  // The configuration's seven values.
  bool enableGyro = false;
  int imageRegDesc = 0;
  int imageRegMode = 0;
  float deghostingStrength = 0.5f;
  float localMotionSmoothingStrength = 0.5f;
  float dtfYStrength = 0.5f;
  float dtfChromaStrength = 0.5f;

  bool sharpness = false;  // run the sharpness selection first
  bool verbose = false;    // pass the library's log lines to stderr
  std::string outDir = "zaza_host_out";

  // The synthetic burst, used when no image files are given.
  zaza_test::BurstSettings burst;

  std::vector<std::string> images;
};

// Parses argv; on an error or --help prints the usage (to stderr or stdout) and
// returns false with `exitCode` set.
bool parseHostOptions(int argc, char** argv, HostOptions& options, int& exitCode);

}  // namespace zaza_host
