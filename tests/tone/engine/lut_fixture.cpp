/*
 * Turns plain specs into colour-resource bytes and parses them in a pool over the test's own host.
 * The table builder walks the grid, asks the spec's function for each ink byte and appends the
 * tone chunks. Gray chunks are made apart and can be passed in as its extra chunks.
 */
#include "tests/tone/engine/lut_fixture.h"

#include <algorithm>

#include "tone/engine/color_res.h"
#include "tone/engine/engine_pool.h"
#include "tone/engine/ink_set.h"

namespace engine_test {

colorres::Bytes ClutResource(const ClutSpec& spec, const std::vector<colorres::Bytes>& extra) {
  colorres::Clut clut;
  clut.dims = spec.dims;
  clut.codes = spec.codes;
  clut.nodes = spec.nodes;
  const int32_t n = static_cast<int32_t>(spec.nodes.size());
  const int32_t inks = static_cast<int32_t>(spec.codes.size());
  for (int32_t r = 0; r < n; ++r)
    for (int32_t g = 0; g < n; ++g)
      for (int32_t b = 0; b < n; ++b) {
        if (spec.dims == 3) {
          // The ink varies fastest, then blue, green and red, and the function gets node values,
          // not indices. Five nodes and four inks give 5 * 5 * 5 * 4 = 500 bytes.
          for (int32_t k = 0; k < inks; ++k) clut.table.push_back(spec.value(spec.nodes[r], spec.nodes[g], spec.nodes[b], k));
          continue;
        }
        for (int32_t l = 0; l < n; ++l)
          for (int32_t k = 0; k < inks; ++k)
            clut.table.push_back(spec.value4(spec.nodes[r], spec.nodes[g], spec.nodes[b], spec.nodes[l], k));
      }
  colorres::Builder builder;
  builder.Add(colorres::ClutChunk(clut))
      .Add(colorres::GamaChunk(spec.gamma))
      .Add(colorres::PairChunk("cdbg", spec.dg0, spec.dg255))
      .Add(colorres::PairChunk("mdbg", spec.dg0, spec.dg255));
  for (const colorres::Bytes& chunk : extra) builder.Add(chunk);
  return builder.Build();
}

std::vector<colorres::Bytes> GrayChunks(const GraySpec& spec) {
  colorres::Abwp abwp;
  abwp.codes = spec.codes;
  abwp.value = spec.gamma;
  abwp.scale_index = spec.scale_index;
  for (int32_t e = 0; e < spec.entries; ++e) {
    // Truncated spread over 0..255: three entries give 0, 127 and 255. The max keeps a single
    // entry from dividing by zero.
    abwp.nodes.push_back(static_cast<uint8_t>(e * 255 / std::max(1, spec.entries - 1)));
    for (int32_t k = 0; k < static_cast<int32_t>(spec.codes.size()); ++k) abwp.rows.push_back(spec.amount(e, k));
  }
  colorres::Ctcn ctcn;
  ctcn.form = spec.tone_form;
  ctcn.entries = spec.tones;
  return {colorres::InkdChunk({3, 20}, {5, static_cast<int16_t>(spec.inkd)}), colorres::AbwpChunk(abwp),
          colorres::CtcnChunk(ctcn)};
}

// host_ is declared before pool_, so its services exist before the pool and outlast it.
LutPool::LutPool() : pool_(Pool_Create(host_.Services().allocate, host_.Services().free)) {}

LutPool::~LutPool() { Pool_Destroy(pool_); }

QCE_COLOR_RES* LutPool::Parse(colorres::Bytes bytes) {
  // Stored first because the parser gets a bare pointer; a list never moves its elements as it
  // grows.
  kept_.push_back(std::move(bytes));
  const colorres::Bytes& b = kept_.back();
  const QCE_SERVICES& s = host_.Services();
  return ColorRes_Parse(b.data(), static_cast<int32_t>(b.size()), s.compare_n_characters, s.text_to_integer,
                        s.compare_memory, pool_);
}

QCE_INK_SET* LutPool::Inks(int32_t id) { return InkSet_Create(id, 2, 0, pool_); }

}  // namespace engine_test
