// The final mixing of the process call, in one of two endings, each run on sixteen
// plain threads (eight bands of luma rows and eight of chroma rows, all at once):
//
//   anchor averaging              every byte of the whole output planes becomes the
//                                 mean of its value and the anchor's, truncated;
//   spatio-temporal balancing     every pixel of the good region becomes a mix, in
//                                 1/32, of the temporal result and a spatial estimate
//                                 made from the anchor alone, the temporal share
//                                 growing with the blend confidence and the weight map.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "engine/fan_out.h"

namespace zaza {

// Rows [start, end) of band i (0 to 7) of a plane of `rows` rows: bands 0 to 6 take
// rows / 8 rows each and band 7 the rest.
cv::Range mixingBand(int rows, int band);

// Rows rowStart .. rowEnd - 1 of dst (CV_8UC1) become (dst + anchor) >> 1, every byte
// of each row; anchor has dst's size. colStart and colEnd are not read.
void AnchorDstAverageY(cv::Mat& dst, const cv::Mat& anchor, unsigned rowStart, unsigned colStart, unsigned rowEnd,
                       unsigned colEnd);
// The same for an interleaved V,U plane (CV_8UC2): both bytes of every pair.
void AnchorDstAverageVU(cv::Mat& dst, const cv::Mat& anchor, unsigned rowStart, unsigned colStart, unsigned rowEnd,
                        unsigned colEnd);

// Rows rowStart .. rowEnd - 1, pixels colStart .. colEnd - 1 of the luma temporal
// result dst are balanced against frames[frameIndex] (the raw anchor) and
// frames[frameIndex + 1] (the anchor denoised alone), with weightMask (the
// quarter-size weight map) read at (y >> 2, x >> 2). keepWeight and mixWeight are in
// 1/32 (0 to 32).
void SpatioTemporalDenoiseBalanceY(cv::Mat& dst, const std::vector<cv::Mat>& frames, const cv::Mat& weightMask,
                                   unsigned frameIndex, unsigned keepWeight, unsigned mixWeight, unsigned rowStart,
                                   unsigned colStart, unsigned rowEnd, unsigned colEnd);
// The same for the interleaved V,U temporal result: pairs colStart .. colEnd - 1, both
// bytes of each with the one weight-map value at (y >> 1, x >> 1).
void SpatioTemporalDenoiseBalanceVU(cv::Mat& dst, const std::vector<cv::Mat>& frames, const cv::Mat& weightMask,
                                    unsigned frameIndex, unsigned keepWeight, unsigned mixWeight, unsigned rowStart,
                                    unsigned colStart, unsigned rowEnd, unsigned colEnd);

// The anchor averaging ending: the whole output planes averaged with the anchor's
// whole planes, on sixteen threads started by `start` (a band whose thread cannot be
// started runs on the calling thread); returns when every band is done.
void runAnchorAveraging(cv::Mat& outY, cv::Mat& outVU, const cv::Mat& anchorY, const cv::Mat& anchorVU,
                        const ThreadStarter& start = startPlainThread);

// The balancing ending: the output crops balanced against the anchor's crops (element
// 0) and the denoised anchor in frame 1's crops (element 1) under weightMap, on
// sixteen threads as above.
void runSpatioTemporalBalancing(cv::Mat& outY, cv::Mat& outVU, const std::vector<cv::Mat>& lumaCrops,
                                const std::vector<cv::Mat>& chromaCrops, const cv::Mat& weightMap, unsigned keepWeight,
                                unsigned mixWeight, const ThreadStarter& start = startPlainThread);

}  // namespace zaza
