// The set of files one run of the host tool writes into its output folder. Files are
// written into a fresh staging folder inside the output folder; only when the whole
// run has succeeded does `commit` remove the previous run's frame files and move the
// new ones in. A failed run leaves the folder as it found it, so the folder never
// holds a half-written set or a mix of two runs.
#pragma once

#include <filesystem>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace zaza_host {

// The name of a frame's image: frame_<index>_anchor.png or frame_<index>_registered.png,
// the index being the frame's position in the input (two digits at least).
std::string frameFileName(int index, bool anchor);

// The name of the merged frame's image: frame_merged.png.
std::string mergedFileName();

// The name of the merged frame's good region alone: frame_merged_good_region.png.
std::string goodRegionFileName();

// Whether a file name is one that a run writes (and the next successful run replaces):
// frame_<digits>_anchor.png or frame_<digits>_registered.png, any number of digits,
// frame_merged.png and frame_merged_good_region.png.
bool isRunFileName(const std::string& name);

class RunOutput {
 public:
  // Creates the folder when it is missing and the staging folder inside it; throws
  // std::runtime_error when `dir` names a file or cannot be written.
  explicit RunOutput(const std::string& dir);
  // Removes the staging folder and what it holds unless the set was committed.
  ~RunOutput();
  RunOutput(const RunOutput&) = delete;
  RunOutput& operator=(const RunOutput&) = delete;

  // Writes a BGR image under `name` into the staging folder; throws std::runtime_error
  // when the image cannot be written.
  void writeImage(const std::string& name, const cv::Mat& bgr);

  // Removes the previous run's files from the folder, moves the staged files in and
  // removes the staging folder. Returns the number of previous files removed.
  size_t commit();

  const std::filesystem::path& dir() const { return dir_; }
  const std::vector<std::string>& names() const { return names_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path staging_;
  std::vector<std::string> names_;
  bool committed_ = false;
};

}  // namespace zaza_host
