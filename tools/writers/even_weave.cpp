// An even weave for k passes per line with N nozzles at pitch p:
// - steady: a cycle of p passes that feeds F = p * N / k lines in all,
//   F / p + 1 lines after each of its first p - 1 passes and
//   F / p - (p - 1) after the last, so that the passes of one cycle stand on
//   the p residues of the nozzle grid and every line falls under k passes
//   of one residue, F lines apart. Pass j has mask ((j / p) mod k) + 1, so
//   those k passes differ in their masks;
// - top: from line 0, the passes stand on lines 0 .. p - 1, each k times with
//   the masks 1 .. k; the pass logic clears every top nozzle whose line a
//   later pass with the same mask prints, so the page's first lines are
//   printed k times without the head reaching above the page;
// - end: the steady cycle goes on, placed on the steady grid by cycle A
//   within the last cycle before the page end, its passes taking the
//   nozzles that a copy of the steady method (type 5) reserves, up to the
//   last pass that still prints on the page.
// Pages shorter than p + 1 + p * N lines (MINIMUM_LENGTH) cannot be woven
// so.
// Two or more blocks add, for each phase, a method of group 1 whose range
// is the first joint, so that both blocks print there.
#include "tools/writers/even_weave.h"

#include <stdexcept>

namespace weave_writer {

namespace {

constexpr int32_t kEndBefore = -1;

Method Cyclic(int16_t code, int32_t start, int32_t end, const std::vector<int16_t>& feed, Range range,
              const std::vector<int16_t>& mask) {
  Method m;
  m.code = code;
  m.start = start;
  m.end = end;
  m.feed = feed;
  m.ranges.assign(feed.size(), range);
  m.mask = mask;
  m.mask2 = {1};
  m.rule_index.assign(feed.size(), 0);
  return m;
}

}  // namespace

Resource EvenWeave(const WeaveShape& shape) {
  const int32_t k = shape.passes_per_line;
  const int32_t p = shape.pitch;
  int32_t nozzles = 0;
  for (size_t b = 0; b < shape.block_nozzles.size(); ++b)
    nozzles += shape.block_nozzles[b] - (b > 0 ? shape.block_overlap[b - 1] : 0);
  const int32_t cycle = p * nozzles / k;
  if (k < 1 || p < 1 || cycle % p != 0 || cycle / p < p) throw std::invalid_argument("no even weave for this shape");

  std::vector<int16_t> steady_feed(p, static_cast<int16_t>(cycle / p + 1));
  steady_feed.back() = static_cast<int16_t>(cycle / p - (p - 1));
  std::vector<int16_t> steady_mask;
  for (int32_t m = 1; m <= k; ++m) steady_mask.insert(steady_mask.end(), p, static_cast<int16_t>(m));
  std::vector<int16_t> top_feed(k, 0);
  top_feed.back() = 1;
  std::vector<int16_t> top_mask;
  for (int32_t m = 1; m <= k; ++m) top_mask.push_back(static_cast<int16_t>(m));
  const Range all = {0, static_cast<int16_t>(nozzles)};

  Pattern pattern;
  pattern.id = 1;
  pattern.nozzle_pitch = static_cast<int16_t>(p);
  // Zero start allowed (negative), the lower start below the steady passes
  // (bit 0 clear), the end phase counted from the steady one (flag 0x1).
  pattern.word = -2;
  pattern.flags = 0x1;
  pattern.methods = {
      Cyclic(0, 0, p - 1, top_feed, all, top_mask),
      Cyclic(1, p, kEndBefore - 1, steady_feed, all, steady_mask),
      Cyclic(2, kEndBefore, 0, steady_feed, all, steady_mask),
      Cyclic(5, p, 0, steady_feed, all, steady_mask),
  };
  if (shape.block_nozzles.size() > 1) {
    const Range joint = {static_cast<int16_t>(shape.block_nozzles[0] - shape.block_overlap[0]), shape.block_nozzles[0]};
    pattern.methods.push_back(Cyclic(35, 0, p - 1, top_feed, joint, top_mask));
    pattern.methods.push_back(Cyclic(36, p, kEndBefore - 1, steady_feed, joint, steady_mask));
    pattern.methods.push_back(Cyclic(37, kEndBefore, 0, steady_feed, joint, steady_mask));
  }
  pattern.tail = {0};
  pattern.a.length = steady_feed;
  pattern.a.flag.assign(p, 0);
  pattern.a.value.assign(p, 0);
  for (int32_t i = 0; i < p; ++i) pattern.a.index.push_back(static_cast<int16_t>(i));

  Resource r;
  r.version = 3;
  r.revision = 4;
  // The page's ink codes are the rows' own.
  r.strings_a = shape.row_codes;
  r.strings_b = shape.row_codes;
  r.head.base_resolution = 2880;
  r.head.block_nozzles = shape.block_nozzles;
  r.head.block_overlap = shape.block_overlap;
  r.head.row_weight.assign(shape.row_codes.size(), 1);

  LogicEntry e;
  e.unit = 0;
  e.entry_word_0 = 1;  // with raster divisor 1: group size 1
  e.vertical_resolution = 720;
  e.bits_per_pixel = 2;
  e.pass_cycle = static_cast<int16_t>(p * k);
  e.entry_word_8 = static_cast<int16_t>(k);  // one column phase per mask
  OutputRule rule;
  rule.flags = 0x10;  // rule word: alternate dots, 0x55 and its complement
  rule.count = 1;
  rule.values = {0x55};
  e.rules = {rule};
  e.source_mask = 0x1;
  e.slot_mask = 0x1;
  e.output_order_count = 1;
  e.start_offset = {0};
  e.start_mode = {0};
  e.source_value_1 = {0};
  e.source_value_2 = {0};
  // The shortest page: the end phase must begin below the lines that the
  // top passes reach, which the top passes do not clear for it.
  e.source_value_3 = {p + 1 + p * nozzles};
  e.source_value_4 = {-1};
  e.logic_flags = {0};
  e.row_ink_codes = shape.row_codes;
  for (size_t b = 1; b < shape.block_nozzles.size(); ++b)
    e.further_block_codes.insert(e.further_block_codes.end(), shape.row_codes.begin(), shape.row_codes.end());
  e.row_offset = shape.row_offsets;
  e.output_order = {0};
  e.source_value_5 = {0};
  e.source_value_6 = {1};  // the lower start is the end phase's first line
  e.source_value_7 = {0};
  e.block_bytes.assign(shape.block_nozzles.size(), 1);
  e.pattern_ids = {{1}};
  r.logic = {e};
  r.patterns = {pattern};

  CommandEntry c;
  c.unit = 0;
  // The ring of received lines holds every line one pass prints, over all
  // rows.
  int32_t lowest = 0, highest = 0;
  for (int16_t o : shape.row_offsets) {
    lowest = o < lowest ? o : lowest;
    highest = o > highest ? o : highest;
  }
  const int32_t span = p * (nozzles - 1) + highest - lowest + 1;
  c.band_height = {span > 128 ? span : 128};
  c.min_run = 2;
  c.base_resolution = 2880;
  c.resolution_1 = 720;
  c.resolution_2 = 720;
  c.raster_divisor = 1;
  r.commands = {c};
  return r;
}

Resource S4Weave() {
  Resource r = EvenWeave(WeaveShape{});
  // The colour engine's cyan, magenta, yellow and black (halftone codes 1,
  // 2, 3, 0) print on the rows of codes 2, 1, 0 and 3.
  r.strings_a = {1, 2, 3, 0};
  r.strings_b = {2, 1, 0, 3};
  return r;
}

}  // namespace weave_writer
