/*
 * Turns the host's band records into the form the job controller takes, refusing a band that does
 * not match the current page. The interleaved entry first builds planar records in the instance's
 * scratch; it and the planar entry then read the print mode's bitmap limit, while the halftone
 * entry passes a fixed 1. All three meet in CheckAndRun, which tests counts and pointers, copies
 * records and plane pointers into the scratch and calls JOBCtrl. That scratch is shared by the
 * instance's bands, so a band overwrites copies left by the one before.
 */
#include "core/api/band_entry.h"

#include <algorithm>
#include <cstring>

#include "core/api/api_instance.h"
#include "core/job/job_ctrl.h"
#include "core/page/prt_info_set.h"
#include "core/params/param_ids.h"
#include "core/params/param_store.h"
#include "core/params/param_table.h"

namespace {

// The parameter that lists the channels a single group code stands for.
int32_t GroupChannelParam(int32_t code) {
  // 0 marks a code that is no group; HostPlaneCount then keeps the image's derived channel count.
  switch (code) {
    case KOLO_CH_RGB: return 0x205;                     // 517
    case KOLO_CH_CMYK: return 0x204;                    // 516
    case KOLO_CH_CMYK_EXTRA: return 0x20B;              // 523
    case KOLO_CH_SRC_ALL_INKS: return param_id::kSourceInkSetAll;    // 518
    case KOLO_CH_SRC_COLOR_INKS: return param_id::kSourceInkSetColor;  // 519
    case KOLO_CH_TINTED_WHITE_INKS: return param_id::kInkList208;    // 520
    default: return 0;
  }
}

// Puts a range check and an error message on top of HostPlaneCount, which reports nothing itself.
// A count that passes lies in 1..KOLO_INK_NUM_MAX, so it fits one row of the scratch's plane
// tables; the callers rely on that and do not test it again.
KOLO_RESULT PlaneCount(CApiInstance& api, int32_t i, int32_t* count) {
  int32_t c = 0;
  const KOLO_RESULT r = HostPlaneCount(api, i, &c);
  if (r != KOLO_OK) return r;
  if (c < 1 || c > KOLO_INK_NUM_MAX) {
    api.ReportError("IMAGE_INFO[%d] channel count (%d) for the band is not supported\n", i, c);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  *count = c;
  return KOLO_OK;
}

// kBandOut and kBandOut2 both end in JOBCtrl::BandOut and differ in the BandForm passed to it;
// kHtBandOut selects JOBCtrl::HtBandOut.
enum class Routine { kBandOut, kBandOut2, kHtBandOut };

// Check and copy of the planar records, then the job controller's band
// routine.
KOLO_RESULT CheckAndRun(CApiInstance& api, int32_t area_num, const AREA_INFO* areas,
                        int32_t bitmap_num, const BANDBMP_INFO2* bitmaps, int32_t bitmap_max,
                        Routine routine) {
  if (!areas) {
    api.ReportError("AreaInfo = KR_NULL\n");
    return KOLO_ERR_PARAM_NOT_SUPPORT;
  }
  if (!bitmaps) {
    api.ReportError("BandBmpInfo = KR_NULL\n");
    return KOLO_ERR_PARAM_NOT_SUPPORT;
  }
  CPRTInfoSet& page = api.PrtInfo();
  int32_t area_max = 0;
  // A limit that cannot be read counts as 0, which the test below refuses instead of letting the
  // band run without a limit.
  if (!api.Params().ReadFirstInt(param_id::kMaxAreaRecords, &area_max)) area_max = 0;
  // The job controller holds at most JOBCtrl::kAreaMax areas per band.
  area_max = std::min(area_max, JOBCtrl::kAreaMax);
  api.SetAreaInfoMax(area_max);
  if (area_max < 1) {
    api.ReportError("area_info num(%d) >= 1\n", area_max);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  if (area_num > area_max) {
    api.ReportError("area_info num(%d) <= %d\n", area_num, area_max);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  if (area_num < 1) {
    api.ReportError("area_info num(%d) >= 1\n", area_num);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  // The page's CccImageCount widens the limit: with a maximum of 1 and two such images, three
  // bitmaps pass. The sum is made in 64 bits so that a large parameter value cannot overflow it.
  const int64_t bitmap_limit = static_cast<int64_t>(bitmap_max) + page.CccImageCount();
  if (bitmap_num > bitmap_limit) {
    api.ReportError("bandbmp_info num(%d) <= %d\n", bitmap_num, bitmap_max);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  if (bitmap_num < 1) {
    api.ReportError("bandbmp_info num(%d) >= 1\n", bitmap_num);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  // The limit above comes from a parameter and may exceed the scratch; this one guards the fixed
  // arrays filled below.
  if (bitmap_num > kBandBitmapMax) {
    api.ReportError("bandbmp_info num(%d) <= %d\n", bitmap_num, kBandBitmapMax);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  // Record i belongs to image i.
  const int32_t image_num = page.ImageCount();
  if (bitmap_num > image_num) {
    api.ReportError("image_info_num(%d) < bandbmp_info_num(%d)\n", image_num, bitmap_num);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  for (int32_t i = 0; i < bitmap_num; ++i) {
    if (bitmaps[i].bytes_for_next_line < 1) {
      api.ReportError("bandbmp_info[%d].bytes_for_next_line(%d) >= 1]\n", i,
                      bitmaps[i].bytes_for_next_line);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
  }

  // Reached after the count and line-step tests, so a refused count is not handed to the page from
  // here.
  page.SetBandCounts(area_num, bitmap_num);
  BandEntryScratch& scratch = api.BandScratch();
  for (int32_t i = 0; i < bitmap_num; ++i) {
    if (!bitmaps[i].pp_bits) {
      api.ReportError("BandBmpInfo[%d].p_bits = KR_NULL\n", i);
      return KOLO_ERR_PARAM_NOT_SUPPORT;
    }
    int32_t planes = 0;
    const KOLO_RESULT r = PlaneCount(api, i, &planes);
    if (r != KOLO_OK) return r;
    uint8_t** block = scratch.copy_planes[i];
    // sizeof names the table row, not block, which is a mere pointer. Clearing the whole row
    // leaves null behind the last plane, so no pointer of an earlier band with more channels
    // survives.
    std::memset(block, 0, sizeof(scratch.copy_planes[i]));
    std::memcpy(block, bitmaps[i].pp_bits, sizeof(uint8_t*) * static_cast<size_t>(planes));
    // The record is copied first and then pointed at the instance's own row, which leaves the
    // host's record untouched. Pointers are copied, not samples: the job controller still reads
    // the host's memory.
    scratch.copies[i] = bitmaps[i];
    scratch.copies[i].pp_bits = block;
  }

  JOBCtrl* job = api.JobCtrl();
  if (!job) return KOLO_ERR_INTERNAL;
  if (routine == Routine::kHtBandOut)
    return job->HtBandOut(area_num, areas, bitmap_num, scratch.copies, image_num, page.Images(),
                          page.ConvCount(), 0);
  return job->BandOut(area_num, areas, bitmap_num, scratch.copies, image_num, page.Images(),
                      page.ConvCount(),
                      routine == Routine::kBandOut ? CApiTraceLog::BandForm::kInterleaved
                                                   : CApiTraceLog::BandForm::kPlanar);
}

KOLO_RESULT BandOutPlanarAs(CApiInstance& api, int32_t area_info_num, const AREA_INFO* p_area_info,
                            int32_t bandbmp_info_num, const BANDBMP_INFO2* p_bandbmp_info,
                            Routine routine) {
  // As with the area limit, an unreadable parameter becomes 0 and the band is refused.
  int32_t bitmap_max = 0;
  if (!api.Params().ReadFirstInt(param_id::kMaxBandBitmapRecords, &bitmap_max)) bitmap_max = 0;
  api.SetBandBmpInfoMax(bitmap_max);
  if (bitmap_max < 1) {
    api.ReportError("bandbmp_info num(%d) >= 1\n", bitmap_max);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  return CheckAndRun(api, area_info_num, p_area_info, bandbmp_info_num, p_bandbmp_info, bitmap_max,
                     routine);
}

}  // namespace

KOLO_RESULT HostPlaneCount(CApiInstance& api, int32_t i, int32_t* count) {
  const CPRTInfoSet& page = api.PrtInfo();
  if (i < 0 || i >= page.ImageCount()) return KOLO_ERR_PARAM_OUTRANGE;
  int32_t c = page.Images()[i].data_ch_num;
  const int32_t group_param = GroupChannelParam(page.SourceFirstCode(i));
  // The group's parameter decides when the host named exactly one code and that code is a group.
  // For KOLO_CH_RGB the count comes from parameter 517; an image with three separate codes keeps
  // data_ch_num. On a failed lookup the caller's count stays unwritten.
  if (page.SourceChannelCount(i) == 1 && group_param != 0) {
    const KOLO_RESULT r = api.Store().GetCount(group_param, &c, 0);
    if (r != KOLO_OK) return r;
  }
  *count = c;
  return KOLO_OK;
}

// With step 6 and 3 channels the planes start at bytes 0, 2 and 4; with step 4 and 3 channels at
// 0, 1 and 2, the fourth byte being padding. Multiplying before dividing, in 64 bits, keeps the
// offsets exact and free of overflow.
void InterleavedPlanes(uint8_t* p_bits, int32_t step, int32_t channels, uint8_t** planes) {
  for (int32_t k = 0; k < channels; ++k)
    planes[k] = p_bits + (static_cast<int64_t>(k) * step) / channels;
}

KOLO_RESULT BandOutInterleaved(CApiInstance& api, int32_t area_info_num,
                               const AREA_INFO* p_area_info, int32_t bandbmp_info_num,
                               const BANDBMP_INFO* p_bandbmp_info) {
  if (!p_bandbmp_info) {
    api.ReportError("p_bandbmp_info = KR_NULL\n");
    return KOLO_ERR_PARAM_NOT_SUPPORT;
  }
  const CPRTInfoSet& page = api.PrtInfo();
  // This form demands one bitmap per image, where the planar forms accept fewer. The
  // kBandBitmapMax test has to stand here as well, since the loop below fills the scratch before
  // CheckAndRun sees the count.
  if (bandbmp_info_num != page.ImageCount() || bandbmp_info_num > kBandBitmapMax) {
    api.ReportError("image_info_num(%d) != bandbmp_info_num(%d)\n", page.ImageCount(),
                    bandbmp_info_num);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  BandEntryScratch& scratch = api.BandScratch();
  for (int32_t i = 0; i < bandbmp_info_num; ++i) {
    const BANDBMP_INFO& host = p_bandbmp_info[i];
    if (!host.p_bits) {
      api.ReportError("p_bandbmp_info->p_bits = KR_NULL\n");
      return KOLO_ERR_PARAM_NOT_SUPPORT;
    }
    int32_t channels = 0;
    const KOLO_RESULT r = PlaneCount(api, i, &channels);
    if (r != KOLO_OK) return r;
    // The derived step holds the host's step times (skip + 1).
    int32_t step = page.Images()[i].bytes_for_next_pixel;
    // A derived step of 12 with SkipPixel 3 gives back the host's step of 3.
    if (page.InkAmountOn() && page.SkipPixel() > 0)
      step = static_cast<int32_t>(step / (static_cast<int64_t>(page.SkipPixel()) + 1));
    // Halftoned samples are packed in bits: interleaving cannot place a
    // second channel.
    if (step < 0 && channels > 1) {
      api.ReportError("IMAGE_INFO[%d] bytes_for_next_pixel (%d) with %d channels\n", i, step,
                      channels);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    uint8_t** block = scratch.planar_planes[i];
    std::memset(block, 0, sizeof(scratch.planar_planes[i]));
    InterleavedPlanes(host.p_bits, step, channels, block);
    BANDBMP_INFO2& planar = scratch.planar[i];
    planar.pp_bits = block;
    planar.bytes_for_next_line = host.bytes_for_next_line;
    planar.area_info_index = host.area_info_index;
  }
  return BandOutPlanarAs(api, area_info_num, p_area_info, bandbmp_info_num, scratch.planar,
                         Routine::kBandOut);
}

KOLO_RESULT BandOutPlanar(CApiInstance& api, int32_t area_info_num, const AREA_INFO* p_area_info,
                          int32_t bandbmp_info_num, const BANDBMP_INFO2* p_bandbmp_info) {
  return BandOutPlanarAs(api, area_info_num, p_area_info, bandbmp_info_num, p_bandbmp_info,
                         Routine::kBandOut2);
}

KOLO_RESULT HtBandOutPlanar(CApiInstance& api, int32_t area_info_num,
                            const AREA_INFO* p_area_info, int32_t bandbmp_info_num,
                            const BANDBMP_INFO2* p_bandbmp_info) {
  // The halftone call does not read kMaxBandBitmapRecords; its limit of 1 still grows by the
  // page's CccImageCount in CheckAndRun.
  api.SetBandBmpInfoMax(1);
  return CheckAndRun(api, area_info_num, p_area_info, bandbmp_info_num, p_bandbmp_info, 1,
                     Routine::kHtBandOut);
}
