#include "host_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <system_error>

namespace zaza_host {
namespace {

// Whole-string parsers: no leading blanks or sign characters beyond a minus, nothing
// after the number, the value inside [lo, hi].
bool parseInteger(const std::string& s, long long lo, long long hi, long long& v) {
  const char* end = s.data() + s.size();
  const auto r = std::from_chars(s.data(), end, v);
  return r.ec == std::errc() && r.ptr == end && v >= lo && v <= hi;
}

bool parseReal(const std::string& s, double lo, double hi, double& v) {
  const char* end = s.data() + s.size();
  const auto r = std::from_chars(s.data(), end, v);
  return r.ec == std::errc() && r.ptr == end && std::isfinite(v) && v >= lo && v <= hi;
}

bool parseUnsigned64(const std::string& s, uint64_t& v) {
  const char* end = s.data() + s.size();
  const auto r = std::from_chars(s.data(), end, v);
  return r.ec == std::errc() && r.ptr == end;
}

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

struct Option {
  const char* group;
  const char* name;
  const char* alias;        // a short form, or null
  const char* placeholder;  // null for a flag
  std::string range;        // what the value may be; shown by --help and in refusals
  std::string help;         // what it does and its default; lines after the first indented
  bool burstOnly;           // an option of the synthetic burst
  std::function<bool(const std::string&, HostOptions&)> apply;  // false: the value is refused
};

std::function<bool(const std::string&, HostOptions&)> zeroOrOne(std::function<void(HostOptions&, int)> set) {
  return [set](const std::string& s, HostOptions& o) {
    long long v = 0;
    if (!parseInteger(s, 0, 1, v)) return false;
    set(o, static_cast<int>(v));
    return true;
  };
}

// A strength of the configuration: the library defines its effect from 0 to 1.
std::function<bool(const std::string&, HostOptions&)> tuningValue(float HostOptions::*field) {
  return [field](const std::string& s, HostOptions& o) {
    double v = 0;
    if (!parseReal(s, kMinStrength, kMaxStrength, v)) return false;
    o.*field = static_cast<float>(v);
    return true;
  };
}

std::function<bool(const std::string&, HostOptions&)> burstReal(double zaza_test::BurstSettings::*field, double hi) {
  return [field, hi](const std::string& s, HostOptions& o) {
    double v = 0;
    if (!parseReal(s, 0.0, hi, v)) return false;
    o.burst.*field = v;
    return true;
  };
}

const std::vector<Option>& options() {
  static const std::string kStrength = "a number from " + number(kMinStrength) + " to " + number(kMaxStrength);
  static const std::vector<Option> table = {
      {"configuration (the seven values of the configuration entry)", "--gyro", nullptr, "0|1", "0 or 1",
       "enablegyro: only logged by the configuration entry; the library\n"
       "does nothing else with it (default 0)",
       false, zeroOrOne([](HostOptions& o, int v) { o.enableGyro = v != 0; })},
      {nullptr, "--desc", nullptr, "0|1", "0 or 1",
       "imageregdesc: registration first aligns anchor and frame by ORB\n"
       "features, then tracks points from there (default 0)",
       false, zeroOrOne([](HostOptions& o, int v) { o.imageRegDesc = v; })},
      {nullptr, "--mode", nullptr, "0|1", "0 or 1",
       "imageregmode: registration fits homographies by MSAC with local\n"
       "optimisation instead of RANSAC and tracks points through the\n"
       "current homography (default 0)",
       false, zeroOrOne([](HostOptions& o, int v) { o.imageRegMode = v; })},
      {nullptr, "--deghosting", nullptr, "D", kStrength,
       "deghostingStrength, read by the merge's motion masks: larger\n"
       "values mark motion at smaller differences from the anchor\n"
       "(thresholds 16/(1+D), 1.75/(1+D)^2, 5.75/(1+D); difference weight\n"
       "1 - D), so more of the frame keeps the anchor's content and less\n"
       "noise is averaged away (default 0.5)",
       false, tuningValue(&HostOptions::deghostingStrength)},
      {nullptr, "--smoothing", nullptr, "M", kStrength,
       "localMotionSmoothingStrength, as min((4 - D) M, 1.7): larger values\n"
       "lower the denoising's weight map where motion left few frames\n"
       "(stronger spatial smoothing there) and give the denoised anchor\n"
       "more of the final balancing (12 to 20 of 32); from 1.7/(4 - D) on\n"
       "(0.49 at D 0.5) they change nothing more (default 0.5)",
       false, tuningValue(&HostOptions::localMotionSmoothingStrength)},
      {nullptr, "--dtf-y", nullptr, "S", kStrength,
       "dtfYStrength, read by the spatial denoising: its luma range sigma\n"
       "is multiplied by 1 + S, and the second pass's mask is lifted by\n"
       "128/(1 + the larger strength): larger values smooth across\n"
       "stronger luma edges (default 0.5)",
       false, tuningValue(&HostOptions::dtfYStrength)},
      {nullptr, "--dtf-chroma", nullptr, "S", kStrength,
       "dtfChromaStrength: the same for the chroma range sigma; with a\n"
       "single frame a strength of 0 (either one) also scales the filter\n"
       "down to three quarters (default 0.5)",
       false, tuningValue(&HostOptions::dtfChromaStrength)},
      {"run", "--sharpness", nullptr, nullptr, "", "select and order the burst by sharpness first", false,
       [](const std::string&, HostOptions& o) { return o.sharpness = true; }},
      {nullptr, "--out", nullptr, "DIR", "a folder name", "output folder, created when missing (default zaza_host_out)",
       false,
       [](const std::string& s, HostOptions& o) {
         o.outDir = s;
         return !s.empty();
       }},
      {nullptr, "--verbose", "-v", nullptr, "", "print the library's log lines to stderr", false,
       [](const std::string&, HostOptions& o) { return o.verbose = true; }},
      // Taken before any other option (parseHostOptions).
      {nullptr, "--help", "-h", nullptr, "", "this help", false, [](const std::string&, HostOptions&) { return true; }},
      {"synthetic burst (without image files)", "--size", nullptr, "WxH",
       "WxH with W and H integers from 1 to " + std::to_string(kMaxSide), "frame size (default 1920x1080)", true,
       [](const std::string& s, HostOptions& o) {
         const size_t x = s.find('x');
         long long w = 0, h = 0;
         if (x == std::string::npos || !parseInteger(s.substr(0, x), 1, kMaxSide, w) ||
             !parseInteger(s.substr(x + 1), 1, kMaxSide, h)) {
           return false;
         }
         o.burst.size = cv::Size(static_cast<int>(w), static_cast<int>(h));
         return true;
       }},
      {nullptr, "--frames", nullptr, "N", "an integer from 1 to " + std::to_string(kMaxFrames),
       "frames including the anchor (default 6)", true,
       [](const std::string& s, HostOptions& o) {
         long long v = 0;
         if (!parseInteger(s, 1, kMaxFrames, v)) return false;
         o.burst.frames = static_cast<int>(v);
         return true;
       }},
      {nullptr, "--shift", nullptr, "PX", "a number from 0 to " + number(kMaxShift),
       "largest shift per axis (default 24)", true, burstReal(&zaza_test::BurstSettings::maxShift, kMaxShift)},
      {nullptr, "--rotation", nullptr, "DEG", "a number from 0 to " + number(kMaxRotation),
       "largest rotation (default 0.5)", true, burstReal(&zaza_test::BurstSettings::maxRotationDeg, kMaxRotation)},
      {nullptr, "--noise", nullptr, "SIGMA", "a number from 0 to " + number(kMaxNoise),
       "luma noise sigma, chroma gets half (default " + number(kDefaultNoise) + ")", true,
       burstReal(&zaza_test::BurstSettings::noiseSigma, kMaxNoise)},
      {nullptr, "--seed", nullptr, "N", "an integer from 0 to " + std::to_string(UINT64_MAX),
       "scene and motion seed (default 7)", true,
       [](const std::string& s, HostOptions& o) { return parseUnsigned64(s, o.burst.seed); }},
  };
  return table;
}

// One option's help: its name (and short form, placeholder) beside the first line of
// its text, the further lines and the allowed values below, indented.
void printOption(const char* head, const std::string& help, const std::string& allowed) {
  size_t start = 0;
  bool first = true;
  while (start <= help.size()) {
    const size_t end = std::min(help.find('\n', start), help.size());
    std::printf("  %-18s %s\n", first ? head : "", help.substr(start, end - start).c_str());
    first = false;
    start = end + 1;
  }
  if (!allowed.empty()) std::printf("  %-18s allowed: %s\n", "", allowed.c_str());
}

void usage(const char* program) {
  std::printf(
      "usage: %s [options] [image ...]\n"
      "Registers a burst to its first frame with liborvix_zaza_t4, merges it into one frame\n"
      "and writes the anchor, the registered frames and the merged frame as PNG images.\n"
      "Without image files it renders a synthetic handheld burst and also measures how well\n"
      "each frame was aligned and how close anchor and merged frame come to the noiseless\n"
      "scene.\n",
      program);
  for (const Option& op : options()) {
    if (op.group != nullptr) std::printf("\n%s:\n", op.group);
    std::string head = op.name;
    if (op.alias != nullptr) head += std::string(", ") + op.alias;
    if (op.placeholder != nullptr) head += std::string(" ") + op.placeholder;
    printOption(head.c_str(), op.help, op.placeholder != nullptr ? op.range : std::string());
  }
  std::printf(
      "\nThe merged frame starts as a copy of the anchor, as a camera host starts it, so\n"
      "outside the good region (the part every frame covers) it shows the anchor on every\n"
      "road the merge takes (high, middle, low, skip, single frame: see the README);\n"
      "frame_merged_good_region.png holds the good region alone.\n"
      "\nThe images go to a staging folder inside the output folder; only a run that succeeds\n"
      "moves them in, replacing the previous run's frame_*_anchor.png, frame_*_registered.png,\n"
      "frame_merged.png and frame_merged_good_region.png files. A failed run leaves the\n"
      "output folder as it was.\n"
      "\nexit status: 0 when every frame was registered and merged and every file written,\n"
      "1 on any failure (the reason on stderr), 2 when the command line is refused.\n");
}

}  // namespace

ParseResult parseHostOptions(int argc, char** argv, HostOptions& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      usage(argv[0]);
      return ParseResult::kHelpShown;
    }
    if (a.empty() || a[0] != '-') {
      o.images.push_back(a);
      continue;
    }
    const Option* op = nullptr;
    for (const Option& candidate : options()) {
      if (a == candidate.name || (candidate.alias != nullptr && a == candidate.alias)) op = &candidate;
    }
    if (op == nullptr) {
      std::fprintf(stderr, "zaza_host: unknown option %s (see --help)\n", a.c_str());
      return ParseResult::kRefused;
    }
    std::string value;
    if (op->placeholder != nullptr) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "zaza_host: %s needs a value: %s\n", op->name, op->range.c_str());
        return ParseResult::kRefused;
      }
      value = argv[++i];
    }
    if (!op->apply(value, o)) {
      std::fprintf(stderr, "zaza_host: refused %s '%s': expected %s\n", op->name, value.c_str(), op->range.c_str());
      return ParseResult::kRefused;
    }
    if (op->burstOnly) o.burstOptionsGiven.push_back(op->name);
  }
  if (!o.images.empty() && !o.burstOptionsGiven.empty()) {
    std::fprintf(stderr, "zaza_host: %s sets up the synthetic burst and cannot be combined with image files\n",
                 o.burstOptionsGiven.front().c_str());
    return ParseResult::kRefused;
  }
  return ParseResult::kRun;
}

}  // namespace zaza_host
