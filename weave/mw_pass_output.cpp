// One due pass as printer commands: for every ink column and nozzle block
// of the head a raster block whose lines are the raster lines the block's
// nozzles print in this pass, read from the ring, masked where the pass
// prints only some of a line's dots, framed by a vertical move, a
// horizontal position, a raster header and a carriage return. A block
// always has block_nozzles lines (divided among the layers): nozzles that
// print nothing send white lines.
#include <cstdint>

#include "weave/mw_full_engine.h"
#include "weave/mw_status.h"

using namespace mw_status;

namespace {

constexpr int32_t kMaxPlanes = kMwMaxInks;  // every page ink stands in one plane entry

enum class Form { kPlain, kSized };

struct Layer {
  int32_t index;  // i of k
  int32_t k;
  uint8_t code;
};

// What the block's lines are read from: the window of every plane entry of
// the column (copied, since the pass logic hands out one window).
struct BlockLines {
  int32_t planes;
  int32_t ink[kMaxPlanes];
  MwBlockWindow window[kMaxPlanes];
  int32_t lines;  // block_nozzles
  int32_t column;
};

struct Span {
  int32_t a;      // aligned start in input bytes
  int32_t first;  // first byte of the phase lines
  int32_t L;      // bytes per line, made even
  int32_t L_data; // bytes the lines carry before evening
  int32_t phase;
};

bool SwitchPrinting(const MwWeaveEngine* e) {
  return e->features.mode_switch && e->mode_switch && (e->mode_switch->mode == 3 || e->mode_switch->mode == 4);
}

void Window(MwWeaveEngine* e, int32_t block, int32_t ink, MwBlockWindow* out) {
  MwBlockWindow* w = nullptr;
  MwLogicGetBlockWindow(e->logic, block, SwitchPrinting(e) ? MwLogicMaxOffsetInk(e->logic) : ink, &w);
  *out = *w;
}

void Collect(MwWeaveEngine* e, int32_t column, int32_t block, BlockLines* bl) {
  bl->planes = 0;
  bl->column = column;
  bl->lines = e->head->blocks->block_nozzles[block];
  for (int32_t p = 0; p < e->planes && bl->planes < kMaxPlanes; ++p) {
    const int32_t s = e->plane_table[p * e->inks + column];
    if (s < 0) continue;
    bl->ink[bl->planes] = s;
    Window(e, block, s, &bl->window[bl->planes]);
    ++bl->planes;
  }
}

int32_t LineOf(const MwBlockWindow& w, int32_t j) {
  const int64_t line = static_cast<int64_t>(w.first_line) + static_cast<int64_t>(w.nozzle_pitch) * j;
  return line < 0 || line > INT32_MAX ? -1 : static_cast<int32_t>(line);
}

// The plane entry whose printing nozzles include j, or -1.
int32_t PlaneFor(const BlockLines& bl, int32_t j) {
  for (int32_t p = 0; p < bl.planes; ++p)
    if (j >= bl.window[p].first_nozzle && j < bl.window[p].nozzle_count) return p;
  return -1;
}

// The stored line nozzle j prints, or null for a white line.
const uint8_t* Address(const MwWeaveEngine* e, const BlockLines& bl, int32_t j, int32_t* plane) {
  const int32_t p = PlaneFor(bl, j);
  *plane = p;
  if (p < 0) return nullptr;
  const MwBlockWindow& w = bl.window[p];
  const int32_t i = j - w.first_nozzle;
  if (!w.nozzle_state || w.nozzle_state[i] == 0) return nullptr;
  const int32_t line = LineOf(w, j);
  return line < 0 ? nullptr : MwRasterBufferSubLine(e->raster, line, bl.ink[p], w.mask - 1);
}

// Blank flag, the smallest whites and the column phase over the block's
// printing nozzles.
bool Extent(MwWeaveEngine* e, const BlockLines& bl, int32_t* left, int32_t* right, int32_t* phase) {
  bool blank = true;
  *left = *right = e->Lb;
  *phase = 0;
  for (int32_t p = 0; p < bl.planes; ++p) {
    const MwBlockWindow& w = bl.window[p];
    *phase = w.mask - 1;
    for (int32_t j = w.first_nozzle; j < w.nozzle_count; ++j) {
      if (!w.nozzle_state || w.nozzle_state[j - w.first_nozzle] == 0) continue;
      const int32_t line = LineOf(w, j);
      int32_t l = 0, r = 0;
      if (line < 0 || !MwRasterBufferSubLineExtent(e->raster, line, bl.ink[p], w.mask - 1, &l, &r)) continue;
      blank = false;
      if (l < *left) *left = l;
      if (r < *right) *right = r;
    }
  }
  return blank;
}

int32_t HorizontalPosition(const MwWeaveEngine* e, int32_t a, int32_t j) {
  const MwHeadTable* h = e->head;
  int64_t b = MwRasterBufferGetBaseOffset(e->raster);
  if (a > 0) b += static_cast<int64_t>(a) * 8 / h->bits_per_pixel;
  if (!e->features.h_offsets || !e->offset_entry) return static_cast<int32_t>(b + j);
  const MwTable2000* t = h->table_2000;
  const int64_t at = static_cast<int64_t>(e->offset_entry->entry) * h->entry_word_8 + j;
  const int64_t listed = at >= 0 && at < static_cast<int64_t>(h->entry_word_8) * t->n ? t->phase_values[at] : 0;
  const int64_t scaled = h->entry_word_0 != 0 ? b * t->first / h->entry_word_0 : b;
  const int64_t x = listed + scaled;
  return x > INT32_MAX ? INT32_MAX : static_cast<int32_t>(x);
}

// The bytes to send for nozzle j: the stored line, or the masked-line
// buffer when the line is masked or its span runs past the ring line (the
// bytes past it are white).
const uint8_t* DataLine(MwWeaveEngine* e, const BlockLines& bl, const Span& sp, int32_t j, bool* white) {
  int32_t p = -1;
  const uint8_t* address = Address(e, bl, j, &p);
  *white = address == nullptr;
  if (!address) return e->white_line;
  const MwBlockWindow& w = bl.window[p];
  const int32_t i = j - w.first_nozzle;
  const int32_t s = bl.ink[p];
  MwMaskPhases(e->head, &e->mask, e->logic, bl.column, w.nozzle_group ? w.nozzle_group[i] : 0);
  int32_t type = MwMaskChoose(&w, e, sp.a, i, s);
  if ((j >= w.prev_overlap_first && j < w.prev_overlap_end) || (j >= w.next_overlap_first && j < w.next_overlap_end))
    type = MwMaskChooseOverlap(j, &w, e, sp.a, type, s);
  const uint8_t* src = address + sp.first;
  const int32_t readable = e->Lb - sp.first < sp.L_data ? e->Lb - sp.first : sp.L_data;
  if (type == 0 && sp.first + sp.L <= e->Lb) return src;
  uint8_t* out = e->masked_line;
  const int32_t n = readable > 0 ? readable : 0;
  if (type == 0) {
    e->services.mem_copy(out, src, n);
  } else {
    e->mask_kernel(src, n, &e->kernel_settings, out);
  }
  for (int32_t k = n; k < sp.L; ++k) out[k] = 0;
  return out;
}

// The coded flag of a 9-byte header: coded at once with several phases or
// block headers, else only when the coded lines are not larger than raw.
int32_t ChooseCoding(MwWeaveEngine* e, const BlockLines& bl, const Span& sp, const Layer& layer) {
  if (e->head->entry_word_8 >= 2 || e->head->command_flag_4) return 1;
  const int64_t raw = static_cast<int64_t>(bl.lines / layer.k) * sp.L;
  int64_t sum = 0;
  int32_t white = -1;
  for (int32_t t = 0; t < bl.lines / layer.k; ++t) {
    const int32_t j = layer.index + t * layer.k;
    int32_t p = -1;
    const uint8_t* address = Address(e, bl, j, &p);
    if (address && sp.a + sp.L <= e->Lb) {
      sum += RplRunLengthSize(e->command, address + sp.a, sp.L);
    } else if (address) {
      return 0;
    } else {
      if (white < 0) white = RplRunLengthSize(e->command, e->white_line, sp.L);
      sum += white;
    }
    if (sum > raw) return 0;
  }
  return sum <= raw ? 1 : 0;
}

int32_t SendLayer(MwWeaveEngine* e, Form form, int32_t block, const BlockLines& bl, const Span& sp, const Layer& layer,
                  int32_t coded) {
  const MwHeadTable* h = e->head;
  RPL_CMD_CONTEXT* cmd = e->command;
  const int32_t lines = bl.lines / layer.k;
  int32_t r = RplCmdHorizontalPosition(cmd, HorizontalPosition(e, sp.a, sp.phase));
  if (r != 0) return r;
  const auto eb = static_cast<uint8_t>(block + 1);
  if (form == Form::kSized) {
    int64_t total = 0;
    for (int32_t t = 0; t < lines; ++t) {
      bool white = false;
      const uint8_t* line = DataLine(e, bl, sp, layer.index + t * layer.k, &white);
      const int32_t n = white ? RplWhiteLine(cmd, sp.L) : RplCompressLine(cmd, line, sp.L);
      if (n < 0) return kRplBlockTooLarge;
      total += n;
    }
    r = RplCmdBlockHeader(cmd, eb, layer.code, sp.L, static_cast<int32_t>(total), lines, 1);
    if (r == 0) r = RplCmdRasterData(cmd, nullptr);
    if (r != 0) cmd->block_fill = 0;
  } else {
    if (h->command_flag_4) {
      r = RplCmdBlockHeader(cmd, eb, layer.code, sp.L, lines * sp.L, lines, 0);
    } else {
      r = RplCmdLineHeader(cmd, layer.code, sp.L, lines, coded, e->white_line);
    }
    for (int32_t t = 0; r == 0 && t < lines; ++t) {
      bool white = false;
      const uint8_t* line = DataLine(e, bl, sp, layer.index + t * layer.k, &white);
      if (h->command_flag_4) {
        r = RplCmdRasterData(cmd, line);
      } else {
        r = RplCmdLineData(cmd, line, white ? 1 : 0);
      }
    }
  }
  return r != 0 ? r : RplCmdCarriageReturn(cmd);
}

int32_t OutputPass(MwWeaveEngine* e, Form form, bool layered) {
  int32_t r = MwLogicFirstPass(e->logic);
  if (r != 0) return r;
  const MwHeadTable* h = e->head;
  const MwColumnMap* map = h->column_map;
  const bool switching = layered && SwitchPrinting(e);
  const bool by_map = layered && e->features.column_map && !(e->features.mode_switch && e->mode_switch);
  const int32_t k = by_map ? map->k : 1;
  bool moved = false;
  BlockLines bl;
  for (int32_t c = 0; c < e->inks; ++c) {
    if (switching && c != e->mode_switch->switch_ink) continue;
    MwMaskSelectGroup(h, &e->mask, e->logic, c, 0);
    for (int32_t b = 0; b < e->blocks; ++b) {
      Collect(e, c, b, &bl);
      int32_t left = 0, right = 0, phase = 0;
      if (Extent(e, bl, &left, &right, &phase)) continue;
      if (!moved) {
        r = RplCmdVerticalMove(e->command, MwLogicGetFeedPosition(e->logic));
        if (r != 0) return r;
        moved = true;
      }
      Span sp = {};
      sp.phase = phase;
      sp.a = MwRasterBufferAlignStart(e->raster, left);
      r = MwRasterBufferDataSpan(e->raster, sp.a, right, &sp.first, &sp.L_data);
      if (r != 0) return r;
      sp.L = sp.L_data + (sp.L_data & 1);
      // The masked buffer's spare bytes: the evening byte is white.
      for (int32_t x = sp.L_data; x < sp.L; ++x) e->masked_line[x] = 0;
      for (int32_t i = 0; i < k; ++i) {
        Layer layer = {i, k, e->output_codes[c + (e->features.column_map ? 0 : b * e->inks)]};
        if (by_map) {
          const int32_t row = e->column_rows[c];
          layer.code = map->bytes[(static_cast<int64_t>(b) * h->row_count + row) * k + i];
          if (layer.code == 255) continue;
          if (map->first == 2) MwMaskSelectGroup(h, &e->mask, e->logic, c, k - 1 - i);
        }
        const int32_t coded = form == Form::kSized ? 1 : ChooseCoding(e, bl, sp, layer);
        r = SendLayer(e, form, b, bl, sp, layer, coded);
        if (r != 0) return r;
      }
    }
  }
  return 0;
}

}  // namespace

int32_t MwPassOutPlain(MwWeaveEngine* e) { return OutputPass(e, Form::kPlain, false); }
int32_t MwPassOutLayered(MwWeaveEngine* e) { return OutputPass(e, Form::kPlain, true); }
int32_t MwPassOutSized(MwWeaveEngine* e) { return OutputPass(e, Form::kSized, false); }
int32_t MwPassOutSizedLayered(MwWeaveEngine* e) { return OutputPass(e, Form::kSized, true); }
