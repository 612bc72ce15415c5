/*
 * Formats each log line the library sends, matches it against known phrases, keeps the findings in
 * two records and, when verbose, echoes the line to stderr. One mutex guards both records and the
 * verbose flag, so lines may arrive from several threads. Flags and counts only accumulate, so a
 * record has to be reset before an entry call and read after it.
 */
#include "library_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::mutex gMutex;
bool gVerbose = false;
zaza_host::RegisterLog gRegister;
zaza_host::ProcessLog gProcess;

// Keeps what the report needs from one line. Allocates nothing, so that the library's
// logging never fails because of the tool.
void note(const char* line) {
  if (std::strstr(line, "Too many outliers, reduce transform_confidence") != nullptr) gRegister.tooManyOutliers = true;
  if (std::strstr(line, "warpMat 1st row") != nullptr) gRegister.warped = true;
  static const char kTotal[] = "ZazaRegister: Total ";
  // sizeof counts the terminating null, hence the - 1 to land just past the phrase; "ZazaRegister:
  // Total 12.5 ms" yields 12.5.
  if (const char* t = std::strstr(line, kTotal)) gRegister.totalMs = std::strtod(t + sizeof kTotal - 1, nullptr);

  if (const char* t = std::strstr(line, "Net blend confidence ")) {
    zaza_host::NetBlendLine n;
    // Only a line giving all four numbers is stored; a partial match leaves the earlier value
    // alone.
    if (std::sscanf(t,
                    "Net blend confidence %lf noisesigma %lf origintresultBlendConfidence %d newintblendconfidence %d",
                    &n.netBlendConfidence, &n.residualSigma, &n.confidenceSteps, &n.remappedSteps) == 4) {
      gProcess.netBlend = n;
    }
  }
  if (std::strstr(line, "the anchor is processed alone") != nullptr) {
    // A line without the rectangle still marks the anchor as processed alone, with a region of
    // zeros that the report shows as empty.
    zaza_host::SmallRegion r;
    if (const char* t = std::strstr(line, "good region (")) {
      std::sscanf(t, "good region (%d, %d, %d, %d) below %d x", &r.x, &r.y, &r.width, &r.height, &r.minSide);
    }
    gProcess.anchorAlone = r;
  }
  if (std::strstr(line, "Mean shift noted") != nullptr) ++gProcess.meanShiftFrames;
  if (std::strstr(line, "High variance reduce transform confidence") != nullptr) gProcess.highVariance = true;
  static const char kProcess[] = "ZAZA Process: ";
  if (const char* t = std::strstr(line, kProcess)) gProcess.processMs = std::strtod(t + sizeof kProcess - 1, nullptr);
}

// "P/tag: message" on one line: the message's leading and trailing line breaks are
// dropped and inner ones become spaces.
void print(int prio, const char* tag, char* msg) {
  size_t n = std::strlen(msg);
  while (n > 0 && msg[n - 1] == '\n') msg[--n] = '\0';
  while (*msg == '\n') ++msg;
  for (char* c = msg; *c != '\0'; ++c) {
    if (*c == '\n') *c = ' ';
  }
  static const char kLetters[] = "??VDIWEFS";
  // Priority 4 prints as I; values outside 0 to 8 print as a question mark, which keeps the index
  // inside the table.
  std::fprintf(stderr, "%c/%s: %s\n", (prio >= 0 && prio <= 8) ? kLetters[prio] : '?', tag ? tag : "", msg);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int __android_log_print(int prio, const char* tag, const char* fmt,
                                                                          ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  // Text beyond 1023 characters is cut from buf, while n stays the full formatted length.
  const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  std::lock_guard<std::mutex> lock(gMutex);
  note(buf);
  // Printing follows note because print edits the buffer in place.
  if (gVerbose) print(prio, tag, buf);
  return n;
}

namespace zaza_host {

void setLibraryLogVerbose(bool verbose) {
  std::lock_guard<std::mutex> lock(gMutex);
  gVerbose = verbose;
}

void resetRegisterLog() {
  std::lock_guard<std::mutex> lock(gMutex);
  gRegister = RegisterLog();
}

void resetProcessLog() {
  std::lock_guard<std::mutex> lock(gMutex);
  gProcess = ProcessLog();
}

ProcessLog processLog() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gProcess;
}

RegisterLog registerLog() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gRegister;
}

}  // namespace zaza_host
