// Captures the library's log lines in tests. The test binary defines its own
// __android_log_print, which takes precedence over the stand-in liblog's; while a
// LogCapture is alive every message is recorded (and not printed).
#pragma once

#include <string>
#include <vector>

namespace zaza_test {

struct LogLine {
  int priority;
  std::string tag;
  std::string message;
};

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> lines() const;
  // Lines whose message contains `needle`.
  std::vector<LogLine> find(const std::string& needle) const;
  void clear();
};

}  // namespace zaza_test
