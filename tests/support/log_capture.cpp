/*
 * The replaced __android_log_print formats each message and, while the count of live captures is
 * above zero, appends it to one mutex-guarded list for the whole process. Otherwise the message
 * goes to stderr if ZAZA_TEST_SHOW_LOG is set, and is dropped if not. LogCapture objects hold no
 * lines of their own, so constructing a second one also empties what the first had collected.
 */
#include "support/log_capture.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace zaza_test {
namespace {

std::mutex gMutex;
std::vector<LogLine> gLines;
std::atomic<int> gCapturing{0};

}  // namespace

LogCapture::LogCapture() {
  clear();
  gCapturing.fetch_add(1);
}
LogCapture::~LogCapture() { gCapturing.fetch_sub(1); }

std::vector<LogLine> LogCapture::lines() const {
  std::lock_guard<std::mutex> lock(gMutex);
  return gLines;
}

std::vector<LogLine> LogCapture::find(const std::string& needle) const {
  std::vector<LogLine> out;
  for (const LogLine& l : lines()) {
    if (l.message.find(needle) != std::string::npos) out.push_back(l);
  }
  return out;
}

void LogCapture::clear() {
  std::lock_guard<std::mutex> lock(gMutex);
  gLines.clear();
}

}  // namespace zaza_test

// Interposes the log of the library under test.
extern "C" __attribute__((visibility("default"))) int __android_log_print(int prio, const char* tag, const char* fmt,
                                                                          ...) {
  char buf[4096];
  va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (zaza_test::gCapturing.load() > 0) {
    std::lock_guard<std::mutex> lock(zaza_test::gMutex);
    // Text beyond 4095 characters is cut off; a formatting failure (negative n) is recorded as an
    // empty message.
    zaza_test::gLines.push_back({prio, tag ? tag : "", n >= 0 ? std::string(buf) : std::string()});
  } else if (std::getenv("ZAZA_TEST_SHOW_LOG") != nullptr) {
    std::fprintf(stderr, "%d/%s: %s\n", prio, tag ? tag : "", buf);
  }
  return n;
}
