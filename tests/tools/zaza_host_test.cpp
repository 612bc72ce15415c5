// The host tool run as a user runs it: its binary in a scratch folder, judged by its
// exit status, its messages and the files it leaves behind.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/synthetic_burst.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int exitCode = -1;  // -1 when the tool did not exit normally (a crash)
  std::string out;
  std::string err;
};

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Every entry of a folder, hidden ones included, sorted; empty for a missing folder.
std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> names;
  if (!fs::exists(dir)) return names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The files of a successful run: the anchor, the registered frames, the merged frame
// and, unless the good region is empty, the merged frame's good region.
std::vector<std::string> frameFiles(int anchor, const std::vector<int>& registered, bool goodRegion = true) {
  char buf[64];
  std::vector<std::string> names{"frame_merged.png"};
  if (goodRegion) names.push_back("frame_merged_good_region.png");
  std::snprintf(buf, sizeof buf, "frame_%02d_anchor.png", anchor);
  names.push_back(buf);
  for (int i : registered) {
    std::snprintf(buf, sizeof buf, "frame_%02d_registered.png", i);
    names.push_back(buf);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ZazaHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string base = (fs::temp_directory_path() / "zaza_host_test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    root_ = base;
    work_ = root_ / "work";
    fs::create_directory(work_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Runs the tool with `work_` as its working directory.
  ToolRun run(const std::vector<std::string>& args) {
    std::string cmd = "cd " + quoted(work_.string()) + " && " + quoted(ZAZA_HOST_PATH);
    for (const std::string& a : args) cmd += " " + quoted(a);
    cmd += " >" + quoted((root_ / "stdout").string()) + " 2>" + quoted((root_ / "stderr").string());
    const int status = std::system(cmd.c_str());
    ToolRun r;
    if (status != -1 && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    r.out = readFile(root_ / "stdout");
    r.err = readFile(root_ / "stderr");
    return r;
  }

  // Every file of `names` in `dir` decodes as an image of `size` (the good region's
  // as one that fits in it).
  static void expectDecodable(const fs::path& dir, const std::vector<std::string>& names, cv::Size size) {
    for (const std::string& n : names) {
      const cv::Mat img = cv::imread((dir / n).string(), cv::IMREAD_COLOR);
      ASSERT_FALSE(img.empty()) << n;
      if (n == "frame_merged_good_region.png") {
        EXPECT_TRUE(img.cols <= size.width && img.rows <= size.height) << n << " " << img.size();
      } else {
        EXPECT_EQ(img.size(), size) << n;
      }
    }
  }

  fs::path root_;
  fs::path work_;
};

TEST_F(ZazaHostTest, RefusedCommandLineExitsTwoNamingOptionAndRangeBeforeAnyWork) {
  struct Case {
    std::vector<std::string> args;
    std::string allowed;  // expected in the message beside the option's name
  };
  const Case cases[] = {
      {{"--size", "64x48garbage"}, "1 to 16384"},
      {{"--size", "0x48"}, "1 to 16384"},
      {{"--size", "16385x8"}, "1 to 16384"},
      {{"--size", "64"}, "1 to 16384"},
      {{"--frames", "0"}, "1 to 64"},
      {{"--frames", "65"}, "1 to 64"},
      {{"--frames", "2.5"}, "1 to 64"},
      {{"--shift", "1e9"}, "0 to 256"},
      {{"--rotation", "-1"}, "0 to 10"},
      {{"--noise", "nan"}, "0 to 64"},
      {{"--seed", "-1"}, "0 to 18446744073709551615"},
      {{"--seed", "18446744073709551616"}, "0 to 18446744073709551615"},
      {{"--mode", "2"}, "0 or 1"},
      {{"--gyro", "0.5"}, "0 or 1"},
      {{"--dtf-y", "inf"}, "0 or more"},
      {{"--dtf-y", "-1"}, "0 or more"},
      {{"--dtf-chroma", "-0.5"}, "0 or more"},
      {{"--dtf-chroma", "1e39"}, "0 or more"},
      {{"--deghosting", "0.5x"}, "0 to 1"},
      {{"--deghosting", "1.5"}, "0 to 1"},
      {{"--smoothing", "1e39"}, "0 to 1"},
      {{"--smoothing", "-0.1"}, "0 to 1"},
      {{"--out", ""}, "folder"},
      {{"--size"}, "1 to 16384"},
      {{"--bogus"}, "unknown option"},
      {{"--noise", "4", "a.png"}, "synthetic burst"},
  };
  for (const Case& c : cases) {
    const ToolRun r = run(c.args);
    const std::string what = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(r.exitCode, 2) << what;
    EXPECT_NE(r.err.find(c.args[0]), std::string::npos) << what << ": " << r.err;
    EXPECT_NE(r.err.find(c.allowed), std::string::npos) << what << ": " << r.err;
    EXPECT_EQ(r.out, "") << what;
    EXPECT_TRUE(listing(work_).empty()) << what << ": created files";
  }
}

TEST_F(ZazaHostTest, HelpShowsEveryRangeAndExitsZero) {
  const ToolRun r = run({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  for (const char* s : {"--size", "1 to 16384", "--frames", "1 to 64", "--seed", "0 to 18446744073709551615", "--mode",
                        "0 or 1", "--dtf-chroma", "0 or more", "--deghosting", "0 to 1", "--gyro", "only logged",
                        "--help, -h", "--verbose, -v", "exit status"}) {
    EXPECT_NE(r.out.find(s), std::string::npos) << s;
  }
}

TEST_F(ZazaHostTest, UnusableOutputOrInputExitsOneBeforeRendering) {
  std::ofstream(work_ / "file.txt") << "a file, not a folder";
  std::ofstream(work_ / "bad.png") << "not an image";
  struct Case {
    std::vector<std::string> args;
    std::string named;  // expected in the message
  };
  const Case cases[] = {
      {{"--out", "file.txt", "--size", "32x32"}, "file.txt"},
      {{"--out", "file.txt/sub", "--size", "32x32"}, "file.txt/sub"},
      {{"missing.png"}, "missing.png"},
      {{"bad.png"}, "bad.png"},
  };
  for (const Case& c : cases) {
    const ToolRun r = run(c.args);
    EXPECT_EQ(r.exitCode, 1) << c.args[0];
    EXPECT_NE(r.err.find(c.named), std::string::npos) << c.args[0] << ": " << r.err;
    EXPECT_EQ(r.out.find("rendering"), std::string::npos) << c.args[0];
    EXPECT_EQ(r.out.find("wrote"), std::string::npos) << c.args[0];
    // No output files, and no staging folder left behind.
    EXPECT_TRUE(listing(work_ / "zaza_host_out").empty()) << c.args[0];
  }
}

// The value printed after `key` on the line that holds both `line` and `key`; NaN when
// there is no such line.
double numberAfter(const std::string& out, const std::string& line, const std::string& key) {
  std::istringstream lines(out);
  for (std::string l; std::getline(lines, l);) {
    const size_t at = l.find(key);
    if (l.find(line) != std::string::npos && at != std::string::npos) return std::atof(l.c_str() + at + key.size());
  }
  return std::nan("");
}

TEST_F(ZazaHostTest, DefaultBurstWritesEveryFrameDecodableAndReportsTheMerge) {
  const ToolRun r = run({"--size", "320x240"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const fs::path out = work_ / "zaza_host_out";
  const std::vector<std::string> expected = frameFiles(0, {1, 2, 3, 4, 5});
  EXPECT_EQ(listing(out), expected);
  expectDecodable(out, expected, cv::Size(320, 240));
  EXPECT_NE(r.out.find("mean residual misalignment"), std::string::npos) << r.out;
  for (const char* s :
       {"registered and warped", "merging 6 frames", "merge: status ZAZA_OK (0), good region x=", "blend confidence",
        "frames blended", "road: ", "base weight of the temporal result",
        "in the process entry (the library's own time: ", "mean luma level in the good region",
        "noise estimate (MAD of a fine high-pass)", "wrote frame_merged.png", "wrote frame_merged_good_region.png"}) {
    EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
  }
  // The anchor's error against the noiseless anchor is the default noise (6 in luma,
  // 3 in chroma), give or take the rounding to 8 bits and the clipping at 0 and 255.
  EXPECT_NEAR(numberAfter(r.out, "luma", "RMS error anchor "), 6.0, 0.4) << r.out;
  EXPECT_NEAR(numberAfter(r.out, "chroma", "RMS error anchor "), 3.0, 0.4) << r.out;
  EXPECT_FALSE(std::isnan(numberAfter(r.out, "luma", "merged "))) << r.out;
}

// Image files: the merge is reported with the noise estimate alone (there is no
// clean reference), and the road follows the burst.
TEST_F(ZazaHostTest, ImageFilesAreMergedWithANoiseEstimate) {
  cv::RNG rng(3);
  cv::Mat base(96, 128, CV_8UC3);
  rng.fill(base, cv::RNG::UNIFORM, 40, 200);
  cv::GaussianBlur(base, base, cv::Size(0, 0), 2.0);
  ASSERT_TRUE(cv::imwrite((work_ / "a.png").string(), base));
  ASSERT_TRUE(cv::imwrite((work_ / "b.png").string(), base));
  const ToolRun r = run({"a.png", "b.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(listing(work_ / "zaza_host_out"), frameFiles(0, {1}));
  EXPECT_NE(r.out.find("merging 2 frames"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("noise estimate (MAD of a fine high-pass) in the good region: anchor "), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("RMS error"), std::string::npos) << r.out;

  const ToolRun single = run({"a.png", "--out", "one"});
  ASSERT_EQ(single.exitCode, 0) << single.err;
  EXPECT_EQ(listing(work_ / "one"), frameFiles(0, {}));
  EXPECT_NE(single.out.find("road: single frame"), std::string::npos) << single.out;
}

// Sizes the library accepts but does not register, and one-frame bursts: the tool
// neither crashes nor reports a number it could not measure.
TEST_F(ZazaHostTest, TinyFramesAndSingleFrameBurstsSucceed) {
  struct Case {
    std::string size;
    std::string frames;
    std::vector<int> registered;
    bool goodRegion;  // a good region of at least one even pixel pair
  };
  const Case cases[] = {
      {"1x1", "3", {1, 2}, false}, {"7x5", "2", {1}, true},  {"1x64", "2", {1}, false},
      {"33x17", "2", {1}, true},   {"64x48", "1", {}, true}, {"1x1", "1", {}, false},
  };
  for (const Case& c : cases) {
    const std::string out = "out_" + c.size + "_" + c.frames;
    const ToolRun r = run({"--size", c.size, "--frames", c.frames, "--out", out});
    ASSERT_EQ(r.exitCode, 0) << c.size << ": " << r.err;
    const std::vector<std::string> expected = frameFiles(0, c.registered, c.goodRegion);
    EXPECT_EQ(listing(work_ / out), expected) << c.size;
    const size_t x = c.size.find('x');
    expectDecodable(work_ / out, expected, cv::Size(std::stoi(c.size.substr(0, x)), std::stoi(c.size.substr(x + 1))));
    if (!c.registered.empty()) {
      EXPECT_NE(r.out.find("not measurable"), std::string::npos) << c.size << ": " << r.out;
    }
    // One frame, or a region too small for the others, leaves the anchor alone.
    EXPECT_NE(r.out.find("road: single frame"), std::string::npos) << c.size << ": " << r.out;
  }
}

// A run replaces exactly the previous run's frame files, and a failed run leaves the
// folder as it was.
TEST_F(ZazaHostTest, OutputFolderHoldsOneCompleteRun) {
  const fs::path out = work_ / "zaza_host_out";
  ASSERT_EQ(run({"--size", "64x48", "--frames", "4"}).exitCode, 0);
  ASSERT_EQ(listing(out), frameFiles(0, {1, 2, 3}));
  std::ofstream(out / "notes.txt") << "the user's own file";

  ASSERT_EQ(run({"--size", "64x48", "--frames", "2"}).exitCode, 0);
  std::vector<std::string> expected = frameFiles(0, {1});
  expected.push_back("notes.txt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listing(out), expected);

  // Fails after the output folder was prepared: the second input does not decode.
  std::ofstream(work_ / "bad.png") << "not an image";
  ASSERT_TRUE(cv::imwrite((work_ / "good.png").string(), cv::Mat(48, 64, CV_8UC3, cv::Scalar(10, 20, 30))));
  const ToolRun failed = run({"good.png", "bad.png"});
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_EQ(listing(out), expected);
}

// With the sharpness selection the printed frame numbers, the kept order and the file
// names are one numbering: the frame's place in the input.
TEST_F(ZazaHostTest, SharpnessOrderAndFileNamesShareOneNumbering) {
  const ToolRun r = run({"--size", "160x120", "--frames", "5", "--sharpness"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string key = "sharpest first:";
  const size_t at = r.out.find(key);
  ASSERT_NE(at, std::string::npos) << r.out;
  std::istringstream kept(r.out.substr(at + key.size(), r.out.find_first_of(";\n", at) - at - key.size()));
  std::vector<int> order;
  for (int i; kept >> i;) order.push_back(i);
  ASSERT_FALSE(order.empty());

  const std::vector<int> registered(order.begin() + 1, order.end());
  EXPECT_EQ(listing(work_ / "zaza_host_out"), frameFiles(order[0], registered));
  EXPECT_NE(r.out.find("frame " + std::to_string(order[0]) + ": the anchor"), std::string::npos) << r.out;
  for (int i : registered) {
    EXPECT_NE(r.out.find("frame " + std::to_string(i) + ": registering"), std::string::npos) << i;
  }
}

// The good region the merge line reports; empty when there is none.
cv::Rect goodRegionOf(const std::string& out) {
  const size_t at = out.find("good region x=");
  cv::Rect r;
  if (at == std::string::npos ||
      std::sscanf(out.c_str() + at, "good region x=%d y=%d w=%d h=%d", &r.x, &r.y, &r.width, &r.height) != 4) {
    return cv::Rect();
  }
  return r;
}

// A synthetic burst written as PNG files in `dir` (in_00.png, ...), frame `brightened`
// (if any) with its levels raised by half, like a frame of another exposure.
std::vector<std::string> writeBurst(const fs::path& dir, int frames, int brightened) {
  zaza_test::BurstSettings settings;
  settings.size = cv::Size(480, 360);  // with noise 4 well inside the high road when aligned
  settings.frames = frames;
  settings.noiseSigma = 4.0;
  const zaza_test::SyntheticBurst burst = zaza_test::renderBurst(settings);
  std::vector<std::string> names;
  for (int i = 0; i < frames; ++i) {
    cv::Mat bgr = zaza_test::nv21ToBgr(burst.frames[static_cast<size_t>(i)]);
    if (i == brightened) bgr.convertTo(bgr, -1, 1.5);
    names.push_back("in_" + std::to_string(i) + ".png");
    EXPECT_TRUE(cv::imwrite((dir / names.back()).string(), bgr));
  }
  return names;
}

// A camera host starts the output from the anchor: outside the good region the merged
// frame is the anchor, byte for byte, whether the merge blended the frames (high road)
// or left them out (low road, one frame of another exposure), and the good region's
// own file is the merged frame cut to it.
TEST_F(ZazaHostTest, MergedFrameShowsTheAnchorOutsideTheGoodRegionOnEveryRoad) {
  struct Case {
    const char* name;
    int brightened;  // -1: none
    const char* road;
  };
  const Case cases[] = {
      {"aligned burst", -1, "road: high"},
      {"one frame of another exposure", 2,
       "road: low (net blend confidence 0/32): high variance between the frames: the anchor alone is denoised"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = writeBurst(work_, 5, c.brightened);
    args.insert(args.end(), {"--out", "out"});
    const ToolRun r = run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(c.road), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("mean luma level in the good region: anchor "), std::string::npos) << r.out;

    const cv::Rect roi = goodRegionOf(r.out);
    const cv::Mat anchor = cv::imread((work_ / "out" / "frame_00_anchor.png").string(), cv::IMREAD_COLOR);
    const cv::Mat merged = cv::imread((work_ / "out" / "frame_merged.png").string(), cv::IMREAD_COLOR);
    const cv::Mat crop = cv::imread((work_ / "out" / "frame_merged_good_region.png").string(), cv::IMREAD_COLOR);
    ASSERT_FALSE(anchor.empty() || merged.empty() || crop.empty());
    ASSERT_EQ(merged.size(), anchor.size());
    // The frames moved: the good region leaves a band on some side.
    ASSERT_GT(roi.area(), 0) << r.out;
    ASSERT_LT(roi.area(), anchor.size().area()) << r.out;
    cv::Mat outside(anchor.size(), CV_8UC1, cv::Scalar(255));
    outside(roi).setTo(0);
    EXPECT_EQ(cv::norm(anchor, merged, cv::NORM_INF, outside), 0.0);
    EXPECT_GT(cv::norm(anchor(roi), merged(roi), cv::NORM_L1), 0.0) << "the good region is merged";
    ASSERT_EQ(crop.size(), roi.size());
    EXPECT_EQ(cv::norm(crop, merged(roi), cv::NORM_INF), 0.0);
  }
}

// The averaging takes ten frames at most: a burst of twelve reports the nine registered
// frames averaged with the anchor, not all eleven.
TEST_F(ZazaHostTest, TwelveFramesReportNineBlended) {
  const ToolRun r = run({"--size", "320x240", "--frames", "12", "--shift", "0", "--rotation", "0"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("frames blended 9 of 11 registered (the averaging takes at most ten frames"), std::string::npos)
      << r.out;
}

// A JPEG the decoder reads only partly is refused, named, before any work: cut short
// (no end-of-image marker), or with its end marker but data missing before it (the
// decoder warns). The whole file is taken.
TEST_F(ZazaHostTest, PartlyDecodableJpegExitsOneNamingTheFile) {
  cv::Mat image(600, 800, CV_8UC3);
  cv::RNG(5).fill(image, cv::RNG::UNIFORM, 0, 256);
  std::vector<uint8_t> jpeg;
  ASSERT_TRUE(cv::imencode(".jpg", image, jpeg, {cv::IMWRITE_JPEG_QUALITY, 90}));
  ASSERT_GT(jpeg.size(), 200000u);
  const auto write = [this](const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(work_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  write("whole.jpg", jpeg);
  write("cut_5k.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 5000));
  write("cut_100k.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 100000));
  std::vector<uint8_t> gap(jpeg.begin(), jpeg.begin() + 100000);
  gap.insert(gap.end(), {0xFF, 0xD9});
  write("gap.jpg", gap);

  for (const char* name : {"cut_5k.jpg", "cut_100k.jpg", "gap.jpg"}) {
    const ToolRun r = run({"whole.jpg", name});
    EXPECT_EQ(r.exitCode, 1) << name << ": " << r.out;
    EXPECT_NE(r.err.find(std::string("cannot read ") + name), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("registering"), std::string::npos) << name;
    EXPECT_TRUE(listing(work_ / "zaza_host_out").empty()) << name;
  }
  const ToolRun whole = run({"whole.jpg"});
  EXPECT_EQ(whole.exitCode, 0) << whole.err;
  EXPECT_NE(whole.out.find("burst of 1 image file, 800x600"), std::string::npos) << whole.out;
}

// Each line says what the library did: frames it did not warp are "copied unwarped",
// with no residual made up for them; the low road says why; a region too small for the
// merge is named as such, not the good region reported beside it; a noiseless burst has
// no PSNR to compare; a gyro flag is said to change nothing.
TEST_F(ZazaHostTest, ReportLinesSayWhatTheLibraryDid) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> said;
    std::vector<std::string> notSaid;
  };
  const Case cases[] = {
      {{"--size", "640x480", "--shift", "100"},
       {"copied unwarped (no acceptable homography), valid rect x=0 y=0 w=640 h=480 (the whole frame)",
        "residual misalignment after registration not measurable (ECC", "registered frames copied unwarped: ",
        "road: low (net blend confidence 0/32): ", "noisesigma is far above the anchor's own noise"},
       // The low road does not balance: no weight of the temporal result to give.
       {"accepted", "rejected", "px over 5 frames", "base weight"}},
      {{"--size", "33x17", "--frames", "2"},
       {"good region x=0 y=0 w=32 h=16",
        "road: single frame (the good region of the burst, x=0 y=0 w=30 h=16, is below the 118 x 118"},
       {}},
      {{"--size", "64x48", "--frames", "3", "--noise", "0"},
       {"luma   RMS error anchor 0.000, merged ", "PSNR: no noise to measure"},
       {"inf"}},
      // A filter strength above 1 is the library's to take.
      {{"--size", "64x48", "--frames", "2", "--gyro", "1", "--dtf-y", "2"},
       {"--gyro 1: the configuration entry only logs enablegyro; the run is the same as with 0"},
       {}},
  };
  for (const Case& c : cases) {
    const ToolRun r = run(c.args);
    ASSERT_EQ(r.exitCode, 0) << c.args[1] << ": " << r.err;
    for (const std::string& s : c.said) EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
    for (const std::string& s : c.notSaid) EXPECT_EQ(r.out.find(s), std::string::npos) << s << "\n" << r.out;
  }
}

}  // namespace
