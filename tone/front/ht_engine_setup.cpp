/*
 * Turns the print parameters into the engine's records, sends the white-print values to an
 * existing engine, and later decides whether new parameters call for a fresh setup.
 * FillEngineRecords fills the image, halftone and option records in that order and keeps copies of
 * the values of varying length in the CHtSetup object. CheckReInit reads the parameters again and
 * compares them with those records and copies, so a setting added to the filling also needs its
 * comparison. A factory that can be replaced at run time creates the setup objects.
 */
#include "tone/front/ht_engine_setup.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "common/byte_reader.h"
#include "tone/front/ht_interface.h"
#include "tone/front/ht_param.h"
#include "tone/front/ht_param_ids.h"

namespace {

constexpr int32_t kDutyMax = 4096;
// RGB input under the gray colour reproduction: the engine's gray conversion.
constexpr int32_t kGrayIntent = 7;
constexpr int32_t kRgbInputType = 3;
// A duty of 1024 is a factor of one; with the limit of 4096, a duty can reach four times that.
constexpr int32_t kDutyUnit = 1024;
constexpr int32_t kCccRecordMax = CHtInterface::kCccRecordMax;
constexpr char kColorControlError[] = "HT: color control parameter error\n";
constexpr char kSpotColorError[] = "HT: spot color table error\n";

// Returns null when memory runs out, and MakeHtSetup passes that on, so its callers must test the
// result.
std::unique_ptr<CHtSetup> MakeStandardSetup() { return std::unique_ptr<CHtSetup>(new (std::nothrow) CHtSetup); }

// Atomic, so one thread may bind another factory while a second one is creating a setup.
std::atomic<HtSetupFactory> g_setup_factory{&MakeStandardSetup};

// The first element of an id; false when it has none.
bool First(const CHtParam& param, int32_t id, int32_t* value) {
  const int32_t* values = nullptr;
  int32_t count = 0;
  // The target is written only on success; after a false result it still holds its former value.
  if (HtReadInts(param, id, &values, &count) != KOLO_OK || count < 1) return false;
  *value = values[0];
  return true;
}

// The engine copies each option block by the size its first bytes give: a
// value shorter (or longer) than that size is refused here, so the copy
// never reads past the value. An empty value is no block.
bool PrinterIdFits(const uint8_t* id, int32_t length) {
  if (length == 0) return true;
  // The size byte does not count itself or the byte before it: a size of 5 needs a length of 7.
  // The length is tested first, so the size byte is read only when it exists.
  if (id[0] == 0x20) return length >= 2 && static_cast<int64_t>(id[1]) + 2 == length;
  // Here the size takes two bytes, low byte first, and three leading bytes are not counted: 0x2C
  // 0x01 is 300 and needs a length of 303.
  if (id[0] == 0x30) return length >= 3 && static_cast<int64_t>(LoadLe16(id + 1)) + 3 == length;
  return true;  // no size of its own: the engine refuses it
}

// The first four bytes give the size of the whole table, themselves included, so a table of 260
// bytes must begin with 260.
bool CalibTableFits(const uint8_t* table, int32_t length) {
  return length == 0 || (length >= 4 && LoadLe32(table) == static_cast<uint32_t>(length));
}

// The first byte times the 16-bit number at offset 2, plus four leading bytes, must give the
// length exactly: 3 and 10 need 34 bytes.
bool SpotColorsFit(const uint8_t* table, int32_t length) {
  return length == 0 || (length >= 4 && static_cast<int64_t>(table[0]) * LoadLe16(table + 2) + 4 == length);
}

// The engine input type of the image: the first element of the parameter
// its kind and channel count select (none for tag images).
KOLO_RESULT EngineInputType(CHtInterface& ht, const CHtParam& param, const IMAGE_INFO& image, bool report,
                            int32_t* type) {
  const int32_t n = image.data_ch_num;
  int32_t id = 0;
  switch (image.data_type) {
    case KOLO_DATA_TYPE_RGB:
    case KOLO_DATA_TYPE_RGB16:
      if (n != 3 && n != 4) return KOLO_ERR_PARAM_NOT_SUPPORT;
      // Three-channel and four-channel RGB images have separate parameters; other channel counts
      // have been refused by now.
      id = n == 3 ? ht_param::kInputTypeRgb3 : ht_param::kInputTypeRgb4;
      break;
    case KOLO_DATA_TYPE_CMYK:
    case KOLO_DATA_TYPE_CMYK16:
      if (n != 4 && n != 5) return KOLO_ERR_PARAM_NOT_SUPPORT;
      id = ht_param::kInputTypeCmyk;
      break;
    case KOLO_DATA_TYPE_INK_DIRECT:
    case KOLO_DATA_TYPE_INK_DIRECT16:
    case 7:
    case KOLO_HALFTONE_DIRECT:
      id = ht_param::kInputTypeOther;
      break;
    // Mono images need no parameter, so a parameter set without input types still works for them.
    case KOLO_DATA_TYPE_MONO:
    case KOLO_DATA_TYPE_MONO16:
      *type = 0;
      return KOLO_OK;
    default:
      if (report) ht.WriteError("HT: input type is wrong\n");
      return KOLO_ERR_PARAM_NOT_SUPPORT;
  }
  const int32_t* values = nullptr;
  int32_t count = 0;
  const KOLO_RESULT result = HtReadInts(param, id, &values, &count);
  if (result != KOLO_OK) return result;
  // An id that can be read but has no elements is an error too, because there would be no type to
  // hand to the engine.
  if (count < 1) return KOLO_ERR_PARAM;
  *type = values[0];
  return KOLO_OK;
}

// Used both to fill the record and by InputChanged to compare it, so the two cannot drift apart.
int32_t PixelOffset(const IMAGE_INFO& image) {
  return image.data_type == KOLO_HALFTONE_DIRECT ? 1 : image.bytes_for_next_pixel;
}

// The colour adjustment fields in the order of ht_param::kColorAdjust.
void ColorAdjustFields(QCE_COLOR_ADJ& c, int32_t* fields[7]) {
  // The pointers lead into the caller's record: FillOption writes through them and
  // ColorAdjustChanged reads through them. They must not outlive the record.
  int32_t* all[7] = {&c.gamma, &c.brightness, &c.contrast, &c.saturation, &c.r_strength, &c.g_strength, &c.b_strength};
  std::copy(all, all + 7, fields);
}

}  // namespace

CHtSetup::~CHtSetup() = default;

// A null factory brings back the standard one. Setups that already exist are not affected.
void BindHtSetup(HtSetupFactory factory) { g_setup_factory.store(factory != nullptr ? factory : &MakeStandardSetup); }

std::unique_ptr<CHtSetup> MakeHtSetup() { return g_setup_factory.load()(); }

// ---------------------------------------------------------------------------
// Engine records

KOLO_RESULT CHtSetup::FillEngineRecords(CHtInterface& ht, const CHtParam& param) {
  const IMAGE_INFO* image = param.ConversionImage();
  if (image == nullptr || param.Conversion() == nullptr) return KOLO_ERR_PARAM;
  HT_ENGINE_RECORDS& records = ht.Records();
  // InputChanged later compares the channel count with this copy.
  image_ch_num_ = image->data_ch_num;
  records.create_mode = QCE_CREATE_MODE_HALFTONE;

  int32_t input_type = 0;
  KOLO_RESULT result = EngineInputType(ht, param, *image, true, &input_type);
  if (result != KOLO_OK) {
    ht.WriteError("HT: input type error\n");
    return result;
  }
  // Must be set before FillHalftone runs, which reads it to recognise the gray conversion.
  records.image.input_type = input_type;
  records.image.element_size = 1;
  records.image.pixel_offset = PixelOffset(*image);
  // This is also the step with which CopySlot writes tags: 1 places a tag on each pixel, 0 turns
  // the copying of tags off.
  records.image.intent_offset = ht.TagFlag() != 0 ? 1 : 0;
  records.image.h_size_max = image->image_size_x;

  result = FillHalftone(ht, param);
  if (result != KOLO_OK) return result;
  result = FillOption(ht, param);
  if (result != KOLO_OK) return result;
  if (ht.SetupServices(&records.services) != KOLO_OK) {
    ht.WriteError("HT: callback pointer error\n");
    return KOLO_ERR_PARAM;
  }
  try {
    // The copies serve the later comparison. Running out of memory here becomes an error code, and
    // the half-made list is dropped.
    CopyColorConvertChannels(param);
  } catch (const std::bad_alloc&) {
    ccc_.clear();
    return KOLO_ERR_MEMORY;
  }
  return KOLO_OK;
}

KOLO_RESULT CHtSetup::FillHalftone(CHtInterface& ht, const CHtParam& param) {
  QCE_HALFTONE& h = ht.Records().halftone;
  // Pairs each parameter with the record field it fills. HalftoneChanged has a matching table, and
  // a setting added here belongs there as well.
  const struct {
    int32_t id;
    int32_t* field;
  } reads[] = {
      {ht_param::kOutputType, &h.output_type},     {ht_param::kMediaType, &h.media_type},
      {ht_param::kHtType, &h.ht_type},             {ht_param::kHResolution, &h.h_resolution},
      {ht_param::kVResolution, &h.v_resolution},   {ht_param::kBitPerColor, &h.bit_per_color},
  };
  // The print-mode information defines every one of these; one without a
  // value is a broken print mode, not a zero.
  for (const auto& read : reads) {
    if (!First(param, read.id, read.field)) {
      ht.WriteError("HT: GetValue(%d) value can't get\n", read.id);
      return KOLO_ERR_PMI;
    }
  }
  h.intent_type = param.Conversion()->color_reproduction;
  h.cm_sub_type = param.CmmSubtypeProper();
  h.ht_sub_type = 0;
  h.v_expansion = 1;

  if (ht.IsConvertOnly()) {
    // Colour conversion keeps the image's own resolution, so the ratio check further down does not
    // apply to it.
    h.h_expansion = 1;
    // The gray conversion hands out the gray table's 16-bit amounts, every
    // other conversion 8-bit ink values; the ink lines are sized by it.
    const bool gray = h.intent_type == kGrayIntent && ht.Records().image.input_type == kRgbInputType;
    ht.Records().bits_per_pixel = gray ? 16 : 8;
    return KOLO_OK;
  }
  // Only whole expansions: an image of more resolution than the printer
  // (a ratio below one) is refused.
  const int32_t image_res = param.ConversionImage()->image_res_x;
  // The ratio is held in tenths, multiplied in 64 bits. 1200 over 600 gives 20, an expansion of 2;
  // 1500 over 600 gives 25 and is cut to 2 as well; 300 over 600 gives 5 and is refused. An image
  // without a resolution counts as 0 and is refused too.
  const int64_t ratio = image_res > 0 ? static_cast<int64_t>(h.h_resolution) * 10 / image_res : 0;
  if (ratio < 10) {
    ht.WriteError("HT: input resolution error\n");
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  h.h_expansion = static_cast<int32_t>(ratio / 10);
  ht.Records().bits_per_pixel = h.bit_per_color;
  return KOLO_OK;
}

KOLO_RESULT CHtSetup::FillOption(CHtInterface& ht, const CHtParam& param) {
  const CONV_INFO& conversion = *param.Conversion();
  // Custom parameters are checked before the option record is touched, so an id that is not
  // accepted stops the setup early.
  if (conversion.p_custom_param != nullptr)
    for (int32_t i = 0; i < conversion.custom_param_num; ++i)
      if (!CHtParam::IsAcceptedCustomId(conversion.p_custom_param[i].param_id)) {
        ht.WriteError("HT: CUSTOM_PARAM ID error\n");
        return KOLO_ERR_PARAM_OUTRANGE;
      }

  HT_ENGINE_RECORDS& records = ht.Records();
  // The defaults must be loaded first: the steps after this overwrite single fields, and fields
  // without a parameter keep the engine's default.
  const int32_t code = ht.Proxy().GetDefaultValue(&records.option);
  if (code != 0) {
    ht.WriteError("HT: Can't get default value\n");
    return HtMapEngineCode(code);
  }
  // No option block has a size yet; the lengths are entered together with the pointers further on.
  records.blocks = {0, 0, 0};

  int32_t* fields[7];
  ColorAdjustFields(records.option.color_adj, fields);
  for (int32_t k = 0; k < 7; ++k) {
    const int32_t* values = nullptr;
    int32_t count = 0;
    const KOLO_RESULT result = HtReadInts(param, ht_param::kColorAdjust[k], &values, &count);
    // All seven adjustments must have a value. A failed read returns its own error, an empty value
    // the out-of-range one.
    if (result != KOLO_OK || count < 1) {
      ht.WriteError(kColorControlError);
      return result != KOLO_OK ? result : KOLO_ERR_PARAM_OUTRANGE;
    }
    *fields[k] = values[0];
  }

  KOLO_RESULT result = FillOptionValues(ht, param);
  if (result != KOLO_OK) return result;
  return FillSpotColors(ht, param);
}

KOLO_RESULT CHtSetup::FillOptionValues(CHtInterface& ht, const CHtParam& param) {
  QCE_OPTION& option = ht.Records().option;
  HT_OPTION_BLOCKS& blocks = ht.Records().blocks;
  auto fail = [&ht](KOLO_RESULT result) {
    ht.WriteError(kColorControlError);
    return result;
  };
  // Keeps the bytes as integers, so that one copy type and one comparison serve both byte and
  // integer values.
  auto copy_bytes = [](ValueCopy* copy, const uint8_t* bytes, int32_t length) {
    copy->count = length;
    copy->values.assign(bytes, bytes + length);
  };

  try {
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    KOLO_RESULT result = HtReadBytes(param, ht_param::kPrinterId, &bytes, &length);
    if (result != KOLO_OK) return fail(result);
    // The size is checked before the pointer enters the record, so a block that does not fit never
    // reaches the engine.
    if (!PrinterIdFits(bytes, length)) return fail(KOLO_ERR_PARAM_OUTRANGE);
    copy_bytes(&printer_id_, bytes, length);
    // The record points to the parameter's own bytes, not to the copy just made, so param must
    // stay alive until the engine has taken over the block.
    option.printer_id = bytes;
    blocks.printer_id = length;

    result = HtReadBytes(param, ht_param::kCalibTable, &bytes, &length);
    if (result != KOLO_OK) return fail(result);
    if (!CalibTableFits(bytes, length)) return fail(KOLO_ERR_PARAM_OUTRANGE);
    copy_bytes(&calib_table_, bytes, length);
    option.calib_table = bytes;
    blocks.calib_table = length;
    if (length > 0) ht.Trace().DumpBinary("_CB", bytes, length);

    result = FillMultiDuty(ht, param);
    if (result != KOLO_OK) return fail(result);

    const int32_t* values = nullptr;
    int32_t count = 0;
    result = HtReadInts(param, ht_param::kIntchgIntentType, &values, &count);
    if (result != KOLO_OK) return fail(result);
    intchg_intent_.count = count;
    intchg_intent_.values.assign(values, values + count);
    // Without an element the field becomes -1, which replaces the default loaded earlier.
    option.intchg_intent_type = count > 0 ? values[0] : -1;
  } catch (const std::bad_alloc&) {
    return fail(KOLO_ERR_MEMORY);
  }
  return KOLO_OK;
}

KOLO_RESULT CHtSetup::FillMultiDuty(CHtInterface& ht, const CHtParam& param) {
  const int32_t* duty = nullptr;
  int32_t duty_num = 0;
  KOLO_RESULT result = HtReadInts(param, ht_param::kMultiDuty, &duty, &duty_num);
  if (result != KOLO_OK) return result;
  multi_duty_.count = duty_num;
  // The duty is kept as read, before any scaling for white, because OptionValuesChanged compares
  // it with the raw parameter.
  multi_duty_.values.assign(duty, duty + duty_num);

  // A tinted-white conversion takes its own source, scaled by the duty where
  // the duty has a value for that ink.
  std::vector<int64_t> values(duty, duty + duty_num);
  if (param.InputImageIsWhite() == 1) {
    const int32_t* white = nullptr;
    int32_t white_num = 0;
    result = HtReadInts(param, ht_param::kMultiDutyWhite, &white, &white_num);
    if (result != KOLO_OK) return result;
    // Without white values nothing is written, and the option keeps the engine's defaults.
    if (white_num == 0) return KOLO_OK;
    values.assign(white, white + white_num);
    // With a white value of 512 and a duty of 2048 the result is 512 * 2048 / 1024 = 1024. The
    // 64-bit type holds the product before the division. White values beyond the end of the duty
    // list stay unscaled.
    for (int32_t i = 0; i < white_num && i < duty_num; ++i) values[i] = values[i] * duty[i] / kDutyUnit;
  }

  // Value i belongs to the i-th ink of INKSET_ALL(prt) and goes to that
  // ink's position; the engine has room for kQceInkMax positions.
  const HT_INK_LIST& prt = ht.Inks().prt;
  int32_t* multi_duty = ht.Records().option.multi_duty;
  size_t i = 0;
  for (int32_t k = 0; k < prt.count && i < values.size(); ++k) {
    // An empty position takes no value. With codes 5, -1, 7 and values 100, 200, position 0 gets
    // 100 and position 2 gets 200.
    if (prt.codes[k] < 0) continue;
    const int64_t value = values[i++];
    // An ink beyond the engine's positions still uses up its value, though the value is dropped.
    // Those that are stored are limited to 0 to 4096.
    if (k < kQceInkMax) multi_duty[k] = static_cast<int32_t>(std::clamp<int64_t>(value, 0, kDutyMax));
  }
  return KOLO_OK;
}

// Starts by removing the former table from both the setup and the record, so no pointer to the
// cleared vector remains if this ends early.
KOLO_RESULT CHtSetup::FillSpotColors(CHtInterface& ht, const CHtParam& param) {
  QCE_OPTION& option = ht.Records().option;
  spot_colors_.clear();
  has_spot_colors_ = false;
  option.user_spec_color = nullptr;
  ht.Records().blocks.user_spec_color = 0;

  const uint8_t* bytes = nullptr;
  int32_t length = 0;
  const KOLO_RESULT result = HtReadBytes(param, ht_param::kSpotColorTable, &bytes, &length);
  if (result != KOLO_OK) {
    ht.WriteError(kSpotColorError);
    return result;
  }
  if (length == 0) return KOLO_OK;
  try {
    // Unlike the printer id and calibration table, this block is handed to the engine from the
    // setup's own copy, so the vector must not change while the record points to it.
    spot_colors_.assign(bytes, bytes + length);
  } catch (const std::bad_alloc&) {
    ht.WriteError(kSpotColorError);
    return KOLO_ERR_MEMORY;
  }
  // Set even when the engine gets no table, because SpotColorsChanged must know that one was
  // present.
  has_spot_colors_ = true;
  ht.Trace().DumpBinary("_USC", spot_colors_.data(), length);
  // Only tag data select spot colours; without it the engine gets none.
  if (ht.TagFlag() == 0) return KOLO_OK;
  // The layout matters only for a table that is handed over, so without tag data it goes
  // unchecked.
  if (!SpotColorsFit(spot_colors_.data(), length)) {
    ht.WriteError(kSpotColorError);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  option.user_spec_color = spot_colors_.data();
  ht.Records().blocks.user_spec_color = length;
  return KOLO_OK;
}

// Stores one copy per record, even for a record without usable pairs, so that the number of
// records can be compared later. The values are kept as given, not cut to a byte as in
// SetupColorConvertChannels.
void CHtSetup::CopyColorConvertChannels(const CHtParam& param) {
  const int32_t count = std::min(param.CccNum(), kCccRecordMax);
  ccc_.assign(static_cast<size_t>(std::max(count, 0)), CccCopy{});
  for (int32_t i = 0; i < count; ++i) {
    const CCC& source = param.Ccc()[i];
    CccCopy& copy = ccc_[static_cast<size_t>(i)];
    copy.image_index = source.image_index;
    const int32_t entries = CHtInterface::CccEntries(source);
    copy.conv_index.assign(source.p_conv_info_index, source.p_conv_info_index + entries);
    copy.value.assign(source.p_color_conv_ch_value, source.p_color_conv_ch_value + entries);
  }
}

// ---------------------------------------------------------------------------
// White print

KOLO_RESULT CHtSetup::SetWhitePrint(CHtInterface& ht, const CHtParam& param) {
  // A missing or unreadable switch counts as off and leaves the engine's white settings untouched.
  if (HtFirstInt(param, ht_param::kWhitePrint, 0) != 1) return KOLO_OK;

  const int32_t output_choice = HtFirstInt(param, ht_param::kWhitePrintOutput, -1);
  // Choice 1 becomes 0 and choice 2 stays 2; any other choice, or none, becomes 1.
  const int32_t output = output_choice == 1 ? 0 : output_choice == 2 ? 2 : 1;

  // Up to max elements of an id into dst; false when it has none.
  auto read = [&param](int32_t id, int32_t* dst, int32_t max) {
    const int32_t* values = nullptr;
    int32_t count = 0;
    if (HtReadInts(param, id, &values, &count) != KOLO_OK || count < 1) return false;
    // Elements beyond the room in the target are ignored. With fewer elements, the rest keeps the
    // zeros of the initial value.
    std::copy(values, values + std::min(count, max), dst);
    return true;
  };

  QCE_W_PRINT_CALC_W calc = {};
  bool has_calc = read(ht_param::kReductionRate, calc.reduction_rate, kQceInkMax);
  // One missing value is enough to drop the whole group: has_calc stays false once a read has
  // failed, and the structure is then not sent.
  has_calc = read(ht_param::kReductionWMin, calc.reduction_w_min, kQceInkMax) && has_calc;
  has_calc = read(ht_param::kReductionWMaxAll, &calc.w_max, 1) && has_calc;
  has_calc = read(ht_param::kReductionWMinAll, &calc.w_min, 1) && has_calc;
  has_calc = read(ht_param::kReductionRateAll, &calc.rate, 1) && has_calc;

  QCE_W_PRINT_REDUCTION_INK reduction = {};
  bool has_reduction = read(ht_param::kReductionTargetColor, reduction.target_color, 4);
  has_reduction = read(ht_param::kReductionRangeColor, reduction.range_color, 4) && has_reduction;
  int32_t table_size = 0;
  if (has_reduction) {
    reduction.dimension = HtFirstInt(param, ht_param::kReductionDimension, 0);
    reduction.reduction_color_idx = HtFirstInt(param, ht_param::kReductionColorIdx, 0);
    reduction.reduction_white_idx = HtFirstInt(param, ht_param::kReductionWhiteIdx, 0);
    // A table already kept by the interface is used again. Otherwise it is fetched once from the
    // resource manager, handed to the interface to keep, and read back from there, so both paths
    // use the same stored pointer.
    const uint8_t* table = ht.ReductionTable(&table_size);
    if (table == nullptr && ht.Resources() != nullptr) {
      void* data = ht.Resources()->Get(CResourceManager::kReductionTableKey, 0, &table_size);
      ht.KeepReductionTable(static_cast<uint8_t*>(data), table_size);
      table = ht.ReductionTable(&table_size);
    }
    // Reduction was asked for by the parameters, so a missing table ends the setup instead of
    // silently printing without it.
    if (table == nullptr || table_size <= 0) return KOLO_ERR_INTERNAL;
    reduction.reduction_table = table;
  }

  const struct {
    int32_t kind;
    const void* value;
    bool wanted;
  } values[] = {
      {QCE_LUT_ADJUST_W_PRINT_OUTPUT, &output, true},
      {QCE_LUT_ADJUST_W_PRINT_CALC_W, &calc, has_calc},
      {QCE_LUT_ADJUST_W_PRINT_REDUCTION_INK, &reduction, has_reduction},
  };
  // The values go out in the order of the table. The first one the engine refuses ends the loop,
  // while those sent before it remain set.
  for (const auto& v : values) {
    if (!v.wanted) continue;
    const int32_t code = ht.Proxy().SetValue(ht.Engine(), v.kind, v.value, table_size);
    if (code != 0) {
      ht.WriteError("HT: Halftone Module SetValue(%d) Error(%d:%d)\n", v.kind, code, ht.Proxy().GetLastError());
      return HtMapEngineCode(code);
    }
  }
  return KOLO_OK;
}

// ---------------------------------------------------------------------------
// Re-initialisation check

KOLO_RESULT CHtSetup::CheckReInit(CHtInterface& ht, const CHtParam& param, int32_t* need) {
  if (need == nullptr) return KOLO_ERR_PARAM;
  // The chain stops at the first difference, so later checks and the messages they may log do not
  // run.
  const bool changed = HalftoneChanged(ht, param) || InputChanged(ht, param) || FolderChanged(ht, param) ||
                       ColorAdjustChanged(ht, param) || OptionValuesChanged(param) ||
                       ColorConvertChannelsChanged(param) || SpotColorsChanged(param);
  *need = changed ? 1 : 0;
  return KOLO_OK;
}

bool CHtSetup::HalftoneChanged(CHtInterface& ht, const CHtParam& param) const {
  const QCE_HALFTONE& h = ht.Records().halftone;
  const struct {
    int32_t id;
    int32_t field;
  } settings[] = {
      {ht_param::kHResolution, h.h_resolution}, {ht_param::kVResolution, h.v_resolution},
      {ht_param::kMediaType, h.media_type},     {ht_param::kHtType, h.ht_type},
      {ht_param::kOutputType, h.output_type},   {ht_param::kBitPerColor, h.bit_per_color},
  };
  int32_t value = 0;
  // A setting that can no longer be read counts as a change, like one with another value.
  for (const auto& s : settings)
    if (!First(param, s.id, &value) || value != s.field) return true;
  if (param.Conversion() == nullptr || param.Conversion()->color_reproduction != h.intent_type) return true;
  if (param.CmmSubtypeProper() != h.cm_sub_type) return true;

  int32_t expected = 1;
  if (!ht.IsConvertOnly()) {
    const IMAGE_INFO* image = param.ConversionImage();
    if (image == nullptr || image->image_res_x <= 0) return true;
    First(param, ht_param::kHResolution, &value);
    // Works in tenths as FillHalftone does. That function stores 1 or more, so a ratio of 5,
    // turned into -1, always counts as a change, and so does one that comes out as 0.
    const int64_t e = static_cast<int64_t>(value) * 10 / image->image_res_x;
    expected = e == 5 ? -1 : static_cast<int32_t>(e / 10);
  }
  return expected != h.h_expansion;
}

bool CHtSetup::InputChanged(CHtInterface& ht, const CHtParam& param) const {
  const QCE_IMAGE& stored = ht.Records().image;
  const IMAGE_INFO* image = param.ConversionImage();
  if (image == nullptr || image->data_ch_num != image_ch_num_) return true;
  int32_t input_type = 0;
  // Passes false for reporting, so an unknown data type leads to a change without an error message
  // of its own.
  if (EngineInputType(ht, param, *image, false, &input_type) != KOLO_OK || input_type != stored.input_type)
    return true;
  return image->image_size_x != stored.h_size_max || stored.element_size != 1 ||
         PixelOffset(*image) != stored.pixel_offset;
}

bool CHtSetup::FolderChanged(CHtInterface& ht, const CHtParam& param) const {
  char text[kPathSize];
  // A negative result is a failed read and counts as a change. Zero means no folder is given,
  // which is a change only if one is in use now.
  const int32_t has = HtReadText(param, ht_param::kOverlayFolder, text, kPathSize);
  if (has < 0) return true;
  if (has == 0) return ht.FolderText()[0] != '\0';
  return std::strcmp(text, ht.FolderText()) != 0;
}

bool CHtSetup::ColorAdjustChanged(CHtInterface& ht, const CHtParam& param) const {
  int32_t* fields[7];
  ColorAdjustFields(ht.Records().option.color_adj, fields);
  for (int32_t k = 0; k < 7; ++k) {
    const int32_t* values = nullptr;
    int32_t count = 0;
    const KOLO_RESULT result = HtReadInts(param, ht_param::kColorAdjust[k], &values, &count);
    if (result != KOLO_OK || count < 1) {
      ht.WriteError(kColorControlError);
      // A failed read counts as a change, but an empty value is merely logged and the next
      // adjustment is compared.
      if (result != KOLO_OK) return true;
      continue;
    }
    if (values[0] != *fields[k]) return true;
  }
  return false;
}

bool CHtSetup::OptionValuesChanged(const CHtParam& param) const {
  // Each value with elements against its copy; a failed read ends the test
  // without a change.
  auto differs = [](const ValueCopy& copy, auto values, int32_t count) {
    if (count == 0) return false;
    // Comparing the counts first keeps the loop within the elements the copy holds.
    if (count != copy.count) return true;
    for (int32_t i = 0; i < count; ++i)
      if (static_cast<int32_t>(values[i]) != copy.values[static_cast<size_t>(i)]) return true;
    return false;
  };
  const struct {
    int32_t id;
    const ValueCopy* copy;
    bool bytes;  // compared byte by byte, else as integers
  } option_values[] = {{ht_param::kPrinterId, &printer_id_, true},
                       {ht_param::kCalibTable, &calib_table_, true},
                       {ht_param::kMultiDuty, &multi_duty_, false},
                       {ht_param::kIntchgIntentType, &intchg_intent_, false}};
  for (const auto& v : option_values) {
    const uint8_t* bytes = nullptr;
    const int32_t* ints = nullptr;
    int32_t count = 0;
    const KOLO_RESULT read =
        v.bytes ? HtReadBytes(param, v.id, &bytes, &count) : HtReadInts(param, v.id, &ints, &count);
    if (read != KOLO_OK) return false;
    if (v.bytes ? differs(*v.copy, bytes, count) : differs(*v.copy, ints, count)) return true;
  }
  return false;
}

bool CHtSetup::ColorConvertChannelsChanged(const CHtParam& param) const {
  const int32_t count = std::min(param.CccNum(), kCccRecordMax);
  if (static_cast<size_t>(std::max(count, 0)) != ccc_.size()) return true;
  for (int32_t i = 0; i < count; ++i) {
    const CCC& source = param.Ccc()[i];
    const CccCopy& copy = ccc_[static_cast<size_t>(i)];
    const int32_t entries = CHtInterface::CccEntries(source);
    // The lengths must agree before the contents are compared, because std::equal reads as many
    // source elements as the copy has. The value list was copied with the same length, so one test
    // covers both.
    if (source.image_index != copy.image_index || static_cast<size_t>(entries) != copy.conv_index.size()) return true;
    if (!std::equal(copy.conv_index.begin(), copy.conv_index.end(), source.p_conv_info_index) ||
        !std::equal(copy.value.begin(), copy.value.end(), source.p_color_conv_ch_value))
      return true;
  }
  return false;
}

bool CHtSetup::SpotColorsChanged(const CHtParam& param) const {
  const uint8_t* bytes = nullptr;
  int32_t length = 0;
  // A table that is empty or cannot be read is not treated as a change.
  if (HtReadBytes(param, ht_param::kSpotColorTable, &bytes, &length) != KOLO_OK || length == 0) return false;
  // A first table counts as a change, as does one of another length; the bytes are compared only
  // when the lengths agree.
  return !has_spot_colors_ || static_cast<size_t>(length) != spot_colors_.size() ||
         !std::equal(spot_colors_.begin(), spot_colors_.end(), bytes);
}
