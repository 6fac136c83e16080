#include "tests/doubles/tone_double/tone_rig.h"

#include <algorithm>
#include <cstring>

#include "core/params/param_ids.h"
#include "platform/dynlib.h"
#include "tests/doubles/tone_double/tone_double.h"

#ifndef KOLO_TONE_DOUBLE
#error "KOLO_TONE_DOUBLE names the kolotone double"
#endif

namespace tone_rig {

namespace {
constexpr int32_t kPrinterRes = 720;

// The double's extra export, looked up in the same loaded library.
platform::DynLib& DoubleLibrary() {
  static platform::DynLib library;
  return library;
}
}  // namespace

uint8_t Rig::Sample(int32_t row, int32_t x, int32_t c) {
  return static_cast<uint8_t>(row * 7 + x * 13 + c * 29 + (row * x) % 11);
}

void Rig::Declare(int32_t id, PARAM_TYPE type, const std::vector<int32_t>& values) {
  if (store_.RegisterEntry(id, -1, type, kParamAccessReadWrite, nullptr) != KOLO_OK ||
      store_.SetCountChecks(id, 0, nullptr, 0, 1) != KOLO_OK ||
      store_.SetValue(id, values.data(), static_cast<int32_t>(values.size()), 0) != KOLO_OK)
    error_ = "cannot declare parameter " + std::to_string(id);
}

Rig::Rig(const Config& config) : config_(config) {
  if (store_.SetupParamIDTable() != KOLO_OK) error_ = "no store";
  table_.SetStore(&store_);
  Declare(KRIDS32_PRT_RES_X, kParamTypeSint32, {kPrinterRes});
  Declare(KRIDS32_PRT_RES_y, kParamTypeSint32, {kPrinterRes});
  Declare(IDS32_H_PRT_BIT_P_COLOR, kParamTypeSint32, {config.bits});
  Declare(KRIDS32_PRT_INKSET_ALL, kParamTypeSint32Array, {200, 201, 202, 203});

  library_ = NewHalftoneLibrary(KOLO_TONE_DOUBLE);
  if (!library_ || library_->Bind() != kBindOk) {
    error_ = std::string("cannot bind the double: ") + (library_ ? library_->LoaderText() : "");
    return;
  }
  std::string why;
  if (!DoubleLibrary().IsOpen()) DoubleLibrary().Open(KOLO_TONE_DOUBLE, &why);
  fail_at_row_ = reinterpret_cast<void (*)(int32_t, KOLO_RESULT)>(DoubleLibrary().Symbol("ToneDouble_FailAtRow", &why));
  if (fail_at_row_ == nullptr) {
    error_ = "no ToneDouble_FailAtRow: " + why;
    return;
  }
  fail_at_row_(-1, 0);

  const int32_t channels = 3;
  image_ = IMAGE_INFO{config.image_res, config.image_res, config.width, 1 << 20, KOLO_DATA_TYPE_RGB, channels,
                      channel_codes_, channels};
  if (config.halftoned)
    image_ = IMAGE_INFO{config.image_res, config.image_res, config.width, 1 << 20, KOLO_HALFTONE_DIRECT, kInks,
                        halftoned_codes_, -config.bits};
  source_image_ = image_;
  if (config.wide) {
    source_image_.data_type = KOLO_DATA_TYPE_RGB16;
    source_image_.bytes_for_next_pixel = 2 * channels;
  }
  const int32_t conv_num = config.two_convs || config.two_groups ? 2 : 1;
  const int32_t group_num = config.two_groups ? 2 : 1;
  if (config.two_convs) {
    convs_[0] = CONV_INFO{0, 2, conv_codes_[0], 0, 0, nullptr};
    convs_[1] = CONV_INFO{0, 2, conv_codes_[1], 0, 0, nullptr};
  } else if (config.two_groups) {
    convs_[0] = CONV_INFO{0, kInks - 1, codes_, 0, 0, nullptr};
    convs_[1] = CONV_INFO{0, 1, codes_ + kInks - 1, 0, 0, nullptr};
  } else {
    convs_[0] = CONV_INFO{0, kInks, conv_codes_[0], 0, 0, nullptr};
  }
  if (config.two_groups) {
    groups_[0] = OUTGROUP{kInks - 1, codes_, 1, group_convs_};
    groups_[1] = OUTGROUP{1, codes_ + kInks - 1, 1, group_convs_ + 1};
  } else {
    groups_[0] = OUTGROUP{kInks, codes_, conv_num, group_convs_};
  }
  for (int32_t k = 0; k < kInks; ++k) {
    // Two conversions: inks 200 and 201 belong to the group, 202 does not.
    // Two groups: the last ink belongs to group 1, the others to group 0.
    if (config.two_groups) {
      head_inks_[k] = k < kInks - 1 ? 1 : 0;
      head_inks_[KOLO_INK_NUM_MAX + k] = k < kInks - 1 ? 0 : 1;
    } else {
      head_inks_[k] = config.two_convs ? (k < 2 ? 1 : 0) : 1;
    }
  }

  HTIF_INIT_PARAM init = {};
  init.m_getValueParam = &store_;
  init.m_getValueFunc = ParamGetValueFunc;
  init.ht_image_info_num = 1;
  init.ht_conv_info_num = conv_num;
  init.p_image_info = &image_;
  init.p_conv_info = convs_;
  init.ht_mode = config.spool_type == 2 ? kHtModeConvertOnly : kHtModeHalftone;
  for (int32_t c = 0; c < conv_num; ++c)
    for (int32_t s = 0; s < kBandSlotMax; ++s) {
      init.ht_conv_index = c;
      if (Functions().Initialize(&instances_[c * kBandSlotMax + s], &init) != KOLO_OK) error_ = "no instance";
    }

  page_.functions = &Functions();
  page_.instances = instances_;
  page_.conv_num = conv_num;
  page_.convs = convs_;
  page_.image_num = 1;
  page_.images = &image_;
  page_.source_images = &source_image_;
  page_.group_num = group_num;
  page_.groups = groups_;
  page_.output_ink_num = kInks;
  page_.output_inks = codes_;
  page_.head_inks = head_inks_;
  page_.thread_num = config.threads;
  page_.lines_per_step = 2;
  page_.spool_type = config.spool_type;
  page_.halftoned_bits = config.halftoned ? config.bits : 0;
  page_.table = &table_;
  page_.pool = &pool_;
  work_.StartPage(page_);
}

Rig::~Rig() {
  if (fail_at_row_ != nullptr) fail_at_row_(-1, 0);
  if (!library_) return;
  for (void*& instance : instances_)
    if (instance != nullptr) Functions().Terminate(instance, 0);
}

void Rig::NewPage() {
  for (void* instance : instances_)
    if (instance != nullptr) Functions().SetVPosition(instance, 0);
  work_.StartPage(page_);
}

void Rig::FailAtRow(int32_t row, KOLO_RESULT code) {
  if (fail_at_row_ != nullptr) fail_at_row_(row, code);
}

int32_t Rig::InkLineBytes() const {
  if (config_.spool_type == 2) return config_.width;
  const int32_t expansion = kPrinterRes / config_.image_res;
  return (config_.width * expansion * config_.bits + 7) / 8;
}

std::vector<uint8_t> Rig::ExpectedRow(int32_t row) const {
  const bool convert = config_.spool_type == 2;
  const int32_t expansion = convert ? 1 : kPrinterRes / config_.image_res;
  const int32_t bits = convert ? 8 : config_.bits;
  const int32_t h_expansion = expansion;
  const int32_t source = row / expansion;
  const int32_t w = config_.width;
  std::vector<uint8_t> line(static_cast<size_t>(3 * w));
  for (int32_t c = 0; c < 3; ++c)
    for (int32_t x = 0; x < w; ++x) line[static_cast<size_t>(c * w + x)] = Sample(source, x, c);
  const int32_t bytes = InkLineBytes();
  const int32_t heads = config_.two_groups ? 2 : 1;
  std::vector<uint8_t> out(static_cast<size_t>(heads * kInks * bytes), 0);
  auto ink = [&](int32_t conv, int32_t j, int32_t p) {
    for (int32_t b = 0; b < bytes; ++b)
      out[static_cast<size_t>(p * bytes + b)] |= ToneDoubleByte(row, j, conv, line.data(), 3, w, h_expansion, bits, b);
  };
  if (config_.two_convs) {
    ink(0, 0, 0);
    ink(0, 1, 1);
    ink(1, 0, 1);
  } else if (config_.two_groups) {
    // Group 1's raster comes first: conversion 1's ink at the last place;
    // then group 0's: conversion 0's inks at theirs.
    ink(1, 0, kInks - 1);
    for (int32_t j = 0; j < kInks - 1; ++j) ink(0, j, kInks + j);
  } else {
    for (int32_t j = 0; j < kInks; ++j) ink(0, j, j);
  }
  return out;
}

namespace {

// Pixels [from, end) of a packed row, moved to start at pixel 0.
void ShiftRow(const uint8_t* row, int32_t from, int32_t end, int32_t bits, uint8_t* out) {
  for (int32_t x = from; x < end; ++x) {
    const int32_t v = (row[x * bits / 8] >> (8 - bits - x * bits % 8)) & ((1 << bits) - 1);
    const int32_t at = (x - from) * bits;
    out[at / 8] = static_cast<uint8_t>(out[at / 8] | (v << (8 - bits - at % 8)));
  }
}

}  // namespace

KOLO_RESULT Rig::HalftonedBand(int32_t top, int32_t rows, PageOutput* out) {
  const int32_t w = config_.width;
  const int32_t left = config_.band_left;
  const int32_t line = InkLineBytes();
  const int32_t bpl = ((w - left) * config_.bits + 7) / 8;
  const size_t bytes = static_cast<size_t>(kInks) * rows * bpl;
  const bool fill = !config_.same_band_data || band_.size() != bytes;
  if (fill) band_.assign(bytes, 0);
  for (int32_t c = 0; c < kInks; ++c) {
    planes_[c] = band_.data() + static_cast<size_t>(c) * rows * bpl;
    for (int32_t y = 0; fill && y < rows; ++y) {
      auto row = config_.halftoned->find(top + y);
      if (row != config_.halftoned->end())
        ShiftRow(row->second.data() + c * line, left, w, config_.bits, planes_[c] + y * bpl);
    }
  }
  BAND_AREA area = {RECT_INFO{left, top, w, top + rows}, RECT_INFO{config_.clip_left, top, config_.clip_right, top + rows}};
  BANDBMP_INFO2 bitmap = {planes_, bpl, 0};
  KOLO_RESULT r = work_.SubmitBand(&area, 1, &bitmap, 1, &source_image_, 1, page_.conv_num);
  if (r == KOLO_OK) r = work_.RunThreads();
  return r == KOLO_OK ? Collect(out) : r;
}

KOLO_RESULT Rig::Band(int32_t top, int32_t rows, PageOutput* out, int32_t clip_overrun) {
  if (config_.halftoned) return HalftonedBand(top, rows, out);
  const int32_t w = config_.width;
  const int32_t step = config_.wide ? 6 : 3;
  const int32_t bpl = w * step;
  const size_t bytes = static_cast<size_t>(rows) * static_cast<size_t>(bpl);
  const bool fill = !config_.same_band_data || band_.size() != bytes;
  if (fill) band_.assign(bytes, 0);
  for (int32_t y = 0; fill && y < rows; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < 3; ++c) {
        uint8_t* at = band_.data() + static_cast<size_t>(y) * bpl + static_cast<size_t>(x) * step;
        const uint8_t v = Sample(top + y, x, c);
        if (config_.wide) {
          const uint16_t v16 = static_cast<uint16_t>(v * 257 + (x + y) % 200);
          at[2 * c] = static_cast<uint8_t>(v16 & 0xFF);
          at[2 * c + 1] = static_cast<uint8_t>(v16 >> 8);
        } else {
          at[c] = v;
        }
      }
  for (int32_t c = 0; c < 3; ++c) planes_[c] = band_.data() + (config_.wide ? 2 * c : c);
  BAND_AREA area = {RECT_INFO{0, top, w, top + rows}, RECT_INFO{0, top, w, top + rows + clip_overrun}};
  BANDBMP_INFO2 bitmap = {planes_, bpl, 0};
  const IMAGE_INFO* images = &source_image_;
  KOLO_RESULT r = work_.SubmitBand(&area, 1, &bitmap, 1, images, 1, page_.conv_num);
  if (r != KOLO_OK) return r;
  r = work_.RunThreads();
  if (r != KOLO_OK) return r;
  return Collect(out);
}

KOLO_RESULT Rig::Flush(PageOutput* out) {
  const KOLO_RESULT r = work_.Remaind();
  if (r != KOLO_OK) return r;
  return Collect(out);
}

KOLO_RESULT Rig::RunPage(const std::vector<int32_t>& band_rows, PageOutput* out) {
  int32_t top = 0;
  for (int32_t rows : band_rows) {
    const KOLO_RESULT r = Band(top, rows, out);
    if (r != KOLO_OK) return r;
    top += rows;
  }
  return Flush(out);
}

KOLO_RESULT Rig::Collect(PageOutput* out) {
  BAND_OUTPUT_COUNTS counts = {0, 0, 0};
  KOLO_RESULT r = work_.GetOutput(&counts, nullptr, nullptr, nullptr);
  if (r == KOLO_OK) return KOLO_OK;
  if (r != KOLO_ERR_BUFFER) return r;
  rects_.resize(static_cast<size_t>(counts.rects));
  heads_.resize(static_cast<size_t>(counts.heads));
  inks_.resize(static_cast<size_t>(counts.inks));
  r = work_.GetOutput(&counts, rects_.data(), heads_.data(), inks_.data());
  if (r != KOLO_OK) return r;
  const Raster raster{rects_[0], std::vector<HEAD_RASTER_INFO>(heads_.begin(), heads_.begin() + counts.heads),
                      std::vector<INK_RASTER_INFO>(inks_.begin(), inks_.begin() + counts.heads)};
  if (out != nullptr) ReadRows(raster, out);
  if (hold_) {
    held_.push_back(raster);
  } else {
    work_.ClearOutput(work_.OutputId());
    work_.ReturnOutput();
  }
  return KOLO_OK;
}

void Rig::ReadRows(const Raster& raster, PageOutput* out) {
  const RECT_INFO& band = raster.band;
  const int32_t lines = band.bottom - band.top;
  out->bands.push_back(BandRect{band.top, lines});
  for (int32_t i = 0; i < lines; ++i) {
    std::vector<uint8_t> row;
    for (size_t g = 0; g < raster.heads.size(); ++g) {
      const INK_RASTER_INFO& ink = raster.inks[g];
      for (int32_t p = 0; p < raster.heads[g].ink_num; ++p) {
        const uint8_t* line = ink.planes[p] + static_cast<ptrdiff_t>(i) * ink.bytes_per_line;
        row.insert(row.end(), line, line + ink.bytes_per_line);
      }
    }
    auto inserted = out->rows.emplace(band.top + i, std::move(row));
    if (!inserted.second) ++out->duplicates;
  }
}

PageOutput Rig::Reread(size_t n) const {
  PageOutput out;
  if (n < held_.size()) ReadRows(held_[n], &out);
  return out;
}

void Rig::ReturnHeld() {
  if (held_.empty()) return;
  held_.erase(held_.begin());
  work_.ReturnOutput();
}

}  // namespace tone_rig
