/*
 * Counts the dots of 1-bit and 2-bit output per ink, and turns the counts into ink amounts at the
 * end of a page. InitDotCount stores zeroed counters, maps order bytes to page inks and hands the
 * store's own memory to Setup. CountDots then cuts the rasters into rows and passes them through
 * Count to the kernel, which sums table entries and adds the sums to that memory. AddInkAmount
 * reads the same counters back and adds to amounts that ResetInkAmount prepared at page start. The
 * counter memory must therefore stay valid from InitDotCount until the last band is counted.
 */
#include "core/output/dot_counter.h"

#include <cstring>
#include <new>
#include <vector>

#include "common/strings.h"
#include "core/params/param_ids.h"
#include "core/params/param_store.h"

namespace {

constexpr int32_t kCounterBytes = 8;

// Builds the value byte by byte, lowest first, so p needs no alignment and the host's byte order
// does not matter. The bytes 2C 01 followed by six zeros give 300.
uint64_t LoadCount(const uint8_t* p) {
  uint64_t v = 0;
  for (int32_t i = 0; i < kCounterBytes; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}

void StoreCount(uint8_t* p, uint64_t v) {
  for (int32_t i = 0; i < kCounterBytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A plain read, add and write without a lock: two threads must not add to the same counter at
// once.
void AddCount(uint8_t* p, uint64_t add) { StoreCount(p, LoadCount(p) + add); }

// Sum of the table entries of a row's bytes, four bytes a step.
inline uint64_t SumRow(const uint32_t* table, const uint8_t* row, int32_t bytes) {
  uint64_t a = 0, b = 0, c = 0, d = 0;
  int32_t i = 0;
  // Comparing i + 4 with bytes keeps the four-byte step inside the row. With bytes = 10 this loop
  // covers 0 to 7 and the next one takes 8 and 9.
  for (; i + 4 <= bytes; i += 4) {
    a += table[row[i]];
    b += table[row[i + 1]];
    c += table[row[i + 2]];
    d += table[row[i + 3]];
  }
  for (; i < bytes; ++i) a += table[row[i]];
  return a + b + c + d;
}

// The sums of one ink of 1-bit output: set bits.
struct BitSums {
  uint64_t bits = 0;

  void AddRow(const uint32_t* table, const uint8_t* row, int32_t bytes) {
    bits += SumRow(table, row, bytes);
  }
  void AddTo(uint8_t* counters) const { AddCount(counters, bits); }
};

// The sums of one ink of 2-bit output. Three packed 8-bit counts per entry:
// up to 63 entries add up without a field overflowing (4 * 63 < 256), then
// the fields are moved into 64-bit sums.
struct PackedSums {
  uint64_t one = 0, two = 0, three = 0;

  void AddRow(const uint32_t* table, const uint8_t* row, int32_t bytes) {
    constexpr int32_t kChunk = 63;
    int32_t i = 0;
    while (i < bytes) {
      // A row of 100 bytes is split into entries 0 to 62 and 63 to 99. packed starts again at 0
      // for each chunk and each row, so the limit of 63 entries holds however many rows are added.
      int32_t end = bytes - i > kChunk ? i + kChunk : bytes;
      uint32_t packed = 0;
      for (; i < end; ++i) packed += table[row[i]];
      one += packed & 0xFF;
      two += (packed >> 8) & 0xFF;
      // The top field needs no mask: it reaches at most 4 * 63 = 252, so nothing is carried into
      // bits 24 and up.
      three += packed >> 16;
    }
  }
  // The order value 1, value 2, value 3 is the stored layout; AddInkAmount reads c1, c2 and c3
  // from the same positions.
  void AddTo(uint8_t* counters) const {
    AddCount(counters, one);
    AddCount(counters + kCounterBytes, two);
    AddCount(counters + 2 * kCounterBytes, three);
  }
};

// Adds one row to an ink's counters (none: the order byte has no ink).
template <typename Sums>
void CountInkRow(uint8_t* counters, const uint32_t* table, const uint8_t* row, int32_t bytes) {
  if (!counters || !row || bytes <= 0) return;
  Sums sums;
  sums.AddRow(table, row, bytes);
  sums.AddTo(counters);
}

// Adds each ink's rows of a block to its counters: row k of ink i at
// rows[k] + i * ink_offset. counters_of(order byte) gives an ink's counters.
template <typename Sums, typename CountersOf>
void CountInkBlock(CountersOf counters_of, const uint32_t* table, const uint8_t* const* rows,
                   int32_t row_count, int32_t ink_count, const uint8_t* order_bytes,
                   int32_t bytes_per_line, int32_t ink_offset) {
  for (int32_t i = 0; i < ink_count; ++i) {
    uint8_t* c = counters_of(order_bytes[i]);
    if (!c) continue;
    // Widened before the multiplication, so a high ink index times a large plane distance does not
    // overflow 32 bits. The distance may also be negative.
    const ptrdiff_t offset = static_cast<ptrdiff_t>(i) * ink_offset;
    // One set of sums spans all rows of the ink, so the stored counters are read and written once
    // per ink and block. Two output inks that map to the same page ink both add to its counters.
    Sums sums;
    for (int32_t k = 0; k < row_count; ++k) sums.AddRow(table, rows[k] + offset, bytes_per_line);
    sums.AddTo(c);
  }
}

// An empty block is valid even with null pointers, because no row is read for it; Count returns
// early in that case.
bool ValidBlock(const uint8_t* const* rows, int32_t head_count, int32_t ink_count,
                const uint8_t* order_bytes, int32_t line_count, int32_t bytes_per_line) {
  if (head_count < 0 || line_count < 0 || bytes_per_line < 0) return false;
  if (ink_count < 0 || ink_count > DotCounter::kMaxInks) return false;
  bool empty = head_count == 0 || line_count == 0 || bytes_per_line == 0 || ink_count == 0;
  return empty || (rows && order_bytes);
}

// Values read in place through the store's read callback.
struct StoredValue {
  void* data = nullptr;
  int32_t count = 0;
  int32_t element_size = 0;
  int32_t type = 0;
};

// Leaves data null and count 0 together on any failure, so callers can test either one. The
// pointer leads into the store's memory, which lets AddInkAmount update values in place.
StoredValue Read(const DotCountParams& params, int32_t id) {
  StoredValue v;
  if (!params.get_value) return v;
  v.count = params.get_value(params.store, id, &v.data, &v.element_size, &v.type);
  if (v.count <= 0 || !v.data) {
    v.count = 0;
    v.data = nullptr;
  }
  return v;
}

// The first 32-bit word of a scalar or integer array.
bool ReadInt(const StoredValue& v, int32_t* out) {
  // On failure *out keeps its value, so what the caller put there acts as the default.
  if (!v.data || v.count < 1) return false;
  if (v.type != kParamTypeSint32 && v.type != kParamTypeBool && v.type != kParamTypeSint32Array) return false;
  std::memcpy(out, v.data, sizeof(int32_t));
  return true;
}

// Copies the bytes, so the array needs no alignment. The index is not checked: callers keep i
// below count and call IsIntArray first, since the step is fixed at four bytes.
int32_t IntAt(const StoredValue& v, int32_t i) {
  int32_t value;
  std::memcpy(&value, static_cast<const uint8_t*>(v.data) + static_cast<size_t>(i) * sizeof(int32_t),
              sizeof value);
  return value;
}

bool IsIntArray(const StoredValue& v) {
  return v.data && (v.type == kParamTypeSint32Array || v.type == kParamTypeSint32) &&
         v.element_size == static_cast<int32_t>(sizeof(int32_t));
}

// Returns the status so that a caller can report and leave in one statement. InitDotCount ignores
// it where it returns another status.
KOLO_RESULT Fail(char* message, int32_t size, const char* text) {
  if (message && size > 0) StrCopy(message, size, text);
  return KOLO_ERR_INTERNAL;
}

}  // namespace

void DotCountKernel::SetChannelMap(const int32_t* map, int32_t ink_count) {
  // Copies the full 256 entries whatever ink_count is, so the caller's array must have that size.
  std::memcpy(map_, map, sizeof map_);
  ink_count_ = ink_count;
}

uint8_t* DotCountKernel::InkCounters(uint8_t* counts, uint8_t order) const {
  int32_t e = map_[order];
  if (e < 0 || e >= ink_count_) return nullptr;
  // For 2-bit output, entry 2 lies 2 * 3 * 8 = 48 bytes into the counters. Negative entries count
  // as no ink, like those at or beyond ink_count_.
  return counts + static_cast<size_t>(e) * CountersPerInk() * kCounterBytes;
}

void OneBitDotCountKernel::BuildTable() {
  for (uint32_t v = 0; v < 256; ++v) {
    uint32_t bits = 0;
    // Shifts v down until it is 0, adding the lowest bit each time: v = 0xB0 (10110000) gives 3.
    for (uint32_t b = v; b; b >>= 1) bits += b & 1;
    table_[v] = bits;
  }
}

void OneBitDotCountKernel::CountRow(uint8_t* counts, const uint8_t* row, uint8_t order, int32_t bytes) const {
  CountInkRow<BitSums>(InkCounters(counts, order), table_, row, bytes);
}

void OneBitDotCountKernel::CountBlock(uint8_t* counts, const uint8_t* const* rows, int32_t head_count,
                                      int32_t ink_count, const uint8_t* order_bytes, int32_t line_count,
                                      int32_t bytes_per_line, int32_t ink_offset) const {
  // The row count is multiplied in 32 bits here; DotCounter::Count has already refused products
  // above INT32_MAX.
  CountInkBlock<BitSums>([&](uint8_t order) { return InkCounters(counts, order); }, table_, rows,
                         head_count * line_count, ink_count, order_bytes, bytes_per_line, ink_offset);
}

void TwoBitDotCountKernel::BuildTable() {
  for (uint32_t v = 0; v < 256; ++v) {
    uint32_t entry = 0;
    for (int32_t shift = 6; shift >= 0; shift -= 2) {
      uint32_t field = (v >> shift) & 3;
      // Pixel value 0 is no dot and adds nothing. v = 0x1B holds the pixels 0, 1, 2, 3 and gives
      // 0x010101; v = 0xFF holds four 3s and gives 0x040000.
      if (field) entry += 1u << (8 * (field - 1));
    }
    table_[v] = entry;
  }
}

void TwoBitDotCountKernel::CountRow(uint8_t* counts, const uint8_t* row, uint8_t order, int32_t bytes) const {
  CountInkRow<PackedSums>(InkCounters(counts, order), table_, row, bytes);
}

void TwoBitDotCountKernel::CountBlock(uint8_t* counts, const uint8_t* const* rows, int32_t head_count,
                                      int32_t ink_count, const uint8_t* order_bytes, int32_t line_count,
                                      int32_t bytes_per_line, int32_t ink_offset) const {
  CountInkBlock<PackedSums>([&](uint8_t order) { return InkCounters(counts, order); }, table_, rows,
                            head_count * line_count, ink_count, order_bytes, bytes_per_line,
                            ink_offset);
}

KOLO_RESULT DotCounter::Setup(int32_t mode, uint8_t* counts, int32_t bits_per_pixel,
                              const int32_t map[DotCountKernel::kChannelMapSize], int32_t ink_count) {
  if (!counts) return KOLO_ERR_PARAM;
  // The old kernel and counter pointer go first, so a Setup that fails from here on leaves the
  // counter unset and Count refuses to run. A null counts pointer returns earlier and keeps the
  // previous state.
  kernel_.reset();
  counts_ = nullptr;
  mode_ = mode;
  if (bits_per_pixel == 1)
    kernel_.reset(new (std::nothrow) OneBitDotCountKernel);
  else if (bits_per_pixel == 2)
    kernel_.reset(new (std::nothrow) TwoBitDotCountKernel);
  else
    return KOLO_ERR_MEMORY;
  if (!kernel_) return KOLO_ERR_MEMORY;
  if (!map || ink_count < 0 || ink_count > kMaxInks) {
    kernel_.reset();
    return KOLO_ERR_PARAM;
  }
  kernel_->SetChannelMap(map, ink_count);
  kernel_->BuildTable();
  // Set only once the kernel is ready. The map was copied, but this memory still belongs to the
  // caller.
  counts_ = counts;
  return KOLO_OK;
}

KOLO_RESULT DotCounter::Count(const uint8_t* const* rows, int32_t head_count, int32_t ink_count,
                              const uint8_t* order_bytes, int32_t line_count, int32_t bytes_per_line,
                              int32_t ink_offset) {
  if (!kernel_ || !counts_) return KOLO_ERR_INTERNAL;
  if (!ValidBlock(rows, head_count, ink_count, order_bytes, line_count, bytes_per_line)) return KOLO_ERR_PARAM;
  if (head_count == 0 || line_count == 0 || bytes_per_line == 0 || ink_count == 0) return KOLO_OK;
  // The kernels form this product as int32_t, so it is checked in 64 bits first.
  if (static_cast<int64_t>(head_count) * line_count > INT32_MAX) return KOLO_ERR_PARAM;
  kernel_->CountBlock(counts_, rows, head_count, ink_count, order_bytes, line_count, bytes_per_line,
                      ink_offset);
  return KOLO_OK;
}

KOLO_RESULT InitDotCount(DotCounter* counter, const DotCountParams& params, const int32_t* page_inks,
                         int32_t page_ink_count, int32_t ink_count, const int32_t* ink_codes,
                         const uint8_t* order_bytes, char* message, int32_t message_size) {
  static const char kInitError[] = "dotcount initialize error\n";
  if (!counter || !params.set_value || page_ink_count < 0 || page_ink_count > DotCounter::kMaxInks ||
      ink_count < 0 || ink_count > DotCounter::kMaxInks || (page_ink_count > 0 && !page_inks) ||
      (ink_count > 0 && (!ink_codes || !order_bytes))) {
    Fail(message, message_size, kInitError);
    return KOLO_ERR_PARAM;
  }
  // If the parameter cannot be read, bits stays 0; the size below then assumes three counters per
  // ink, and Setup refuses the value.
  int32_t bits = 0;
  ReadInt(Read(params, IDS32_H_PRT_BIT_P_COLOR), &bits);
  int32_t mode = 0;
  ReadInt(Read(params, param_id::kInkAmountModeCopy), &mode);

  // Four page inks take 32 bytes for 1-bit output and 96 for 2-bit output. With no page ink the
  // size is 0, which is treated as a failure below.
  const int32_t bytes = (bits == 1 ? 1 : 3) * kCounterBytes * page_ink_count;
  uint8_t zeros[3 * kCounterBytes * DotCounter::kMaxInks] = {};
  if (params.set_value(params.store, IDU08_J_DOT_COUNT_VALUE, zeros, bytes) != bytes || bytes == 0) {
    Fail(message, message_size, kInitError);
    return KOLO_ERR_INTERNAL;
  }
  // Read back to get the address of the stored copy: counting writes there directly, not into the
  // local zeros. The size check makes sure that every ink's counters fit.
  StoredValue counts = Read(params, IDU08_J_DOT_COUNT_VALUE);
  if (!counts.data || static_cast<int64_t>(counts.count) * counts.element_size < bytes) {
    Fail(message, message_size, kInitError);
    return KOLO_ERR_INTERNAL;
  }

  int32_t map[DotCountKernel::kChannelMapSize] = {};
  for (int32_t i = 0; i < ink_count; ++i)
    for (int32_t e = 0; e < page_ink_count; ++e)
      if (page_inks[e] == ink_codes[i]) {
        // The map leads to the position in the page's ink set, not in the output ink list.
        // AddInkAmount depends on this, as it finds the counters of page ink i at index i.
        map[order_bytes[i]] = e;
        break;
      }
  KOLO_RESULT r = counter->Setup(mode, static_cast<uint8_t*>(counts.data), bits, map, page_ink_count);
  if (r != KOLO_OK) Fail(message, message_size, kInitError);
  return r;
}

KOLO_RESULT CountDots(DotCounter* counter, const HTIF_DO_OUTPUT* rasters, int32_t raster_count,
                      const uint8_t* order_bytes) {
  if (!counter || (raster_count > 0 && !rasters)) return KOLO_ERR_PARAM;
  // Row pointers are built a slice of lines at a time on the stack; the sums
  // do not depend on how the lines are split.
  constexpr int32_t kSlice = 64;
  const uint8_t* rows[kSlice];
  for (int32_t g = 0; g < raster_count; ++g) {
    const HTIF_DO_OUTPUT& raster = rasters[g];
    // An empty raster is skipped before its other fields are checked, so it may have a null data
    // pointer.
    if (raster.inkNum <= 0 || raster.outputLineNum <= 0) continue;
    if (raster.inkNum > DotCounter::kMaxInks || raster.outputLineSize < 0 || !raster.outputData)
      return KOLO_ERR_PARAM;
    // outputLineSize covers one line of all inks: 400 bytes with 4 inks is 100 bytes per ink.
    const int32_t line_bytes = raster.outputLineSize / raster.inkNum;
    for (int32_t first = 0; first < raster.outputLineNum; first += kSlice) {
      int32_t lines = raster.outputLineNum - first < kSlice ? raster.outputLineNum - first : kSlice;
      for (int32_t k = 0; k < lines; ++k)
        rows[k] = raster.outputData + static_cast<ptrdiff_t>(first + k) * line_bytes;
      // Null order bytes are refused inside Count. If a later slice or raster fails, what was
      // counted before it stays in the counters.
      KOLO_RESULT r = counter->Count(rows, 1, raster.inkNum, order_bytes, lines, line_bytes, raster.inkOffset);
      if (r != KOLO_OK) return r;
    }
  }
  return KOLO_OK;
}

KOLO_RESULT ResetInkAmount(const DotCountParams& params, bool ink_amount_enabled, int32_t banner_mode,
                           int32_t page_ink_count) {
  if (!params.set_value) return KOLO_ERR_INTERNAL;
  if (!ink_amount_enabled) {
    // An empty store reports count 0 whether or not it took the value.
    params.set_value(params.store, KRIDS32_J_INKAMOUNT_DATA, nullptr, 0);
    return KOLO_OK;
  }
  if (page_ink_count < 0 || page_ink_count > DotCounter::kMaxInks) return KOLO_ERR_PARAM;
  // Keeping the values takes both a banner job and a matching count; a changed number of page inks
  // starts again from zeros.
  if (banner_mode != 0 && Read(params, KRIDS32_J_INKAMOUNT_DATA).count == page_ink_count) return KOLO_OK;
  const int32_t zeros[DotCounter::kMaxInks] = {};
  if (page_ink_count == 0) {
    params.set_value(params.store, KRIDS32_J_INKAMOUNT_DATA, nullptr, 0);
    return KOLO_OK;
  }
  return params.set_value(params.store, KRIDS32_J_INKAMOUNT_DATA, zeros, page_ink_count) == page_ink_count
             ? KOLO_OK
             : KOLO_ERR_INTERNAL;
}

KOLO_RESULT AddInkAmount(const DotCountParams& params, const int32_t* page_inks, int32_t page_ink_count,
                         int32_t skip_pixel, char* message, int32_t message_size) {
  if (page_ink_count < 0 || page_ink_count > DotCounter::kMaxInks || (page_ink_count > 0 && !page_inks))
    return KOLO_ERR_PARAM;

  // All inputs are checked before the loop, so an error return leaves every stored amount as it
  // was.
  StoredValue amounts = Read(params, KRIDS32_J_INKAMOUNT_DATA);
  if (!IsIntArray(amounts)) return Fail(message, message_size, "KRIDS32_J_INKAMOUNT_DATA pointer error.\n");
  if (amounts.count < page_ink_count) {
    Format(message, message_size, "KRIDS32_J_INKAMOUNT_DATA data size error(%d).\n", amounts.count);
    return KOLO_ERR_INTERNAL;
  }
  int32_t bits = 0;
  if (!ReadInt(Read(params, IDS32_H_PRT_BIT_P_COLOR), &bits))
    return Fail(message, message_size, "IDS32_H_PRT_BIT_P_COLOR pointer error.\n");
  if (bits != 1 && bits != 2) {
    Format(message, message_size, "Not suppoer bit_per_pixel(%d).\n", bits);
    return KOLO_ERR_INTERNAL;
  }
  const int32_t d = bits == 1 ? 1 : 3;
  StoredValue out_inks = Read(params, IDS32_H_OUT_INKSET_ALL);
  if (!IsIntArray(out_inks)) return Fail(message, message_size, "IDS32_H_OUT_INKSET_ALL pointer error.\n");
  StoredValue droplets = Read(params, IDS32_PRT_INK_DROPLET_SIZE);
  if (!IsIntArray(droplets)) return Fail(message, message_size, "IDS32_PRT_INK_DROPLET_SIZE pointer error.\n");
  // 2-bit output needs three droplet sizes per output ink, for example 18 for 6 inks; the index 3
  // * p below relies on it.
  if (static_cast<int64_t>(droplets.count) != static_cast<int64_t>(d) * out_inks.count) {
    Format(message, message_size, "droplet_size_num error (%d).\n", droplets.count);
    return KOLO_ERR_INTERNAL;
  }
  StoredValue counts = Read(params, IDU08_J_DOT_COUNT_VALUE);
  if (!counts.data) return Fail(message, message_size, "IDU08_J_DOT_COUNT_VALUE pointer error.\n");
  // The counts are read for every page ink, so they must all be there.
  const int64_t needed = static_cast<int64_t>(d) * kCounterBytes * page_ink_count;
  if (static_cast<int64_t>(counts.count) * counts.element_size < needed) {
    Format(message, message_size, "IDU08_J_DOT_COUNT_VALUE data size error(%d).\n", counts.count);
    return KOLO_ERR_INTERNAL;
  }

  // Widened before adding 1, so INT32_MAX does not overflow. A skip_pixel of 1 gives k = 2 and
  // multiplies the counts by 4; 0 leaves them unchanged.
  const uint64_t k = static_cast<uint64_t>(static_cast<int64_t>(skip_pixel) + 1);
  const uint64_t kk = k * k;
  const uint8_t* c = static_cast<const uint8_t*>(counts.data);
  for (int32_t i = 0; i < page_ink_count; ++i) {
    int32_t p = -1;
    for (int32_t j = 0; j < out_inks.count; ++j)
      if (IntAt(out_inks, j) == page_inks[i]) {
        p = j;
        break;
      }
    // A page ink that is not among the output inks has no droplet size, and its amount stays as it
    // is.
    if (p < 0) continue;
    const uint8_t* ink = c + static_cast<size_t>(i) * d * kCounterBytes;
    uint64_t x;
    bool any;
    if (d == 1) {
      uint64_t count = LoadCount(ink);
      any = count != 0;
      x = static_cast<uint64_t>(static_cast<int64_t>(IntAt(droplets, p))) * kk * count;
    } else {
      uint64_t c1 = LoadCount(ink), c2 = LoadCount(ink + kCounterBytes), c3 = LoadCount(ink + 2 * kCounterBytes);
      any = c1 != 0 || c2 != 0 || c3 != 0;
      // The first droplet size of an ink belongs to the largest dot.
      uint64_t d0 = static_cast<uint64_t>(static_cast<int64_t>(IntAt(droplets, 3 * p)));
      uint64_t d1 = static_cast<uint64_t>(static_cast<int64_t>(IntAt(droplets, 3 * p + 1)));
      uint64_t d2 = static_cast<uint64_t>(static_cast<int64_t>(IntAt(droplets, 3 * p + 2)));
      x = (d0 * c3 + d1 * c2 + d2 * c1) * kk;
    }
    // Checked before the minimum below, so an ink without dots adds 0 rather than 1.
    if (!any) continue;
    // Two divisions, the second rounding to nearest: x = 1260000000 gives y = 126 and adds 13,
    // while x = 5000 gives y = 0, is raised to 10 and adds 1.
    uint64_t y = x / 10000000u;
    if (y < 10) y = 10;
    // An ink that printed a dot adds at least 1; the sum stops at the
    // largest value the parameter holds.
    const uint64_t add = (y + 5) / 10;
    // add is capped before the cast and the sum is formed in 64 bits, so neither step can
    // overflow.
    int64_t sum = static_cast<int64_t>(IntAt(amounts, i)) + static_cast<int64_t>(add > INT32_MAX ? INT32_MAX : add);
    int32_t amount = sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
    // Written straight into the store's memory. Amounts are indexed by page ink i, droplet sizes
    // by output ink p.
    std::memcpy(static_cast<uint8_t*>(amounts.data) + static_cast<size_t>(i) * sizeof(int32_t), &amount,
                sizeof amount);
  }
  return KOLO_OK;
}
