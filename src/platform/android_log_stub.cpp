// Stand-in for Android's liblog on other systems: one line per message on stderr,
// "P/tag: message" with P the priority's letter.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "android_log.h"

namespace {

char priorityLetter(int prio) {
  static const char kLetters[] = "??VDIWEFS";
  return (prio >= 0 && prio <= ZAZA_LOG_SILENT) ? kLetters[prio] : '?';
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int __android_log_print(int prio, const char* tag, const char* fmt,
                                                                          ...) {
  va_list ap;
  va_start(ap, fmt);
  va_list copy;
  va_copy(copy, ap);
  const int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string msg;
  if (n > 0) {
    msg.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(&msg[0], msg.size(), fmt, ap);
    msg.resize(static_cast<size_t>(n));
  }
  va_end(ap);
  // Messages often begin or end with newlines; trim those and fold inner ones so
  // that each message stays one line here.
  while (!msg.empty() && msg.back() == '\n') msg.pop_back();
  size_t first = 0;
  while (first < msg.size() && msg[first] == '\n') ++first;
  msg.erase(0, first);
  for (char& c : msg) {
    if (c == '\n') c = ' ';
  }
  std::string line;
  line += priorityLetter(prio);
  line += '/';
  line += tag ? tag : "";
  line += ": ";
  line += msg;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  return static_cast<int>(line.size());
}
