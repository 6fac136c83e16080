/*
 * Turns raster lines into positioned, optionally run-length coded blocks, one per ink and band.
 * Each line is stored, shifted by the left offset, in a row of the ink's band buffer. When
 * band_height lines are in, or the page ends with a part band, the band is planned per ink and
 * written through the command context. The line counter, the band start and the row mask tie
 * storing to flushing. A job is started, given its bits per pixel, then runs pages of start, draws
 * and end. The state field enforces that order, and a failed page or draw leaves only the job end.
 */
#include "weave/simple_engine.h"

#include <cstdint>

#include "weave/mw_status.h"
#include "weave/mw_weave_parts.h"

namespace {

using namespace mw_status;

// Does double duty: PlanInkBlock starts its minima with it, so a minimum still equal to it means
// no row had dots, and RoundPosition passes it through as a position without a value.
constexpr int32_t kNoValue = 2147483647;

// Tells whether BuildJob made the pass logic and its resource. Page, query and setting code asks
// this before it goes through Logic() with e->logic, which stays null otherwise.
bool HasLogic(const SIMPLE_ENGINE* e) { return (e->option.instruction & MW_INSTRUCTION_LOGIC) != 0; }

const MW_PASS_LOGIC_OPS& Logic() { return MwWeaveParts()->logic; }

// ---------------------------------------------------------------------------
// Job start checks

int32_t CheckStart(const MW_IDENTIFIER* id, const MW_PRINTDATA_INFO* info, const MW_OPTION* option,
                   const MW_VALUE* value, const MW_SERVICES* services) {
  if (!id || !info || !option->p_shift) return kSimpleNullRecord;
  // With the pass logic, paper sources 0 to 4 are accepted; without it only source 0 is.
  const int32_t max_source = (option->instruction & MW_INSTRUCTION_LOGIC) != 0 ? 4 : 0;
  if (info->h_size < 1 || info->length < 1 || info->ink_num < 1 || info->ink_num > kSimpleMaxInks ||
      option->correction != 0 || !value || id->paper_source < 0 || id->paper_source > max_source)
    return kSimpleBadStart;
  for (int32_t i = 0; i < info->ink_num; ++i)
    if (option->p_shift[i] != 0) return kSimpleBadStart;
  if (!services) return kSimpleNullServices;
  // StoreLine and the buffer code call entries of this table without testing them, so an absent
  // one has to be refused here, before the engine is allocated.
  const void* required[] = {
      reinterpret_cast<const void*>(services->alloc),
      reinterpret_cast<const void*>(services->realloc),
      reinterpret_cast<const void*>(services->free),
      reinterpret_cast<const void*>(services->mem_copy),
      reinterpret_cast<const void*>(services->mem_move),
      reinterpret_cast<const void*>(services->mem_set),
      reinterpret_cast<const void*>(services->count_leading_zero_bytes),
      reinterpret_cast<const void*>(services->count_trailing_zero_bytes),
      reinterpret_cast<const void*>(services->raster_out),
      reinterpret_cast<const void*>(services->get_resource),
      reinterpret_cast<const void*>(services->release_resource),
  };
  for (const void* entry : required)
    if (!entry) return kSimpleMissingService;
  return 0;
}

// The byte count is formed in 64 bits because alloc takes an int32_t: a count of 536870912 gives
// 2147483648 bytes, one too many, and yields null, which callers report like a failed allocation.
// The entries are not set here.
int32_t* NewInts(const MW_SERVICES& s, int32_t count) {
  const int64_t bytes = static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(int32_t));
  return bytes <= INT32_MAX ? static_cast<int32_t*>(s.alloc(static_cast<int32_t>(bytes))) : nullptr;
}

// Steps after the context exists; a failure is cleaned up by the job end.
int32_t BuildJob(SIMPLE_ENGINE* e) {
  const MW_SERVICES& s = e->services;
  // The resource holder comes first because it supplies the band height that sizes the line arrays
  // and the minimum run for the command context. The logic likewise needs the resource created
  // just before it.
  int32_t r = SimpleResOpen(&e->resource_holder, &e->services);
  if (r != 0) return r;
  e->band_height = SimpleResBandHeight(e->resource_holder);
  if (HasLogic(e)) {
    r = Logic().resource_create(&e->resource, &e->identifier, &e->services, e->option.instruction);
    if (r != 0) return r;
    e->head = Logic().head_blocks(e->resource);
    r = Logic().logic_create(&e->logic, &e->option, &e->services, e->resource);
    if (r != 0) return r;
  }
  r = RplCmdOpenSimple(&e->command, &e->services, SimpleResMinimumRun(e->resource_holder));
  if (r != 0) return r;
  e->esci_form = 1;
  const int32_t inks = e->printdata.ink_num;
  e->output_codes = static_cast<uint8_t*>(s.alloc(inks));
  if (!e->output_codes) return kSimpleNoCodeArray;
  for (int32_t i = 0; i < inks; ++i) {
    // Both arrays hold one entry per band row. An entry means something only where the ink's bit
    // is set in row_mask for that row, since StoreLine skips blank rows.
    e->first_data[i] = NewInts(s, e->band_height);
    e->trailing_zeros[i] = NewInts(s, e->band_height);
    if (!e->first_data[i] || !e->trailing_zeros[i]) return kSimpleNoLineArrays;
  }
  e->row_mask = reinterpret_cast<uint32_t*>(NewInts(s, e->band_height));
  if (!e->row_mask) return kSimpleNoMaskArray;
  return 0;
}

// ---------------------------------------------------------------------------
// Band buffers

void FreeBandBuffers(SIMPLE_ENGINE* e) {
  for (uint8_t*& buffer : e->band_buffers) {
    e->services.free(buffer);
    buffer = nullptr;
  }
  e->services.free(e->white_line);
  // A null white_line is what makes SizeBandBuffers build again, so it must be cleared together
  // with the ink buffers.
  e->white_line = nullptr;
}

void FreeInkCodes(SIMPLE_ENGINE* e) {
  for (uint8_t*& code : e->ink_codes) {
    e->services.free(code);
    code = nullptr;
  }
  // With the capacity at zero, an allocation that stops halfway in SizeInkCodes is not mistaken
  // for a complete set.
  e->ink_code_capacity = 0;
}

// Sized for the page's bits per pixel, once per job unless a page comes
// with other bits per pixel, whose rows have another length.
int32_t SizeBandBuffers(SIMPLE_ENGINE* e) {
  // The white line is allocated last, so a non-null pointer also vouches for the ink buffers
  // before it.
  if (e->white_line && e->buffer_bits == e->bits) return 0;
  FreeBandBuffers(e);
  const MW_SERVICES& s = e->services;
  const int32_t bits = e->bits;
  // The offset within a unit moves data by at most bits * bits - 1 whole bytes, and the bit shift
  // adds one carry byte. The final + 1 leaves a byte that stays zero in every stored row, so a
  // block width can be rounded up to even without reading past the row. For h_size 100 the stride
  // is 102 at 1 bit and 105 at 2 bits.
  const int64_t stride = static_cast<int64_t>(e->printdata.h_size) + bits * bits + 1;
  const int64_t size = stride * e->band_height;
  if (size > INT32_MAX) return kSimpleNoBandBuffer;
  // One unit is 1 byte or 8 pixels at 1 bit per pixel, and 4 bytes or 16 pixels at 2 bits. Block
  // starts and the aligned part of the left offset are both multiples of it.
  e->unit_bytes = bits * bits;
  e->unit_pixels = 8 * bits;
  e->stride = static_cast<int32_t>(stride);
  e->band_buffer_size = static_cast<int32_t>(size);
  for (int32_t i = 0; i < e->printdata.ink_num; ++i) {
    e->band_buffers[i] = static_cast<uint8_t*>(s.alloc(e->band_buffer_size));
    if (!e->band_buffers[i]) return kSimpleNoBandBuffer;
  }
  e->white_line = static_cast<uint8_t*>(s.alloc(e->stride));
  if (!e->white_line) return kSimpleNoBandBuffer;
  s.mem_set(e->white_line, 0, e->stride);
  e->buffer_bits = e->bits;
  return 0;
}

// ---------------------------------------------------------------------------
// Lines and bands

// One raster line into row r of every ink's band buffer, shifted by the left
// offset; inks without dots in it leave their row alone.
void StoreLine(SIMPLE_ENGINE* e, const uint8_t* line, int32_t ink_offset, int32_t r) {
  const MW_SERVICES& s = e->services;
  const int32_t h_size = e->printdata.h_size;
  const int32_t b = e->byte_offset;
  const int32_t shift = e->bit_shift;
  uint32_t mask = 0;
  for (int32_t i = 0; i < e->printdata.ink_num; ++i) {
    // Ink planes lie ink_offset bytes apart in the line; an offset of 0 makes every ink read the
    // same bytes.
    const uint8_t* src = line + static_cast<int64_t>(ink_offset) * i;
    const int32_t lead = s.count_leading_zero_bytes(src, h_size);
    // The row keeps whatever an earlier band left in it. Its clear mask bit makes the flush use
    // white bytes instead.
    if (lead == h_size) continue;
    mask |= 1u << i;
    uint8_t* row = e->band_buffers[i] + static_cast<int64_t>(r) * e->stride;
    // This may lie one byte before the first dot, because a shift can push all of a byte's bits
    // into the next one. It is never after the first dot, which is what the block start needs.
    e->first_data[i][r] = lead + b;
    // The bytes between lead + b and h_size + b are all written below.
    s.mem_set(row, 0, lead + b);
    s.mem_set(row + h_size + b, 0, e->stride - h_size - b);
    if (shift == 0) {
      s.mem_copy(row + lead + b, src + lead, h_size - lead);
    } else {
      // The low bits shifted out of one byte become the high bits of the next, and the last ones
      // fill one byte beyond h_size. With a shift of 2, the bytes C3 81 come out as 30 E0 40 in
      // hex.
      uint8_t carry = 0;
      uint8_t* out = row + lead + b;
      for (int32_t x = lead; x < h_size; ++x) {
        const uint8_t byte = src[x];
        *out++ = static_cast<uint8_t>((byte >> shift) | carry);
        carry = static_cast<uint8_t>(byte << (8 - shift));
      }
      *out = carry;
    }
    // Counted on the shifted row and over the whole stride, so that stride minus this count is the
    // end of the row's data, carry byte included.
    e->trailing_zeros[i][r] = s.count_trailing_zero_bytes(row, e->stride);
  }
  // Assigned rather than merged, so bits left by the previous band's row r disappear.
  e->row_mask[r] = mask;
}

// Whether the rows' code, white rows included, is not larger than raw.
bool WorthCoding(const SIMPLE_ENGINE* e, int32_t ink, int32_t n, int32_t start, int32_t even) {
  // Only measures, writing no code, and stops at the first row that takes the sum past raw. Equal
  // size still counts as worth coding. White rows all have the same size, so that is measured
  // once.
  const int64_t raw = static_cast<int64_t>(even) * n;
  int64_t sum = 0;
  const int32_t white = RplRunLengthSize(e->command, e->white_line + start, even);
  for (int32_t r = 0; r < n && sum <= raw; ++r) {
    if ((e->row_mask[r] & (1u << ink)) == 0) {
      sum += white;
    } else {
      const uint8_t* row = e->band_buffers[ink] + static_cast<int64_t>(r) * e->stride;
      sum += RplRunLengthSize(e->command, row + start, even);
    }
  }
  return sum <= raw;
}

// One ink's block of a band: its columns and, when coding is on and pays,
// its code in the ink's own buffer. `failure` is what writing the block
// fails with once its position is out.
struct InkBlock {
  // When false the ink has no dots in the band, and FlushBand writes neither a position nor a
  // block for it.
  bool dots;
  bool coded;
  // Byte column in the stored row, a multiple of unit_bytes.
  int32_t start;
  // Bytes from start to the last non-zero byte of any row, before the rounding to even that coding
  // applies.
  int32_t width;
  int32_t total;  // bytes of code
  int32_t failure;
};

// Shared by the tasks of one band. Each task writes only its own entry of blocks and its own ink's
// code buffer and otherwise reads the engine, which is what lets them run side by side.
struct BandBlocks {
  SIMPLE_ENGINE* engine;
  int32_t lines;
  InkBlock blocks[kSimpleMaxInks];
};

// The rows are coded once, into the ink's buffer, as long as the code is
// not larger than raw: that is the test of WorthCoding, made while coding.
// A code that outgrows the buffer (as large as the context's block buffer)
// fails the block where coding it there would have.
void PlanInkBlock(void* context, int32_t ink) {
  BandBlocks* band = static_cast<BandBlocks*>(context);
  const SIMPLE_ENGINE* e = band->engine;
  const int32_t n = band->lines;
  InkBlock& b = band->blocks[ink];
  // FlushBand leaves the array unset, so each task must fill its entry even when the ink turns out
  // blank.
  b = InkBlock{false, false, 0, 0, 0, 0};
  const uint32_t bit = 1u << ink;
  int32_t min_left = kNoValue;
  int32_t min_right = kNoValue;
  for (int32_t r = 0; r < n; ++r) {
    if ((e->row_mask[r] & bit) == 0) continue;
    if (e->first_data[ink][r] < min_left) min_left = e->first_data[ink][r];
    if (e->trailing_zeros[ink][r] < min_right) min_right = e->trailing_zeros[ink][r];
  }
  if (min_left == kNoValue) return;
  b.dots = true;
  // Rounds down to a unit so that the position falls on a unit boundary: at 2 bits a leftmost byte
  // of 10 gives start 8, which is pixel 32.
  b.start = (min_left / e->unit_bytes) * e->unit_bytes;
  b.width = e->stride - min_right - b.start;
  if (b.width < 0) {
    b.failure = kSimpleNegativeWidth;
    return;
  }
  const RPL_CMD_CONTEXT* c = e->command;
  if (!RplCompressionEnabled(c)) return;
  // Coded rows have an even width, so 7 becomes 8 by taking in one more zero byte. The size
  // comparison uses the even width too, while a raw block is written with the width as it is.
  const int32_t even = b.width + (b.width & 1);
  const int64_t raw = static_cast<int64_t>(even) * n;
  uint8_t* code = e->ink_codes[ink];
  const int32_t room = e->ink_code_capacity;
  int64_t total = 0;
  bool fits = true;
  // Ends as soon as the code is larger than raw, since the block then goes out raw and the partial
  // code is dropped. Rows are packed one after another without gaps, blank ones included.
  for (int32_t row = 0; row < n && total <= raw; ++row) {
    uint8_t* at = code + total;
    const int32_t left = room - static_cast<int32_t>(total);
    const int32_t length =
        (e->row_mask[row] & bit) != 0
            ? RplCodeLineInto(c, e->band_buffers[ink] + static_cast<int64_t>(row) * e->stride + b.start, even, at,
                              left)
            : RplWhiteLineInto(c, even, at, left);
    if (length < 0) {
      fits = false;
      break;
    }
    total += length;
  }
  if (!fits) {
    // The buffer was too small, but that only matters if coding would have been chosen. The whole
    // block is measured again: a code no larger than raw fails the block, a larger one means it is
    // written raw without an error.
    if (WorthCoding(e, ink, n, b.start, even)) b.failure = kRplBlockTooLarge;
    return;
  }
  b.coded = total <= raw;
  b.total = static_cast<int32_t>(total);
}

int32_t WriteInkBlock(SIMPLE_ENGINE* e, int32_t ink, int32_t n, const InkBlock& b) {
  RPL_CMD_CONTEXT* c = e->command;
  const uint8_t colour = e->output_codes[ink];
  const uint32_t bit = 1u << ink;
  int32_t r = 0;
  if (b.coded) {
    const int32_t even = b.width + (b.width & 1);
    r = RplCmdRasterHeader(c, 0, colour, even, b.total, n, 1, e->bits, e->esci_form);
    if (r == 0) r = RplCmdRasterCode(c, e->ink_codes[ink], b.total);
  } else {
    // A width beyond what a header holds is refused by the header itself.
    const int64_t raw = static_cast<int64_t>(b.width) * n;
    // Raw size is clamped instead of wrapped, because the product of width and lines may exceed 32
    // bits. The rows then follow one call at a time, blank ones taken from the white line at the
    // same start column.
    r = RplCmdRasterHeader(c, 0, colour, b.width, raw > INT32_MAX ? INT32_MAX : static_cast<int32_t>(raw), n, 0,
                           e->bits, e->esci_form);
    for (int32_t row = 0; row < n && r == 0; ++row) {
      const uint8_t* data = (e->row_mask[row] & bit) != 0
                                ? e->band_buffers[ink] + static_cast<int64_t>(row) * e->stride
                                : e->white_line;
      r = RplCmdRasterData(c, data + b.start);
    }
  }
  return r != 0 ? r : RplCmdCarriageReturn(c);
}

// The ink code buffers hold what the context's block buffer holds.
int32_t SizeInkCodes(SIMPLE_ENGINE* e) {
  const int32_t capacity = e->command->block_capacity;
  // Checked at every flush, but buffers that are already large enough are kept across bands and
  // pages.
  if (e->ink_code_capacity >= capacity && e->ink_codes[0]) return 0;
  FreeInkCodes(e);
  for (int32_t i = 0; i < e->printdata.ink_num; ++i) {
    e->ink_codes[i] = static_cast<uint8_t*>(e->services.alloc(capacity));
    if (!e->ink_codes[i]) return kSimpleNoBandBuffer;
  }
  e->ink_code_capacity = capacity;
  return 0;
}

// The inks' blocks are planned and coded side by side, then written one
// after another in ink order.
int32_t FlushBand(SIMPLE_ENGINE* e) {
  const int32_t H = e->band_height;
  // A remainder of 0 means a full band, since a flush comes only after at least one line. With 64
  // rows per band, 150 lines leave a last band of 22.
  const int32_t n = e->line_counter % H == 0 ? H : e->line_counter % H;
  int32_t r = SizeInkCodes(e);
  if (r != 0) return r;
  BandBlocks band;
  band.engine = e;
  band.lines = n;
  // The blocks are read directly below, so every task has to be finished when this call returns.
  MwRunTasks(&e->services, e->printdata.ink_num, &PlanInkBlock, &band);
  bool moved = false;
  for (int32_t k = 0; k < e->printdata.ink_num; ++k) {
    const InkBlock& b = band.blocks[k];
    if (!b.dots) continue;
    // One vertical move serves all inks of the band, and it waits for the first ink with dots. A
    // blank band therefore sends no commands at all.
    if (!moved) {
      r = RplCmdVerticalMove(e->command, e->band_start);
      if (r != 0) return r;
      moved = true;
    }
    // Converts the byte column to pixels and adds back the part of the left offset that was not
    // shifted into the rows. At 2 bits, start 8 with an aligned offset of 32 gives 64.
    const int64_t x = static_cast<int64_t>(b.start) * 8 / e->bits + e->aligned_offset;
    r = RplCmdHorizontalPosition(e->command, x > INT32_MAX ? -1 : static_cast<int32_t>(x));
    if (r != 0) return r;
    if (b.failure != 0) return b.failure;
    r = WriteInkBlock(e, k, n, b);
    if (r != 0) return r;
  }
  // Reached only when the whole band went out. Draw refuses positions above this line from now on.
  e->band_start = e->line_counter;
  return 0;
}

// The next line: blank (null) or stored; a full band goes out.
int32_t AdvanceLine(SIMPLE_ENGINE* e, const uint8_t* line, int32_t ink_offset) {
  const int32_t r = e->line_counter % e->band_height;
  if (line) {
    StoreLine(e, line, ink_offset, r);
  } else {
    // The mask still describes the previous band's row, whose dots would print again if it were
    // not cleared.
    e->row_mask[r] = 0;
  }
  ++e->line_counter;
  return e->line_counter % e->band_height == 0 ? FlushBand(e) : 0;
}

// Blank lines up to `position`; whole bands of them write nothing and are
// stepped over at once.
int32_t SkipTo(SIMPLE_ENGINE* e, int32_t position) {
  const int32_t H = e->band_height;
  while (e->line_counter < position) {
    if (e->line_counter % H == 0 && position - e->line_counter >= H) {
      e->line_counter += (position - e->line_counter) / H * H;
      e->band_start = e->line_counter;
      continue;
    }
    const int32_t r = AdvanceLine(e, nullptr, 0);
    if (r != 0) return r;
  }
  return 0;
}

int32_t Draw(SIMPLE_ENGINE* e, const MW_RASTERDATA* d) {
  if (e->state != kSimpleStatePage) return kSimpleDrawState;
  if (!d) return kSimpleNullDraw;
  if (!d->p_buffers || d->next_ink_offset < 0 || (d->v_size != 1 && d->v_size != 2) || d->v_position < 0 ||
      d->v_position < e->band_start || static_cast<int64_t>(d->v_position) + d->v_size > INT32_MAX)
    return kSimpleBadDraw;
  // Both lines are checked before either is stored, so a refused call leaves the band unchanged.
  for (int32_t j = 0; j < d->v_size; ++j)
    if (!d->p_buffers[j]) return kSimpleBadDraw;
  int32_t r = SkipTo(e, d->v_position);
  for (int32_t j = 0; j < d->v_size && r == 0; ++j) r = AdvanceLine(e, d->p_buffers[j], d->next_ink_offset);
  return r;
}

// ---------------------------------------------------------------------------
// Values

// To the nearest multiple of the unit raster, or up to even without one;
// the "no value" mark stays.
int32_t RoundPosition(const SIMPLE_ENGINE* e, int32_t v) {
  if (v == kNoValue) return v;
  if (e->unit_raster != 0) {
    const int64_t u = e->unit_raster;
    // With a unit of 7, 17 becomes 14 and 18 becomes 21. The sum is taken in 64 bits, and a result
    // that no longer fits turns into the "no value" mark.
    const int64_t rounded = u * ((v + u / 2) / u);
    return rounded > INT32_MAX ? kNoValue : static_cast<int32_t>(rounded);
  }
  return (v & 1) != 0 && v < kNoValue ? v + 1 : v;
}

int32_t GetZeroStart(SIMPLE_ENGINE* e, bool page, MW_ZERO_START* out) {
  const bool state_ok = page ? e->state == kSimpleStatePage
                             : (e->state == kSimpleStateJob || e->state == kSimpleStatePage);
  if (!state_ok) return kQueryState;
  if (!HasLogic(e)) return kSimpleNoLogic;
  const MW_PASS_LOGIC_OPS& l = Logic();
  if (!l.zero_start_allowed(e->logic)) return kZeroStartRefused;
  if (!page) {
    out->Upper = static_cast<int8_t>(l.upper_available(e->logic));
    out->Lower = static_cast<int8_t>(l.lower_available(e->logic));
    out->AutoLower = static_cast<int8_t>(l.auto_lower_available(e->logic));
    // An automatic lower position implies a lower one, so Lower is raised even when the logic
    // reports it as unavailable.
    if (out->AutoLower && !out->Lower) out->Lower = 1;
    out->StartRaster = e->identifier.paper_source == 2 ? l.head_source_value_1(e->resource) : 0;
    return 0;
  }
  // A failing query of the pass logic is passed on, not turned into a
  // value.
  int32_t position = 0;
  int32_t gap = 0;
  int32_t r = 0;
  // A fixed lower position comes from the start raster and carries a positioning gap. Otherwise
  // the logic computes the position, its first result is discarded and the gap stays 0.
  if (l.lower_is_fixed(e->logic)) {
    r = l.start_raster(e->logic, &position);
    if (r == 0) r = l.positioning_gap(e->logic, &gap);
  } else {
    int32_t a = 0;
    r = l.correct_lower_position(e->logic, &a, &position);
  }
  if (r != 0) return r;
  out->PositioningGap = gap;
  out->CorrectLowerPosition = RoundPosition(e, position);
  return 0;
}

int32_t GetSwitchingPosition(SIMPLE_ENGINE* e, MW_SWITCHING_POSITION* out) {
  if (e->state != kSimpleStatePage) return kQueryState;
  if (!HasLogic(e)) return kSimpleNoLogic;
  const MW_PASS_LOGIC_OPS& l = Logic();
  int32_t a = 0;
  int32_t b = 0;
  const int32_t r = l.correct_lower_position(e->logic, &a, &b);
  if (r != 0) return r;
  // A unit raster rounds both positions. Without one, only the second is made even, and only where
  // a zero start is allowed.
  if (e->unit_raster != 0) {
    a = RoundPosition(e, a);
    b = RoundPosition(e, b);
  } else if (l.zero_start_allowed(e->logic)) {
    b = RoundPosition(e, b);
  }
  // The caller receives a pointer to this array inside the engine, so the values last until the
  // next such query or the end of the job.
  e->switching[0] = a;
  e->switching[1] = b;
  out->num = 2;
  out->p_switching_position = e->switching;
  return 0;
}

int32_t GetLayersInkCode(SIMPLE_ENGINE* e, MW_LAYERS_INK_CODE* v) {
  // The layer goes into the top two bits of an ink code. Base codes are limited to 31 so that they
  // never touch those bits: base 3 in the second layer becomes 0x83.
  static const uint8_t kLayerBits[4] = {0x00, 0x80, 0x40, 0xC0};
  if (e->state != kSimpleStateJob && e->state != kSimpleStatePage) return kQueryState;
  if (v->in_layer_num < 1 || v->in_layer_num > 4) return kSimpleBadLayerNum;
  if (v->in_base_ink_num < 1 || v->in_base_ink_num > kSimpleMaxInks || v->in_layers_ink_num < 1 ||
      v->in_layers_ink_num > kSimpleMaxInks || v->in_layers_ink_num != v->in_layer_num * v->in_base_ink_num)
    return kSimpleBadLayerInks;
  if (!v->p_in_base_ink || !v->p_out_layers_ink) return kSimpleNullLayerArray;
  for (int32_t j = 0; j < v->in_base_ink_num; ++j)
    if (v->p_in_base_ink[j] > 31) return kSimpleBadBaseInk;
  for (int32_t layer = 0; layer < v->in_layer_num; ++layer) {
    for (int32_t j = 0; j < v->in_base_ink_num; ++j) {
      const uint8_t code = v->p_in_base_ink[j] | kLayerBits[layer];
      const int32_t r = SimpleResCheckCode(e->resource_holder, code);
      if (r != 0) return r;
      // Output is grouped by layer, with all base inks of the first layer before the second. A
      // code refused later leaves the earlier entries written.
      v->p_out_layers_ink[layer * v->in_base_ink_num + j] = code;
    }
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Operations

int32_t SimpleStartJob(void** handle, const MW_IDENTIFIER* p_identifier, const MW_PRINTDATA_INFO* p_printdata_info,
                       const MW_OPTION* p_option, MW_VALUE* p_value, const MW_SERVICES* services) {
  int32_t r = CheckStart(p_identifier, p_printdata_info, p_option, p_value, services);
  if (r != 0) return r;
  auto* e = static_cast<SIMPLE_ENGINE*>(services->alloc(sizeof(SIMPLE_ENGINE)));
  if (!e) return kSimpleNoContext;
  // SimpleEndJob relies on null members to clean up a job that failed halfway. Zero also leaves
  // bits unset, so no page starts until MW_VALUE_BITLEN has been given.
  services->mem_set(e, 0, sizeof(*e));
  e->state = kSimpleStateJob;
  // Other objects are handed the address of this copy, so the engine must stay where it is until
  // they are closed. The records copied next are shallow: pointers inside them still refer to the
  // caller's data.
  e->services = *services;
  e->identifier = *p_identifier;
  e->printdata = *p_printdata_info;
  e->option = *p_option;
  r = BuildJob(e);
  if (r != 0) {
    SimpleEndJob(e);
    return r;
  }
  p_value->offarea_top = 0;
  p_value->offarea_bottom = 0;
  *handle = e;
  return 0;
}

// Everything goes, whatever the state: a page left open keeps nothing alive.
void SimpleEndJob(SIMPLE_ENGINE* e) {
  if (!e) return;
  // A copy on the stack, because the table in the engine goes away with the engine itself.
  const MW_SERVICES s = e->services;
  RplCmdCloseSimple(e->command);
  // The logic was created on top of the resource, so it is destroyed first.
  if (e->logic) Logic().logic_destroy(e->logic);
  if (e->resource) Logic().resource_destroy(e->resource);
  SimpleResClose(e->resource_holder, &e->services);
  FreeBandBuffers(e);
  FreeInkCodes(e);
  for (int32_t i = 0; i < kSimpleMaxInks; ++i) {
    s.free(e->first_data[i]);
    s.free(e->trailing_zeros[i]);
  }
  s.free(e->row_mask);
  s.free(e->output_codes);
  s.free(e);
}

int32_t SimpleStartPage(SIMPLE_ENGINE* e, int32_t leftoffset, const uint8_t* p_ink) {
  // Failed is a dead end: no operation here leads from it back to the job or page state, so only
  // ending the job remains.
  if (e->state != kSimpleStateJob) {
    e->state = kSimpleStateFailed;
    return kSimplePageStartState;
  }
  e->state = kSimpleStatePage;
  int32_t r = 0;
  if (leftoffset < 0 || !p_ink || e->bits == 0) {
    r = kSimpleBadPageStart;
  } else {
    r = SizeBandBuffers(e);
  }
  if (r == 0) {
    for (int32_t i = 0; i < e->printdata.ink_num; ++i) e->services.mem_set(e->band_buffers[i], 0, e->band_buffer_size);
    // Splits the left offset into whole units, which go into the horizontal position, and a rest
    // that is shifted into the rows. At 2 bits, 37 gives an aligned offset of 32 and a rest of 5,
    // thus byte_offset 1 and bit_shift 2.
    e->aligned_offset = leftoffset / e->unit_pixels * e->unit_pixels;
    const int32_t rest = leftoffset - e->aligned_offset;
    const int32_t per_byte = 8 / e->bits;
    e->byte_offset = rest / per_byte;
    e->bit_shift = rest % per_byte * e->bits;
    const SIMPLE_RES_CODES codes = SimpleResCodeTable(e->resource_holder);
    if (e->printdata.ink_num > codes.count) r = kSimpleUnknownInk;
    for (int32_t i = 0; i < e->printdata.ink_num && r == 0; ++i) {
      // The place of the caller's ink code in the input table selects the output code; the first
      // match wins, and a code not listed fails the page.
      int32_t found = -1;
      for (int32_t j = 0; j < codes.count && found < 0; ++j)
        if (codes.input_codes[j] == p_ink[i]) found = j;
      if (found < 0) {
        r = kSimpleUnknownInk;
      } else {
        e->output_codes[i] = codes.output_codes[found];
      }
    }
  }
  if (r == 0) {
    e->line_counter = 0;
    e->band_start = 0;
    if (HasLogic(e)) {
      int32_t start_offset = 0;
      r = Logic().set_inks(e->logic, e->printdata.length, e->printdata.ink_num, e->output_codes, &start_offset);
      if (r == 0) {
        r = Logic().start_page(e->logic, 0, &e->logic_position);
        // The failed state set below keeps SimpleEndPage from releasing the plan, so it is
        // released at once.
        if (r != 0) Logic().release_plan(e->logic);
      }
    }
  }
  if (r == 0) r = RplCmdStartPage(e->command, e->band_buffer_size, e->band_height);
  if (r != 0) e->state = kSimpleStateFailed;
  return r;
}

int32_t SimpleEndPage(SIMPLE_ENGINE* e) {
  if (e->state == kSimpleStatePage) {
    e->state = kSimpleStateJob;
    int32_t r = 0;
    // Full bands went out as their last line arrived; only a part band is still waiting.
    if (e->line_counter % e->band_height != 0) r = FlushBand(e);
    if (HasLogic(e)) Logic().release_plan(e->logic);
    if (r != 0) e->state = kSimpleStateFailed;
    return r;
  }
  // The failing draw or setting has already reported its error, so the page end returns 0. Pending
  // rows are dropped, and the job cannot start another page.
  if (e->state == kSimpleStateDrawFailed) {
    if (HasLogic(e)) Logic().release_plan(e->logic);
    e->state = kSimpleStateFailed;
    return 0;
  }
  e->state = kSimpleStateFailed;
  return kSimplePageEndState;
}

int32_t SimpleDrawData(SIMPLE_ENGINE* e, const MW_RASTERDATA* p_rasterdata) {
  const int32_t r = Draw(e, p_rasterdata);
  // Applies to refused arguments and a wrong state as well as to output errors, so one bad call
  // ends drawing for the page.
  if (r != 0) e->state = kSimpleStateDrawFailed;
  return r;
}

int32_t SimpleGetValue(SIMPLE_ENGINE* e, int32_t kind, void* record) {
  const bool job_or_page = e->state == kSimpleStateJob || e->state == kSimpleStatePage;
  switch (kind) {
    case MW_VALUE_ZERO_STARTJOB:
      return GetZeroStart(e, false, static_cast<MW_ZERO_START*>(record));
    case MW_VALUE_ZERO_STARTPAGE:
      return GetZeroStart(e, true, static_cast<MW_ZERO_START*>(record));
    case MW_VALUE_MINIMUM_LENGTH:
      if (e->state != kSimpleStatePage) return kQueryState;
      if (!HasLogic(e)) return kSimpleNoLogic;
      return Logic().source_value_3(e->logic, static_cast<int32_t*>(record));
    case MW_VALUE_SWITCHING_POSITION:
      return GetSwitchingPosition(e, static_cast<MW_SWITCHING_POSITION*>(record));
    case MW_VALUE_USE_HEAD:
      if (!job_or_page) return kQueryState;
      // The head record belongs to the pass logic's resource; the caller gets a pointer that is
      // good until the job ends.
      if (!HasLogic(e) || !e->head || e->head->num == 0) return kSimpleNoHead;
      *static_cast<const MW_USE_HEAD**>(record) = e->head;
      return 0;
    case MW_VALUE_LAYERS_INK_CODE:
      return GetLayersInkCode(e, static_cast<MW_LAYERS_INK_CODE*>(record));
    default:
      // Kinds from 2 to 9 without a case above get an error of their own, apart from unknown
      // kinds.
      return kind >= 2 && kind <= 9 ? kApiFullEngineOnly : kNullGetValue;
  }
}

int32_t SimpleSetValue(SIMPLE_ENGINE* e, int32_t kind, const void* value) {
  const bool job_or_page = e->state == kSimpleStateJob || e->state == kSimpleStatePage;
  switch (kind) {
    case MW_VALUE_UNITRASTER: {
      if (!job_or_page) return kSettingState;
      const int32_t v = *static_cast<const int32_t*>(value);
      if (v == 0) return kUnitRasterZero;
      e->unit_raster = v;
      return 0;
    }
    case MW_VALUE_PAGE_LENGTH: {
      // Only before the first band of the page has gone out.
      if (e->state != kSimpleStatePage || e->band_start != 0) return kSettingState;
      const int32_t v = *static_cast<const int32_t*>(value);
      if (HasLogic(e)) {
        // Without a minimum (value 0, whose query fails) any length will do.
        int32_t minimum = 0;
        Logic().source_value_3(e->logic, &minimum);
        if (v < minimum) return kPageLengthShort;
        const int32_t r = Logic().set_page_length(e->logic, v);
        if (r != 0) {
          e->state = kSimpleStateDrawFailed;
          return r;
        }
      }
      e->page_length = v;
      return 0;
    }
    case MW_VALUE_BITLEN: {
      // Bits per pixel may change only between pages, because the row layout and the shift are
      // derived from them at page start.
      if (e->state != kSimpleStateJob) return kSettingState;
      const int32_t v = *static_cast<const int32_t*>(value);
      if (v != 1 && v != 2) return kSimpleBadBitLength;
      e->bits = static_cast<uint8_t>(v);
      return 0;
    }
    case MW_VALUE_ESCI_FORM: {
      if (e->state != kSimpleStateJob) return kSettingState;
      const int8_t v = *static_cast<const int8_t*>(value);
      if (v != 0 && v != 1) return kSimpleBadEsciForm;
      e->esci_form = static_cast<uint8_t>(v);
      return 0;
    }
    default:
      return kNullSetValue;
  }
}
