/*
 * Collects a run's images in a uniquely named staging folder and renames them into the output
 * folder on commit. The names recorded by writeImage are the ones commit moves, and isRunFileName
 * picks the older files it deletes, so that test must accept every name the naming functions
 * produce. Commit comes once, after the last write, because it removes the staging folder.
 */
#include "run_output.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace zaza_host {

std::string frameFileName(int index, bool anchor) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "frame_%02d_%s.png", index, anchor ? "anchor" : "registered");
  return buf;
}

std::string mergedFileName() { return "frame_merged.png"; }

std::string goodRegionFileName() { return "frame_merged_good_region.png"; }

bool isRunFileName(const std::string& name) {
  if (name == mergedFileName() || name == goodRegionFileName()) return true;
  const std::string prefix = "frame_";
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  // For "frame_12_anchor.png" end moves from 6 to 8, leaving "_anchor.png"; the cast keeps
  // negative char values out of isdigit.
  size_t end = prefix.size();
  while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end]))) ++end;
  if (end == prefix.size()) return false;
  const std::string rest = name.substr(end);
  return rest == "_anchor.png" || rest == "_registered.png";
}

RunOutput::RunOutput(const std::string& dir) : dir_(dir) {
  std::error_code ec;
  if (fs::exists(dir_, ec) && !fs::is_directory(dir_, ec)) {
    throw std::runtime_error("--out " + dir + " names a file, not a folder");
  }
  fs::create_directories(dir_, ec);
  if (ec) throw std::runtime_error("cannot create the output folder " + dir + ": " + ec.message());
  // A fresh staging folder proves the folder writable before any work starts.
  std::string name = (dir_ / ".zaza_host_run.XXXXXX").string();
  // mkdtemp fills in the X characters in place, so name must be a writable string.
  if (::mkdtemp(name.data()) == nullptr) {
    throw std::runtime_error("cannot write into the output folder " + dir + ": " + std::strerror(errno));
  }
  staging_ = name;
}

RunOutput::~RunOutput() {
  if (committed_) return;
  std::error_code ec;
  // The error_code overload keeps a failed cleanup from throwing out of the destructor.
  fs::remove_all(staging_, ec);
}

void RunOutput::writeImage(const std::string& name, const cv::Mat& bgr) {
  if (!cv::imwrite((staging_ / name).string(), bgr)) {
    throw std::runtime_error("cannot write " + (dir_ / name).string());
  }
  names_.push_back(name);
}

size_t RunOutput::commit() {
  size_t removed = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(dir_)) {
    // Clearing by pattern also removes frames this run has no replacement for, such as frame_04
    // when only three frames follow a run of five.
    if (e.is_regular_file() && isRunFileName(e.path().filename().string())) {
      fs::remove(e.path());
      ++removed;
    }
  }
  for (const std::string& name : names_) fs::rename(staging_ / name, dir_ / name);
  fs::remove(staging_);
  committed_ = true;
  return removed;
}

}  // namespace zaza_host
