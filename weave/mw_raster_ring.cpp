/*
 * Splits incoming ink lines into column phases as they arrive and keeps them in a ring, with one
 * sub-ring per phase and one ink mask per line. Create takes G, P and B from the resource and
 * sizes the memory. StartPage must then run before the first StoreLine, because it turns the
 * page's left offset into the split table and clears the rings and masks. StoreLine and StoreBlank
 * each replace one slot. The queries go through that slot's mask first and touch bytes or white
 * counts only when the ink's bit is set.
 */
#include "weave/mw_raster_ring.h"

#include "weave/mw_status.h"

using namespace mw_status;

namespace {

// One split kernel for every supported (G, P): the input bytes taken in
// groups of G, each group giving one output byte per phase through the
// table, whose low byte (the part a sub-byte shift pushes on) is carried
// into the next output byte. The first group starts at block phase_offset.
template <int G, int P>
void Split(const MwRasterBuffer* rb, const uint8_t* src, int32_t h, uint8_t* dst) {
  const int32_t ring = rb->sub_ring_size;
  const int32_t n0 = rb->phase_offset;
  // The first group may be short, because the line starts n0 bytes into a group. With G = 4, n0 =
  // 3 and h = 10, one byte goes into the first output byte, then two groups of 4, then a tail of
  // 1.
  const int32_t first = G - n0 < h ? G - n0 : h;
  for (int j = 0; j < P; ++j) {
    const uint16_t* table = rb->split + j * G * 256;
    uint8_t* out = dst + static_cast<int64_t>(j) * ring;
    uint32_t word = 0;
    for (int32_t n = 0; n < first; ++n) word |= table[(n0 + n) * 256 + src[n]];
    // The low byte cannot be written yet, since the next group's high byte is ORed into the same
    // output byte. After the last group it goes out alone, so a line writes one byte more than it
    // has groups.
    uint32_t carry = word & 0xFF;
    *out++ = static_cast<uint8_t>(word >> 8);
    int32_t i = first;
    for (; i + G <= h; i += G) {
      word = 0;
      for (int n = 0; n < G; ++n) word |= table[n * 256 + src[i + n]];
      *out++ = static_cast<uint8_t>(carry | (word >> 8));
      carry = word & 0xFF;
    }
    // A tail shorter than G still uses table blocks 0 to h - i - 1, as if zero bytes filled the
    // group.
    if (i < h) {
      word = 0;
      for (int32_t n = 0; n < h - i; ++n) word |= table[n * 256 + src[i + n]];
      *out++ = static_cast<uint8_t>(carry | (word >> 8));
      carry = word & 0xFF;
    }
    *out = static_cast<uint8_t>(carry);
  }
}

// The split of G = 1 as masks and shifts, which the compiler vectorises:
// output byte i is the high byte of input byte i's word and the low byte
// of its predecessor's.
void SplitPlain(const MwRasterBuffer* rb, const uint8_t* src, int32_t h, uint8_t* dst) {
  if (h <= 0) return;
  for (int32_t j = 0; j < rb->P; ++j) {
    uint8_t* out = dst + static_cast<int64_t>(j) * rb->sub_ring_size;
    const uint32_t m = rb->plain_mask[j];
    const int32_t sh = rb->plain_shift[j];
    // Byte 0 has no predecessor and byte h has no input byte of its own, so both stand outside the
    // loop. The h + 1 bytes written are those Split gives for G = 1.
    out[0] = static_cast<uint8_t>(((src[0] & m) << sh) >> 8);
    for (int32_t i = 1; i < h; ++i)
      out[i] = static_cast<uint8_t>((((src[i] & m) << sh) >> 8) | (((src[i - 1] & m) << sh) & 0xFF));
    out[h] = static_cast<uint8_t>(((src[h - 1] & m) << sh) & 0xFF);
  }
}

// Whether every phase's block of the table is (v AND mask) << shift.
bool FindPlainForm(MwRasterBuffer* rb) {
  // plain_mask and plain_shift hold 16 phases, so a larger P must not get past this test.
  if (rb->G != 1 || rb->P > 16) return false;
  for (int32_t j = 0; j < rb->P; ++j) {
    const uint16_t* t = rb->split + j * 256;
    uint32_t mask = 0;
    int32_t shift = -1;
    // Each input bit is probed alone. A zero entry means that the phase does not take the bit;
    // otherwise the entry must be a single bit, moved left by the same distance as the other bits.
    // With B = 1, P = 2 and no sub-byte shift, phase 1 gives mask 0x55 and shift 9.
    for (int32_t b = 0; b < 8; ++b) {
      const uint32_t e = t[1u << b];
      if (e == 0) continue;
      int32_t top = 0;
      while ((e >> (top + 1)) != 0) ++top;
      if ((e & (e - 1)) != 0 || (shift >= 0 && top - b != shift) || top < b) return false;
      shift = top - b;
      mask |= 1u << b;
    }
    if (shift < 0) shift = 0;
    // Single bits do not prove the form for combined values, so all 256 entries are compared. A
    // false return may leave earlier phases filled in; StartPage then sets plain to 0 and they are
    // not read.
    for (uint32_t v = 0; v < 256; ++v)
      if (t[v] != (((v & mask) << shift) & 0xFFFF)) return false;
    rb->plain_mask[j] = static_cast<uint8_t>(mask);
    rb->plain_shift[j] = static_cast<int8_t>(shift);
  }
  return true;
}

struct KernelEntry {
  int16_t G;
  int16_t P;
  MwSplitKernel kernel;
};

// The pairs that Create accepts. G and P are template constants here, so a new pair needs its own
// entry; the table builder and the shift limits must hold for it too.
constexpr KernelEntry kKernels[] = {
    {1, 1, Split<1, 1>}, {1, 2, Split<1, 2>}, {1, 4, Split<1, 4>},  {2, 2, Split<2, 2>},    {2, 4, Split<2, 4>},
    {2, 8, Split<2, 8>}, {4, 4, Split<4, 4>}, {8, 8, Split<8, 8>}, {16, 16, Split<16, 16>},
};

MwSplitKernel KernelFor(int32_t G, int32_t P) {
  for (const KernelEntry& e : kKernels)
    if (e.G == G && e.P == P) return e.kernel;
  // Null makes Create refuse the resource, so a finished buffer has a kernel.
  return nullptr;
}

// The table for a sub-byte shift a (positions in a byte count from its most
// significant bit).
void BuildSplitTable(MwRasterBuffer* rb, int32_t a) {
  const int32_t G = rb->G, P = rb->P, B = rb->B;
  uint16_t* t = rb->split;
  rb->services->mem_set(t, 0, rb->split_size);
  // With one phase no pixels are picked out, and the whole byte moves right by f bits. For B = 1
  // and a = 3 the entry is v << 5: the high byte is v >> 3, and the three bits pushed out land at
  // the top of the low byte.
  if (P == 1) {
    const int32_t f = B * (a / G);
    for (int32_t n = 0; n < G; ++n)
      for (int32_t v = 0; v < 256; ++v) t[n * 256 + v] = static_cast<uint16_t>(v << (8 - f));
    return;
  }
  const int32_t T = B == 2 ? 0xC0 : 0x80;
  // step is the distance in bits between two pixels of one phase in the input, out_step the
  // distance in its output line. With G = P the pixels are packed side by side; with G = 1 they
  // keep their spacing.
  const int32_t step = P * B;
  const int32_t out_step = step / G;
  for (int32_t j = 0; j < P; ++j) {
    int32_t c = j;
    const int32_t g = MwRasterBufferPhaseShift(rb, j, a);
    // After a shift by a pixels, phase j holds the pixels that came from column j - a, modulo P.
    // For P = 2 and a = 1, phase 0 takes input column 1 and moves it 2 bits when B = 1 and G = 1,
    // while phase 1 takes column 0 unmoved.
    if (a > 0) c = (j + P - (a % P)) % P;
    int32_t s = c * B;
    const int32_t m = T >> (s % 8);
    int32_t o = 0;
    for (int32_t n = 0; n < G; ++n) {
      // When step exceeds 8, a phase has no pixel in some bytes of the group. Their entries stay
      // zero from the clearing above, and s waits for the byte that holds its next pixel.
      if (s < 8 * n || s > 8 * n + 7) continue;
      int32_t steps = 0;
      for (int32_t v = 0; v < 256; ++v) {
        int32_t tt = s % 8, oo = o, u = m, bits = 0;
        steps = 0;
        while (tt < 8) {
          const int32_t x = v & u;
          bits |= tt > oo ? x << (tt - oo) : x >> (oo - tt);
          u >>= step;
          tt += step;
          oo += out_step;
          ++steps;
        }
        // g is at most 8 for the supported pairs, so the shift count never goes negative. The
        // result spans the output byte and the carry for the next one.
        t[(j * G + n) * 256 + v] = static_cast<uint16_t>((bits << (8 - g)) & 0xFFFF);
      }
      // steps depends on the bit position and not on v, so the value left by the last pass of the
      // loop serves for all of them.
      s += steps * step;
      o += steps * out_step;
    }
  }
}

}  // namespace

int32_t MwRasterBufferPhaseShift(const MwRasterBuffer* rb, int32_t j, int32_t a) {
  // The phase's pixels move by whole periods of P input pixels (P / G
  // pixels of the phase line each): a div P of them, and one more for a
  // phase that the shift wraps past the period's end. With G = P that is
  // (a div G) + (j < a mod G) pixels.
  const int32_t P = rb->P;
  if (a <= 0 || P < 1) return 0;
  // With B = 1, P = 4, G = 1 and a = 5, phase 0 moves 4 * (1 + 1) = 8 bits and the other phases
  // move 4.
  return rb->B * (P / rb->G) * ((a / P) + (j < (a % P) ? 1 : 0));
}

namespace {

// Create's one way out on failure once the record exists. It relies on the record having been
// cleared, since Destroy walks pointers that may not be set yet.
int32_t Fail(MwRasterBuffer** out, MwRasterBuffer* rb, int32_t status) {
  MwRasterBufferDestroy(rb);
  *out = nullptr;
  return status;
}

// The ink mask of the slot a line maps to. The % operator keeps the sign of the line, so -1 with 8
// ring lines gives -1 and is moved to slot 7. Nothing tells whether the slot still holds that line
// or a later one.
uint32_t Entry(const MwRasterBuffer* rb, int32_t line) {
  const int32_t n = rb->ring_lines;
  int32_t slot = line % n;
  if (slot < 0) slot += n;
  return rb->line_ink[slot];
}

int32_t Slot(const MwRasterBuffer* rb, int32_t line) {
  int32_t slot = line % rb->ring_lines;
  return slot < 0 ? slot + rb->ring_lines : slot;
}

}  // namespace

int32_t MwRasterBufferCreate(MwRasterBuffer** out, const MW_PRINTDATA_INFO* info, int32_t ring_lines,
                             const MwResource* resource, int32_t* Lb, const MW_SERVICES* services) {
  *out = nullptr;
  auto* rb = static_cast<MwRasterBuffer*>(services->alloc(sizeof(MwRasterBuffer)));
  if (!rb) return kRbNoRecord;
  services->mem_set(rb, 0, sizeof(MwRasterBuffer));
  // Set before the first possible Fail, because Destroy frees through it. info is kept as a
  // pointer and read again by StartPage and StoreLine, so it must outlive the buffer.
  rb->services = services;
  rb->info = info;
  rb->ring_lines = ring_lines;
  MwRasterBufferTable* table = nullptr;
  const int32_t r = MwResourceGetRasterBuffer(resource, &table);
  if (r != 0) return Fail(out, rb, r);
  // A resource can succeed and still have no raster table, when it was built from the split layout
  // with its skip bit set.
  if (!table) return Fail(out, rb, kRbUnsupportedPair);
  rb->table = table;
  // The divisor, the pair and the ring size come from the resource: check
  // them before anything is divided by or indexed with them.
  if (table->raster_divisor <= 0 || ring_lines < 1) return Fail(out, rb, kRbUnsupportedPair);
  const int32_t G = table->entry_word_0 / table->raster_divisor;
  const int32_t P = table->entry_word_8;
  const int32_t B = table->bits_per_pixel;
  rb->kernel = KernelFor(G, P);
  if (!rb->kernel || (B != 1 && B != 2)) return Fail(out, rb, kRbUnsupportedPair);
  rb->G = static_cast<int16_t>(G);
  rb->P = P;
  rb->B = B;
  rb->Pb = B * B * G;
  // StartPage leaves at most Pb - 1 input bytes of offset, so the line needs (h + Pb - 1) / G
  // groups rounded up, one byte for the last carry and one spare. With h = 100, B = 1 and G = 1
  // that is 100 + 2 = 102.
  const int64_t lb = (static_cast<int64_t>(info->h_size) + rb->Pb + G - 2) / G + 2;
  const int64_t sub_ring = lb * ring_lines;
  if (info->h_size < 0 || sub_ring * P > INT32_MAX || info->ink_num < 1 || info->ink_num > kMwMaxInks)
    return Fail(out, rb, kRbNoRing);
  rb->Lb = static_cast<int32_t>(lb);
  rb->sub_ring_size = static_cast<int32_t>(sub_ring);
  rb->split_size = G * P * 512;
  rb->split = static_cast<uint16_t*>(services->alloc(rb->split_size));
  if (!rb->split) return Fail(out, rb, kRbNoSplitTable);
  services->mem_set(rb->split, 0, rb->split_size);
  const int32_t ring_bytes = rb->sub_ring_size * P;
  const int32_t white_bytes = P * ring_lines * static_cast<int32_t>(sizeof(int32_t));
  if (static_cast<int64_t>(P) * ring_lines * 4 > INT32_MAX) return Fail(out, rb, kRbNoWhiteArrays);
  for (int32_t i = 0; i < info->ink_num; ++i) {
    if (ring_bytes > 0) {
      rb->ring[i] = static_cast<uint8_t*>(services->alloc(ring_bytes));
      if (!rb->ring[i]) return Fail(out, rb, kRbNoRing);
    }
    rb->left_white[i] = static_cast<int32_t*>(services->alloc(white_bytes));
    rb->right_white[i] = static_cast<int32_t*>(services->alloc(white_bytes));
    if (!rb->left_white[i] || !rb->right_white[i]) return Fail(out, rb, kRbNoWhiteArrays);
  }
  rb->line_ink = static_cast<uint32_t*>(services->alloc(ring_lines * static_cast<int32_t>(sizeof(uint32_t))));
  if (!rb->line_ink) return Fail(out, rb, kRbNoLineInk);
  services->mem_set(rb->line_ink, 0, ring_lines * static_cast<int32_t>(sizeof(uint32_t)));
  *Lb = rb->Lb;
  *out = rb;
  return 0;
}

// Walks all kMwMaxInks entries and not ink_num, so it also serves a half-built record. Entries
// that were never allocated go to free as null.
void MwRasterBufferDestroy(MwRasterBuffer* rb) {
  if (!rb) return;
  const MW_SERVICES* s = rb->services;
  for (int32_t i = 0; i < kMwMaxInks; ++i) {
    s->free(rb->left_white[i]);
    s->free(rb->ring[i]);
    s->free(rb->right_white[i]);
  }
  s->free(rb->line_ink);
  s->free(rb->split);
  s->free(rb);
}

int32_t MwRasterBufferStartPage(MwRasterBuffer* rb, int32_t left_offset, int32_t store_selected, uint32_t selected_mask,
                                uint32_t feature_ink_mask, int32_t run_length, int32_t* sub_byte_shift) {
  const int32_t B = rb->B, G = rb->G;
  // Q pixels are the smallest step that is whole in bytes and groups for each phase. The part of
  // the offset below Q is worked into the stored bytes, the rest is reported as base_offset. With
  // B = 1, G = 2 and offset 45: Q = 16, base 32, R = 13, a = 5, one whole byte, so group_offset 0
  // and phase_offset 1.
  const int32_t Q = 8 * B * G;
  rb->base_offset = (left_offset / Q) * Q;
  const int32_t R = left_offset - rb->base_offset;
  const int32_t a = R % (8 / B);
  rb->sub_byte = a != 0 ? 1 : 0;
  rb->remainder_byte_offset = (R * B) / 8;
  rb->group_offset = rb->remainder_byte_offset / G;
  rb->phase_offset = rb->remainder_byte_offset % G;
  BuildSplitTable(rb, a);
  // Reads the table just built, so it has to follow BuildSplitTable.
  rb->plain = FindPlainForm(rb) ? 1 : 0;
  rb->run_length = run_length;
  rb->store_selected = store_selected ? 1 : 0;
  rb->feature_ink_mask = feature_ink_mask;
  rb->selected_mask = selected_mask;
  // StoreLine writes only from group_offset to the last carry. The bytes around that stretch must
  // be zero for the white counts and for readers of a whole sub-line, and they stay so because the
  // offset is fixed for the page.
  for (int32_t i = 0; i < rb->info->ink_num; ++i)
    if (rb->ring[i]) rb->services->mem_set(rb->ring[i], 0, rb->sub_ring_size * rb->P);
  rb->services->mem_set(rb->line_ink, 0, rb->ring_lines * static_cast<int32_t>(sizeof(uint32_t)));
  *sub_byte_shift = a;
  return 0;
}

int32_t MwRasterBufferStoreLine(MwRasterBuffer* rb, int32_t line, int32_t ink_step, const uint8_t* first,
                                uint32_t* line_mask) {
  const MW_SERVICES* s = rb->services;
  const int32_t slot = Slot(rb, line);
  const int32_t N = rb->ring_lines, Lb = rb->Lb, G = rb->G;
  const int32_t h = rb->info->h_size;
  uint32_t entry = 0;
  int32_t k = 0;
  for (int32_t i = 0; i < rb->info->ink_num; ++i) {
    // i counts the inks of the input and k the inks kept. With selected_mask 0b1010, inputs 1 and
    // 3 become stored inks 0 and 1. Rings, line masks and feature_ink_mask are all indexed by k.
    if (rb->store_selected && (rb->selected_mask & (1u << i)) == 0) continue;
    const uint8_t* src = first + static_cast<int64_t>(i) * ink_step;
    const int32_t d = s->count_leading_zero_bytes(src, h);
    // A blank ink leaves old bytes and white counts in the slot. Its clear mask bit is what keeps
    // readers away from them.
    if (d < h && rb->ring[k]) {
      entry |= 1u << k;
      uint8_t* dst = rb->ring[k] + static_cast<int64_t>(slot) * Lb;
      (rb->plain ? SplitPlain : rb->kernel)(rb, src, h, dst + rb->group_offset);
      // Input byte d cannot land before this output byte, so the search for the first dot can skip
      // what precedes it. The clamp to Lb keeps the remaining length from going negative.
      const int32_t start = d / G + rb->group_offset;
      for (int32_t j = 0; j < rb->P; ++j) {
        const uint8_t* phase = dst + static_cast<int64_t>(j) * rb->sub_ring_size;
        const int32_t at = start < Lb ? start : Lb;
        rb->left_white[k][slot + j * N] = at + s->count_leading_zero_bytes(phase + at, Lb - at);
        rb->right_white[k][slot + j * N] = s->count_trailing_zero_bytes(phase, Lb);
      }
    }
    ++k;
  }
  rb->line_ink[slot] = entry;
  *line_mask = entry;
  return 0;
}

// Blank lines must be reported too, or the slot would go on showing the mask of the line N before
// it.
void MwRasterBufferStoreBlank(MwRasterBuffer* rb, int32_t line) { rb->line_ink[Slot(rb, line)] = 0; }

// Returns a pointer into the ring, good until the slot is stored again. With 8 lines of 102 bytes,
// phase 1 and slot 2 lie at 816 + 204 = 1020. The mask covers the ink as a whole, so one phase of
// it may still be all zero.
const uint8_t* MwRasterBufferSubLine(const MwRasterBuffer* rb, int32_t line, int32_t ink, int32_t phase) {
  if (line < 0 || ink < 0 || ink >= kMwMaxInks || phase < 0 || phase >= rb->P) return nullptr;
  if ((Entry(rb, line) & (1u << ink)) == 0 || !rb->ring[ink]) return nullptr;
  return rb->ring[ink] + static_cast<int64_t>(phase) * rb->sub_ring_size + static_cast<int64_t>(Slot(rb, line)) * rb->Lb;
}

// left and right count zero bytes from the two ends of the phase line; right is not an end
// position. They stay unset on the early returns, and a phase without dots has left equal to Lb
// and gives false.
bool MwRasterBufferSubLineExtent(const MwRasterBuffer* rb, int32_t line, int32_t ink, int32_t phase, int32_t* left,
                                 int32_t* right) {
  if (line < 0 || ink < 0 || ink >= kMwMaxInks || phase < 0 || phase >= rb->P) return false;
  if ((Entry(rb, line) & (1u << ink)) == 0) return false;
  const int32_t at = Slot(rb, line) + phase * rb->ring_lines;
  *left = rb->left_white[ink][at];
  *right = rb->right_white[ink][at];
  return *left < rb->Lb;
}

int32_t MwRasterBufferFindAnyInk(const MwRasterBuffer* rb, int32_t start, int32_t count) {
  if (count <= 0) return -1;
  const int64_t end = static_cast<int64_t>(start) + count;
  for (int64_t l = start < 0 ? 0 : start; l < end; ++l)
    if (Entry(rb, static_cast<int32_t>(l)) != 0) return static_cast<int32_t>(l);
  return -1;
}

int32_t MwRasterBufferFindMaskedInk(const MwRasterBuffer* rb, int32_t start, int32_t count) {
  const int64_t end = static_cast<int64_t>(start) + count;
  for (int64_t l = start < 0 ? 0 : start; l < end; ++l)
    if (Entry(rb, static_cast<int32_t>(l)) & rb->feature_ink_mask) return static_cast<int32_t>(l);
  return -1;
}

int32_t MwRasterBufferFindMaskFreeRun(const MwRasterBuffer* rb, int32_t start, int32_t count) {
  const int64_t end = static_cast<int64_t>(start) + count;
  int32_t run = 0;
  for (int64_t l = start < 0 ? 0 : start; l < end; ++l) {
    if (Entry(rb, static_cast<int32_t>(l)) & rb->feature_ink_mask) {
      run = 0;
      continue;
    }
    if (++run >= rb->run_length) return static_cast<int32_t>(l - rb->run_length + 1);
  }
  return -1;
}

int32_t MwRasterBufferCountInkFree(const MwRasterBuffer* rb, int32_t start, int32_t count, int32_t ink) {
  int32_t n = 0;
  while (n < count && (start + n < 0 || (Entry(rb, start + n) & (1u << ink)) == 0)) ++n;
  return n;
}

int32_t MwRasterBufferGetBaseOffset(const MwRasterBuffer* rb) { return rb->base_offset; }
int32_t MwRasterBufferGetGroupSize(const MwRasterBuffer* rb) { return rb->G; }

int32_t MwRasterBufferAlignStart(const MwRasterBuffer* rb, int32_t a) {
  // a is in phase-line bytes and the result in input bytes, rounded down to a whole period. With B
  // = 2, G = 2 and Pb = 8, a = 7 gives 14 and then 8.
  return rb->Pb * ((a * rb->G) / rb->Pb);
}

int32_t MwRasterBufferDataSpan(const MwRasterBuffer* rb, int32_t a, int32_t right_white, int32_t* first,
                               int32_t* length) {
  *first = a / rb->G;
  *length = rb->Lb + rb->sub_byte - a / rb->G - right_white;
  // first and length are written even when the span is refused. With Lb 102, sub_byte 1, a = 10, G
  // = 1 and 20 white bytes at the right, length is 73.
  return *length < 0 ? kRbNegativeSpan : 0;
}
