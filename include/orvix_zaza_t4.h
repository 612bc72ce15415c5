/*
 * liborvix_zaza_t4: multi-frame noise reduction of NV21 bursts.
 *
 * The host's C interface. Every function is a plain C function; the host owns
 * every pixel buffer passed in.
 */
#ifndef ORVIX_ZAZA_T4_H
#define ORVIX_ZAZA_T4_H

#include <stdint.h>

#if defined(__GNUC__)
#define ZAZA_API __attribute__((visibility("default")))
#else
#define ZAZA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif /* ORVIX_ZAZA_T4_H */
