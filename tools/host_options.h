// Command line of the host tool. Every value is parsed whole and checked against the
// range that --help shows; a refused command line ends the tool with exit status 2
// before it touches a file or renders a pixel.
#pragma once

#include <string>
#include <vector>

#include "support/synthetic_burst.h"

namespace zaza_host {

// Exit statuses of the tool.
constexpr int kExitOk = 0;       // every frame registered and every file written
constexpr int kExitFailure = 1;  // anything went wrong after the command line was accepted
constexpr int kExitUsage = 2;    // the command line was refused

// Limits of the synthetic burst.
constexpr int kMaxSide = 16384;      // pixels per side
constexpr int kMaxFrames = 64;       // the anchor included
constexpr double kMaxShift = 256;    // pixels per axis
constexpr double kMaxRotation = 10;  // degrees
constexpr double kMaxNoise = 64;     // luma sigma
constexpr double kDefaultNoise = 6;  // luma sigma: enough for the merge to show plainly

// The four strengths of the configuration are taken where the library defines their
// effect: deghosting and local motion smoothing from 0 to 1 (1 - deghosting is a
// blend weight; smoothing has reached its cap well before 1), a filter strength from
// 0 up, as far as a float goes (it multiplies a range sigma by 1 + strength, which
// widens it and keeps widening it; a negative one narrows it, and -1 makes it vanish).
constexpr double kMinStrength = 0;
constexpr double kMaxStrength = 1;
constexpr double kMaxFilterStrength = 3.4028234663852886e38;  // FLT_MAX

// The synthetic burst the tool renders when given no options for it.
inline zaza_test::BurstSettings defaultBurst() {
  zaza_test::BurstSettings s;
  s.noiseSigma = kDefaultNoise;
  return s;
}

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
  zaza_test::BurstSettings burst = defaultBurst();
  // The synthetic-burst options given on the command line (refused with image files).
  std::vector<std::string> burstOptionsGiven;

  std::vector<std::string> images;
};

enum class ParseResult { kRun, kHelpShown, kRefused };

// Parses argv into `options`. --help prints the usage to stdout (kHelpShown); a
// refused command line prints the reason, naming the option and its allowed range,
// to stderr (kRefused).
ParseResult parseHostOptions(int argc, char** argv, HostOptions& options);

}  // namespace zaza_host
