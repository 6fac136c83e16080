// Band entry: the work of KOLO_BandOut, KOLO_BandOut2 and KOLO_HtBandOutIA.
//
// The area and band-bitmap records are checked against the page's images
// and the print mode's limits, every bitmap gets one plane pointer per
// channel in a block of its own, and the copies go to the job controller's
// band routine. Nothing is allocated per band: the copies live in the
// instance's BandEntryScratch.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "kolo/kolo_records.h"

class CApiInstance;

constexpr int32_t kBandBitmapMax = 200;

struct BandEntryScratch {
  // KOLO_BandOut's planar form of the host's interleaved bitmaps.
  BANDBMP_INFO2 planar[kBandBitmapMax];
  uint8_t* planar_planes[kBandBitmapMax][KOLO_INK_NUM_MAX];
  // The copies the job controller receives.
  BANDBMP_INFO2 copies[kBandBitmapMax];
  uint8_t* copy_planes[kBandBitmapMax][KOLO_INK_NUM_MAX];
};

KOLO_RESULT BandOutInterleaved(CApiInstance& api, int32_t area_info_num,
                               const AREA_INFO* p_area_info, int32_t bandbmp_info_num,
                               const BANDBMP_INFO* p_bandbmp_info);
KOLO_RESULT BandOutPlanar(CApiInstance& api, int32_t area_info_num, const AREA_INFO* p_area_info,
                          int32_t bandbmp_info_num, const BANDBMP_INFO2* p_bandbmp_info);
// Validated and traced, not printed.
KOLO_RESULT HtBandOutPlanar(CApiInstance& api, int32_t area_info_num,
                            const AREA_INFO* p_area_info, int32_t bandbmp_info_num,
                            const BANDBMP_INFO2* p_bandbmp_info);

// The number of planes the host supplies for image i of the page: its
// derived channel count, or, when the host's record names one group code,
// the number of channels of that group (an RGB image of code 50 has the
// planes of 517). 0x03000000 for an image the page does not have.
KOLO_RESULT HostPlaneCount(CApiInstance& api, int32_t i, int32_t* count);

// The planes of a pixel-interleaved line: the channels of one pixel lie side
// by side within `step` bytes, so plane k starts at p_bits + (k * step) / c.
void InterleavedPlanes(uint8_t* p_bits, int32_t step, int32_t channels, uint8_t** planes);
