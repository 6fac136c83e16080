/*
 * Checks a print page, given as a base record, images and conversions, against what the selected
 * print mode supports, and keeps its own copy with group codes expanded. SetParamTable has to come
 * first, since SetupPage and Set refuse to run without a table and a store. SetupPage writes page
 * settings into the table and puts the resulting paper size back into the base record. Set reads
 * the limits, then checks and copies images, conversions and base record in that order, and raises
 * the paper size to fit. Each step relies on counts and lists that earlier steps left in members.
 */
#include "core/prt_info_set.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <new>

#include "core/param_ids.h"
#include "core/param_store.h"
#include "core/param_table.h"
#include "core/pm_info_reader.h"
#include "core/spool_types.h"

namespace {

using namespace param_id;

// Ids this object reads or writes.
constexpr int32_t kSpoolTypeId = 0x134;
// ReadCapabilities reads these maxima and support lists at the start of Set. Among the maxima
// kSupportCccMax alone may be 0, for a mode that takes no colour-convert channels; the others must
// be at least 1.
constexpr int32_t kOutGroupInfoMax = 0x118;
constexpr int32_t kSupportInkCode = 0x11C;
constexpr int32_t kSupportImageInfoMax = 0x116;
constexpr int32_t kSupportCccMax = 0x119;
constexpr int32_t kSupportConvInfoMax = 0x117;
constexpr int32_t kSupportInputDataType = 0x11D;
constexpr int32_t kSupportInputDataTypeSub = 0x12A;
constexpr int32_t kSupportInputDataCh = 0x11E;
constexpr int32_t kSupportInputDataChCode = 0x11F;
// A flat list in which an x value is followed by its y value; CheckResolution walks it two entries
// at a time.
constexpr int32_t kSupportResolutions = 0x129;
// A halftone-direct image must match these two values exactly in CheckResolution; the other data
// types are compared with the pairs of kSupportResolutions.
constexpr int32_t kHtPrtResolutionX = 0x61E;
constexpr int32_t kHtPrtResolutionY = 0x61F;
constexpr int32_t kHtOutInkSetAll = IDS32_H_OUT_INKSET_ALL;
// SetupPage writes the caller's paper id and size under these three ids, lets the table apply its
// internal settings, and then reads x and y back.
constexpr int32_t kPaperSizeId = kDerivedCondition;  // 783
constexpr int32_t kPaperSizeX = kDerivedValueX;      // 784
constexpr int32_t kPaperSizeY = kDerivedValueY;      // 785
constexpr int32_t kPageWidthDots = 0x925;            // 2341
constexpr int32_t kPageHeightDots = 0x926;           // 2342
// The margins around the printed image (71 each without a value).
constexpr int32_t kMargin515 = 0x203;
// In RaisePaperSize 515 and 528 add to the height, 529 and 530 to the width.
constexpr int32_t kMargin528 = 0x210;
constexpr int32_t kMargin529 = 0x211;
constexpr int32_t kMargin530 = 0x212;
constexpr int32_t kMarginDefault = 71;

// Public ids of custom parameters given in percent, and the table they become.
constexpr int32_t kCustomLevelPerInk = 624;
// These three take a single percentage, the first word of the value, which CopyCustomParams
// spreads over the ink set. 624 carries one percentage for each table entry instead.
constexpr int32_t kCustomLevelColor = 625;
constexpr int32_t kCustomLevel218 = 626;
constexpr int32_t kCustomLevel219 = 627;
constexpr int32_t kCustomLevelTable = 619;
constexpr int32_t kFixedFull = 1024;  // 100 %

// Images of this type are held to the printer's x resolution, not to that of the other images; see
// CheckConsistency.
constexpr int32_t kDataTypeOther7 = 7;

bool Contains(const std::vector<int32_t>& list, int32_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// A negative count is taken as 0, so a channel count that has not passed its range check yet can
// be handed in, as CheckImages does. The list must still hold count entries.
bool Contains(const int32_t* list, int32_t count, int32_t value) {
  return std::find(list, list + std::max(count, 0), value) != list + std::max(count, 0);
}

// Both ends belong to the range. Callers sort out the group codes first and refuse what is left
// over.
bool IsSingleInk(int32_t code) { return code >= KOLO_CH_INK_FIRST && code <= KOLO_CH_INK_LAST; }

// A 64-bit quantity brought back to the 32-bit range it is stored in.
int32_t Saturate(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// The tests are negated so that NaN, which fails any comparison, takes the first branch and gives
// the maximum; casting NaN or an out-of-range double to int32_t would be undefined. Within range
// the fraction is cut off toward zero, so callers add 0.5, 0.9 or 0.9999 beforehand to choose the
// rounding.
int32_t SaturateDouble(double v) {
  if (!(v < 2147483647.0)) return std::numeric_limits<int32_t>::max();
  if (!(v > -2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Rounds a non-negative percentage to the nearest step of 1/1024: 100 gives 1024, 50 gives 512,
// and 33 gives 337.92 + 0.5, cut to 338. The product is formed in double, so a huge percentage
// saturates and does not overflow.
int32_t PercentToFixed(int32_t percent) {
  return SaturateDouble(static_cast<double>(percent) * kFixedFull / 100.0 + 0.5);
}

// Uses memcpy because a void pointer need not be aligned for int32_t. The index counts words of 4
// bytes, and the caller has to know that the word exists.
int32_t ReadWord(const void* values, int32_t index) {
  int32_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(values) + static_cast<size_t>(index) * 4, 4);
  return v;
}

}  // namespace

// Zeroes the record arrays so that counts start at 0 and pointers at null before the first Set.
// This works only while those records are plain data; a member with its own constructor, such as a
// vector, must not be added to them.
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

// Keeps the pointers as passed, so the objects must outlive their use here. The table and the
// store are required by SetupPage and Set; the reader may be null, in which case ReadCapabilities
// takes the output inks from the table.
void CPRTInfoSet::SetParamTable(CParamTable* table, CParamStore* store, CPmInfoReader* reader) {
  table_ = table;
  store_ = store;
  reader_ = reader;
}

// Without a table only the member changes, so SetParamTable has to run first if the table is to
// receive the type as well. The member steers ExpandInks and the data type check in CheckImages.
void CPRTInfoSet::SetSpoolType(int32_t spool_type) {
  spool_type_ = spool_type;
  if (table_) table_->SetValue(kSpoolTypeId, &spool_type, 1, 0);
}

// Formats into the fixed buffer message_. A later text replaces an earlier one, and no result code
// is set here: the caller returns that itself.
void CPRTInfoSet::Fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(message_, kMessageSize, format, args);
  va_end(args);
}

// Reads the first value of an id and turns a miss into a result code. The store is asked for the
// count just to learn why the read failed; if it reports no error, the result is
// KOLO_ERR_INTERNAL, so a miss is not mistaken for success.
KOLO_RESULT CPRTInfoSet::ReadInt(int32_t id, int32_t* value) const {
  if (table_->ReadFirstInt(id, value)) return KOLO_OK;
  int32_t count = 0;
  const KOLO_RESULT r = store_->GetCount(id, &count, 0);
  return r != KOLO_OK ? r : KOLO_ERR_INTERNAL;
}

// Replaces the content of out with all values of an id. An id with no values gives KOLO_OK and an
// empty vector, so callers that need at least one entry must test for empty themselves.
KOLO_RESULT CPRTInfoSet::ReadList(int32_t id, std::vector<int32_t>* out) const {
  out->clear();
  int32_t count = 0;
  KOLO_RESULT r = store_->GetCount(id, &count, 0);
  if (r != KOLO_OK) return r;
  if (count <= 0) return KOLO_OK;
  out->resize(static_cast<size_t>(count));
  // The count goes in as the room in the vector and is taken afterwards as the number delivered,
  // which is why the vector is resized a second time.
  r = table_->GetValue(id, out->data(), &count, 0);
  if (r != KOLO_OK) {
    out->clear();
    return r;
  }
  out->resize(static_cast<size_t>(std::max(count, 0)));
  return KOLO_OK;
}

// Reads one ink set into codes, which must have room for kInkMax entries. The same access check
// setting goes to the count and to the read, so both see the set under the same rule. On failure
// the count output keeps its old value.
KOLO_RESULT CPRTInfoSet::ReadInkSet(int32_t id, const char* name, bool access_check,
                                    bool allow_empty, int32_t* codes, int32_t* count) {
  const int32_t check = access_check ? 1 : 0;
  int32_t n = 0;
  KOLO_RESULT r = store_->GetCount(id, &n, check);
  if (r != KOLO_OK) {
    Fail("GetValue(%s) inkcode can't get\n", name);
    return r;
  }
  // A set that does not fit is refused as a whole, not cut short, since a partial ink set would
  // shift the meaning of later counts.
  if (n > kInkMax) {
    Fail("GetValue(%s) inkcode_num (%d) > KOLO_INK_NUM_MAX (need rebuild)\n", name, n);
    return KOLO_ERR_PARAM;
  }
  if (n > 0) {
    // From here n is the room in codes on the way in and the number read on the way out.
    n = kInkMax;
    r = table_->GetValue(id, codes, &n, check);
    if (r != KOLO_OK) {
      Fail("GetValue(%s) inkcode can't get\n", name);
      return r;
    }
  } else {
    n = 0;
  }
  // Catches both an id without values and a read that delivered none. Only the tinted white set is
  // read with allow_empty.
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
  // Cleared first so that a text left by an earlier page cannot be taken for one of this call.
  message_[0] = '\0';
  if (!base) return KOLO_ERR_PARAM;
  if (!table_ || !store_) {
    Fail("(HSCtrl)CPRTInfoSet is KR_NULL\n");
    return KOLO_ERR_PARAM_NOT_SUPPORT;
  }
  KOLO_RESULT r = table_->SetupOnePassLayer(base->out_group_info_num);
  if (r != KOLO_OK) {
    // An out-of-range result points to the caller's group count and gets a text that shows it;
    // other results are reported as internal.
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
  // Read back after ApplyInternalSettings, so that what follows works with the size the table
  // holds and not with the one passed in.
  if ((r = ReadInt(kPaperSizeX, &x)) != KOLO_OK || (r = ReadInt(kPaperSizeY, &y)) != KOLO_OK) {
    Fail("Internal parameter(PaperSize) error\n");
    return r;
  }
  // The base record is both input and output: Set should receive this same record, as CheckBase
  // and RaisePaperSize start from the size stored here.
  base->paper_size_x = x;
  base->paper_size_y = y;
  if ((r = table_->ResetToDefault(kRasterBlockStarted, 0)) != KOLO_OK) {
    Fail("ESC i flag reset error\n");
    return r;
  }
  // The page size in printer dots; an empty page is refused by Set.
  int32_t res_x = 0;
  int32_t res_y = 0;
  // Without an image, or without either printer resolution, the size in dots is left unset and the
  // call still succeeds.
  if (image_num >= 1 && images && table_->ReadFirstInt(KRIDS32_PRT_RES_X, &res_x) &&
      table_->ReadFirstInt(KRIDS32_PRT_RES_y, &res_y)) {
    // Only zero is refused here, since it would break the division below. Negative resolutions are
    // refused later by CheckImages.
    if (images[0].image_res_x == 0) {
      Fail("IMAGE_INFO[0] image_res_x is ZERO.\n");
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (images[0].image_res_y == 0) {
      Fail("IMAGE_INFO[0] image_res_y is ZERO.\n");
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    // Multiplies before dividing to keep precision, in 64 bits because 3000000 x 720 already
    // exceeds the 32-bit range. An image 5000 pixels wide at 300 dpi on a 720 dpi printer gives
    // 5000 x 720 / 300 = 12000 dots.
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
  // All three pointers are needed. The records behind them are checked step by step further down,
  // before their own pointers are followed.
  if (!base || !images || !convs) return KOLO_ERR_PARAM;
  if (!table_ || !store_) {
    Fail("(HSCtrl)CPRTInfoSet is KR_NULL\n");
    return KOLO_ERR_PARAM_NOT_SUPPORT;
  }
  message_[0] = '\0';
  // The counts become those of the page once they fit the records held.
  image_count_ = 0;
  conv_count_ = 0;

  Limits limits;
  // Has to run before the checks: it fills the limits, the ink sets and the ink amount settings
  // that the later steps compare with or expand from.
  KOLO_RESULT r = ReadCapabilities(&limits);
  if (r != KOLO_OK) return r;
  if ((r = CheckImages(image_num, images, limits)) != KOLO_OK) return r;
  // Set only after CheckImages has shown that the images fit the record arrays, and before
  // CheckConvs, which compares each image_index with it. A page refused earlier leaves the count
  // at 0.
  image_count_ = image_num;
  if ((r = MapChannels(image_num, images)) != KOLO_OK) return r;
  if ((r = CheckConvs(conv_num, convs, limits)) != KOLO_OK) return r;
  conv_count_ = conv_num;
  // CheckConvs has to come first, because the copy follows the ink and custom parameter pointers
  // without testing them again.
  if ((r = CopyConvs(conv_num, convs)) != KOLO_OK) return r;
  if ((r = CheckBase(*base, conv_num, limits)) != KOLO_OK) return r;
  if ((r = CopyBase(*base, conv_num)) != KOLO_OK) return r;
  // Takes the caller's first image and not the derived copy, whose size MapChannels reduces when
  // the ink amount calculation skips pixels. With the reduced size the paper could come out too
  // small.
  if ((r = RaisePaperSize(images[0])) != KOLO_OK) return r;
  // Looks at the caller's codes, because MapChannels has already replaced the group code by single
  // inks in the copies. The flag is 1 only for the group code itself; an image that lists such
  // inks one by one gets 0.
  for (int32_t i = 0; i < conv_num; ++i) {
    const IMAGE_INFO& image = images[convs[i].image_index];
    const int32_t n = std::min(image.data_ch_num, kInkMax);
    tinted_white_[i] = Contains(image.p_data_ch_code, n, KOLO_CH_TINTED_WHITE_INKS) ? 1 : 0;
  }
  return KOLO_OK;
}

// A. What the selected print mode offers.
KOLO_RESULT CPRTInfoSet::ReadCapabilities(Limits* limits) {
  // ink_sets_ is one flat array of four blocks of kInkMax codes: all printed inks, colour inks,
  // all source inks, source colour inks. MapChannels, ExpandInks, CopyCustomParams and CopyBase
  // use the same offsets, so the order of the blocks must change in all of them together.
  int32_t* all = ink_sets_;
  int32_t* color = ink_sets_ + kInkMax;
  int32_t* src_all = ink_sets_ + 2 * kInkMax;
  int32_t* src_color = ink_sets_ + 3 * kInkMax;
  KOLO_RESULT r;
  // The chain stops at the first set that can't be read, and ReadInkSet has then left the text.
  // The tinted white set is the one that may be empty, and it is read without the access check.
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

  if ((r = ReadInt(kOutGroupInfoMax, &limits->group_max)) != KOLO_OK) {
    Fail("GetValue(out_group_info_max num) can't get\n");
    return r;
  }
  if (limits->group_max < 1) {
    Fail("GetValue(out_group_info_max num) (%d) < 1\n", limits->group_max);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  int32_t n = 0;
  if ((r = store_->GetCount(kSupportInkCode, &n, 0)) != KOLO_OK) {
    Fail("GetValue(support_ink_code num) can't get\n");
    return r;
  }
  if (n < 1) {
    Fail("GetValue(support_ink_code num) (%d) < 1\n", n);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  // The count was tested above, yet the list itself may still fail to arrive; both cases end the
  // call, so CheckConvs and CheckBase can rely on at least one ink code.
  if (ReadList(kSupportInkCode, &limits->ink_codes) != KOLO_OK || limits->ink_codes.empty()) {
    Fail("GetValue(support_ink_code) = KR_NULL\n");
    return KOLO_ERR_PARAM_NOT_SUPPORT;
  }
  if ((r = ReadInt(kSupportImageInfoMax, &limits->image_max)) != KOLO_OK) {
    Fail("GetValue(support_image_info_max num) can't get\n");
    return r;
  }
  if (limits->image_max < 1) {
    Fail("GetValue(support_image_info_max) (%d) < 1\n", limits->image_max);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  if ((r = ReadInt(kSupportCccMax, &limits->ccc_max)) != KOLO_OK) {
    Fail("GetValue(support_color_convert_channel_info_max num) can't get\n");
    return r;
  }
  if (limits->ccc_max < 0) {
    Fail("GetValue(support_color_convert_channel_info_max) (%d) < 0\n", limits->ccc_max);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  if ((r = ReadInt(kSupportConvInfoMax, &limits->conv_max)) != KOLO_OK) {
    Fail("GetValue(support_conv_info_max) can't get\n");
    return r;
  }
  if (limits->conv_max < 1) {
    Fail("GetValue(support_conv_info_max) (%d) < 1\n", limits->conv_max);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  if ((r = ReadInt(kMaxAreaRecords, &limits->area_max)) != KOLO_OK) {
    Fail("GetValue(support_area_info_max) can't get\n");
    return r;
  }
  if (limits->area_max < 1) {
    Fail("GetValue(support_area_info_max) (%d) < 1\n", limits->area_max);
    return KOLO_ERR_PARAM_OUTRANGE;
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
    // A failed count is handled as 0, so it ends in the count message and KOLO_ERR_PARAM_OUTRANGE,
    // not in the store's own result.
    if (store_->GetCount(list.id, &n, 0) != KOLO_OK) n = 0;
    if (n < 1) {
      list.out->clear();
      Fail(list.count_message, n);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (ReadList(list.id, list.out) != KOLO_OK || list.out->empty()) {
      // Unlike count_message, this text takes no argument, so it is printed through a plain string
      // format.
      Fail("%s", list.null_message);
      return KOLO_ERR_PARAM_NOT_SUPPORT;
    }
  }

  int32_t mode = 0;
  if (!table_->ReadFirstInt(KRIDS32_J_INKAMOUNT_CALC_MODE, &mode)) {
    Fail("GetValue(KRIDS32_J_INKAMOUNT_CALC_MODE) can't get.\n");
    return KOLO_ERR_INTERNAL;
  }
  // Reset first so that settings of an earlier page do not carry over. Modes 1 and 2 switch the
  // calculation on and other values leave it off; mode 1 keeps a skip of 0 and so uses each pixel.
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
    // The print mode's own ink set is preferred. Without a reader, or if it fails, the table's
    // list is used, and if that fails too, the output ink list ends up empty.
    if (!reader_ || reader_->GetPmInfoValue(pm, KRIDS32_PRT_INKSET_ALL, codes, kInkMax, &count) !=
                        KOLO_OK) {
      count = kInkMax;
      if (table_->GetValue(kHtOutInkSetAll, codes, &count, 0) != KOLO_OK) count = 0;
    }
    // Negative codes are dropped and the rest close up: 3, -1, 5 becomes 3, 5 with a count of 2.
    // The std::min keeps the loop inside codes even if a larger count is reported.
    output_ink_num_ = 0;
    for (int32_t i = 0; i < std::min(count, kInkMax); ++i)
      if (codes[i] >= 0) output_inks_[output_ink_num_++] = codes[i];
    CParamTable::TagDuplicateInks(output_inks_, output_ink_num_);
  }
  return KOLO_OK;
}

// B. The images.
KOLO_RESULT CPRTInfoSet::CheckImages(int32_t n, const IMAGE_INFO* images, const Limits& limits) {
  // Colour-convert images may come on top of the ordinary ones: limits of 4 and 1 allow 5 images,
  // if kRecordMax is not lower. The sum is formed in 64 bits so that large limits can't wrap, and
  // kRecordMax keeps the page within the record arrays.
  const int32_t image_max = static_cast<int32_t>(
      std::min<int64_t>(static_cast<int64_t>(limits.image_max) + limits.ccc_max, kRecordMax));
  if (n < 1) {
    Fail("image_info_num(%d) >= 1\n", n);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  if (n > image_max) {
    Fail("image_info_num (%d) > support_image_index_max (%d)\n", n, image_max);
    return KOLO_ERR_PARAM_OUTRANGE;
  }

  halftone_direct_ = 0;
  bool any_direct = false;
  // Halftone-direct data can't be mixed with other types: one such image obliges all images of the
  // page to have that type.
  for (int32_t i = 0; i < n; ++i) any_direct = any_direct || images[i].data_type == KOLO_HALFTONE_DIRECT;
  if (any_direct) {
    for (int32_t i = 0; i < n; ++i) {
      if (images[i].data_type != KOLO_HALFTONE_DIRECT) {
        Fail("IMAGE_INFO[i] data_type is not KOLO_HALFTONE_DIRECT\n");
        return KOLO_ERR_PARAM_NOT_SUPPORT;
      }
    }
    int32_t bits = 0;
    if (!table_->ReadFirstInt(IDS32_H_PRT_BIT_P_COLOR, &bits)) {
      Fail("Can't get IDS32_H_PRT_BIT_P_COLOR value\n");
      return KOLO_ERR_INTERNAL;
    }
    // For halftone-direct data bytes_for_next_pixel holds a code for the bit depth and not a
    // distance in bytes, so it has to agree with the printer's bits. Depths other than 1 and 2 are
    // not compared.
    if (bits == 1 && images[0].bytes_for_next_pixel != KOLO_HALFTONE_1BIT_PER_PIXEL) {
      Fail("IMAGE_INFO[0] bytes_for_next_pixel(%d) != KOLO_HALFTONE_1BIT_PER_PIXEL\n",
           images[0].bytes_for_next_pixel);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (bits == 2 && images[0].bytes_for_next_pixel != KOLO_HALFTONE_2BIT_PER_PIXEL) {
      Fail("IMAGE_INFO[0] bytes_for_next_pixel(%d) != KOLO_HALFTONE_2BIT_PER_PIXEL\n",
           images[0].bytes_for_next_pixel);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    int32_t res_x = 0;
    int32_t res_y = 0;
    if (!table_->ReadFirstInt(KRIDS32_PRT_RES_X, &res_x)) {
      Fail("Can't get KRIDS32_PRT_RES_X value\n");
      return KOLO_ERR_INTERNAL;
    }
    if (!table_->ReadFirstInt(KRIDS32_PRT_RES_y, &res_y)) {
      Fail("Can't get KRIDS32_PRT_RES_y value\n");
      return KOLO_ERR_INTERNAL;
    }
    // Halftone dots go out as they are, so the image must already have the printer's resolution.
    if (images[0].image_res_x != res_x || images[0].image_res_y != res_y) {
      Fail("Resolution of IMAGE_INFO[0] (%dx%d) is not supported\n", images[0].image_res_x,
           images[0].image_res_y);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (images[0].image_size_x <= 0) {
      Fail("IMAGE_INFO[0] image_size_x (%d) <= 0\n", images[0].image_size_x);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (images[0].image_size_y <= 0) {
      Fail("IMAGE_INFO[0] image_size_y (%d) <= 0\n", images[0].image_size_y);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    // Set only once the first image has passed these tests; a refused page leaves it at 0.
    halftone_direct_ = 1;
  }

  // Collects the indexes of the images that carry a colour-convert channel. CheckBase later
  // accepts a CCC record only if its image_index is in this list.
  ccc_images_.clear();
  for (int32_t i = 0; i < n; ++i) {
    // Comes before any look at the codes, here and in the second loop, where the pointer is used
    // without another test.
    if (!images[i].p_data_ch_code) {
      Fail("IMAGE_INFO[%d].p_data_ch_code = KR_NULL\n", i);
      return KOLO_ERR_PARAM_NOT_SUPPORT;
    }
    // Channel counts above the limit are refused below; no more codes than
    // that are read here.
    const int32_t codes = std::min(images[i].data_ch_num, kInkMax);
    if (Contains(images[i].p_data_ch_code, codes, KOLO_CH_CCC)) {
      if (images[i].data_ch_num != 1) {
        Fail("IMAGE_INFO[%d].data_ch_num of color_convert_channel_info > 1\n", i);
        return KOLO_ERR_PARAM_NOT_SUPPORT;
      }
      ccc_images_.push_back(i);
    }
  }
  // A colour-convert channel only selects conversions for other images, so it can't make up a page
  // alone.
  if (n == 1 && ccc_images_.size() == 1) {
    Fail("(not support)image_info_num = 1, ccc only\n");
    return KOLO_ERR_PARAM_NOT_SUPPORT;
  }
  if (static_cast<int32_t>(ccc_images_.size()) > limits.ccc_max) {
    Fail("ccc_num (%d) > %d\n", static_cast<int32_t>(ccc_images_.size()), limits.ccc_max);
    return KOLO_ERR_PARAM_OUTRANGE;
  }

  // Main data types have to come before secondary ones. The order main, main, secondary passes,
  // while main, secondary, main is refused at the third image. A type found in both lists counts
  // as main.
  bool seen_sub_type = false;
  for (int32_t i = 0; i < n; ++i) {
    const IMAGE_INFO& im = images[i];
    // Tested before the codes are walked, so that the loop below and the fixed arrays filled by
    // MapChannels stay within kInkMax.
    if (im.data_ch_num > kInkMax) {
      Fail("IMAGE_INFO[%d] data_ch_num (%d) > KOLO_INK_NUM_MAX  (need rebuild)\n", i, im.data_ch_num);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (im.data_ch_num < 1) {
      Fail("IMAGE_INFO[%d] data_ch_num (%d) < 1 \n", i, im.data_ch_num);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    for (int32_t c = 0; c < im.data_ch_num; ++c) {
      if (!Contains(limits.channel_codes, im.p_data_ch_code[c])) {
        Fail("IMAGE_INFO[%d] p_data_ch_code (Not found support value)\n", i);
        return KOLO_ERR_PARAM_NOT_SUPPORT;
      }
      // Compares with the codes before position c only, so a repeated code is caught at its second
      // place and the first one does not match itself.
      if (Contains(im.p_data_ch_code, c, im.p_data_ch_code[c])) {
        Fail("IMAGE_INFO[%d] p_data_ch_code (%d). The same value is set.\n", i,
             im.p_data_ch_code[c]);
        return KOLO_ERR_PARAM_NOT_SUPPORT;
      }
    }
    const struct {
      int32_t value;
      const char* message;
    } positives[] = {
        {im.image_res_x, "IMAGE_INFO[%d] image_res_x (%d) <= 0\n"},
        {im.image_res_y, "IMAGE_INFO[%d] image_res_y (%d) <= 0\n"},
        {im.image_size_x, "IMAGE_INFO[%d] image_size_x (%d) <= 0\n"},
        {im.image_size_y, "IMAGE_INFO[%d] image_size_y (%d) <= 0\n"},
    };
    // These values must be positive because later steps divide by the resolutions and scale by the
    // sizes.
    for (const auto& p : positives) {
      if (p.value <= 0) {
        Fail(p.message, i, p.value);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
    }
    if (im.bytes_for_next_pixel == 0) {
      Fail("IMAGE_INFO[%d] bytes_for_next_pixel (%d)\n", i, im.bytes_for_next_pixel);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    // A negative step is a bit depth code and thus allowed for halftone-direct data alone; the
    // next test gives the lower end for those codes.
    if (im.bytes_for_next_pixel < 0 && im.data_type != KOLO_HALFTONE_DIRECT) {
      Fail("IMAGE_INFO[%d] bytes_for_next_pixel (%d) < 0\n", i, im.bytes_for_next_pixel);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (im.bytes_for_next_pixel < KOLO_HALFTONE_2BIT_PER_PIXEL) {
      Fail("IMAGE_INFO[%d] bytes_for_next_pixel (%d) < KOLO_HALFTONE_2BIT_PER_PIXEL\n", i,
           im.bytes_for_next_pixel);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    // Runs after the test for positive values, so the comparison with the supported list sees no
    // zero or negative resolution.
    KOLO_RESULT r = CheckResolution(i, im);
    if (r != KOLO_OK) return r;
    if (Contains(data_types_, im.data_type)) {
      if (seen_sub_type) {
        Fail("IMAGE_INFO[%d] data_type ( order error )\n", i);
        return KOLO_ERR_PARAM_NOT_SUPPORT;
      }
    } else if (Contains(limits.data_types_sub, im.data_type)) {
      seen_sub_type = true;
    } else {
      Fail("IMAGE_INFO[%d] data_type (Not found support value)\n", i);
      return KOLO_ERR_PARAM_NOT_SUPPORT;
    }
    if (spool_type_ == KOLO_SPOOL_INKAMOUNT && im.data_type == KOLO_HALFTONE_DIRECT)
      return KOLO_ERR_PARAM_NOT_SUPPORT;
    if (!Contains(limits.channel_counts, im.data_ch_num)) {
      Fail("IMAGE_INFO[%d] data_ch_num (Not found support value)\n", i);
      return KOLO_ERR_PARAM_NOT_SUPPORT;
    }
  }
  // Compares the images with each other only after each has passed its own checks, since the
  // scaling there divides by image_res_x.
  return CheckConsistency(n, images);
}

// Tests one image's resolution against the rule for its data type. A printer value that can't be
// read makes a halftone-direct image unsupported, with the same text as a mismatch.
KOLO_RESULT CPRTInfoSet::CheckResolution(int32_t i, const IMAGE_INFO& im) {
  bool supported = false;
  if (im.data_type == KOLO_HALFTONE_DIRECT) {
    int32_t x = 0;
    int32_t y = 0;
    supported = table_->ReadFirstInt(kHtPrtResolutionX, &x) &&
                table_->ReadFirstInt(kHtPrtResolutionY, &y) && im.image_res_x == x &&
                im.image_res_y == y;
  } else {
    std::vector<int32_t> pairs;
    // A list of odd length can't be split into pairs and is dropped like an unreadable one; the
    // fixed choice below then applies.
    if (ReadList(kSupportResolutions, &pairs) != KOLO_OK || pairs.size() % 2 != 0) pairs.clear();
    if (!pairs.empty()) {
      // Both values must match within one pair: the list 360, 360, 720, 360 accepts 720x360 but
      // not 360x720.
      for (size_t k = 0; k + 1 < pairs.size() && !supported; k += 2)
        supported = pairs[k] == im.image_res_x && pairs[k + 1] == im.image_res_y;
    } else {
      // Without a usable list 360 and 720 are accepted in any combination, including 360x720.
      supported = (im.image_res_x == 360 || im.image_res_x == 720) &&
                  (im.image_res_y == 360 || im.image_res_y == 720);
    }
  }
  if (supported) return KOLO_OK;
  Fail("Resolution of IMAGE_INFO[%d] (%dx%d) is not supported\n", i, im.image_res_x, im.image_res_y);
  return KOLO_ERR_PARAM_OUTRANGE;
}

// Checks that the images lie on top of each other. One image serves as reference; ordinary images
// must equal it in resolution and size, while those of type 7 must equal its width after scaling
// to the printer's resolution.
KOLO_RESULT CPRTInfoSet::CheckConsistency(int32_t n, const IMAGE_INFO* images) {
  // The first image of another type becomes the reference. If all are of type 7, the first image
  // is used.
  int32_t ref = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (images[i].data_type != kDataTypeOther7) {
      ref = i;
      break;
    }
  }
  int32_t res_x = 0;
  if (!table_->ReadFirstInt(KRIDS32_PRT_RES_X, &res_x)) {
    Fail("Can't get KRIDS32_PRT_RES_X value\n");
    // ReadFirstInt says only whether it worked, so the value is read again through ReadInt to get
    // a result code for the failure.
    return ReadInt(KRIDS32_PRT_RES_X, &res_x);
  }
  const IMAGE_INFO& r = images[ref];
  for (int32_t j = 0; j < n; ++j) {
    if (j == ref) continue;
    const IMAGE_INFO& im = images[j];
    if (im.data_type == kDataTypeOther7) {
      if (im.image_res_x != res_x) {
        Fail("KRIDS32_PRT_RES_X value (%d) != IMAGE_INFO[%d].image_res_x (%d)\n", res_x, j,
             im.image_res_x);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
      if (im.image_res_y != r.image_res_y) {
        Fail("IMAGE_INFO[%d].image_res_y (%d) != IMAGE_INFO[%d].image_res_y (%d)\n", ref,
             r.image_res_y, j, im.image_res_y);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
      // The reference width in printer dots: 1000 pixels at 360 dpi on a 720 dpi printer give 720
      // x 1000 / 360 = 2000, and the type 7 image must be exactly that wide. The division cuts off
      // any fraction.
      const int32_t size_x = Saturate(static_cast<int64_t>(res_x) * r.image_size_x / r.image_res_x);
      if (im.image_size_x != size_x) {
        Fail("output image_size_x of IMAGE_INFO[%d] (%d) != IMAGE_INFO[%d].image_size_x (%d)\n", ref,
             size_x, j, im.image_size_x);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
      continue;
    }
    // Field pairs with their texts, compared in this order, so the first difference is the one
    // reported.
    const struct {
      int32_t ref_value;
      int32_t value;
      const char* message;
    } fields[] = {
        {r.image_res_x, im.image_res_x, "IMAGE_INFO[%d].image_res_x  (%d) != IMAGE_INFO[%d].image_res_x (%d)\n"},
        {r.image_res_y, im.image_res_y, "IMAGE_INFO[%d].image_res_y  (%d) != IMAGE_INFO[%d].image_res_y (%d)\n"},
        {r.image_size_x, im.image_size_x, "IMAGE_INFO[%d].image_size_x (%d) != IMAGE_INFO[%d].image_size_x (%d)\n"},
        {r.image_size_y, im.image_size_y, "IMAGE_INFO[%d].image_size_y (%d) != IMAGE_INFO[%d].image_size_y (%d)\n"},
    };
    for (const auto& f : fields) {
      if (f.ref_value != f.value) {
        Fail(f.message, ref, f.ref_value, j, f.value);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
    }
  }
  return KOLO_OK;
}

// C. The derived images: channel codes become ink codes.
KOLO_RESULT CPRTInfoSet::MapChannels(int32_t n, const IMAGE_INFO* images) {
  // Image data is in source inks, so group codes expand from the two source blocks whatever the
  // spool type is. ExpandInks, in contrast, chooses the block by spool type.
  const int32_t* src_all = ink_sets_ + 2 * kInkMax;
  const int32_t* src_color = ink_sets_ + 3 * kInkMax;
  for (int32_t i = 0; i < n; ++i) {
    const IMAGE_INFO& im = images[i];
    const int32_t* codes = im.p_data_ch_code;
    // CheckImages has made sure of at least one code, so the first can be read without a test.
    const int32_t first = codes[0];
    int32_t* map = image_codes_[i];
    int32_t count = 0;
    switch (im.data_type) {
      case KOLO_DATA_TYPE_RGB:
      case KOLO_DATA_TYPE_RGB16:
        if (im.data_ch_num != 1 || first != KOLO_CH_RGB) {
          Fail("(Not support) RGB IMAGE_INFO[%d] data_ch_num (%d), p_data_ch_code (%d)\n", i,
               im.data_ch_num, first);
          return KOLO_ERR_PARAM_NOT_SUPPORT;
        }
        // The single RGB code becomes the four codes 0 to 3, and CMYK below becomes 4 to 7, so the
        // two ranges stay apart. The copy then has four channels where the caller gave one;
        // source_ch_num_ keeps the 1.
        for (int32_t k = 0; k < 4; ++k) map[count++] = k;
        break;
      case KOLO_DATA_TYPE_CMYK:
      case KOLO_DATA_TYPE_CMYK16:
        if (im.data_ch_num != 1 || (first != KOLO_CH_CMYK && first != KOLO_CH_CMYK_EXTRA)) {
          Fail("(Not support) CMYK IMAGE_INFO[%d] data_ch_num (%d), p_data_ch_code (%d)\n", i,
               im.data_ch_num, first);
          return KOLO_ERR_PARAM_NOT_SUPPORT;
        }
        for (int32_t k = 4; k < 8; ++k) map[count++] = k;
        // The extra variant carries a fifth channel behind the four colours, so the order of these
        // two lines fixes the channel order.
        if (first == KOLO_CH_CMYK_EXTRA) map[count++] = KOLO_CH_TAG;
        break;
      case KOLO_DATA_TYPE_INK_DIRECT:
      case KOLO_DATA_TYPE_INK_DIRECT16:
      case KOLO_HALFTONE_DIRECT:
        // Replaces each code by its ink group, or keeps a single code as it is: a group of 4 inks
        // followed by one single ink gives 5 channels. The tinted white group may be empty and
        // then adds none.
        for (int32_t c = 0; c < im.data_ch_num; ++c) {
          const int32_t code = codes[c];
          const int32_t* group = nullptr;
          int32_t group_num = 1;
          if (code == KOLO_CH_SRC_ALL_INKS) {
            group = src_all;
            group_num = src_all_num_;
          } else if (code == KOLO_CH_SRC_COLOR_INKS) {
            group = src_color;
            group_num = src_color_num_;
          } else if (code == KOLO_CH_TINTED_WHITE_INKS) {
            group = tinted_white_inks_;
            group_num = tinted_white_num_;
          } else if (code != KOLO_CH_TAG && !IsSingleInk(code)) {
            Fail("(Not support)InkDirect IMAGE_INFO[%d] p_data_ch_code (%d)\n", i, code);
            return KOLO_ERR_PARAM_NOT_SUPPORT;
          }
          // Each channel holds one ink: group codes may not expand past the
          // channels a record carries.
          if (count + group_num > kInkMax) {
            Fail("(Not support)InkDirect IMAGE_INFO[%d] p_data_ch_code expands to more than %d "
                 "channels\n",
                 i, kInkMax);
            return KOLO_ERR_PARAM_OUTRANGE;
          }
          // A null group marks a single code, for which group_num has stayed 1.
          for (int32_t k = 0; k < group_num; ++k) map[count++] = group ? group[k] : code;
        }
        CParamTable::TagDuplicateInks(map, count);
        break;
      case KOLO_DATA_TYPE_MONO16:
        // A colour-convert channel is refused in 16 bits here; the 8-bit case below lets it
        // through. Apart from that both follow the same rules, hence the fall through.
        if (first == KOLO_CH_CCC) {
          Fail("(Not support)Mono16 IMAGE_INFO[%d] data_ch_code (%d) <- Group Parameter)\n", i, first);
          return KOLO_ERR_PARAM_NOT_SUPPORT;
        }
        [[fallthrough]];
      case KOLO_DATA_TYPE_MONO:
        if (im.data_ch_num != 1) {
          Fail("(Not support)Mono IMAGE_INFO[%d] data_ch_num (%d) = 1\n", i, im.data_ch_num);
          return KOLO_ERR_PARAM_NOT_SUPPORT;
        }
        // One mono plane can hold just one ink, so codes that stand for several are refused.
        if (first == KOLO_CH_RGB || first == KOLO_CH_CMYK || first == KOLO_CH_SRC_ALL_INKS ||
            first == KOLO_CH_SRC_COLOR_INKS || first == KOLO_CH_TINTED_WHITE_INKS) {
          Fail("(Not support)Mono IMAGE_INFO[%d] data_ch_code (%d) <- Group Parameter)\n", i, first);
          return KOLO_ERR_PARAM_NOT_SUPPORT;
        }
        map[count++] = first;
        break;
      default:
        Fail("IMAGE_INFO[%d] data_type (%d) (Unkown)\n", i, im.data_type);
        return KOLO_ERR_PARAM_NOT_SUPPORT;
    }

    // The copy takes over the caller's fields and then gets its own channel list, which lives in
    // image_codes_ and not in the caller's memory. The original channel count and first code are
    // kept beside it, as the expansion loses them.
    IMAGE_INFO& d = images_[i];
    d = im;
    d.data_ch_num = count;
    d.p_data_ch_code = map;
    source_ch_num_[i] = im.data_ch_num;
    source_first_code_[i] = first;
    // With the ink amount calculation on, the copy describes a thinned image. For skip_pixel_ = 2
    // one pixel in 3 is used: a width of 100 becomes 34, a width of 99 becomes 33, and a step of 4
    // bytes becomes 12.
    if (ink_amount_on_) {
      const int64_t k = static_cast<int64_t>(skip_pixel_) + 1;
      const int64_t step = static_cast<int64_t>(im.bytes_for_next_pixel) * k;
      // The product is formed in 64 bits and tested before the cast below, because a wrapped step
      // would address the wrong pixels.
      if (step > std::numeric_limits<int32_t>::max()) {
        Fail("IMAGE_INFO[%d] bytes_for_next_pixel (%d) x %d is too large\n", i,
             im.bytes_for_next_pixel, static_cast<int32_t>(k));
        return KOLO_ERR_PARAM_OUTRANGE;
      }
      // Adding 0.9999 rounds up, so a last partial step still counts as a pixel: 100 / 3 + 0.9999
      // = 34.33, cut to 34.
      d.image_size_x = SaturateDouble(static_cast<double>(im.image_size_x) / k + 0.9999);
      d.image_size_y = SaturateDouble(static_cast<double>(im.image_size_y) / k + 0.9999);
      d.bytes_for_next_pixel = static_cast<int32_t>(step);
    }
  }
  return KOLO_OK;
}

// D. The conversions.
KOLO_RESULT CPRTInfoSet::CheckConvs(int32_t m, const CONV_INFO* convs, const Limits& limits) {
  // The printer's limit is capped by kRecordMax, because CopyConvs and CopyBase write one entry
  // per conversion into fixed arrays.
  const int32_t conv_max = std::min(limits.conv_max, kRecordMax);
  if (m > conv_max) {
    Fail("conv_info_num (%d) < support_conv_index_max(%d)\n", conv_max, m);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  if (m < 1) {
    Fail("conv_info_num (%d) < 1\n", m);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  for (int32_t i = 0; i < m; ++i) {
    const CONV_INFO& c = convs[i];
    if (c.image_index < 0) {
      Fail("CONV_INFO image_index (%d) < 0\n", c.image_index);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (c.image_index > limits.image_max) {
      Fail("CONV_INFO image_index (%d) > support image index max (%d)\n", c.image_index,
           limits.image_max);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    // This bound lets Set use image_index on the caller's images without a further test. It needs
    // image_count_ to be set already.
    if (c.image_index >= image_count_) {
      Fail("CONV_INFO image_index (%d) => image_info_num(%d)\n", c.image_index, image_count_);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    // Counts the codes as given. A group code counts as one here, and its expanded size is checked
    // later by ExpandInks.
    if (c.out_ink_num < 1 || c.out_ink_num > ink_all_num_) {
      Fail("CONV_INFO out_ink_num (%d)  (not support)\n", c.out_ink_num);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (c.out_ink_num > kInkMax) {
      Fail("CONV_INFO[%d] out_ink_num < %d (need rebuild)\n", i, kInkMax);
      return KOLO_ERR_PARAM;
    }
    if (!c.p_out_ink_code) {
      Fail("CONV_INFO[%d] out_ink_code == NULL\n", i);
      return KOLO_ERR_PARAM_NOT_SUPPORT;
    }
    for (int32_t k = 0; k < c.out_ink_num; ++k) {
      if (!Contains(limits.ink_codes, c.p_out_ink_code[k])) {
        Fail("CONV_INFO[%d] out_ink_code (%d)\n", i, c.p_out_ink_code[k]);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
    }
    if (table_->CheckColorReproduction(c.color_reproduction) != KOLO_OK) {
      Fail("CONV_INFO[%d] color_reproduction (%d) is not supported by current PMI.\n", i,
           c.color_reproduction);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (c.custom_param_num < 0) {
      Fail("CONV_INFO[%d] custom_pram_num < 0]\n", i);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (c.custom_param_num > 0 && !c.p_custom_param) {
      Fail("CONV_INFO[%d] p_custom_param = NULL\n", i);
      return KOLO_ERR_PARAM_NOT_SUPPORT;
    }
    // A count of 0 skips this loop, and in that case the parameter pointer may be null.
    for (int32_t k = 0; k < c.custom_param_num; ++k) {
      const KOLO_CUSTOM_PARAM& p = c.p_custom_param[k];
      if (p.num <= 0) {
        Fail("CONV_INFO[%d] p_custom_param[%d].num <= 0\n", i, k);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
      if (!p.the_value) {
        Fail("CONV_INFO[%d] p_custom_param[%d].the_value = NULL\n", i, k);
        return KOLO_ERR_PARAM_NOT_SUPPORT;
      }
      int32_t internal_id = 0;
      // The caller uses public ids, while the table checks values under internal ones.
      // CopyCustomParams converts the same id again and relies on this call having accepted it.
      KOLO_RESULT r = table_->ConvertParamID(p.param_id, &internal_id);
      if (r != KOLO_OK) {
        Fail("CONV_INFO[%d] p_custom_param[%d].param_id is not supported \n", i, k);
        return r;
      }
      // Checks the caller's own value, in percent for ids 624 to 627, before CopyCustomParams
      // turns it into steps of 1/1024.
      r = table_->CheckValue(internal_id, p.the_value, p.num);
      if (r != KOLO_OK) {
        Fail("CONV_INFO[%d] p_custom_param[%d] is invalid \n", i, k);
        return r;
      }
    }
  }
  return KOLO_OK;
}

// Writes the codes to out with group codes replaced by their inks, in the caller's order; out must
// have room for kInkMax codes. On false, overflow tells the two causes apart: when it is not set,
// bad holds the code that is not known. The count output is written only on success, though out
// may be partly filled by then.
bool CPRTInfoSet::ExpandInks(const int32_t* codes, int32_t num, int32_t* out, int32_t* out_num,
                             int32_t* bad, bool* overflow) const {
  // Spool types 2 and 3 hand the host planes of the source inks.
  const bool source = spool_type_ == KOLO_SPOOL_INKAMOUNT || spool_type_ == KOLO_SPOOL_HALFTONE;
  // The same two group codes thus mean source inks for those spool types and printed inks for the
  // others, so SetSpoolType must be called before Set for the right set to be chosen.
  const int32_t* all = source ? ink_sets_ + 2 * kInkMax : ink_sets_;
  const int32_t all_num = source ? src_all_num_ : ink_all_num_;
  const int32_t* color = source ? ink_sets_ + 3 * kInkMax : ink_sets_ + kInkMax;
  const int32_t color_num = source ? src_color_num_ : ink_color_num_;
  *overflow = false;
  int32_t count = 0;
  for (int32_t k = 0; k < num; ++k) {
    const int32_t code = codes[k];
    const int32_t* group = nullptr;
    int32_t group_num = 1;
    if (code == KOLO_CH_SRC_ALL_INKS) {
      group = all;
      group_num = all_num;
    } else if (code == KOLO_CH_SRC_COLOR_INKS) {
      group = color;
      group_num = color_num;
    } else if (code == KOLO_CH_TINTED_WHITE_INKS) {
      group = tinted_white_inks_;
      group_num = tinted_white_num_;
    } else if (!IsSingleInk(code)) {
      *bad = code;
      return false;
    }
    // Tested before the group is written, so out is not overrun; an exact fit of kInkMax codes is
    // still accepted.
    if (count + group_num > kInkMax) {
      *overflow = true;
      return false;
    }
    for (int32_t j = 0; j < group_num; ++j) out[count++] = group ? group[j] : code;
  }
  *out_num = count;
  return true;
}

// E. The conversion copies.
KOLO_RESULT CPRTInfoSet::CopyConvs(int32_t m, const CONV_INFO* convs) {
  // Drops the custom parameters of the previous page, then makes one entry per conversion at once,
  // so that entries do not move while the records below take pointers into them.
  customs_.clear();
  try {
    customs_.resize(static_cast<size_t>(m));
  } catch (const std::bad_alloc&) {
    Fail("Memory allocation error for KOLO_CUSTOM_PARAM of conv_info[%d] (%dbytes)\n", 0,
         static_cast<int32_t>(sizeof(CustomCopy)) * m);
    return KOLO_ERR_MEMORY;
  }
  for (int32_t i = 0; i < m; ++i) {
    const CONV_INFO& c = convs[i];
    CONV_INFO& d = convs_[i];
    // Copies all fields first; the ink and custom parameter pointers, which still lead to the
    // caller's arrays, are replaced below.
    d = c;
    int32_t bad = 0;
    bool overflow = false;
    if (!ExpandInks(c.p_out_ink_code, c.out_ink_num, conv_codes_[i], &d.out_ink_num, &bad,
                    &overflow)) {
      if (overflow)
        Fail("CONV_INFO[%d] p_out_ink_code expands to more than %d inks\n", i, kInkMax);
      else
        Fail("p_out_ink_code (%d)   (not support)\n", bad);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    d.p_out_ink_code = conv_codes_[i];
    KOLO_RESULT r = CopyCustomParams(i, c, &customs_[static_cast<size_t>(i)]);
    if (r != KOLO_OK) {
      customs_.clear();
      return r;
    }
    // The pointer leads into a vector held by customs_, so customs_ must not be changed while
    // convs_ is in use. Without parameters the pointer is null.
    d.p_custom_param = c.custom_param_num > 0 ? customs_[static_cast<size_t>(i)].entries.data()
                                              : nullptr;
  }
  return KOLO_OK;
}

// Copies the custom parameters of one conversion into memory of this object. Ids 624 to 627 are
// rewritten as table 619 with values in steps of 1/1024; other parameters keep their id and count
// and get a plain copy of their bytes. The order of the entries stays that of the caller.
KOLO_RESULT CPRTInfoSet::CopyCustomParams(int32_t i, const CONV_INFO& conv, CustomCopy* copy) {
  const int32_t num = conv.custom_param_num;
  const size_t table_bytes = sizeof(KOLO_CUSTOM_PARAM) * static_cast<size_t>(num);
  try {
    // Both vectors get their full size before the loop, because the entries hold pointers into the
    // value buffers and must not be moved while they are filled.
    copy->entries.resize(static_cast<size_t>(num));
    copy->values.resize(static_cast<size_t>(num));
  } catch (const std::bad_alloc&) {
    Fail("Memory allocation error for KOLO_CUSTOM_PARAM of conv_info[%d] (%dbytes)\n", i,
         Saturate(static_cast<int64_t>(table_bytes)));
    return KOLO_ERR_MEMORY;
  }
  const int32_t* all = ink_sets_;
  const int32_t* color = ink_sets_ + kInkMax;
  for (int32_t k = 0; k < num; ++k) {
    const KOLO_CUSTOM_PARAM& p = conv.p_custom_param[k];
    KOLO_CUSTOM_PARAM& e = copy->entries[static_cast<size_t>(k)];
    std::vector<int32_t>& buffer = copy->values[static_cast<size_t>(k)];
    e = p;
    int64_t bytes = 0;
    try {
      switch (p.param_id) {
        case kCustomLevelPerInk:
          buffer.resize(static_cast<size_t>(p.num));
          // Converts each value by itself: 100, 50 becomes 1024, 512.
          for (int32_t v = 0; v < p.num; ++v) buffer[static_cast<size_t>(v)] = PercentToFixed(ReadWord(p.the_value, v));
          break;
        case kCustomLevelColor:
        case kCustomLevel218:
        case kCustomLevel219: {
          const int32_t level = PercentToFixed(ReadWord(p.the_value, 0));
          // Starts with 100 % for the whole ink set and lowers or raises only the inks that the id
          // selects. With 6 inks and 50 given for id 626, the entry of kInkCode218 becomes 512 and
          // the others stay at 1024, provided the code occurs once.
          buffer.assign(static_cast<size_t>(ink_all_num_), kFixedFull);
          for (int32_t j = 0; j < ink_all_num_; ++j) {
            const bool hit = p.param_id == kCustomLevelColor ? Contains(color, ink_color_num_, all[j])
                             : p.param_id == kCustomLevel218 ? all[j] == kInkCode218
                                                             : all[j] == kInkCode219;
            if (hit) buffer[static_cast<size_t>(j)] = level;
          }
          break;
        }
        default: {
          int32_t internal_id = 0;
          PARAM_TYPE type = kParamTypeNone;
          // The results are not tested, as CheckConvs has already accepted this id.
          table_->ConvertParamID(p.param_id, &internal_id);
          store_->GetType(internal_id, &type);
          // An element counts as at least one byte, so a type without a size still gives a
          // non-empty copy.
          bytes = static_cast<int64_t>(p.num) * std::max(ParamElementBytes(type), 1);
          // Rounds up to whole words, since the buffer consists of int32_t: 5 bytes need (5 + 3) /
          // 4 = 2 words. Only the 5 bytes are copied, so nothing is read past the caller's value.
          buffer.resize(static_cast<size_t>((bytes + 3) / 4));
          std::memcpy(buffer.data(), p.the_value, static_cast<size_t>(bytes));
          e.the_value = buffer.data();
          // Goes on to the next parameter and so skips the rewriting to table 619 below the
          // switch.
          continue;
        }
      }
    } catch (const std::bad_alloc&) {
      // bytes is still 0 if a percentage case ran out of memory; the size for the text is then
      // taken from the larger of the two possible entry counts.
      if (bytes == 0) bytes = static_cast<int64_t>(std::max(p.num, ink_all_num_)) * 4;
      Fail("Memory allocation error for KOLO_CUSTOM_PARAM[%d] of conv_info[%d] (%dbytes)\n", k, i,
           Saturate(bytes));
      return KOLO_ERR_MEMORY;
    }
    // Reached by the percentage ids only. The count becomes that of the table built, so one
    // percentage given for a set of 6 inks ends up as 6 values.
    e.param_id = kCustomLevelTable;
    e.num = static_cast<int32_t>(buffer.size());
    e.the_value = buffer.data();
  }
  return KOLO_OK;
}

// F. The base record: paper, output groups and colour-convert channels.
KOLO_RESULT CPRTInfoSet::CheckBase(const BASE_INFO& base, int32_t m, const Limits& limits) {
  if (base.paper_size_id < 0) {
    Fail("BASE_INFO paper_size_id (%d) < 0]\n", base.paper_size_id);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  // These are the sizes that SetupPage has written back, if the caller passes on the same record.
  if (base.paper_size_x < 1) {
    Fail("BASE_INFO paper_size_x(%d) < 1\n", base.paper_size_x);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  if (base.paper_size_y < 1) {
    Fail("BASE_INFO paper_size_y(%d) < 1\n", base.paper_size_y);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  const int32_t groups = base.out_group_info_num;
  if (groups < 0) {
    Fail("out_group_info_num (%d) < 0\n", groups);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  // A fixed upper bound beside the printer's own limit: CopyBase writes one entry per group into
  // groups_ and its arrays.
  if (groups >= 4) {
    Fail("out_group_info_num (%d) > max out_group_info num (need rebuild)\n", groups);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  if (groups > limits.group_max) {
    Fail("out_group_info_num (%d) < %d\n", groups, limits.group_max);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  int32_t head_split = 0;
  if (!table_->ReadFirstInt(kOutGroupCount, &head_split)) {
    Fail("GetValue(head split num) can't get\n");
    return KOLO_ERR_INTERNAL;
  }
  // A count of 0 means one group, on either side.
  if (std::max(groups, 1) != std::max(head_split, 1)) {
    Fail("OUTGROUP num(%d) != head split num(%d)\n", groups, head_split);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  // With no groups given the pointer is not looked at; CopyBase then builds one group itself.
  if (groups > 0) {
    if (!base.p_out_group_info) {
      Fail("BASE_INFO out_group_info_num(%d) = KR_NULL\n", groups);
      return KOLO_ERR_PARAM_NOT_SUPPORT;
    }
    for (int32_t i = 0; i < groups; ++i) {
      const OUTGROUP& g = base.p_out_group_info[i];
      // Zero inks are allowed in a group, but the ink pointer must still be set.
      if (g.out_ink_num < 0) {
        Fail("OUTGROUP[%d].out_ink_num (%d) < 0\n", i, g.out_ink_num);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
      if (g.out_ink_num > kInkMax) {
        Fail("OUTGROUP[%d].out_ink_num (%d) > %d (need rebuild)\n", i, g.out_ink_num, kInkMax);
        return KOLO_ERR_PARAM;
      }
      if (g.out_ink_num > ink_all_num_) {
        Fail("OUTGROUP[%d] out_ink_num (%d) > ALL inkset num (%d)\n", i, g.out_ink_num, ink_all_num_);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
      if (!g.p_out_ink_code) {
        Fail("OUTGROUP[%d] p_out_ink_code = KR_NULL\n", i);
        return KOLO_ERR_PARAM_NOT_SUPPORT;
      }
      for (int32_t k = 0; k < g.out_ink_num; ++k) {
        if (!Contains(limits.ink_codes, g.p_out_ink_code[k])) {
          Fail("OUTGROUP[%d] out_ink_code (%d) (Not found support value)\n", i, g.p_out_ink_code[k]);
          return KOLO_ERR_PARAM_OUTRANGE;
        }
      }
      if (g.use_conv_num < 1) {
        Fail("OUTGROUP[%d] use_conv_num (%d) < 1\n", i, g.use_conv_num);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
      // Bounds the memcpy of the conversion indexes in CopyBase.
      if (g.use_conv_num > kRecordMax) {
        Fail("OUTGROUP[%d] use_conv_num (%d) > %d (need rebuild)\n", i, g.use_conv_num, kRecordMax);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
      if (!g.p_use_conv_index) {
        Fail("OUTGROUP[%d] p_use_conv_index = KR_NULL\n", i);
        return KOLO_ERR_PARAM_NOT_SUPPORT;
      }
      for (int32_t k = 0; k < g.use_conv_num; ++k) {
        const int32_t index = g.p_use_conv_index[k];
        if (index < 0) {
          Fail("OUTGROUP[%d] p_use_conv_index[%d] (%d) < 0\n", i, k, index);
          return KOLO_ERR_PARAM_OUTRANGE;
        }
        // Each index must name a conversion of this page, which is why the base record is checked
        // after the conversions.
        if (index >= m) {
          Fail("OUTGROUP[%d].use_conv_index[%d] (%d) => conv_info num (%d)\n", i, k, index, m);
          return KOLO_ERR_PARAM_OUTRANGE;
        }
      }
    }
  }

  const int32_t ccc_num = base.color_conv_ch_info_num;
  const int32_t ccc_max = std::min(limits.ccc_max, kRecordMax);
  const int32_t conv_max = std::min(limits.conv_max, kRecordMax);
  if (ccc_num > ccc_max) {
    Fail("ccc_info_num (%d) > support CCC max(%d)\n", ccc_num, ccc_max);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  if (ccc_num < 0) {
    Fail("CCC num (%d) < 0\n", ccc_num);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  if (ccc_num > kRecordMax) {
    Fail("CCC num (%d) < %d (need rebuild)\n", ccc_num, kRecordMax);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  // With no colour-convert records the pointer may be null, and nothing further is checked.
  if (ccc_num == 0) return KOLO_OK;
  if (!base.p_color_conv_ch_info) {
    Fail("CCC num (%d) = KR_NULL\n", ccc_num);
    return KOLO_ERR_PARAM_NOT_SUPPORT;
  }
  for (int32_t i = 0; i < ccc_num; ++i) {
    const CCC& c = base.p_color_conv_ch_info[i];
    // The record must point at an image that CheckImages found to carry the colour-convert
    // channel; any other index, even a valid image, is refused.
    if (!Contains(ccc_images_, c.image_index)) {
      Fail("CCC[%d] image_index (%d) is not include ccc data. ccc file index is (%d)\n", i,
           c.image_index, ccc_images_.empty() ? -1 : ccc_images_[0]);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (c.color_conv_index_value_num < 1) {
      Fail("CCC[%d] color_conv_index_value_num (%d) < 1\n", i, c.color_conv_index_value_num);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (c.color_conv_index_value_num > conv_max) {
      Fail("CCC[%d] color_conv_index_value_num (%d) < support conv index max(%d)\n", i,
           c.color_conv_index_value_num, conv_max);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (!c.p_conv_info_index) {
      Fail("CCC[%d]  p_conv_info_index = KR_NULL\n", i);
      return KOLO_ERR_PARAM_NOT_SUPPORT;
    }
    // Index and value lists run in parallel with the same length, so both pointers are needed.
    if (!c.p_color_conv_ch_value) {
      Fail("CCC[%d] p_color_conv_ch_value = KR_NULL\n", i);
      return KOLO_ERR_PARAM_NOT_SUPPORT;
    }
    for (int32_t k = 0; k < c.color_conv_index_value_num; ++k) {
      const int32_t index = c.p_conv_info_index[k];
      if (index < 0) {
        Fail("CCC[%d]  p_conv_info_index[%d] (%d) < 0\n", i, k, index);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
      if (index >= conv_max) {
        Fail("CCC[%d] p_color_conv_ch_info p_conv_info_index[%d] (%d) < support conv_index_max(%d)\n",
             i, k, index, conv_max);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
      const int32_t value = c.p_color_conv_ch_value[k];
      // A channel value has to fit one unsigned byte, so 0 and 255 are both accepted.
      if (value < 0) {
        Fail("CCC[%d] p_color_conv_ch_value < 0\n", i);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
      if (value > 255) {
        Fail("CCC[%d] p_color_conv_ch_value > 255\n", i);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
    }
  }
  return KOLO_OK;
}

// G. The base copy with its groups and colour-convert channels.
KOLO_RESULT CPRTInfoSet::CopyBase(const BASE_INFO& base, int32_t m) {
  // Takes the plain fields first. The pointers to groups and colour-convert records still lead to
  // the caller until they are replaced here and further down.
  base_ = base;
  base_.p_out_group_info = groups_;
  const int32_t groups = base.out_group_info_num;
  if (groups > 0) {
    for (int32_t g = 0; g < groups; ++g) {
      const OUTGROUP& src = base.p_out_group_info[g];
      OUTGROUP& d = groups_[g];
      int32_t bad = 0;
      bool overflow = false;
      // The expanded count goes straight into the copy and may be larger than the caller's: one
      // group code can stand for the whole ink set.
      if (!ExpandInks(src.p_out_ink_code, src.out_ink_num, group_inks_[g], &d.out_ink_num, &bad,
                      &overflow)) {
        if (overflow)
          Fail("OUTGROUP[%d] p_out_ink_code expands to more than %d inks\n", g, kInkMax);
        else
          Fail("p_out_ink_code (%d)   (not support)\n", bad);
        return KOLO_ERR_PARAM_OUTRANGE;
      }
      d.p_out_ink_code = group_inks_[g];
      d.use_conv_num = src.use_conv_num;
      // The caller's list is copied so that the group stays valid after the caller frees its own;
      // CheckBase has limited the length.
      std::memcpy(group_convs_[g], src.p_use_conv_index,
                  sizeof(int32_t) * static_cast<size_t>(src.use_conv_num));
      d.p_use_conv_index = group_convs_[g];
    }
    group_count_ = groups;
  } else {
    // No groups given: one group is made that holds the full ink set and uses the conversions 0 to
    // m - 1 in order. For m = 3 its index list is 0, 1, 2. group_count_ is then 1, while base_
    // keeps the caller's count.
    const int32_t all = KOLO_CH_SRC_ALL_INKS;
    int32_t bad = 0;
    bool overflow = false;
    OUTGROUP& d = groups_[0];
    // The result needs no test: the code is a known group code, and ReadInkSet has limited each
    // set to kInkMax.
    ExpandInks(&all, 1, group_inks_[0], &d.out_ink_num, &bad, &overflow);
    d.p_out_ink_code = group_inks_[0];
    d.use_conv_num = m;
    for (int32_t k = 0; k < m; ++k) group_convs_[0][k] = k;
    d.p_use_conv_index = group_convs_[0];
    group_count_ = 1;
  }
  // Marks for each group which places of the full printed ink set it uses. If the set is 3, 5, 7
  // and the group holds 5 and 7, the flags are 0, 1, 1; places beyond the ink count get 0, which
  // also clears marks of an earlier page.
  for (int32_t g = 0; g < group_count_; ++g)
    for (int32_t j = 0; j < kInkMax; ++j)
      group_ink_flags_[g][j] =
          j < ink_all_num_ && Contains(group_inks_[g], groups_[g].out_ink_num, ink_sets_[j]) ? 1 : 0;

  // The colour-convert-channel records and their arrays are the page's own.
  cccs_.clear();
  ccc_arrays_.clear();
  const int32_t ccc_num = base.color_conv_ch_info_num;
  try {
    // Both vectors get their final size before pointers into them are taken.
    cccs_.resize(static_cast<size_t>(ccc_num));
    ccc_arrays_.resize(static_cast<size_t>(ccc_num));
    for (int32_t i = 0; i < ccc_num; ++i) {
      const CCC& src = base.p_color_conv_ch_info[i];
      const size_t n = static_cast<size_t>(src.color_conv_index_value_num);
      std::vector<int32_t>& a = ccc_arrays_[static_cast<size_t>(i)];
      // One array holds both lists: the n conversion indexes first, then the n channel values. For
      // n = 3 the indexes are at 0 to 2 and the values at 3 to 5, hence the offset of n for the
      // second pointer.
      a.resize(2 * n);
      std::memcpy(a.data(), src.p_conv_info_index, n * sizeof(int32_t));
      std::memcpy(a.data() + n, src.p_color_conv_ch_value, n * sizeof(int32_t));
      CCC& d = cccs_[static_cast<size_t>(i)];
      d = src;
      d.p_conv_info_index = a.data();
      d.p_color_conv_ch_value = a.data() + n;
    }
  } catch (const std::bad_alloc&) {
    Fail("Memory allocation error for CCC (%d records)\n", ccc_num);
    return KOLO_ERR_MEMORY;
  }
  // Null when there are no records, so no pointer to an empty vector or to the caller's memory
  // stays behind.
  base_.p_color_conv_ch_info = ccc_num > 0 ? cccs_.data() : nullptr;
  has_page_ = true;
  return KOLO_OK;
}

// H. The paper covers the image and its margins.
KOLO_RESULT CPRTInfoSet::RaisePaperSize(const IMAGE_INFO& image0) {
  // The order matters below: places 0 and 1 belong to the height, 2 and 3 to the width.
  const int32_t margin_ids[] = {kMargin515, kMargin528, kMargin529, kMargin530};
  int32_t margins[4];
  for (int32_t k = 0; k < 4; ++k)
    if (!table_->ReadFirstInt(margin_ids[k], &margins[k])) margins[k] = kMarginDefault;
  int32_t unit_x = 0;
  int32_t unit_y = 0;
  // A factor that can't be read is set to 0, so that one test covers both a missing and a zero
  // factor. Either would leave the image without a usable size.
  if (!table_->ReadFirstInt(kDerivedFactorX, &unit_x)) unit_x = 0;
  if (!table_->ReadFirstInt(kDerivedFactorY, &unit_y)) unit_y = 0;
  if (unit_x == 0 || unit_y == 0) {
    Fail("Internal parameter(PaperSize) error\n");
    return KOLO_ERR_INTERNAL;
  }
  // Scales the image width to paper units and adds both margins. With 1000 pixels at 720 dpi, a
  // unit of 360 and the default margins this is 71 + 500 + 71 = 642. Adding 0.9 rounds nearly all
  // fractions up, so 500.5 becomes 501, and the sum is formed in 64 bits.
  const int64_t width =
      static_cast<int64_t>(margins[3]) +
      SaturateDouble(static_cast<double>(image0.image_size_x) * unit_x / image0.image_res_x + 0.9) +
      margins[2];
  const int64_t height =
      static_cast<int64_t>(margins[1]) +
      SaturateDouble(static_cast<double>(image0.image_size_y) * unit_y / image0.image_res_y + 0.9) +
      margins[0];
  // The paper only grows: a size that already covers the image and margins stays as it is. The
  // change is made in base_ alone, not in the caller's record or the table.
  base_.paper_size_x = std::max(base_.paper_size_x, Saturate(width));
  base_.paper_size_y = std::max(base_.paper_size_y, Saturate(height));
  return KOLO_OK;
}
