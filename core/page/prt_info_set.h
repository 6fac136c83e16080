// CPRTInfoSet: the validated job settings of the page that is open.
//
// At KOLO_StartPage the host's page records are checked against the limits
// the selected print mode puts into the parameter table and copied, so the
// job controller, kolotone and koloweave never read the host's memory after
// the call. The copies are normalised on the way: image channel codes become
// ink codes, group ink codes expand to the print mode's ink sets, and custom
// parameters given in percent become fixed-point tables. Every refusal leaves
// one message in the message buffer, which the caller writes to the error
// log; nothing of a refused page reaches the job controller.
#pragma once

#include <cstdint>
#include <vector>

#include "common/status.h"
#include "common/strings.h"
#include "kolo/kolo_records.h"

class CParamStore;
class CParamTable;
class CPmInfoReader;

class CPRTInfoSet {
 public:
  // The records the object holds; print modes that declare more are capped.
  static constexpr int32_t kRecordMax = 200;
  static constexpr int32_t kGroupMax = 3;
  static constexpr int32_t kInkMax = KOLO_INK_NUM_MAX;

  CPRTInfoSet();
  virtual ~CPRTInfoSet();
  CPRTInfoSet(const CPRTInfoSet&) = delete;
  CPRTInfoSet& operator=(const CPRTInfoSet&) = delete;

  // Set at instance creation. The store gives element sizes for the copies
  // of custom parameters and the access-checked ink-set counts; the reader
  // gives the print mode's own ink set.
  void SetParamTable(CParamTable* table, CParamStore* store, CPmInfoReader* reader);
  // Also stored as internal parameter 308 (its result is not tested).
  void SetSpoolType(int32_t spool_type);
  int32_t SpoolType() const { return spool_type_; }

  // The page set-up that precedes Set at KOLO_StartPage: one-pass layers,
  // paper size (written back into the host's record), internal settings,
  // the raster-block marker, the page size in printer dots.
  KOLO_RESULT SetupPage(BASE_INFO* base, int32_t image_num, const IMAGE_INFO* images);
  // Checks and copies the page records. A refused page leaves no page: the
  // counts are 0 and BaseInfo is null until a page is accepted.
  KOLO_RESULT Set(const BASE_INFO* base, int32_t image_num, const IMAGE_INFO* images,
                  int32_t conv_num, const CONV_INFO* convs);
  // The refusal message of the last SetupPage or Set; empty when none.
  const char* Message() const { return message_; }

  // The page's copies; valid until the next Set or the end of the instance.
  const BASE_INFO* BaseInfo() const { return has_page_ ? &base_ : nullptr; }
  int32_t GroupCount() const { return group_count_; }  // 1 to 3 in effect
  const OUTGROUP* Groups() const { return groups_; }
  // Flag j is 1 when ink j of the ALL ink set belongs to group g.
  const int32_t* GroupInkFlags(int32_t g) const { return group_ink_flags_[g]; }
  int32_t ImageCount() const { return image_count_; }
  const IMAGE_INFO* Images() const { return images_; }
  int32_t ConvCount() const { return conv_count_; }
  const CONV_INFO* Convs() const { return convs_; }
  int32_t TintedWhite(int32_t conv) const { return tinted_white_[conv]; }
  int32_t HalftoneDirect() const { return halftone_direct_; }
  int32_t InkAmountOn() const { return ink_amount_on_; }
  int32_t InkAmountMode() const { return ink_amount_mode_; }
  int32_t SkipPixel() const { return skip_pixel_; }
  int32_t CccImageCount() const { return static_cast<int32_t>(ccc_images_.size()); }
  const int32_t* CccImages() const { return ccc_images_.data(); }
  // Ink sets of the print mode (tagged for repeated codes).
  int32_t InkSetAllCount() const { return ink_all_num_; }
  const int32_t* InkSetAll() const { return ink_sets_; }
  int32_t OutputInkCount() const { return output_ink_num_; }
  const int32_t* OutputInks() const { return output_inks_; }
  // The print mode's supported input data types (list 285).
  int32_t SupportedDataTypeCount() const { return static_cast<int32_t>(data_types_.size()); }
  const int32_t* SupportedDataTypes() const { return data_types_.data(); }
  // The host's channel count and first channel code of image i: a single
  // group code (50, 51, 52, 100, 101, 102) stands for several channels.
  int32_t SourceChannelCount(int32_t image) const { return source_ch_num_[image]; }
  int32_t SourceFirstCode(int32_t image) const { return source_first_code_[image]; }

  // The area and band-bitmap counts of the last band call.
  void SetBandCounts(int32_t area_num, int32_t bitmap_num) {
    band_area_num_ = area_num;
    band_bitmap_num_ = bitmap_num;
  }
  int32_t BandAreaCount() const { return band_area_num_; }
  int32_t BandBitmapCount() const { return band_bitmap_num_; }

 private:
  struct CustomCopy {
    std::vector<KOLO_CUSTOM_PARAM> entries;
    std::vector<std::vector<int32_t>> values;  // one buffer per entry, word-aligned bytes
  };
  struct Limits {
    int32_t group_max;
    std::vector<int32_t> ink_codes;  // 284
    int32_t image_max;               // 278
    int32_t ccc_max;                 // 281
    int32_t conv_max;                // 279
    int32_t area_max;                // 282
    std::vector<int32_t> data_types_sub;  // 298
    std::vector<int32_t> channel_counts;  // 286
    std::vector<int32_t> channel_codes;   // 287
  };

  void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A 32-bit value; false (and the read's status) without one.
  KOLO_RESULT ReadInt(int32_t id, int32_t* value) const;
  KOLO_RESULT ReadList(int32_t id, std::vector<int32_t>* out) const;
  // A print-mode maximum, which must be at least `minimum`; the messages say
  // what went wrong (below_message formats the value).
  KOLO_RESULT ReadLimit(int32_t id, int32_t minimum, const char* missing_message,
                        const char* below_message, int32_t* out);
  KOLO_RESULT ReadInkSet(int32_t id, const char* name, bool access_check, bool allow_empty,
                         int32_t* codes, int32_t* count);
  KOLO_RESULT ReadCapabilities(Limits* limits);
  KOLO_RESULT CheckImages(int32_t n, const IMAGE_INFO* images, const Limits& limits);
  KOLO_RESULT CheckResolution(int32_t i, const IMAGE_INFO& image);
  KOLO_RESULT CheckConsistency(int32_t n, const IMAGE_INFO* images);
  KOLO_RESULT MapChannels(int32_t n, const IMAGE_INFO* images);
  KOLO_RESULT CheckConvs(int32_t m, const CONV_INFO* convs, int32_t image_num,
                         const Limits& limits);
  KOLO_RESULT CopyConvs(int32_t m, const CONV_INFO* convs);
  KOLO_RESULT CopyCustomParams(int32_t i, const CONV_INFO& conv, CustomCopy* copy);
  KOLO_RESULT CheckBase(const BASE_INFO& base, int32_t m, const Limits& limits);
  KOLO_RESULT CopyBase(const BASE_INFO& base, int32_t m);
  KOLO_RESULT RaisePaperSize(const IMAGE_INFO& image0);
  // Expands group ink codes into out (kInkMax entries); false when a code is
  // not an ink or group code (*bad names it) or the list would not fit.
  bool ExpandInks(const int32_t* codes, int32_t num, int32_t* out, int32_t* out_num, int32_t* bad,
                  bool* overflow) const;
  // The same over the output or the source ink sets; with allow_tag, the
  // tag code passes as an ink.
  bool ExpandCodes(const int32_t* codes, int32_t num, bool source, bool allow_tag, int32_t* out,
                   int32_t* out_num, int32_t* bad, bool* overflow) const;

  CParamTable* table_ = nullptr;
  CParamStore* store_ = nullptr;
  CPmInfoReader* reader_ = nullptr;
  int32_t spool_type_ = 0;

  bool has_page_ = false;
  BASE_INFO base_;
  OUTGROUP groups_[kGroupMax];
  int32_t group_inks_[kGroupMax][kInkMax];
  int32_t group_convs_[kGroupMax][kRecordMax];
  int32_t group_count_ = 0;
  int32_t group_ink_flags_[kGroupMax][kInkMax];
  std::vector<CCC> cccs_;
  std::vector<std::vector<int32_t>> ccc_arrays_;  // per record: indexes, then values

  // ALL, COLOR (output) at 0 and 20; ALL, COLOR of the source at 40 and 60.
  int32_t ink_sets_[4 * kInkMax];
  int32_t ink_all_num_ = 0;
  int32_t ink_color_num_ = 0;
  int32_t src_all_num_ = 0;
  int32_t src_color_num_ = 0;
  int32_t tinted_white_inks_[kInkMax];
  int32_t tinted_white_num_ = 0;
  int32_t output_inks_[kInkMax];
  int32_t output_ink_num_ = 0;
  std::vector<int32_t> data_types_;  // 285

  int32_t ink_amount_on_ = 0;
  int32_t ink_amount_mode_ = 0;
  int32_t skip_pixel_ = 0;
  int32_t halftone_direct_ = 0;
  std::vector<int32_t> ccc_images_;

  int32_t image_count_ = 0;
  IMAGE_INFO images_[kRecordMax];
  int32_t image_codes_[kRecordMax][kInkMax];
  int32_t source_ch_num_[kRecordMax];
  int32_t source_first_code_[kRecordMax];
  int32_t conv_count_ = 0;
  CONV_INFO convs_[kRecordMax];
  int32_t conv_codes_[kRecordMax][kInkMax];
  std::vector<CustomCopy> customs_;
  int32_t tinted_white_[kRecordMax];

  int32_t band_area_num_ = 0;
  int32_t band_bitmap_num_ = 0;
  char message_[kMessageSize];
};
