/*
 * Makes reproducible random pages, runs them through the MW_ operations and sets up a decoder for
 * the recorded stream. A rig serves one resource to the engine and records what reaches the raster
 * output. Print goes through job start, page start, line draws, page end and job end, stopping the
 * page at the first failing status. Decoder works from the resource copy kept at construction and
 * asks the engine nothing, so the stream is checked against a separate reading of the head's
 * layout.
 */
#include "tests/weave/full_engine_fixture.h"

#include <algorithm>
#include <random>

namespace weave_test {

Page RandomPage(uint32_t seed, int32_t inks, int32_t h_size, int32_t lines, int32_t bits, int32_t white_percent,
                int32_t gap_every, int32_t gap) {
  Page p;
  p.h_size = h_size;
  p.lines = lines;
  p.bits = bits;
  std::mt19937 rng(seed);
  p.planes.assign(inks, std::vector<uint8_t>(static_cast<size_t>(h_size) * lines, 0));
  for (int32_t i = 0; i < inks; ++i) {
    for (int32_t l = 0; l < lines; ++l) {
      if (gap_every > 0 && l % gap_every >= gap_every - gap) continue;
      if (static_cast<int32_t>(rng() % 100) < white_percent) continue;
      // Dots in a random stretch of the line, so that the whites vary.
      const int32_t a = static_cast<int32_t>(rng() % h_size);
      // b lies between a + 1 and h_size, so a stretch holds at least one byte and ends inside the
      // line. h_size must be above 0.
      const int32_t b = a + static_cast<int32_t>(rng() % (h_size - a)) + 1;
      for (int32_t x = a; x < b; ++x) p.planes[i][static_cast<size_t>(l) * h_size + x] = static_cast<uint8_t>(rng());
    }
  }
  return p;
}

FullRig::FullRig(const weave_writer::Resource& resource) : resource_(resource) {
  server_.Put(256, weave_writer::OnePiece(resource).bytes);
  // The services keep the address of this member, which is one reason a rig can't be copied.
  out_ = MW_RASTER_OUT{0, &recorder_, &Recorder::Out};
  server_.Mutable()->raster_out_record = &out_;
}

int32_t FullRig::StartJob(int32_t h_size, int32_t length, int32_t inks, int32_t instruction, int32_t paper_source) {
  identifier_.paper_source = paper_source;
  info_ = MW_PRINTDATA_INFO{h_size, length, static_cast<int16_t>(inks)};
  option_ = MW_OPTION{0, shift_, instruction};
  return MW_StartJob(&engine_, &identifier_, &info_, &option_, &value_, server_.Table());
}

int32_t FullRig::StartPage(const std::vector<uint8_t>& inks, int32_t leftoffset) {
  return MW_StartPage(engine_, leftoffset, inks.data());
}

int32_t FullRig::Draw(const Page& page, int32_t per_call, int32_t first) {
  const int32_t inks = static_cast<int32_t>(page.planes.size());
  const int32_t h = page.h_size;
  // Buffer and pointer array both hold two lines, so per_call may be 1 or 2. Each line stores its
  // inks one after another, h bytes each. With 301 lines and per_call 2 the last call sends one
  // line.
  std::vector<uint8_t> lines(static_cast<size_t>(2) * inks * h);
  for (int32_t l = first; l < page.lines; l += per_call) {
    const int32_t n = std::min(per_call, page.lines - l);
    const uint8_t* pointers[2] = {};
    for (int32_t k = 0; k < n; ++k) {
      uint8_t* at = lines.data() + static_cast<size_t>(k) * inks * h;
      for (int32_t i = 0; i < inks; ++i)
        std::copy_n(page.planes[i].begin() + static_cast<size_t>(l + k) * h, h, at + static_cast<size_t>(i) * h);
      pointers[k] = at;
    }
    const MW_RASTERDATA data = {pointers, h, static_cast<int16_t>(n), l};
    const int32_t r = MW_DrawData(engine_, &data);
    if (r != 0) return r;
  }
  return 0;
}

void FullRig::EndJob() {
  MW_EndJob(engine_);
  // The destructor ends the job again; with the pointer cleared it passes null, not an engine that
  // has already ended.
  engine_ = nullptr;
}

int32_t FullRig::Print(const Page& page, const std::vector<uint8_t>& inks, int32_t per_call, int32_t leftoffset) {
  int32_t r = StartJob(page.h_size, page.lines, static_cast<int32_t>(inks.size()));
  if (r != 0) return r;
  r = StartPage(inks, leftoffset);
  if (r == 0) r = Draw(page, per_call);
  if (r == 0) r = MW_EndPage(engine_);
  EndJob();
  return r;
}

kolo_test::PrintStreamDecoder FullRig::Decoder(const Page& page, const std::vector<uint8_t>& inks) const {
  const weave_writer::Resource& r = resource_;
  kolo_test::DecodeSetup d;
  kolo_test::HeadGeometry g;
  d.bits_per_pixel = page.bits;
  d.width_bytes = page.h_size;
  d.lines = page.lines;
  d.input_codes = inks;
  const weave_writer::LogicEntry& e = r.logic[0];
  for (uint8_t ink : inks) {
    // An ink missing from strings_a gives an index past the end, and at() below then throws.
    const size_t at = std::find(r.strings_a.begin(), r.strings_a.end(), ink) - r.strings_a.begin();
    d.output_codes.push_back(r.strings_b.at(at));
  }
  g.nozzle_pitch = r.patterns[0].nozzle_pitch;
  g.block_start = {0};
  // Two blocks of 20 nozzles overlapping by 8 start at 0 and 12.
  for (size_t b = 1; b < r.head.block_nozzles.size(); ++b)
    g.block_start.push_back(g.block_start.back() + r.head.block_nozzles[b - 1] - r.head.block_overlap[b - 1]);
  // The rows' offsets, the lowest row at 0, as the pass logic places them.
  int32_t largest = INT32_MIN;
  // Only the rows of the page's inks count. Offsets 0, 8, 16 and 24 are negated, the largest is 0,
  // and the rows land at 0, -8, -16 and -24.
  for (uint8_t code : d.output_codes) {
    const size_t n = std::find(e.row_ink_codes.begin(), e.row_ink_codes.end(), code) - e.row_ink_codes.begin();
    largest = std::max(largest, -static_cast<int32_t>(e.row_offset.at(n)));
  }
  for (uint8_t code : d.output_codes) {
    const size_t n = std::find(e.row_ink_codes.begin(), e.row_ink_codes.end(), code) - e.row_ink_codes.begin();
    g.row_offset[code] = -e.row_offset.at(n) - largest;
  }
  // With the column map each row prints in layers of their own codes.
  const int16_t flags = e.logic_flags.empty() ? 0 : e.logic_flags[0];
  // In the mode switch's one-row mode the rows sit the gap higher.
  if (flags & 0x400) g.k_mode_shift = e.table_400_values[2];
  if ((flags & 0x200) && e.column_map_k > 0) {
    const size_t rows = e.row_ink_codes.size();
    // Taken before the loop, which appends to output_codes; the layer codes must not be expanded
    // again.
    const size_t n = d.output_codes.size();
    for (size_t i = 0; i < n; ++i) {
      const size_t row = std::find(e.row_ink_codes.begin(), e.row_ink_codes.end(), d.output_codes[i]) -
                         e.row_ink_codes.begin();
      for (size_t b = 0; b < r.head.block_nozzles.size(); ++b)
        for (int32_t layer = 0; layer < e.column_map_k; ++layer) {
          // The map runs by block, then row, then layer: with 4 rows and 2 layers, block 1, row 2
          // starts at (4 + 2) * 2 = 12.
          const uint8_t code = e.column_map_bytes.at((b * rows + row) * e.column_map_k + layer);
          d.input_codes.push_back(d.input_codes[i]);
          d.output_codes.push_back(code);
          g.layer[code] = {layer, e.column_map_k};
          g.row_offset[code] = g.row_offset[d.output_codes[i]];
        }
    }
  }
  return kolo_test::PrintStreamDecoder(d, g);
}

}  // namespace weave_test
