// The print-mode information of the sample printer s4: four inks (cyan,
// magenta, yellow, black), 720 x 720 dpi, the print modes photo (2 bits per
// pixel, repeat mode) and draft (1 bit per pixel), both ordered dither,
// diffuse (photo by error diffusion), each with RGB or CMYK input or RGB
// printed in gray, and photo-edit (photo with an ink limit and edited
// colour tables).
//
// It declares every parameter that the three libraries read, write or
// require, each scalar with a default. Where a value is a choice rather than
// a consequence of the printer, the comment beside it says what it means.
//
// Ink codes. The colour engine's ink set 1 holds the engine codes 1, 2, 3, 0
// in buffer order (C, M, Y, K). The lists of kolocore (284, 518, 519, 786,
// 787, 1596) carry host-level ink codes instead, which the host's job
// records name and which must be single codes from 200 to 3000 (3 is the tag
// channel, 218 and 219 have levels of their own): s4 uses
//   200 cyan, 201 magenta, 202 yellow, 203 black.
// A host code maps to the engine ink at the same position: position i of
// 786 (and 1596) is buffer position i of the engine's ink set, so 200 -> 1,
// 201 -> 2, 202 -> 3, 203 -> 0.
//
// Public ids. Ids of the legacy table keep their legacy public id. The
// per-ink levels keep the public ids that hosts use in custom-parameter
// records (624 to 627, 636, 639). Every other parameter gets 1000 + its
// internal id, which never meets a legacy public id.
#include <cstdint>
#include <string>
#include <vector>

#include "common/htif_records.h"
#include "core/params/param_ids.h"
#include "core/pmi/pmi_layout.h"
#include "tools/resgen/pmi_writer.h"
#include "tools/resgen/resgen.h"
#include "tools/resgen/s4_engine_ids.h"
#include "tools/resgen/s4_print_modes.h"

namespace resgen {
namespace {

constexpr int32_t kCyan = 200;
constexpr int32_t kMagenta = 201;
constexpr int32_t kYellow = 202;
constexpr int32_t kBlack = 203;
const std::vector<int32_t> kAllInks = {kCyan, kMagenta, kYellow, kBlack};
const std::vector<int32_t> kColorInks = {kCyan, kMagenta, kYellow};

constexpr int32_t kResolution = 720;
constexpr int32_t kDiffusionHalftoneType = 5;
constexpr int32_t kInt32Max = 0x7FFFFFFF;

// Shared tables of the print modes.
constexpr int32_t kTableAPhoto = 1;
constexpr int32_t kTableADraft = 2;
constexpr int32_t kTableCommon = 1;  // 0x40001004/{1}: values both print modes share
constexpr int32_t kTableKeyed = 2;   // 0x40001003/{2} and 0x40001004/{2}: no entries yet
constexpr int32_t kTableADiffuse = 3;
constexpr int32_t kTableDiffusion = 3;  // 0x40001004/{3}: the common values with error diffusion

// The colour reproductions the host passes, each the position of a colour
// document type in the halftone resource index: RGB input, and CMYK input,
// whose rows lead to the 4-D colour table.
constexpr int32_t kColorReproduction = 0;
constexpr int32_t kCmykColorReproduction = 3;
// RGB input printed in gray: the engine converts to luminance and lays the
// inks of the gray table.
constexpr int32_t kGrayColorReproduction = 7;

PmiParam Legacy(PmiParam p) { return p; }
PmiParam Own(PmiParam p) { return p.Public(1000 + p.id); }

// A path or folder taken from the INI file at creation; the host reads it.
PmiParam IniText(int32_t id, const char* name) { return Own(TextValue(id, name)).ReadOnly(); }

// An integer array that koloweave writes through the read callback's
// pointer: element 0 the value, element 1 the "set" flag. The default gives
// both elements their room.
PmiParam WriteBack(int32_t id, const char* name, int32_t value) {
  return Own(IntArray(id, name, {value, 0})).ReadOnly();
}

std::vector<PmiParam> Declarations() {
  using namespace param_id;
  std::vector<PmiParam> p;

  // --- Instance, INI values, print-mode selection ---------------------------
  p.push_back(Legacy(Scalar(kReinitialize, "reinitialize", 0)));
  // The print mode selected at creation: photo.
  p.push_back(Legacy(Scalar(kPrintMode, "print_mode_index", kS4PrintModePhoto)));
  p.push_back(Legacy(Scalar(kPrintModeCount, "print_mode_count", 0)).ReadOnly());
  p.push_back(Own(Scalar(kIdLimit, "param_id_limit", kParamIdLimit)).ReadOnly());
  p.push_back(IniText(kIniFolder, "ini_folder"));
  p.push_back(IniText(kIniPathPM, "pmi_path"));
  p.push_back(IniText(kIniPathHT, "halftone_library_path"));
  p.push_back(IniText(kIniPathHR, "halftone_resource_path"));
  p.push_back(IniText(kIniPathMW, "microweave_library_path"));
  p.push_back(IniText(kIniPathMR, "microweave_resource_path"));
  p.push_back(IniText(kIniPathUC, "ini_path_uc"));
  p.push_back(IniText(kIniPathCR, "command_resource_path"));
  p.push_back(IniText(kIniPathOR, "log_folder"));
  p.push_back(Own(Scalar(kLogLevel, "log_level", 0)).ReadOnly());
  p.push_back(IniText(kIniPathYS, "ini_path_ys"));
  p.push_back(IniText(kIniPathYR, "ini_path_yr"));
  p.push_back(IniText(kIniPathSL, "ini_path_sl"));
  p.push_back(IniText(kIniPathSR, "ini_path_sr"));
  p.push_back(IniText(kIniPathTM, "ini_path_tm"));
  p.push_back(IniText(kIniPathTR, "ini_path_tr"));
  p.push_back(IniText(kIniPathIB, "image_dump_folder"));
  p.push_back(IniText(kIniPathJM, "ini_path_jm"));
  // Halftone worker threads: one unless the INI file asks for more.
  p.push_back(Own(Scalar(kThreadNum, "ht_thread_num", 1)).ReadOnly());
  // Spool ring buffer in megabytes: none unless the INI file asks for one.
  p.push_back(Own(Scalar(kSpoolBufferSize, "mw_spool_buffer_size", 0)).ReadOnly());
  p.push_back(Own(Scalar(kCreationMark, "creation_mark", 0)).ReadOnly());
  p.push_back(Own(TextValue(kVersionText, "version_text")).ReadOnly());
  // Spool types: printer commands (0, 1), planes (2, 3) and raster packets
  // (6, 7).
  p.push_back(Own(IntArray(0x12F, "support_spool_func_type", {0, 1, 2, 3, 6, 7})).ReadOnly());
  p.push_back(Own(Scalar(0x134, "spool_func_type", 0).Range(0, 7)).ReadOnly());
  // Additional print-mode information: none unless the host names a folder.
  p.push_back(Legacy(TextValue(kAdditionalPmiFolder, "additional_pmi_folder")));

  // --- Limits of the job records --------------------------------------------
  // One image, one conversion, one out-group and one area per band: all a
  // page of the sample host needs.
  p.push_back(Own(Scalar(0x116, "support_image_info_max", 1).Range(1, 200)).ReadOnly());
  p.push_back(Own(Scalar(0x117, "support_conv_info_max", 1).Range(1, 200)).ReadOnly());
  p.push_back(Own(Scalar(0x118, "out_group_info_max", 1).Range(1, 3)).ReadOnly());
  p.push_back(Own(Scalar(0x119, "support_color_convert_channel_info_max", 0)).ReadOnly());
  p.push_back(Own(Scalar(kMaxAreaRecords, "support_area_info_max", 1).Range(1, 200)).ReadOnly());
  p.push_back(
      Own(Scalar(kMaxBandBitmapRecords, "support_bandbmp_info_max", 1).Range(1, 200)).ReadOnly());
  // Output ink codes a conversion may name: the groups ALL (100) and COLOR
  // (101) and the four single inks.
  p.push_back(Own(IntArray(0x11C, "support_ink_code", {100, 101, kCyan, kMagenta, kYellow, kBlack}))
                  .ReadOnly());
  // Input data types: RGB of 8 bits (1) and input already halftoned at the
  // print mode's bits (8); the print modes also take CMYK of 8 and 16 bits
  // (2, -2) and photo RGB of 16 bits (-1), given per print mode.
  p.push_back(Own(IntArray(kInputColorTypes, "support_input_data_type", {1, 8})).ReadOnly());
  // An RGB image is one channel of the group code 50, a CMYK image one of
  // the group code 51, a halftoned image one channel of the group code 100
  // (a plane per ink of 518).
  p.push_back(Own(IntArray(0x11E, "support_input_data_ch", {1})).ReadOnly());
  p.push_back(Own(IntArray(0x11F, "support_input_data_ch_code", {50, 51, 100})).ReadOnly());
  // Repeat printing: per print mode (photo only).
  p.push_back(Own(Scalar(0x120, "support_repeat_print", 0).Allowed({0, 1})).ReadOnly());
  // Host image resolutions, (x, y) pairs.
  p.push_back(Own(IntArray(0x129, "support_image_resolution",
                           {kResolution, kResolution, kResolution / 2, kResolution / 2}))
                  .ReadOnly());
  p.push_back(Own(IntArray(0x12A, "support_input_data_type_sub", {})).ReadOnly());

  // --- Page geometry, out-groups, one-pass layers ---------------------------
  // Paper sizes and margins are counted in 1/720 inch.
  p.push_back(Legacy(Scalar(kDerivedFactorX, "paper_unit_x", kResolution)).ReadOnly());
  p.push_back(Legacy(Scalar(kDerivedFactorY, "paper_unit_y", kResolution)).ReadOnly());
  // Margins: none; the host's image covers what it prints.
  p.push_back(Legacy(Scalar(0x203, "margin_top", 0)).ReadOnly());
  p.push_back(Own(Scalar(0x210, "margin_bottom", 0)).ReadOnly());
  p.push_back(Own(Scalar(0x211, "margin_right", 0)).ReadOnly());
  p.push_back(Own(Scalar(0x212, "margin_left", 0)).ReadOnly());
  p.push_back(Own(Scalar(kDerivedCondition, "paper_size_id", 0)));
  p.push_back(Own(Scalar(kDerivedValueX, "paper_size_x", 0)));
  p.push_back(Own(Scalar(kDerivedValueY, "paper_size_y", 0)));
  p.push_back(Legacy(Scalar(KRIDS32_PRT_RES_X, "KRIDS32_PRT_RES_X", kResolution)).ReadOnly());
  p.push_back(Legacy(Scalar(KRIDS32_PRT_RES_y, "KRIDS32_PRT_RES_y", kResolution)).ReadOnly());
  p.push_back(Own(Scalar(kOutGroupCount, "out_group_num", 1).Range(1, 3)).ReadOnly());
  p.push_back(Own(Scalar(kOnePassLayerMode, "one_pass_layer_mode", 0).Allowed({0, 1})).ReadOnly());
  p.push_back(Own(Scalar(kOnePassLayerSelect, "one_pass_layer_select", 0).Allowed({0, 1})).ReadOnly());
  p.push_back(Own(ByteArray(kOnePassLayerTable, "one_pass_layer_table")).ReadOnly());
  p.push_back(Own(Scalar(0x925, "page_width_dots", 0)).ReadOnly());
  p.push_back(Own(Scalar(0x926, "page_height_dots", 0)).ReadOnly());
  // Banner printing off: every page ends with its page-end commands.
  p.push_back(Legacy(Scalar(kBannerMode, "banner_print_mode", 0).Allowed({0, 1, 2})));

  // --- Ink sets -------------------------------------------------------------
  // The CMYK and RGB input channel codes (CMYK maps to 4 to 7; RGB to 0 to
  // 2, without the tag channel).
  p.push_back(Legacy(IntArray(0x204, "CMYKSET_ALL", {4, 5, 6, 7})).ReadOnly());
  p.push_back(Legacy(IntArray(0x205, "RGBSET_ALL", {0, 1, 2})).ReadOnly());
  p.push_back(Legacy(IntArray(kSourceInkSetAll, "INKSET_ALL_SRC", kAllInks)).ReadOnly());
  p.push_back(Legacy(IntArray(kSourceInkSetColor, "INKSET_COLOR_SRC", kColorInks)).ReadOnly());
  p.push_back(Legacy(IntArray(kInkList208, "INKSET_GROUP102_SRC", {})).ReadOnly());
  p.push_back(Own(IntArray(0x20B, "INKSET_GROUP52_SRC", {})).ReadOnly());
  p.push_back(Own(IntArray(KRIDS32_PRT_INKSET_ALL, "KRIDS32_PRT_INKSET_ALL", kAllInks)).ReadOnly());
  // The COLOR set: the chromatic inks, over which the average level runs.
  p.push_back(Own(IntArray(kInkSetColor, "KRIDS32_PRT_INKSET_COLOR", kColorInks)).ReadOnly());
  // No tinted-white ink.
  p.push_back(Own(IntArray(kInkSetTintedWhite, "KRIDS32_PRT_INKSET_TINTED_WHITE", {})).ReadOnly());
  p.push_back(Own(IntArray(0x63B, "ht_input_inkset", {})).ReadOnly());
  p.push_back(Own(IntArray(IDS32_H_OUT_INKSET_ALL, "IDS32_H_OUT_INKSET_ALL", kAllInks)).ReadOnly());

  // --- Ink levels, calibration, media profile -------------------------------
  // Full level (100 %, 1024/1024) for every ink; 400 % is the most the
  // halftone front takes.
  p.push_back(Legacy(IntArray(kInkLevelFixed, "ink_level_fixed", {1024, 1024, 1024, 1024})
                         .Range(0, 4096)));
  p.push_back(Own(IntArray(kInkLevelPercent, "ink_level_percent", {100, 100, 100, 100}).Range(0, 400))
                  .Public(624));
  p.push_back(Own(Scalar(kInkLevelAverage, "ink_level_color", 100).Range(0, 400)).Public(625));
  p.push_back(Own(Scalar(kInkLevel218, "ink_level_218", 100).Range(0, 400)).Public(626));
  p.push_back(Own(Scalar(kInkLevel219, "ink_level_219", 100).Range(0, 400)).Public(627));
  p.push_back(Legacy(TextValue(kBinaryPathA, "calib_table_path")));
  p.push_back(Legacy(ByteArray(kBinaryDataA, "calib_table_data")));
  p.push_back(Legacy(TextValue(kBinaryPathB, "binary_b_path")));
  p.push_back(Legacy(ByteArray(kBinaryDataB, "binary_b_data")));
  p.push_back(Own(ByteArray(kBinaryA, "calib_table")).ReadOnly());
  p.push_back(Own(ByteArray(kBinaryB, "binary_b")).ReadOnly());
  // No calibration resource and no media profile until the host sets them.
  p.push_back(Own(ByteArray(kCalibResource, "calib_resource")));
  p.push_back(Own(ByteArray(kMediaProfile, "media_profile")));
  p.push_back(Own(Scalar(kCalibMatch, "calib_profile_match", 0).Allowed({0, 1})).ReadOnly());

  // --- Halftone set-up (kolotone) --------------------------------------------
  // Ordered dither (halftone type 3); diffuse has error diffusion (5).
  p.push_back(Legacy(Scalar(0x600, "ht_type", 3)).ReadOnly());
  // No colour adjustment; the colour table's own gamma (-1).
  p.push_back(Legacy(Scalar(0x601, "brightness", 0).Range(-50, 50)));
  p.push_back(Legacy(Scalar(0x602, "contrast", 0).Range(-50, 50)));
  p.push_back(Legacy(Scalar(0x603, "saturation", 0).Range(-50, 50)));
  p.push_back(Legacy(Scalar(0x604, "r_strength", 0).Range(-50, 50)));
  p.push_back(Legacy(Scalar(0x605, "g_strength", 0).Range(-50, 50)));
  p.push_back(Legacy(Scalar(0x606, "b_strength", 0).Range(-50, 50)));
  p.push_back(Legacy(Scalar(0x607, "gamma", -1).Range(-1, -1).Range(50, 300)));
  p.push_back(Legacy(ByteArray(0x60D, "printer_id")));
  // The media of the halftone resource index: its first (plain paper).
  p.push_back(Own(Scalar(0x617, "media_type", 0)).ReadOnly());
  // One-pass layers: every conversion gets layer 0 (base 0, modulus 1).
  p.push_back(Own(Scalar(0x618, "layer_base", 0)).ReadOnly());
  p.push_back(Own(Scalar(0x623, "layer_modulus", 1).Range(1, kInt32Max)).ReadOnly());
  p.push_back(Own(Scalar(0x62F, "layer_shift", 0)).ReadOnly());
  p.push_back(Own(Scalar(0x630, "layer_offset", 0)).ReadOnly());
  p.push_back(Own(Scalar(0x64A, "layers_per_group", 1)).ReadOnly());
  p.push_back(Own(Scalar(0x61E, "ht_prt_resolution_x", kResolution)).ReadOnly());
  p.push_back(Own(Scalar(0x61F, "ht_prt_resolution_y", kResolution)).ReadOnly());
  p.push_back(
      Own(Scalar(IDS32_H_PRT_BIT_P_COLOR, "IDS32_H_PRT_BIT_P_COLOR", 1).Allowed({1, 2})).ReadOnly());
  // The engine's 4-ink set.
  p.push_back(Own(Scalar(0x621, "output_type", 1)).ReadOnly());
  p.push_back(Legacy(IntArray(kColorReproductions, "color_reproduction", {})).ReadOnly());
  p.push_back(Own(IntArray(0x624, "multi_duty_white_source", {})).ReadOnly());
  // Engine input types: CMYK 4, RGB 3 (with or without tag channel), other
  // kinds 100 + ink count.
  p.push_back(Own(Scalar(0x625, "engine_input_type_cmyk", 4)).ReadOnly());
  p.push_back(Own(Scalar(0x626, "engine_input_type_rgb4", 3)).ReadOnly());
  p.push_back(Own(Scalar(0x627, "engine_input_type_rgb3", 3)).ReadOnly());
  p.push_back(Own(Scalar(0x629, "engine_input_type_other", 104)).ReadOnly());
  p.push_back(Own(ByteArray(0x633, "user_spec_color")).ReadOnly());
  // No white print, so none of its reduction settings apply.
  p.push_back(Own(Scalar(0x63D, "white_print", 0)).ReadOnly());
  p.push_back(Own(Scalar(0x416, "white_print_output", 0)).ReadOnly());
  p.push_back(Own(IntArray(0x63E, "reduction_rate", {})).ReadOnly());
  p.push_back(Own(IntArray(0x63F, "reduction_w_min", {})).ReadOnly());
  p.push_back(Own(Scalar(0x640, "reduction_w_max_all", 0)).ReadOnly());
  p.push_back(Own(Scalar(0x641, "reduction_w_min_all", 0)).ReadOnly());
  p.push_back(Own(Scalar(0x642, "reduction_rate_all", 0)).ReadOnly());
  p.push_back(Own(Scalar(0x643, "reduction_dimension", 0)).ReadOnly());
  p.push_back(Own(IntArray(0x644, "reduction_target_color", {})).ReadOnly());
  p.push_back(Own(IntArray(0x645, "reduction_range_color", {})).ReadOnly());
  p.push_back(Own(Scalar(0x646, "reduction_color_idx", 0)).ReadOnly());
  p.push_back(Own(Scalar(0x647, "reduction_white_idx", 0)).ReadOnly());
  // No edit layer: the total-ink switch off, no ids to edit, no ink limit.
  p.push_back(Own(Scalar(0x334, "total_ink_switch", 0)).ReadOnly());
  p.push_back(Own(Scalar(0x64D, "resource_cache_word8", 0)).ReadOnly());
  p.push_back(Own(IntArray(0x650, "edit_resource_ids_a", {})).ReadOnly());
  p.push_back(Own(IntArray(0x651, "edit_resource_ids_b", {})).ReadOnly());
  p.push_back(Own(IntArray(0x652, "edit_resource_ids_c", {})).ReadOnly());
  p.push_back(Own(Scalar(0x653, "resource_cache_word52", 0)).ReadOnly());
  p.push_back(Own(IntArray(0x65C, "total_ink_limit", {}).Counts(1, 1, true)).Public(636));
  p.push_back(Own(IntArray(kColorReproductionChoice, "intchg_intent_type", {}).Counts(1, 1, true))
                  .Public(639));
  // Written by kolotone: its output colour order (up to 12 inks) and its
  // resource-cache record, empty until the first instance makes it.
  p.push_back(Own(ByteArray(kOutputColorOrder, "output_color_order").Counts(1, 12, true)).ReadOnly());
  p.push_back(Own(ByteArray(kResourceCacheRecord, "resource_cache_record")
                      .Counts(kHtResourceCacheSize, kHtResourceCacheSize, true))
                  .ReadOnly());

  // --- Job controller, output stages, ink amount ----------------------------
  // Printer commands only: no dot counting, no ink-amount estimate.
  p.push_back(Own(Scalar(kInkAmountModeCopy, "output_selector", 0).Allowed({0, 1, 2})));
  p.push_back(Own(ByteArray(IDU08_J_DOT_COUNT_VALUE, "IDU08_J_DOT_COUNT_VALUE")
                      .Counts(32, 32, true)
                      .Counts(96, 96, true))
                  .ReadOnly());
  p.push_back(Own(Scalar(KRIDS32_J_INKAMOUNT_CALC_MODE, "KRIDS32_J_INKAMOUNT_CALC_MODE", 0)
                      .Allowed({0, 1, 2})));
  p.push_back(Own(Scalar(KRIDS32_J_INKAMOUNT_SKIP_PIXEL, "KRIDS32_J_INKAMOUNT_SKIP_PIXEL", 0)
                      .Range(0, 255)));
  p.push_back(Own(IntArray(KRIDS32_J_INKAMOUNT_DATA, "KRIDS32_J_INKAMOUNT_DATA", {})).ReadOnly());
  // The job text (UTF-8) the host may set; type 6 sends it as UTF-16LE.
  p.push_back(Own(TextValue(kJobText, "job_text")));
  p.push_back(Own(IntArray(IDS32_PRT_INK_DROPLET_SIZE, "IDS32_PRT_INK_DROPLET_SIZE", {})).ReadOnly());
  p.push_back(Own(Scalar(0x31B, "repeat_mode_flag", 0).Allowed({0, 1})).ReadOnly());
  p.push_back(Own(Scalar(kRasterBlockStarted, "raster_block_started", 0).Allowed({0, 1})).ReadOnly());
  p.push_back(Own(ByteArray(0x927, "job_text_utf16")).ReadOnly());
  p.push_back(Own(Scalar(kJobTextUnits, "job_text_units", 0)).ReadOnly());
  // Raster packets (spool types 6 and 7): every ink in the order of the ink
  // set, with the packet ids 1 to 4; the aligned row width is set at every
  // page start.
  p.push_back(Own(IntArray(kPacketInks, "packet_ink_codes", kAllInks)).ReadOnly());
  p.push_back(Own(Scalar(kPacketInkCount, "packet_ink_count", 0)).ReadOnly());
  p.push_back(Own(Scalar(kPacketRowBytes, "packet_row_bytes", 0)));
  p.push_back(Own(IntArray(kPacketInkIds, "packet_ink_ids", {1, 2, 3, 4})).ReadOnly());
  p.push_back(Own(Scalar(0x330, "reserved_330", 0)).ReadOnly());

  // --- Microweave and printer commands (koloweave) --------------------------
  // Page-start flag source: 0 marks every page start.
  p.push_back(Legacy(Scalar(0x306, "page_start_flag_source", 0)).ReadOnly());
  p.push_back(Own(Scalar(0x32E, "ESCi_FORM", 0)).ReadOnly());
  p.push_back(Own(Scalar(0x901, "page_flag_byte", 0)).ReadOnly());
  // The base resolution of the command units: 2880 is a multiple of 720.
  p.push_back(WriteBack(kWeaveWriteBackSingle[0], "base_resolution", 2880));
  p.push_back(WriteBack(kWeaveWriteBackSingle[1], "base_per_resolution_x", 0));
  p.push_back(WriteBack(kWeaveWriteBackSingle[2], "base_per_resolution_y", 0));
  const char* const pair_names[] = {
      "cmd_page_start_flag", "cmd_zero_flag",   "cmd_page_flag",     "cmd_unit_paper",
      "cmd_unit_res_y",      "cmd_unit_res_x",  "cmd_margin_top",    "cmd_page_length",
      "cmd_paper_width",     "cmd_paper_height", "cmd_printable_height", "cmd_base_resolution"};
  for (size_t i = 0; i < sizeof(kWeaveWriteBackPair) / sizeof(kWeaveWriteBackPair[0]); ++i)
    p.push_back(WriteBack(kWeaveWriteBackPair[i], pair_names[i], 0));
  return p;
}

// Values that differ between the print modes, in each print mode's group.
PmiPrintMode Photo() {
  PmiPrintMode pm{kS4PrintModePhoto, kTableAPhoto, kTableKeyed, kTableCommon, {}};
  pm.values = {
      {0x11D, {1, -1, 2, -2, 8}},  // RGB or CMYK of 8 or 16 bits, or halftoned at 2 bits
      {0x120, {1}},      // repeat mode allowed
      {IDS32_H_PRT_BIT_P_COLOR, {2}},
      // Droplet sizes in picolitres for the ink estimate, per ink (C, M, Y,
      // K) the large, medium and small dot: the nominal dot sizes 16, 8, 4.
      {IDS32_PRT_INK_DROPLET_SIZE, {16, 8, 4, 16, 8, 4, 16, 8, 4, 16, 8, 4}},
  };
  return pm;
}

// Photo halftoned by error diffusion: the same dots and inputs, its own
// shared values for the halftone type.
PmiPrintMode Diffuse() {
  PmiPrintMode pm = Photo();
  pm.index = kS4PrintModeDiffuse;
  pm.table_a = kTableADiffuse;
  pm.table_c = kTableDiffusion;
  return pm;
}

// photo with a total-ink limit of 240 % (1628), so the front end limits the
// colour table through the edit layer, which edits the RGB colour resource
// (1616); with the calibration data and its media profile set by the host
// (1612, 1622) the table also goes through the data's device link. The duty
// factors (1555) and the output ink set (1596) are the adjustment's.
PmiPrintMode PhotoEdit() {
  PmiPrintMode pm = Photo();
  pm.index = kS4PrintModePhotoEdit;
  pm.values.push_back({0x65C, {240}});
  pm.values.push_back({0x650, {kS4ColorResourceId}});
  pm.values.push_back({param_id::kInkLevelFixed, {1024, 1024, 1024, 1024}});
  pm.values.push_back({IDS32_H_OUT_INKSET_ALL, kAllInks});
  return pm;
}

PmiPrintMode Draft() {
  PmiPrintMode pm{kS4PrintModeDraft, kTableADraft, kTableKeyed, kTableCommon, {}};
  pm.values = {
      {0x11D, {1, 2, -2, 8}},  // RGB of 8 bits, CMYK of 8 or 16 bits, or halftoned at 1 bit
      {0x120, {0}},  // no repeat mode
      {IDS32_H_PRT_BIT_P_COLOR, {1}},
      // One dot size, the large one, per ink.
      {IDS32_PRT_INK_DROPLET_SIZE, {16, 16, 16, 16}},
  };
  return pm;
}

}  // namespace

void WriteS4PrintModeInformation(const std::string& folder) {
  PmiDocument d;
  d.kind = "PMID";
  d.version = 1;
  d.params = Declarations();
  d.print_modes = {Photo(), Draft(), Diffuse(), PhotoEdit()};
  const std::vector<int32_t> reproductions = {kColorReproduction, kCmykColorReproduction, kGrayColorReproduction};
  d.tables_a = {
      {kTableAPhoto, {{kPmColorReproductionId, reproductions}}},
      {kTableADraft, {{kPmColorReproductionId, reproductions}}},
      {kTableADiffuse, {{kPmColorReproductionId, reproductions}}},
  };
  // What both print modes share: resolutions, halftone type, media, the
  // engine's ink set and the ink lists.
  d.tables_bc = {
      {kTableCommon,
       {{KRIDS32_PRT_RES_X, {kResolution}},
        {KRIDS32_PRT_RES_y, {kResolution}},
        {0x61E, {kResolution}},
        {0x61F, {kResolution}},
        {0x600, {3}},
        {0x617, {0}},
        {0x621, {1}},
        {param_id::kSourceInkSetAll, kAllInks},
        {param_id::kSourceInkSetColor, kColorInks},
        {KRIDS32_PRT_INKSET_ALL, kAllInks},
        {param_id::kInkSetColor, kColorInks},
        {IDS32_H_OUT_INKSET_ALL, kAllInks},
        // Only photo-edit limits and edits.
        {param_id::kInkLevelFixed, {1024, 1024, 1024, 1024}},
        {0x650, {}},
        {0x65C, {}}}},
      {kTableKeyed, {}},
  };
  PmiTable diffusion = d.tables_bc[0];
  diffusion.index = kTableDiffusion;
  for (auto& value : diffusion.values)
    if (value.first == 0x600) value.second = {kDiffusionHalftoneType};
  d.tables_bc.push_back(diffusion);
  d.tables_b = {kTableKeyed};
  // Every per-print-mode id: applied at selection and open to the host.
  d.value_ids = {0x11D,
                 0x120,
                 IDS32_H_PRT_BIT_P_COLOR,
                 IDS32_PRT_INK_DROPLET_SIZE,
                 kPmColorReproductionId,
                 KRIDS32_PRT_RES_X,
                 KRIDS32_PRT_RES_y,
                 0x61E,
                 0x61F,
                 0x600,
                 0x617,
                 0x621,
                 param_id::kSourceInkSetAll,
                 param_id::kSourceInkSetColor,
                 KRIDS32_PRT_INKSET_ALL,
                 param_id::kInkSetColor,
                 IDS32_H_OUT_INKSET_ALL,
                 param_id::kInkLevelFixed,
                 0x650,
                 0x65C};
  d.info_ids = d.value_ids;
  BuildPmi(d).SaveFile(folder + "/" + kS4PrintModeInformationName);
}

}  // namespace resgen
