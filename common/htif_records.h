// Records exchanged between kolocore and kolotone through the HTIF_ exports,
// and the resource-cache record that kolotone keeps in kolocore's parameter
// store. Both libraries include this one definition; the static_asserts pin
// the layouts that the other side reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/param_callbacks.h"
#include "kolo/kolo_records.h"

class CLogger;

// The public job records reach kolotone through the initialisation record and
// are read there by layout.
static_assert(sizeof(BASE_INFO) == 40 && offsetof(BASE_INFO, p_out_group_info) == 16 &&
                  offsetof(BASE_INFO, color_conv_ch_info_num) == 24 &&
                  offsetof(BASE_INFO, p_color_conv_ch_info) == 32,
              "BASE_INFO layout");
static_assert(sizeof(OUTGROUP) == 32 && offsetof(OUTGROUP, p_out_ink_code) == 8 &&
                  offsetof(OUTGROUP, use_conv_num) == 16 && offsetof(OUTGROUP, p_use_conv_index) == 24,
              "OUTGROUP layout");
static_assert(sizeof(CCC) == 24 && offsetof(CCC, p_conv_info_index) == 8 &&
                  offsetof(CCC, p_color_conv_ch_value) == 16,
              "CCC layout");
static_assert(sizeof(IMAGE_INFO) == 40 && offsetof(IMAGE_INFO, data_type) == 16 &&
                  offsetof(IMAGE_INFO, data_ch_num) == 20 && offsetof(IMAGE_INFO, p_data_ch_code) == 24 &&
                  offsetof(IMAGE_INFO, bytes_for_next_pixel) == 32,
              "IMAGE_INFO layout");
static_assert(sizeof(CONV_INFO) == 32 && offsetof(CONV_INFO, p_out_ink_code) == 8 &&
                  offsetof(CONV_INFO, color_reproduction) == 16 &&
                  offsetof(CONV_INFO, custom_param_num) == 20 && offsetof(CONV_INFO, p_custom_param) == 24,
              "CONV_INFO layout");
static_assert(sizeof(KOLO_CUSTOM_PARAM) == 16 && offsetof(KOLO_CUSTOM_PARAM, the_value) == 8,
              "KOLO_CUSTOM_PARAM layout");
static_assert(sizeof(AREA_INFO) == 32 && offsetof(AREA_INFO, clip_rect) == 16, "AREA_INFO layout");
static_assert(sizeof(BANDBMP_INFO) == 16 && offsetof(BANDBMP_INFO, bytes_for_next_line) == 8 &&
                  offsetof(BANDBMP_INFO, area_info_index) == 12,
              "BANDBMP_INFO layout");
static_assert(sizeof(BANDBMP_INFO2) == 16 && offsetof(BANDBMP_INFO2, bytes_for_next_line) == 8 &&
                  offsetof(BANDBMP_INFO2, area_info_index) == 12,
              "BANDBMP_INFO2 layout");

// ht_mode of HTIF_INIT_PARAM.
constexpr int32_t kHtModeHalftone = 3;
constexpr int32_t kHtModeConvertOnly = 0x10000001;  // ink-amount planes (spool type 2)

// HTIF_Initialize / HTIF_ReInitCheck. kolocore builds one per colour
// conversion and copies it for each worker slot, changing only
// p_message_buffer and ht_mode. kolotone reads it during the call only.
struct HTIF_INIT_PARAM {
  void* m_getValueParam;              // the parameter store
  PARAM_GET_VALUE_FUNC m_getValueFunc;   // required, with m_getValueParam
  int32_t reserved0;                  // 0
  int32_t reserved1[4];               // -1 each
  int32_t reserved2;                  // 0
  int32_t ht_image_info_num;          // IMAGE_INFO records of the page
  int32_t ht_conv_info_num;           // CONV_INFO records of the page
  const BASE_INFO* p_base_info;
  const IMAGE_INFO* p_image_info;
  const CONV_INFO* p_conv_info;
  int32_t ht_conv_index;              // this conversion, 0 to ht_conv_info_num - 1
  int32_t color_conv_ch_info_num;     // as in BASE_INFO
  const CCC* p_color_conv_ch_info;    // as in BASE_INFO
  int32_t ht_input_img_is_white;      // 1: the conversion's image carries tinted-white inks
  int32_t cmm_subtype_proper;         // the conversion's layer value
  char* p_message_buffer;             // 2048 characters of the worker slot; not read
  CLogger* p_logger;                  // may be null
  int32_t ht_mode;                    // kHtModeHalftone or kHtModeConvertOnly
  int32_t reserved3[3];               // 0 each
  void* m_setValueParam;              // the parameter store
  PARAM_SET_VALUE_FUNC m_setValueFunc;
};

static_assert(sizeof(HTIF_INIT_PARAM) == 144, "HTIF_INIT_PARAM size");
static_assert(offsetof(HTIF_INIT_PARAM, m_getValueFunc) == 8 && offsetof(HTIF_INIT_PARAM, reserved0) == 16 &&
                  offsetof(HTIF_INIT_PARAM, reserved1) == 20 && offsetof(HTIF_INIT_PARAM, reserved2) == 36 &&
                  offsetof(HTIF_INIT_PARAM, ht_image_info_num) == 40 &&
                  offsetof(HTIF_INIT_PARAM, ht_conv_info_num) == 44 &&
                  offsetof(HTIF_INIT_PARAM, p_base_info) == 48 && offsetof(HTIF_INIT_PARAM, p_image_info) == 56 &&
                  offsetof(HTIF_INIT_PARAM, p_conv_info) == 64 && offsetof(HTIF_INIT_PARAM, ht_conv_index) == 72 &&
                  offsetof(HTIF_INIT_PARAM, color_conv_ch_info_num) == 76 &&
                  offsetof(HTIF_INIT_PARAM, p_color_conv_ch_info) == 80 &&
                  offsetof(HTIF_INIT_PARAM, ht_input_img_is_white) == 88 &&
                  offsetof(HTIF_INIT_PARAM, cmm_subtype_proper) == 92 &&
                  offsetof(HTIF_INIT_PARAM, p_message_buffer) == 96 && offsetof(HTIF_INIT_PARAM, p_logger) == 104 &&
                  offsetof(HTIF_INIT_PARAM, ht_mode) == 112 && offsetof(HTIF_INIT_PARAM, reserved3) == 116 &&
                  offsetof(HTIF_INIT_PARAM, m_setValueParam) == 128 &&
                  offsetof(HTIF_INIT_PARAM, m_setValueFunc) == 136,
              "HTIF_INIT_PARAM offsets");

// HTIF_DoHalftone / HTIF_DoConvertColor: one band share of one conversion.
// This is the part kolotone reads; kolocore may keep it inside a longer record
// of its own. Sample x of band row q of channel j lies at
// inputData[j] + q * bpl + x * bytes_for_next_pixel.
struct HTIF_DO_PARAM {
  const uint8_t* inputData[KOLO_INK_NUM_MAX];  // per channel of the image; null skips it
  int32_t inputChNum;                          // at most KOLO_INK_NUM_MAX
  int32_t bpl;                                 // bytes between band rows; 0: the band carries nothing
  int32_t h_data_size;                         // traced only
  const uint8_t* tagData;                      // tag-channel samples, or null
  int32_t tagStride;                           // bytes per tag row (tag pixel step: tagStride / width)
  int32_t width;                               // band width in pixels
  int32_t height;                              // traced only
  int32_t xOffset;                             // page column of the first pixel
  int32_t yOffset;                             // page row of the first band row (image rows)
  int32_t yExpand;                             // output rows per image row
  RECT_INFO clipRect;                          // page columns and image rows that carry data; right/bottom exclusive
  int32_t ccc_num;                             // colour-convert-channel bitmaps behind p_ccc_bandbmp; not read
  int32_t ccc_yOffset;                         // page row of the first colour-convert-channel row
  const BANDBMP_INFO2* p_ccc_bandbmp;          // one per colour-convert channel: *pp_bits, bytes_for_next_line
};

static_assert(sizeof(HTIF_DO_PARAM) == 240, "HTIF_DO_PARAM size");
static_assert(offsetof(HTIF_DO_PARAM, inputChNum) == 160 && offsetof(HTIF_DO_PARAM, bpl) == 164 &&
                  offsetof(HTIF_DO_PARAM, h_data_size) == 168 && offsetof(HTIF_DO_PARAM, tagData) == 176 &&
                  offsetof(HTIF_DO_PARAM, tagStride) == 184 && offsetof(HTIF_DO_PARAM, width) == 188 &&
                  offsetof(HTIF_DO_PARAM, height) == 192 && offsetof(HTIF_DO_PARAM, xOffset) == 196 &&
                  offsetof(HTIF_DO_PARAM, yOffset) == 200 && offsetof(HTIF_DO_PARAM, yExpand) == 204 &&
                  offsetof(HTIF_DO_PARAM, clipRect) == 208 && offsetof(HTIF_DO_PARAM, ccc_num) == 224 &&
                  offsetof(HTIF_DO_PARAM, ccc_yOffset) == 228 && offsetof(HTIF_DO_PARAM, p_ccc_bandbmp) == 232,
              "HTIF_DO_PARAM offsets");

// HTIF_DoHalftone / HTIF_DoConvertColor / HTIF_Remaind: where the step's
// lines go and what it produced. kolocore fills outputData and bufferHeight;
// kolotone writes the rest (and bufferHeight only when it is 0). outputData
// holds, per output ink of the conversion, bufferHeight lines of one ink line.
struct HTIF_DO_OUTPUT {
  uint8_t* outputData;
  int32_t bufferHeight;              // lines per ink block; 0 becomes 2
  int32_t outputLineNum;             // 0, 1 or 2
  int32_t outputHeadNum;             // 1
  int32_t outputLineSize;            // bytes of one line over the conversion's inks
  int32_t vPos;                      // page line of the first line produced
  int32_t inkNum;                    // the conversion's out_ink_num
  int32_t inkCode[KOLO_INK_NUM_MAX]; // its first inkNum entries: the conversion's ink codes
  int32_t inkOffset;                 // bytes from one ink block of outputData to the next
};

static_assert(sizeof(HTIF_DO_OUTPUT) == 120, "HTIF_DO_OUTPUT size");
static_assert(offsetof(HTIF_DO_OUTPUT, bufferHeight) == 8 && offsetof(HTIF_DO_OUTPUT, outputLineNum) == 12 &&
                  offsetof(HTIF_DO_OUTPUT, outputHeadNum) == 16 && offsetof(HTIF_DO_OUTPUT, outputLineSize) == 20 &&
                  offsetof(HTIF_DO_OUTPUT, vPos) == 24 && offsetof(HTIF_DO_OUTPUT, inkNum) == 28 &&
                  offsetof(HTIF_DO_OUTPUT, inkCode) == 32 && offsetof(HTIF_DO_OUTPUT, inkOffset) == 112,
              "HTIF_DO_OUTPUT offsets");

// HTIF_StartPage: a count followed, in the same block, by that many raster
// lines (32 bits each). Handed on unchanged to the colour engine.
struct HTIF_SWITCH_POS {
  int32_t count;
};

static_assert(sizeof(HTIF_SWITCH_POS) == 4, "HTIF_SWITCH_POS size");

// The raster lines that follow the count.
inline const int32_t* HtifSwitchLines(const HTIF_SWITCH_POS* pos) {
  return reinterpret_cast<const int32_t*>(pos + 1);
}

// Settings of the colour-table adjustment, part of the resource-cache record.
// Each array holds ink_num entries.
struct HT_LUT_ADJUST_SETTINGS {
  int32_t ink_num;
  int32_t* channel_codes;    // from the output colour order
  int32_t duty_num;          // ink_num again
  int32_t* multi_duty;
  int32_t reserved0;         // 0
  int32_t reserved1;         // 0
  int32_t* dg0;
  int32_t* dg255;
  double* channel_values;    // the adjuster's settings 8 and 9
  int32_t first_1616;        // first element of parameter 1616
  int32_t first_1619;        // first element of parameter 1619
};

static_assert(sizeof(HT_LUT_ADJUST_SETTINGS) == 72, "HT_LUT_ADJUST_SETTINGS size");
static_assert(offsetof(HT_LUT_ADJUST_SETTINGS, channel_codes) == 8 &&
                  offsetof(HT_LUT_ADJUST_SETTINGS, duty_num) == 16 &&
                  offsetof(HT_LUT_ADJUST_SETTINGS, multi_duty) == 24 &&
                  offsetof(HT_LUT_ADJUST_SETTINGS, reserved0) == 32 &&
                  offsetof(HT_LUT_ADJUST_SETTINGS, reserved1) == 36 && offsetof(HT_LUT_ADJUST_SETTINGS, dg0) == 40 &&
                  offsetof(HT_LUT_ADJUST_SETTINGS, dg255) == 48 &&
                  offsetof(HT_LUT_ADJUST_SETTINGS, channel_values) == 56 &&
                  offsetof(HT_LUT_ADJUST_SETTINGS, first_1616) == 64 &&
                  offsetof(HT_LUT_ADJUST_SETTINGS, first_1619) == 68,
              "HT_LUT_ADJUST_SETTINGS offsets");

// One adjusted colour table, kept for every later instance.
struct HT_CACHE_ENTRY {
  int32_t id;      // resource id
  int32_t size;    // bytes
  uint8_t* table;  // allocated by the kolotone instance that built it
};

static_assert(sizeof(HT_CACHE_ENTRY) == 16 && offsetof(HT_CACHE_ENTRY, table) == 8, "HT_CACHE_ENTRY layout");

constexpr int32_t kHtCacheEntryMax = 16;

// The resource-cache record that kolotone stores in kolocore's parameter
// store as parameter 1627, a byte array of kHtResourceCacheSize bytes, so
// that every instance reuses the tables the first one adjusted. It holds
// addresses, so it means something only inside one process; the store's
// value buffer comes from the allocator and is aligned for it.
struct HT_RESOURCE_CACHE {
  int32_t total_ink_switch;    // first element of parameter 820 when made (0 without one)
  int32_t ink_limit;           // first element of parameter 1628, -1 without one
  int32_t first_1613;          // first element of parameter 1613 (0 without one)
  HT_LUT_ADJUST_SETTINGS settings;
  int32_t cached_num;          // 0 to kHtCacheEntryMax
  int32_t edit_layers;         // edit layers using the record; the last one gone frees the tables
  HT_CACHE_ENTRY entries[kHtCacheEntryMax];
  int32_t payload_length;      // calibration payload
  const uint8_t* payload;      // into the store's value of parameter 1612
};

static_assert(sizeof(HT_RESOURCE_CACHE) == 368, "HT_RESOURCE_CACHE size");
static_assert(offsetof(HT_RESOURCE_CACHE, ink_limit) == 4 && offsetof(HT_RESOURCE_CACHE, first_1613) == 8 &&
                  offsetof(HT_RESOURCE_CACHE, settings) == 16 && offsetof(HT_RESOURCE_CACHE, cached_num) == 88 &&
                  offsetof(HT_RESOURCE_CACHE, edit_layers) == 92 && offsetof(HT_RESOURCE_CACHE, entries) == 96 &&
                  offsetof(HT_RESOURCE_CACHE, payload_length) == 352 &&
                  offsetof(HT_RESOURCE_CACHE, payload) == 360,
              "HT_RESOURCE_CACHE offsets");

constexpr int32_t kHtResourceCacheSize = static_cast<int32_t>(sizeof(HT_RESOURCE_CACHE));
