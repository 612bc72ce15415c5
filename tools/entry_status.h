// The library's status codes by name, for the tool's messages.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "orvix_zaza_t4.h"

namespace zaza_host {

// "ZAZA_ERR_ABORTED (28)", "ZAZA_ERR_INVALID_HANDLE (0xbeefcafe)"; an unknown value as
// "status N".
inline std::string statusName(uint32_t status) {
  const char* name = nullptr;
  switch (status) {
    case ZAZA_OK:
      name = "ZAZA_OK";
      break;
    case ZAZA_ERR_NULL_HANDLE:
      name = "ZAZA_ERR_NULL_HANDLE";
      break;
    case ZAZA_ERR_ABORTED:
      name = "ZAZA_ERR_ABORTED";
      break;
    case ZAZA_ERR_INVALID_HANDLE:
      name = "ZAZA_ERR_INVALID_HANDLE";
      break;
    case ZAZA_ERR_INVALID_ARGUMENT:
      name = "ZAZA_ERR_INVALID_ARGUMENT";
      break;
    case ZAZA_ERR_OUT_OF_MEMORY:
      name = "ZAZA_ERR_OUT_OF_MEMORY";
      break;
    case ZAZA_ERR_INTERNAL:
      name = "ZAZA_ERR_INTERNAL";
      break;
    default:
      break;
  }
  // Small codes read best in decimal (28), the 0xbeef... ones in hexadecimal.
  char value[16];
  std::snprintf(value, sizeof value, status < 1000 ? "%u" : "0x%x", status);
  return name != nullptr ? std::string(name) + " (" + value + ")" : std::string("status ") + value;
}

}  // namespace zaza_host
