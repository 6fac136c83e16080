#include "core/page/prt_info_set.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>

#include "core/page/prt_info_set_helpers.h"
#include "core/params/param_store.h"
#include "core/params/param_table.h"
#include "core/pmi/pm_info_reader.h"
#include "kolo/kolocore.h"

using namespace prt_info;

CPRTInfoSet::CPRTInfoSet() {
  std::memset(&base_, 0, sizeof(base_));
  std::memset(groups_, 0, sizeof(groups_));
  std::memset(group_ink_flags_, 0, sizeof(group_ink_flags_));
  std::memset(ink_sets_, 0, sizeof(ink_sets_));
  std::memset(images_, 0, sizeof(images_));
  std::memset(convs_, 0, sizeof(convs_));
  std::memset(source_ch_num_, 0, sizeof(source_ch_num_));
  std::memset(source_first_code_, 0, sizeof(source_first_code_));
  std::memset(tinted_white_, 0, sizeof(tinted_white_));
  message_[0] = '\0';
}

CPRTInfoSet::~CPRTInfoSet() = default;

void CPRTInfoSet::SetParamTable(CParamTable* table, CParamStore* store, CPmInfoReader* reader) {
  table_ = table;
  store_ = store;
  reader_ = reader;
}

void CPRTInfoSet::SetSpoolType(int32_t spool_type) {
  spool_type_ = spool_type;
  if (table_) table_->SetValue(kSpoolTypeId, &spool_type, 1, 0);
}

void CPRTInfoSet::Fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(message_, kMessageSize, format, args);
  va_end(args);
}

KOLO_RESULT CPRTInfoSet::ReadInt(int32_t id, int32_t* value) const {
  if (table_->ReadFirstInt(id, value)) return KOLO_OK;
  int32_t count = 0;
  const KOLO_RESULT r = store_->GetCount(id, &count, 0);
  return r != KOLO_OK ? r : KOLO_ERR_INTERNAL;
}

KOLO_RESULT CPRTInfoSet::ReadList(int32_t id, std::vector<int32_t>* out) const {
  out->clear();
  int32_t count = 0;
  KOLO_RESULT r = store_->GetCount(id, &count, 0);
  if (r != KOLO_OK) return r;
  if (count <= 0) return KOLO_OK;
  out->resize(static_cast<size_t>(count));
  r = table_->GetValue(id, out->data(), &count, 0);
  if (r != KOLO_OK) {
    out->clear();
    return r;
  }
  out->resize(static_cast<size_t>(std::max(count, 0)));
  return KOLO_OK;
}

KOLO_RESULT CPRTInfoSet::ReadInkSet(int32_t id, const char* name, bool access_check,
                                    bool allow_empty, int32_t* codes, int32_t* count) {
  const int32_t check = access_check ? 1 : 0;
  int32_t n = 0;
  KOLO_RESULT r = store_->GetCount(id, &n, check);
  if (r != KOLO_OK) {
    Fail("GetValue(%s) inkcode can't get\n", name);
    return r;
  }
  if (n > kInkMax) {
    Fail("GetValue(%s) inkcode_num (%d) > KOLO_INK_NUM_MAX (need rebuild)\n", name, n);
    return KOLO_ERR_PARAM;
  }
  if (n > 0) {
    n = kInkMax;
    r = table_->GetValue(id, codes, &n, check);
    if (r != KOLO_OK) {
      Fail("GetValue(%s) inkcode can't get\n", name);
      return r;
    }
  } else {
    n = 0;
  }
  if (n == 0 && !allow_empty) {
    Fail("GetValue(%s) inkcode_num = 0\n", name);
    return KOLO_ERR_RESOURCE;
  }
  CParamTable::TagDuplicateInks(codes, n);
  *count = n;
  return KOLO_OK;
}

// ---------------------------------------------------------------------------
// Page set-up before Set

KOLO_RESULT CPRTInfoSet::SetupPage(BASE_INFO* base, int32_t image_num, const IMAGE_INFO* images) {
  message_[0] = '\0';
  if (!base) return KOLO_ERR_PARAM;
  if (!table_ || !store_) {
    Fail("(HSCtrl)CPRTInfoSet is KR_NULL\n");
    return KOLO_ERR_PARAM_NOT_SUPPORT;
  }
  KOLO_RESULT r = table_->SetupOnePassLayer(base->out_group_info_num);
  if (r != KOLO_OK) {
    if (KoloMainCode(r) == KOLO_ERR_PARAM_OUTRANGE)
      Fail("One pass layer print setting error(out_group_info_num=%d)\n", base->out_group_info_num);
    else
      Fail("Internal parameter(Set MW Parameters) error\n");
    return r;
  }
  if ((r = table_->SetValue(kPaperSizeId, &base->paper_size_id, 1, 0)) != KOLO_OK) {
    Fail("base_info paper_size_id(%d) is not support\n", base->paper_size_id);
    return r;
  }
  if ((r = table_->SetValue(kPaperSizeX, &base->paper_size_x, 1, 0)) != KOLO_OK) {
    Fail("base_info paper_size_x(%d) is not support\n", base->paper_size_x);
    return r;
  }
  if ((r = table_->SetValue(kPaperSizeY, &base->paper_size_y, 1, 0)) != KOLO_OK) {
    Fail("base_info paper_size_y(%d) is not support\n", base->paper_size_y);
    return r;
  }
  if ((r = table_->ApplyInternalSettings()) != KOLO_OK) {
    Fail("Internal parameter setting error\n");
    return r;
  }
  int32_t x = 0;
  int32_t y = 0;
  if ((r = ReadInt(kPaperSizeX, &x)) != KOLO_OK || (r = ReadInt(kPaperSizeY, &y)) != KOLO_OK) {
    Fail("Internal parameter(PaperSize) error\n");
    return r;
  }
  base->paper_size_x = x;
  base->paper_size_y = y;
  if ((r = table_->ResetToDefault(kRasterBlockStarted, 0)) != KOLO_OK) {
    Fail("ESC i flag reset error\n");
    return r;
  }
  // The page size in printer dots; an empty page is refused by Set.
  int32_t res_x = 0;
  int32_t res_y = 0;
  if (image_num >= 1 && images && table_->ReadFirstInt(KRIDS32_PRT_RES_X, &res_x) &&
      table_->ReadFirstInt(KRIDS32_PRT_RES_y, &res_y)) {
    if (images[0].image_res_x == 0) {
      Fail("IMAGE_INFO[0] image_res_x is ZERO.\n");
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (images[0].image_res_y == 0) {
      Fail("IMAGE_INFO[0] image_res_y is ZERO.\n");
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    const int32_t width =
        Saturate(static_cast<int64_t>(images[0].image_size_x) * res_x / images[0].image_res_x);
    const int32_t height =
        Saturate(static_cast<int64_t>(images[0].image_size_y) * res_y / images[0].image_res_y);
    table_->SetValue(kPageWidthDots, &width, 1, 0);
    table_->SetValue(kPageHeightDots, &height, 1, 0);
  }
  return KOLO_OK;
}

// ---------------------------------------------------------------------------
// Set

KOLO_RESULT CPRTInfoSet::Set(const BASE_INFO* base, int32_t image_num, const IMAGE_INFO* images,
                             int32_t conv_num, const CONV_INFO* convs) {
  if (!base || !images || !convs) return KOLO_ERR_PARAM;
  if (!table_ || !store_) {
    Fail("(HSCtrl)CPRTInfoSet is KR_NULL\n");
    return KOLO_ERR_PARAM_NOT_SUPPORT;
  }
  message_[0] = '\0';
  // Nothing of the previous page stays, and nothing of this one shows until
  // every copy is made.
  has_page_ = false;
  image_count_ = 0;
  conv_count_ = 0;
  group_count_ = 0;

  Limits limits;
  KOLO_RESULT r = ReadCapabilities(&limits);
  if (r != KOLO_OK) return r;
  if ((r = CheckImages(image_num, images, limits)) != KOLO_OK) return r;
  if ((r = MapChannels(image_num, images)) != KOLO_OK) return r;
  if ((r = CheckConvs(conv_num, convs, image_num, limits)) != KOLO_OK) return r;
  if ((r = CopyConvs(conv_num, convs)) != KOLO_OK) return r;
  if ((r = CheckBase(*base, conv_num, limits)) != KOLO_OK) return r;
  if ((r = CopyBase(*base, conv_num)) != KOLO_OK) return r;
  if ((r = RaisePaperSize(images[0])) != KOLO_OK) return r;
  for (int32_t i = 0; i < conv_num; ++i) {
    const IMAGE_INFO& image = images[convs[i].image_index];
    const int32_t n = std::min(image.data_ch_num, kInkMax);
    tinted_white_[i] = Contains(image.p_data_ch_code, n, KOLO_CH_TINTED_WHITE_INKS) ? 1 : 0;
  }
  image_count_ = image_num;
  conv_count_ = conv_num;
  group_count_ = std::max(base->out_group_info_num, 1);
  has_page_ = true;
  return KOLO_OK;
}

KOLO_RESULT CPRTInfoSet::ReadLimit(int32_t id, int32_t minimum, const char* missing_message,
                                   const char* below_message, int32_t* out) {
  KOLO_RESULT r = ReadInt(id, out);
  if (r != KOLO_OK) {
    Fail("%s", missing_message);
    return r;
  }
  if (*out < minimum) {
    Fail(below_message, *out);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  return KOLO_OK;
}

// What the selected print mode offers.
KOLO_RESULT CPRTInfoSet::ReadCapabilities(Limits* limits) {
  int32_t* all = ink_sets_;
  int32_t* color = ink_sets_ + kInkMax;
  int32_t* src_all = ink_sets_ + 2 * kInkMax;
  int32_t* src_color = ink_sets_ + 3 * kInkMax;
  KOLO_RESULT r;
  if ((r = ReadInkSet(KRIDS32_PRT_INKSET_ALL, "INKSET_ALL", true, false, all, &ink_all_num_)) !=
          KOLO_OK ||
      (r = ReadInkSet(kInkSetColor, "INKSET_COLOR", true, false, color, &ink_color_num_)) !=
          KOLO_OK ||
      (r = ReadInkSet(kInkSetTintedWhite, "INKSET_TINTED_WHITE", false, true, tinted_white_inks_,
                      &tinted_white_num_)) != KOLO_OK ||
      (r = ReadInkSet(kSourceInkSetAll, "INKSET_ALL(src)", true, false, src_all, &src_all_num_)) !=
          KOLO_OK ||
      (r = ReadInkSet(kSourceInkSetColor, "INKSET_COLOR(src)", true, false, src_color,
                      &src_color_num_)) != KOLO_OK)
    return r;

  if ((r = ReadLimit(kOutGroupInfoMax, 1, "GetValue(out_group_info_max num) can't get\n",
                     "GetValue(out_group_info_max num) (%d) < 1\n", &limits->group_max)) !=
      KOLO_OK)
    return r;
  int32_t n = 0;
  if ((r = store_->GetCount(kSupportInkCode, &n, 0)) != KOLO_OK) {
    Fail("GetValue(support_ink_code num) can't get\n");
    return r;
  }
  if (n < 1) {
    Fail("GetValue(support_ink_code num) (%d) < 1\n", n);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  if (ReadList(kSupportInkCode, &limits->ink_codes) != KOLO_OK || limits->ink_codes.empty()) {
    Fail("GetValue(support_ink_code) = KR_NULL\n");
    return KOLO_ERR_PARAM_NOT_SUPPORT;
  }
  const struct {
    int32_t id;
    int32_t minimum;
    const char* missing_message;
    const char* below_message;
    int32_t* out;
  } maxima[] = {
      {kSupportImageInfoMax, 1, "GetValue(support_image_info_max num) can't get\n",
       "GetValue(support_image_info_max) (%d) < 1\n", &limits->image_max},
      {kSupportCccMax, 0, "GetValue(support_color_convert_channel_info_max num) can't get\n",
       "GetValue(support_color_convert_channel_info_max) (%d) < 0\n", &limits->ccc_max},
      {kSupportConvInfoMax, 1, "GetValue(support_conv_info_max) can't get\n",
       "GetValue(support_conv_info_max) (%d) < 1\n", &limits->conv_max},
      {kMaxAreaRecords, 1, "GetValue(support_area_info_max) can't get\n",
       "GetValue(support_area_info_max) (%d) < 1\n", &limits->area_max},
  };
  for (const auto& m : maxima) {
    if ((r = ReadLimit(m.id, m.minimum, m.missing_message, m.below_message, m.out)) != KOLO_OK)
      return r;
  }
  // The lists: a count of less than one, then a missing list.
  struct ListRead {
    int32_t id;
    std::vector<int32_t>* out;
    const char* count_message;
    const char* null_message;
  } lists[] = {
      {kSupportInputDataType, &data_types_, "GetValue(support_input_data_type num) (%d) < 1\n",
       "GetValue(support_input_data_type) = NULL\n"},
      {kSupportInputDataCh, &limits->channel_counts,
       "GetValue(support_input_data_ch num) (%d) < 1\n", "GetValue(support_input_data_ch) = NULL\n"},
      {kSupportInputDataChCode, &limits->channel_codes, "GetValue(support_input_data_ch) (%d) < 1\n",
       "GetValue(support_input_data_ch) = NULL\n"},
  };
  for (ListRead& list : lists) {
    if (list.id == kSupportInputDataCh) {
      // The secondary data types may be empty.
      if (ReadList(kSupportInputDataTypeSub, &limits->data_types_sub) != KOLO_OK)
        limits->data_types_sub.clear();
    }
    n = 0;
    if (store_->GetCount(list.id, &n, 0) != KOLO_OK) n = 0;
    if (n < 1) {
      list.out->clear();
      Fail(list.count_message, n);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (ReadList(list.id, list.out) != KOLO_OK || list.out->empty()) {
      Fail("%s", list.null_message);
      return KOLO_ERR_PARAM_NOT_SUPPORT;
    }
  }

  int32_t mode = 0;
  if (!table_->ReadFirstInt(KRIDS32_J_INKAMOUNT_CALC_MODE, &mode)) {
    Fail("GetValue(KRIDS32_J_INKAMOUNT_CALC_MODE) can't get.\n");
    return KOLO_ERR_INTERNAL;
  }
  ink_amount_on_ = 0;
  ink_amount_mode_ = 0;
  skip_pixel_ = 0;
  if (mode == 1 || mode == 2) {
    ink_amount_on_ = 1;
    ink_amount_mode_ = mode;
    if (mode == 2) {
      if (!table_->ReadFirstInt(KRIDS32_J_INKAMOUNT_SKIP_PIXEL, &skip_pixel_)) {
        Fail("GetValue(KRIDS32_J_INKAMOUNT_SKIP_PIXEL) can't get.\n");
        return KOLO_ERR_INTERNAL;
      }
      // Every (skip + 1)-th pixel is read: a negative skip has no meaning.
      if (skip_pixel_ < 0) {
        Fail("GetValue(KRIDS32_J_INKAMOUNT_SKIP_PIXEL) (%d) < 0\n", skip_pixel_);
        skip_pixel_ = 0;
        return KOLO_ERR_PARAM_OUTRANGE;
      }
    }
  }

  int32_t pm = 0;
  if (table_->ReadFirstInt(kPrintMode, &pm)) {
    int32_t codes[kInkMax];
    int32_t count = 0;
    if (!reader_ || reader_->GetPmInfoValue(pm, KRIDS32_PRT_INKSET_ALL, codes, kInkMax, &count) !=
                        KOLO_OK) {
      count = kInkMax;
      if (table_->GetValue(kHtOutInkSetAll, codes, &count, 0) != KOLO_OK) count = 0;
    }
    output_ink_num_ = 0;
    for (int32_t i = 0; i < std::min(count, kInkMax); ++i)
      if (codes[i] >= 0) output_inks_[output_ink_num_++] = codes[i];
    CParamTable::TagDuplicateInks(output_inks_, output_ink_num_);
  }
  return KOLO_OK;
}
