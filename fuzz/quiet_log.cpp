// The harnesses' own log sink: every message is formatted, so that a format that does
// not match its arguments still shows under the sanitizers, and then dropped, so that
// millions of calls do not flood the output. ZAZA_FUZZ_LOG=1 prints them instead.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int __android_log_print(int prio, const char* tag, const char* fmt,
                                                                          ...) {
  static const bool print = [] {
    const char* v = std::getenv("ZAZA_FUZZ_LOG");
    return v != nullptr && v[0] == '1';
  }();
  char line[1024];
  va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  if (print) std::fprintf(stderr, "%d/%s: %s\n", prio, tag != nullptr ? tag : "", line);
  return n;
}
