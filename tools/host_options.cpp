/*
 * Turns the command line into a HostOptions and prints the help, both driven by one table of
 * options. A table row holds the text the user sees next to the function that checks a value and
 * stores it, so a changed limit has to be changed in both halves of the row. parseHostOptions
 * looks up the row for an argument, takes the following argument as its value when the row has a
 * placeholder, and calls the row's apply. Values go straight into the caller's object as they are
 * read, so after a refusal it may hold part of the command line.
 */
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
  // from_chars stops at the first character it cannot use, so the pointer test is what refuses
  // "12x". An empty string, a leading blank or a plus sign, and a number too large for long long
  // fail through the error code instead, leaving v as it was.
  return r.ec == std::errc() && r.ptr == end && v >= lo && v <= hi;
}

bool parseReal(const std::string& s, double lo, double hi, double& v) {
  const char* end = s.data() + s.size();
  const auto r = std::from_chars(s.data(), end, v);
  // from_chars also reads "inf" and "nan" as numbers; isfinite turns them away whatever limits the
  // caller passes. Exponents are accepted, so "5e-1" is 0.5.
  return r.ec == std::errc() && r.ptr == end && std::isfinite(v) && v >= lo && v <= hi;
}

// Needs no limits: for an unsigned type from_chars takes no minus sign, and a value above
// UINT64_MAX comes back as an error. With trailing text v has already been written: "12x" returns
// false but leaves 12 in v.
bool parseUnsigned64(const std::string& s, uint64_t& v) {
  const char* end = s.data() + s.size();
  const auto r = std::from_chars(s.data(), end, v);
  return r.ec == std::errc() && r.ptr == end;
}

// %g keeps six significant digits and drops trailing zeros, so 256.0 becomes "256" and 0.5 stays
// "0.5". A limit with more digits would be shown rounded: 1234567 as "1.23457e+06".
std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Rows are filled by position, so the order of these fields must match the rows in options().
struct Option {
  // Heading printed above this row; null keeps the row under the last heading, so the rows of a
  // group must stand together.
  const char* group;
  const char* name;
  const char* alias;        // a short form, or null
  const char* placeholder;  // null for a flag
  std::string range;        // what the value may be; shown by --help and in refusals
  std::string help;         // what it does and its default; lines after the first indented
  bool burstOnly;           // an option of the synthetic burst
  // For a flag the string passed in is empty.
  std::function<bool(const std::string&, HostOptions&)> apply;  // false: the value is refused
};

// The returned function holds its own copy of `set`, because it lives on in the static table long
// after this call has returned.
std::function<bool(const std::string&, HostOptions&)> zeroOrOne(std::function<void(HostOptions&, int)> set) {
  return [set](const std::string& s, HostOptions& o) {
    long long v = 0;
    if (!parseInteger(s, 0, 1, v)) return false;
    set(o, static_cast<int>(v));
    return true;
  };
}

// A strength of the configuration, from 0 to `hi`.
std::function<bool(const std::string&, HostOptions&)> tuningValue(float HostOptions::*field, double hi) {
  return [field, hi](const std::string& s, HostOptions& o) {
    double v = 0;
    if (!parseReal(s, kMinStrength, hi, v)) return false;
    // The check against hi comes before the narrowing: the largest hi in use is FLT_MAX, so "1e39"
    // has already been refused here and the cast cannot leave the range of a float.
    o.*field = static_cast<float>(v);
    return true;
  };
}

// Like tuningValue, but for a field of the nested burst settings: the lower limit is fixed at 0
// and the double is stored without narrowing.
std::function<bool(const std::string&, HostOptions&)> burstReal(double zaza_test::BurstSettings::*field, double hi) {
  return [field, hi](const std::string& s, HostOptions& o) {
    double v = 0;
    if (!parseReal(s, 0.0, hi, v)) return false;
    o.burst.*field = v;
    return true;
  };
}

// Built on the first call and kept until the program ends, so pointers to rows, such as the one
// parseHostOptions holds, stay valid. The two range strings come first because the rows copy them.
// The order of the rows is the order of the help.
const std::vector<Option>& options() {
  static const std::string kStrength = "a number from " + number(kMinStrength) + " to " + number(kMaxStrength);
  static const std::string kFilterStrength = "a number of " + number(kMinStrength) + " or more (a finite float)";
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
       "deghostingStrength, read by the merge's motion masks. Larger values\n"
       "lower the thresholds at which a frame's difference from the anchor\n"
       "counts as motion (16/(1+D) for the brightness shift and the motion\n"
       "curve, 1.75/(1+D)^2 and 5.75/(1+D) for the window variances) and\n"
       "shrink the mask blurs, but also lower the weight 1 - D of the motion\n"
       "carried from earlier frames into each mask (and, where the\n"
       "difference varies little, of the frame's own): the two pull\n"
       "opposite ways, so a larger D is not always stricter (default 0.5)",
       false, tuningValue(&HostOptions::deghostingStrength, kMaxStrength)},
      {nullptr, "--smoothing", nullptr, "M", kStrength,
       "localMotionSmoothingStrength, as min((4 - D) M, 1.7): larger values\n"
       "lower the denoising's weight map where motion left few frames\n"
       "(stronger spatial smoothing there) and give the denoised anchor a\n"
       "larger share (12 to 20 of 32, against the raw anchor) of the final\n"
       "balancing's spatial estimate; from 1.7/(4 - D) on (0.49 at D 0.5)\n"
       "they change nothing more (default 0.5)",
       false, tuningValue(&HostOptions::localMotionSmoothingStrength, kMaxStrength)},
      {nullptr, "--dtf-y", nullptr, "S", kFilterStrength,
       "dtfYStrength, read by the spatial denoising: its luma range sigma\n"
       "is multiplied by 1 + S (on the high road from 29/32 on by less,\n"
       "down to 1 + S/8 at 32/32), and the second pass's mask is lifted by\n"
       "128/(1 + the larger strength): larger values smooth across\n"
       "stronger luma edges. The high road's range sigma is small, so\n"
       "there values up to about 1 change little (default 0.5)",
       false, tuningValue(&HostOptions::dtfYStrength, kMaxFilterStrength)},
      {nullptr, "--dtf-chroma", nullptr, "S", kFilterStrength,
       "dtfChromaStrength: the same for the chroma range sigma; with a\n"
       "single frame a strength of 0 (either one) also scales the filter\n"
       "down to three quarters (default 0.5)",
       false, tuningValue(&HostOptions::dtfChromaStrength, kMaxFilterStrength)},
      {"run", "--sharpness", nullptr, nullptr, "", "select and order the burst by sharpness first", false,
       [](const std::string&, HostOptions& o) { return o.sharpness = true; }},
      {nullptr, "--out", nullptr, "DIR", "a folder name", "output folder, created when missing (default zaza_host_out)",
       false,
       [](const std::string& s, HostOptions& o) {
         o.outDir = s;
         // An empty argument, as from --out "", is refused.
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
         // The npos test must come first: npos + 1 wraps to 0, so without it a plain "640" would
         // be read whole for both sides and pass as 640x640. The split is at the first x, so
         // "640x" fails on an empty height and "1x2x3" on the height "2x3".
         if (x == std::string::npos || !parseInteger(s.substr(0, x), 1, kMaxSide, w) ||
             !parseInteger(s.substr(x + 1), 1, kMaxSide, h)) {
           return false;
         }
         // Reached only when both sides are valid, so a refused size leaves the previous one in
         // place.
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
  // With "ab\ncd" the first pass prints "ab" and moves start to 3, the second prints "cd" and
  // moves it to 6, past the size of 5. The <= lets an empty help text still print its head once.
  while (start <= help.size()) {
    // The last line has no newline; min turns the npos from find into the end of the text.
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
  // This text is itself the format string, so a percent sign added to it must be doubled.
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
    // Ends the parse at once: later arguments are not looked at, but an earlier bad one has
    // already been refused, as in "--bogus --help".
    if (a == "--help" || a == "-h") {
      usage(argv[0]);
      return ParseResult::kHelpShown;
    }
    // Image paths may stand anywhere between the options and keep their order. A file whose name
    // starts with a dash has to be given as "./-name", since there is no "--" marker to end the
    // options.
    if (a.empty() || a[0] != '-') {
      o.images.push_back(a);
      continue;
    }
    const Option* op = nullptr;
    for (const Option& candidate : options()) {
      // Names are compared whole, so neither a shortened name nor "--size=640x480" matches; the
      // value must be a separate argument.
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
      // The next argument is taken whatever it looks like, so "--shift -5" reaches the range check
      // and is refused for its value. Advancing i keeps the loop from reading the value again as
      // an option or image.
      value = argv[++i];
    }
    // When an option is repeated, the later value overwrites the earlier one.
    if (!op->apply(value, o)) {
      std::fprintf(stderr, "zaza_host: refused %s '%s': expected %s\n", op->name, value.c_str(), op->range.c_str());
      return ParseResult::kRefused;
    }
    if (op->burstOnly) o.burstOptionsGiven.push_back(op->name);
  }
  // Checked after the loop because images and burst options may come in either order. Giving the
  // option is enough, even with its default value; the message names the first one given.
  if (!o.images.empty() && !o.burstOptionsGiven.empty()) {
    std::fprintf(stderr, "zaza_host: %s sets up the synthetic burst and cannot be combined with image files\n",
                 o.burstOptionsGiven.front().c_str());
    return ParseResult::kRefused;
  }
  return ParseResult::kRun;
}

}  // namespace zaza_host
