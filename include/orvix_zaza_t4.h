/*
 * liborvix_zaza_t4: multi-frame noise reduction of NV21 bursts.
 *
 * The host's C interface. Every function is a plain C function; the host owns
 * every pixel buffer passed in. Luma planes are width x height bytes, chroma
 * planes (height / 2) rows of (width / 2) interleaved V,U pairs; a stride of 0
 * means rows stored back to back.
 *
 * Calling order for one instance: create (Mfnry303), configure
 * (Mfnrjmf9K6K5NQ), then any number of sharpness, register, process and abort
 * calls, destroy (Mfnry404) last.
 */
#ifndef ORVIX_ZAZA_T4_H
#define ORVIX_ZAZA_T4_H

#include <stdbool.h>
#include <stdint.h>

#if defined(__GNUC__)
#define ZAZA_API __attribute__((visibility("default")))
#else
#define ZAZA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes. An entry that returns a status answers a failure caught inside the
 * library (nothing ever propagates to the host) with one of the last three. */
#define ZAZA_OK 0u
/* Destroy was given a null handle. */
#define ZAZA_ERR_NULL_HANDLE 5u
/* The frame was aborted (register entry; process entry before its work started). */
#define ZAZA_ERR_ABORTED 28u
/* Null handle, or a handle whose instance is not initialised. */
#define ZAZA_ERR_INVALID_HANDLE 0xbeefcafeu
/* An argument was refused inside the library (for example a plane header with a
 * null pointer or a stride shorter than a row). */
#define ZAZA_ERR_INVALID_ARGUMENT 22u
/* Memory ran out inside the library. */
#define ZAZA_ERR_OUT_OF_MEMORY 12u
/* Any other failure caught inside the library. */
#define ZAZA_ERR_INTERNAL 0xbeefdeadu

/* The instance handle: the address of the library's instance record. */
typedef void* ZazaHandle;

/* An integer rectangle: columns x ... x + width - 1, rows y ... y + height - 1. */
typedef struct ZazaRect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
} ZazaRect;

/* ---- Instance lifecycle and configuration ------------------------------------ */

/* Creates an instance; null when memory runs out. */
ZAZA_API ZazaHandle Mfnry303(void);

/* Configures an instance from the host's seven tuning values.
 * Returns ZAZA_OK, ZAZA_ERR_INVALID_HANDLE, or for a failure caught inside the
 * library ZAZA_ERR_INVALID_ARGUMENT, ZAZA_ERR_OUT_OF_MEMORY or ZAZA_ERR_INTERNAL. */
ZAZA_API uint32_t Mfnrjmf9K6K5NQ(ZazaHandle handle, bool enablegyro, int32_t imageregdesc, int32_t imageregmode,
                                 float deghostingStrength, float localMotionSmoothingStrength, float dtfYStrength,
                                 float dtfChromaStrength);

/* Destroys an instance. Returns ZAZA_OK or ZAZA_ERR_NULL_HANDLE. */
ZAZA_API uint32_t Mfnry404(ZazaHandle handle);

/* Returns 0 on the first call in the process and 1 on every later call. */
ZAZA_API uint32_t Mfnruf6H4LqsSk(void);

/* No effect; return 0. */
ZAZA_API uint32_t Mfnry101(void);
ZAZA_API uint32_t Mfnry202(void);

/* ---- Burst selection ------------------------------------------------------------ */

/* Scores the luma plane of each of the nInputFrames frames by sharpness, keeps the
 * frames that score at least 0.85 of the best, sharpest first, and writes their
 * plane pointers into yPlanesOut / vuPlanesOut (which may be yPlanes / vuPlanes).
 * Returns the number of frames kept; entries beyond it are left untouched. Returns 0,
 * writing nothing, for a null or uninitialised handle and for a failure caught inside
 * the library. */
ZAZA_API uint32_t EstimateSharpnessScoreAndSortAnchorToFirst(ZazaHandle handle, uint8_t** yPlanes, uint8_t** vuPlanes,
                                                             uint32_t srcStrideY, uint32_t srcStrideVU, uint32_t width,
                                                             uint32_t height, uint32_t nInputFrames,
                                                             uint8_t** yPlanesOut, uint8_t** vuPlanesOut);

/* ---- Registration and process --------------------------------------------------- */

/* Smallest luma width and height, in pixels, that the register entry registers. */
#define ZAZA_MIN_REGISTER_SIZE 8

/* Registers one frame to the anchor and writes it, warped, into the destination
 * planes; validRect receives its valid rectangle on success. The arguments marked
 * unused are not read. Frames narrower or lower than 8 pixels (ZAZA_MIN_REGISTER_SIZE)
 * are copied unwarped, with the whole frame as valid rectangle. Destination planes
 * may overlap the frame's planes. Returns ZAZA_OK, ZAZA_ERR_ABORTED,
 * ZAZA_ERR_INVALID_HANDLE, or for a failure caught inside the library
 * ZAZA_ERR_INVALID_ARGUMENT, ZAZA_ERR_OUT_OF_MEMORY or ZAZA_ERR_INTERNAL. */
ZAZA_API uint32_t MfnriKtXNRGAUM(ZazaHandle handle, uint8_t* anchorYPlane, uint64_t unused2, uint32_t anchorStrideY,
                                 uint64_t unused4, uint8_t* frameYPlane, uint8_t* frameVUPlane, uint32_t srcStrideY,
                                 uint32_t srcStrideVU, uint32_t width, uint32_t height, uint8_t* dstYPlane,
                                 uint8_t* dstVUPlane, uint32_t dstStrideY, uint32_t dstStrideVU, uint64_t unused15,
                                 ZazaRect* validRect);

/* Blends the anchor (element 0) and the registered frames into the output planes.
 * frameRects holds each frame's valid rectangle (element 0 is not read; frameRects
 * may be null for a single frame). goodRoi receives the good region (the part of the
 * frame that every frame covers, cut to the anchor's aspect ratio and to even
 * values), blendConfidence the blend confidence and nFramesBlended the number of
 * frames blended (0 when the call stopped early).
 *
 * Frames blended: at most ten frames are averaged, the anchor and the first nine
 * registered ones. With m = min(nFrames, 10), nFramesBlended is m - 1 when the merge
 * ends with the spatio-temporal balancing at a net blend confidence (the library's
 * "Net blend confidence" log line) above 0.5 or skips the denoising, max(m - 2, 1)
 * when it balances at 0.5 or less, and 1 when it ends with the anchor averaging or
 * the burst is a single frame. This is a mended count: bursts of more than ten frames
 * used to report nFrames - 1 (or nFrames - 2) on the balancing ending, frames that
 * were never averaged.
 *
 * The output planes hold the merge inside the good region. Outside it they hold:
 *   - the anchor, for a single frame and when the good region is below 118 x 118
 *     (the anchor is then processed alone);
 *   - the mean of their content before the call and the anchor, when the merge ends
 *     with the anchor averaging (a net blend confidence below 1/8);
 *   - their content before the call, untouched, on every other road (balancing, or
 *     little noise left after the averaging and no denoising).
 * A host that fills the output planes with the anchor before the call gets the anchor
 * outside the good region on every road, as a camera pipeline expects.
 *
 * Besides the output planes, a merge that ends with the balancing writes the anchor,
 * spatially denoised, into the second frame's planes (yPlanes[1], vuPlanes[1]) inside
 * the good region: that registered frame is scratch after the call, not to be reused.
 * Every other input plane is only read.
 *
 * Output planes may overlap input planes. Returns ZAZA_OK;
 * ZAZA_ERR_ABORTED when the frame was aborted (before the work started: no output
 * written; during it: goodRoi, blendConfidence and nFramesBlended written);
 * ZAZA_ERR_INVALID_HANDLE; ZAZA_ERR_INVALID_ARGUMENT, nothing written, for nFrames
 * or a size of 0, a null pointer for a non-empty plane or an output, or a non-zero
 * stride shorter than a row; ZAZA_ERR_OUT_OF_MEMORY or ZAZA_ERR_INTERNAL. */
ZAZA_API uint32_t MfnryPGmb6U2bt(ZazaHandle handle, uint8_t** yPlanes, uint8_t** vuPlanes, uint32_t nFrames,
                                 uint32_t srcStrideY, uint32_t srcStrideVU, uint32_t width, uint32_t height,
                                 uint8_t* dstYPlane, uint8_t* dstVUPlane, uint32_t dstStrideY, uint32_t dstStrideVU,
                                 const ZazaRect* frameRects, uint64_t unused13, ZazaRect* goodRoi,
                                 float* blendConfidence, uint32_t* nFramesBlended);

/* ---- Abort protocol ------------------------------------------------------------- */
/* These take the handle of a live instance and do not test it. */

/* Requests an abort of the frame in progress; while the frame is marked running,
 * waits until the host clears the mark or the request is reset. Returns 0, or
 * ZAZA_ERR_INTERNAL when the wait itself failed. */
ZAZA_API uint32_t ZazaAbortFrame(ZazaHandle handle);

/* Returns the abort flag (0 or 1). */
ZAZA_API uint32_t ZazaIsFrameAborted(ZazaHandle handle);

/* Clears the abort flag. Returns 0. */
ZAZA_API uint32_t ZazaResetFrameAbortFlag(ZazaHandle handle);

/* Marks the frame as running (non-zero) or not running (0). Returns 0. */
ZAZA_API uint32_t ZazaSetFrameRunningState(ZazaHandle handle, uint8_t running);

/* ---- Exported row kernels ------------------------------------------------------- */
/*
 * Row kernels for the host; the library itself does not call them. Each takes one
 * parameter byte per 8 pixels, processes only whole blocks and returns the number of
 * pixels it processed (0 when the row is too short); the rest of the row is left to
 * the caller. No pointer is checked.
 */

/* Maps 8 * (width / 8) pixels of src into dst, block i (pixels 8i .. 8i + 7) through
 * the 64-byte segment table tables + 64 * selectors[i] (32 start values, then 32 signed
 * slopes): dst = start + ((slope * j + 4) >> 3) modulo 256 for input 8k + j.
 * Returns 0 when width < 48. */
ZAZA_API uint32_t lynLUT8Approx2DEighthPerRow_asm(const uint8_t* src, uint32_t width, const uint8_t* selectors,
                                                  const uint8_t* tables, uint8_t* dst);

/* Moves b toward a by alpha / 256, alpha[x / 8] per pixel x, over 32 * (width / 32)
 * pixels: dst = b + floor(((a - b) * alpha + 128) / 256). Returns 0 when width < 96. */
ZAZA_API uint32_t lynAlphaBlendEighthPerRow_asm(const uint8_t* a, const uint8_t* b, uint32_t width,
                                                const uint8_t* alpha, uint8_t* dst);

/* Scales each chroma value's distance from 128 by gain[x / 8] / 32 (signed), rounded
 * half up and saturated, over 32 * (width / 32) pixels. Returns 0 when width < 128. */
ZAZA_API uint32_t lynChromaBoostEighthPerRow_asm(const uint8_t* src, uint32_t width, const int8_t* gain, uint8_t* dst);

/* The same routine as lynAlphaBlendEighthPerRow_asm under a second name. */
ZAZA_API uint32_t addConstant_kpa(const uint8_t* a, const uint8_t* b, uint32_t width, const uint8_t* alpha,
                                  uint8_t* dst);

/* ---- Correlation integral-row kernel -------------------------------------------- */
/*
 * Computes four rows of the sum and squared-sum integral images of an 8-bit image,
 * over the first 8 * (width / 8) columns; a width below 8 writes nothing.
 *   src:        first of four source rows; srcStride bytes between rows
 *   sumOut:     first entry of four output rows of sums, sumStride entries apart
 *   sqOut:      the same for the squared sums, sqStride entries apart
 *   colSum:     running column sums, one per column, read and updated: on return
 *               colSum[x] has taken in the four pixels of column x
 *   colSqSum:   running column sums of squares, likewise
 * Output row k, column x = the total over columns 0 .. x of the running column sums
 * after source row k (the total starts at 0 on every call). Arithmetic is modulo 2^32.
 * No pointer is checked; columns past the processed ones are not touched.
 */
ZAZA_API void lynV5w_1(const uint8_t* src, int64_t width, int64_t srcStride, uint32_t* sumOut, uint32_t* sqOut,
                       int64_t sumStride, int64_t sqStride, uint32_t* colSum, uint32_t* colSqSum);

#ifdef __cplusplus
}
#endif

#endif /* ORVIX_ZAZA_T4_H */
