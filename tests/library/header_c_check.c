/* Built as C to keep the public header includable from C hosts. */
#include "orvix_zaza_t4.h"

typedef char zaza_rect_is_16_bytes[sizeof(ZazaRect) == 16 ? 1 : -1];

static const uint32_t kStatusCodes[] = {ZAZA_OK,
                                        ZAZA_ERR_NULL_HANDLE,
                                        ZAZA_ERR_ABORTED,
                                        ZAZA_ERR_INVALID_HANDLE,
                                        ZAZA_ERR_INVALID_ARGUMENT,
                                        ZAZA_ERR_OUT_OF_MEMORY,
                                        ZAZA_ERR_INTERNAL};

uint32_t zaza_header_c_check(void);
uint32_t zaza_header_c_check(void) {
  ZazaHandle h = Mfnry303();
  uint32_t (*process)(ZazaHandle, uint8_t**, uint8_t**, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint8_t*,
                      uint8_t*, uint32_t, uint32_t, const ZazaRect*, uint64_t, ZazaRect*, float*, uint32_t*) =
      MfnryPGmb6U2bt;
  uint32_t (*reg)(ZazaHandle, uint8_t*, uint64_t, uint32_t, uint64_t, uint8_t*, uint8_t*, uint32_t, uint32_t, uint32_t,
                  uint32_t, uint8_t*, uint8_t*, uint32_t, uint32_t, uint64_t, ZazaRect*) = MfnriKtXNRGAUM;
  (void)process;
  (void)reg;
  return Mfnrjmf9K6K5NQ(h, true, 1, 0, 0.5f, 0.5f, 1.0f, 1.0f) + kStatusCodes[0];
}
