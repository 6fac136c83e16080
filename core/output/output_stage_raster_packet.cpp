#include "core/output/output_stage_raster_packet.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>

#include "common/utf.h"
#include "core/page/prt_info_set.h"
#include "core/params/param_ids.h"
#include "core/params/param_store.h"
#include "core/params/param_table.h"

namespace {

using namespace param_id;

constexpr int32_t kPacketKind = 257;
constexpr int32_t kPacketIdLength = 4;
constexpr int32_t kBlock1Bit = 513;
constexpr int32_t kBlockHigh = 1025;
constexpr int32_t kBlockLow = 1026;

// A source byte's pixels with the first one in the lowest bit: the byte
// reversed (1 bit), and the nibbles of the high and of the low bits of its
// four 2-bit pixels.
struct PackTables {
  std::array<uint8_t, 256> reversed;
  std::array<uint8_t, 256> high;
  std::array<uint8_t, 256> low;
};

const PackTables& Tables() {
  static const PackTables tables = [] {
    PackTables t{};
    for (int32_t b = 0; b < 256; ++b) {
      uint8_t r = 0, h = 0, l = 0;
      for (int32_t i = 0; i < 8; ++i)
        if (b & (0x80 >> i)) r = static_cast<uint8_t>(r | (1 << i));
      for (int32_t p = 0; p < 4; ++p) {
        const int32_t pixel = (b >> (6 - 2 * p)) & 3;
        if (pixel & 2) h = static_cast<uint8_t>(h | (1 << p));
        if (pixel & 1) l = static_cast<uint8_t>(l | (1 << p));
      }
      t.reversed[b] = r;
      t.high[b] = h;
      t.low[b] = l;
    }
    return t;
  }();
  return tables;
}

bool AllZero(const std::vector<uint32_t>& words) {
  return std::all_of(words.begin(), words.end(), [](uint32_t w) { return w == 0; });
}

}  // namespace

// ---------------------------------------------------------------------------
// What both stages share

bool RasterPacketStage::ReadList(int32_t id, std::vector<int32_t>* values) {
  values->clear();
  int32_t count = 0;
  void* pointer = nullptr;
  if (GetValueNum(id, &count) != KOLO_OK || count <= 0 || GetValue(id, &pointer) != KOLO_OK || !pointer)
    return false;
  PARAM_TYPE type = kParamTypeNone;
  if (store_ == nullptr || store_->GetType(id, &type) != KOLO_OK || ParamElementBytes(type) != 4) return false;
  values->resize(static_cast<size_t>(count));
  std::memcpy(values->data(), pointer, sizeof(int32_t) * static_cast<size_t>(count));
  return true;
}

KOLO_RESULT RasterPacketStage::RowBytes(const HTIF_DO_OUTPUT& raster, int32_t* bytes) {
  if (raster.inkNum <= 0) return KOLO_ERR_INTERNAL;
  *bytes = raster.outputLineSize / raster.inkNum;
  return KOLO_OK;
}

const uint8_t* RasterPacketStage::Row(const HTIF_DO_OUTPUT& raster, int32_t code, int32_t line, int32_t row_bytes) {
  const int32_t inks = std::min(raster.inkNum, static_cast<int32_t>(KOLO_INK_NUM_MAX));
  for (int32_t q = 0; q < inks; ++q)
    if (raster.inkCode[q] == code)
      return raster.outputData + static_cast<int64_t>(q) * raster.inkOffset + static_cast<int64_t>(line) * row_bytes;
  return nullptr;
}

void RasterPacketStage::PutInt(int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                            static_cast<uint8_t>(v >> 24)};
  out_.insert(out_.end(), bytes, bytes + 4);
}

void RasterPacketStage::PutBytes(const uint8_t* data, size_t size) { out_.insert(out_.end(), data, data + size); }

void RasterPacketStage::PutZeros(size_t size) { out_.resize(out_.size() + size, 0); }

KOLO_RESULT RasterPacketStage::Flush() {
  KOLO_RESULT r = KOLO_OK;
  for (size_t at = 0; at < out_.size() && r == KOLO_OK;) {
    const size_t piece = std::min<size_t>(out_.size() - at, INT32_MAX);
    if (writer_->Write(out_.data() + at, static_cast<int32_t>(piece)) == 0) r = OutputFailed();
    at += piece;
  }
  out_.clear();
  return r;
}

KOLO_RESULT RasterPacketStage::PreparePage(CPRTInfoSet*) { return KOLO_OK; }

KOLO_RESULT RasterPacketStage::ComposePageEnd() { return KOLO_OK; }

KOLO_RESULT RasterPacketStage::StartPage(CPRTInfoSet* job_info, int32_t ink_num, const int32_t* ink_codes,
                                         const uint8_t* order, int32_t reserved, int32_t banner_mode) {
  if (job_info == nullptr || ink_codes == nullptr || order == nullptr) return KOLO_ERR_PARAM;
  const bool stream = IsCommandStreamEnabled();
  if (stream && Sync() != KOLO_OK) return KOLO_ERR_OUTPUT;
  KOLO_RESULT r = PreparePage(job_info);
  if (r != KOLO_OK) return r;
  r = OutputStageBase::StartPage(job_info, ink_num, ink_codes, order, reserved, banner_mode);
  if (r != KOLO_OK) return r;
  // A page that does not continue the one before numbers its lines from 0
  // again, so its first band's gap is written in full.
  if (repeat_ != 0 || banner_mode == 0) lines_written_ = 0;
  return stream ? Wait() : KOLO_OK;
}

KOLO_RESULT RasterPacketStage::EndPage(int32_t terminate, int32_t banner_mode) {
  if (IsCommandStreamEnabled()) {
    KOLO_RESULT r = KOLO_OK;
    try {
      r = ComposePageEnd();
    } catch (const std::bad_alloc&) {
      out_.clear();
      r = KOLO_ERR_MEMORY;
    }
    if (r == KOLO_OK) r = Flush();
    if (r == KOLO_OK) r = Sync();
    if (r != KOLO_OK) return r;
  }
  return OutputStageBase::EndPage(terminate, banner_mode);
}

KOLO_RESULT RasterPacketStage::EndJob() {
  const KOLO_RESULT r = IsCommandStreamEnabled() ? Sync() : KOLO_OK;
  const KOLO_RESULT base = OutputStageBase::EndJob();
  return r != KOLO_OK ? r : base;
}

KOLO_RESULT RasterPacketStage::WriteBand(int32_t rect_num, const RECT_INFO* rects, int32_t ink_raster_num,
                                         const INK_RASTER_INFO* ink_rasters, int32_t head_raster_num,
                                         const HEAD_RASTER_INFO* head_rasters, int32_t flag) {
  std::vector<int32_t> inks;
  if (!ReadList(kPacketInks, &inks)) return KOLO_ERR_INTERNAL;
  return WriteBandRasters(rect_num, rects, ink_raster_num, ink_rasters, head_raster_num, head_rasters, flag,
                          static_cast<int32_t>(inks.size()), inks.data());
}

KOLO_RESULT RasterPacketStage::WriteRaster(const HTIF_DO_OUTPUT* rasters, int32_t raster_num, int32_t start_line,
                                           int32_t /*reserved*/, int32_t lines, int32_t ink_num,
                                           const int32_t* ink_codes, int32_t /*flag*/) {
  bool stream = false;
  KOLO_RESULT r = BeginRaster(rasters, raster_num, start_line, lines, ink_num, ink_codes, &stream);
  if (r != KOLO_OK || !stream) return r;
  if (ink_codes == nullptr || ink_num <= 0) return KOLO_ERR_INTERNAL;
  try {
    r = ComposeBand(rasters[0], start_line, lines, ink_codes, ink_num);
  } catch (const std::bad_alloc&) {
    out_.clear();
    return KOLO_ERR_MEMORY;
  }
  if (r != KOLO_OK) {
    out_.clear();
    return r;
  }
  lines_written_ = start_line + lines;
  return Flush();
}

// ---------------------------------------------------------------------------
// Spool type 6: raster packets

KOLO_RESULT RasterPacketOutputStage::StartJob() {
  int32_t units_count = 0;
  int32_t text_count = 0;
  void* text = nullptr;
  PARAM_TYPE type = kParamTypeNone;
  if (GetValueNum(kJobTextUnits, &units_count) == KOLO_OK && units_count > 0 &&
      GetValueNum(kJobText, &text_count) == KOLO_OK && text_count > 0 && GetValue(kJobText, &text) == KOLO_OK &&
      text && store_ != nullptr && store_->GetType(kJobText, &type) == KOLO_OK) {
    const size_t bytes = static_cast<size_t>(text_count) * static_cast<size_t>(ParamElementBytes(type));
    const char* chars = static_cast<const char*>(text);
    std::vector<char16_t> units;
    std::vector<uint8_t> little_endian;
    try {
      // A sequence cut short at the end leaves the units before it.
      Utf8ToUtf16(std::string(chars, strnlen(chars, bytes)), units);
      for (char16_t u : units) {
        little_endian.push_back(static_cast<uint8_t>(u & 0xFF));
        little_endian.push_back(static_cast<uint8_t>(u >> 8));
      }
    } catch (const std::bad_alloc&) {
      return KOLO_ERR_MEMORY;
    }
    KOLO_RESULT r = SetValue(kJobTextUtf16, little_endian.data(), static_cast<int32_t>(little_endian.size()));
    const int32_t count = static_cast<int32_t>(units.size());
    if (r == KOLO_OK) r = SetValue(kJobTextUnits, &count, 1);
    if (r != KOLO_OK) return r;
  }
  return OutputStageBase::StartJob();
}

void RasterPacketOutputStage::PutHeader(int32_t packet_id) {
  PutInt(kPacketKind);
  PutInt(kPacketIdLength);
  PutInt(packet_id);
}

void RasterPacketOutputStage::PutBlock(int32_t kind, const std::vector<uint32_t>& words) {
  if (AllZero(words)) return;
  PutInt(kind);
  PutInt(static_cast<int32_t>(words.size()));
  for (uint32_t w : words) PutInt(static_cast<int32_t>(w));
}

void RasterPacketOutputStage::PutPacked(const uint8_t* row, int32_t bytes, int32_t bits) {
  const PackTables& t = Tables();
  auto source = [&](int64_t i) -> uint8_t { return i < bytes ? row[i] : 0; };
  if (bits == 1) {
    // Four source bytes a word, byte j in bits 8j to 8j + 7.
    high_.assign(static_cast<size_t>((int64_t{bytes} + 3) / 4), 0);
    for (size_t w = 0; w < high_.size(); ++w)
      for (int32_t j = 0; j < 4; ++j)
        high_[w] |= static_cast<uint32_t>(t.reversed[source(static_cast<int64_t>(w) * 4 + j)]) << (8 * j);
    PutBlock(kBlock1Bit, high_);
    return;
  }
  // Eight source bytes a word, byte j in bits 4j to 4j + 3.
  const size_t words = static_cast<size_t>((int64_t{bytes} + 7) / 8);
  high_.assign(words, 0);
  low_.assign(words, 0);
  for (size_t w = 0; w < words; ++w)
    for (int32_t j = 0; j < 8; ++j) {
      const uint8_t b = source(static_cast<int64_t>(w) * 8 + j);
      high_[w] |= static_cast<uint32_t>(t.high[b]) << (4 * j);
      low_[w] |= static_cast<uint32_t>(t.low[b]) << (4 * j);
    }
  PutBlock(kBlockHigh, high_);
  PutBlock(kBlockLow, low_);
}

KOLO_RESULT RasterPacketOutputStage::ComposeBand(const HTIF_DO_OUTPUT& raster, int32_t start_line, int32_t lines,
                                                 const int32_t* inks, int32_t ink_num) {
  std::vector<int32_t> ids;
  int32_t bits = 0;
  int32_t row_bytes = 0;
  if (!ReadList(kPacketInkIds, &ids) || static_cast<int32_t>(ids.size()) < ink_num ||
      !ReadInt(IDS32_H_PRT_BIT_P_COLOR, &bits))
    return KOLO_ERR_INTERNAL;
  KOLO_RESULT r = RowBytes(raster, &row_bytes);
  if (r != KOLO_OK) return r;
  for (int64_t y = lines_written_; y < start_line; ++y)
    for (int32_t i = 0; i < ink_num; ++i) PutHeader(ids[static_cast<size_t>(i)]);
  for (int32_t j = 0; j < lines; ++j)
    for (int32_t i = 0; i < ink_num; ++i) {
      PutHeader(ids[static_cast<size_t>(i)]);
      if (const uint8_t* row = Row(raster, inks[i], j, row_bytes)) PutPacked(row, row_bytes, bits);
    }
  return KOLO_OK;
}

// Every ink of the packet list gets a header for each line up to the page's
// last.
KOLO_RESULT RasterPacketOutputStage::ComposePageEnd() {
  std::vector<int32_t> ids;
  int32_t res_y = 0;
  if (!ReadList(kPacketInkIds, &ids) || !ReadInt(KRIDS32_PRT_RES_y, &res_y) || job_info_ == nullptr ||
      job_info_->ImageCount() < 1)
    return KOLO_ERR_INTERNAL;
  const IMAGE_INFO& image0 = job_info_->Images()[0];
  if (image0.image_res_y <= 0) return KOLO_ERR_INTERNAL;
  const int64_t height = static_cast<int64_t>(image0.image_size_y) * res_y / image0.image_res_y;
  if (height > INT32_MAX) return KOLO_ERR_INTERNAL;
  for (int64_t y = lines_written_; y < height; ++y)
    for (int32_t id : ids) PutHeader(id);
  lines_written_ = std::max(lines_written_, static_cast<int32_t>(height));
  return KOLO_OK;
}

// ---------------------------------------------------------------------------
// Spool type 7: aligned rows

KOLO_RESULT AlignedRasterPacketOutputStage::PreparePage(CPRTInfoSet* job_info) {
  int32_t res_x = 0;
  int32_t bits = 0;
  if (!ReadInt(KRIDS32_PRT_RES_X, &res_x) || res_x == 0 || !ReadInt(IDS32_H_PRT_BIT_P_COLOR, &bits) || bits == 0 ||
      job_info->ImageCount() < 1 || job_info->Images()[0].image_res_x <= 0)
    return KOLO_ERR_INTERNAL;
  const IMAGE_INFO& image0 = job_info->Images()[0];
  const int64_t pixels = static_cast<int64_t>(image0.image_size_x) * res_x / image0.image_res_x;
  const double width = static_cast<double>(pixels * bits) * 0.125 + 0.9;
  if (!(width < static_cast<double>(INT32_MAX - 3))) return KOLO_ERR_INTERNAL;
  const int32_t row = (static_cast<int32_t>(width) + 3) / 4 * 4;
  return SetValue(kPacketRowBytes, &row, 1);
}

KOLO_RESULT AlignedRasterPacketOutputStage::ComposeBand(const HTIF_DO_OUTPUT& raster, int32_t start_line,
                                                        int32_t lines, const int32_t* inks, int32_t ink_num) {
  int32_t width = 0;
  int32_t row_bytes = 0;
  if (!ReadInt(kPacketRowBytes, &width) || width <= 0) return KOLO_ERR_INTERNAL;
  KOLO_RESULT r = RowBytes(raster, &row_bytes);
  if (r != KOLO_OK) return r;
  // A row is never wider than the aligned width.
  const int32_t copied = std::clamp(row_bytes, 0, width);
  for (int64_t y = lines_written_; y < start_line; ++y) PutZeros(static_cast<size_t>(width) * ink_num);
  for (int32_t j = 0; j < lines; ++j)
    for (int32_t i = 0; i < ink_num; ++i) {
      const uint8_t* row = Row(raster, inks[i], j, row_bytes);
      if (row) PutBytes(row, static_cast<size_t>(copied));
      PutZeros(static_cast<size_t>(row ? width - copied : width));
    }
  return KOLO_OK;
}
