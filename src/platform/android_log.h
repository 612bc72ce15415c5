// Android's log interface as the library uses it. On Android the symbol comes from the
// system's liblog; elsewhere from our stand-in (android_log_stub.cpp). The library only
// declares it, so a host may interpose its own definition.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

enum {
  ZAZA_LOG_UNKNOWN = 0,
  ZAZA_LOG_DEFAULT = 1,
  ZAZA_LOG_VERBOSE = 2,
  ZAZA_LOG_DEBUG = 3,
  ZAZA_LOG_INFO = 4,
  ZAZA_LOG_WARN = 5,
  ZAZA_LOG_ERROR = 6,
  ZAZA_LOG_FATAL = 7,
  ZAZA_LOG_SILENT = 8,
};

int __android_log_print(int prio, const char* tag, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

#ifdef __cplusplus
}
#endif
