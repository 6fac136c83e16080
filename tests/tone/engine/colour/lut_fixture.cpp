/*
 * Builds colour resource bytes from recipes and parses them in a pool the fixture owns.
 * ClutResource samples a value function at every grid position and packs the table with its gamma
 * and tone chunks; the result of GrayChunks can be passed in as its extra chunks. The finished
 * bytes go to LutPool::Parse, which stores them and parses from the stored copy. What Parse and
 * Inks return lives in the pool, so it must not be used after the LutPool is gone.
 */
#include "tests/tone/engine/colour/lut_fixture.h"

#include <algorithm>

#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/resources/color_res.h"

namespace engine_test {

colorres::Bytes ClutResource(const ClutRecipe& recipe, const std::vector<colorres::Bytes>& extra) {
  colorres::Clut clut;
  clut.dims = recipe.dims;
  clut.codes = recipe.codes;
  clut.nodes = recipe.nodes;
  const int32_t n = static_cast<int32_t>(recipe.nodes.size());
  const int32_t inks = static_cast<int32_t>(recipe.codes.size());
  // The first channel varies slowest and the ink fastest, so five nodes and four inks give 5 * 5 *
  // 5 * 4 = 500 bytes in 3-D.
  for (int32_t r = 0; r < n; ++r)
    for (int32_t g = 0; g < n; ++g)
      for (int32_t b = 0; b < n; ++b) {
        if (recipe.dims == 3) {
          for (int32_t k = 0; k < inks; ++k) clut.table.push_back(recipe.value(recipe.nodes[r], recipe.nodes[g], recipe.nodes[b], k));
          continue;
        }
        for (int32_t l = 0; l < n; ++l)
          for (int32_t k = 0; k < inks; ++k)
            clut.table.push_back(recipe.value4(recipe.nodes[r], recipe.nodes[g], recipe.nodes[b], recipe.nodes[l], k));
      }
  colorres::Builder builder;
  builder.Add(colorres::ClutChunk(clut))
      .Add(colorres::GamaChunk(recipe.gamma))
      .Add(colorres::PairChunk("cdbg", recipe.dg0, recipe.dg255))
      .Add(colorres::PairChunk("mdbg", recipe.dg0, recipe.dg255));
  for (const colorres::Bytes& chunk : extra) builder.Add(chunk);
  return builder.Build();
}

std::vector<colorres::Bytes> GrayChunks(const GrayRecipe& recipe) {
  colorres::Abwp abwp;
  abwp.codes = recipe.codes;
  abwp.value = recipe.gamma;
  abwp.scale_index = recipe.scale_index;
  for (int32_t e = 0; e < recipe.entries; ++e) {
    // Spreads the entries over 0 to 255, rounding down: with 17 entries, entry 1 lands on 15 and
    // entry 16 on 255. The max avoids a division by zero for a single entry.
    abwp.nodes.push_back(static_cast<uint8_t>(e * 255 / std::max(1, recipe.entries - 1)));
    for (int32_t k = 0; k < static_cast<int32_t>(recipe.codes.size()); ++k) abwp.rows.push_back(recipe.amount(e, k));
  }
  colorres::Ctcn ctcn;
  ctcn.form = recipe.tone_form;
  ctcn.entries = recipe.tones;
  return {colorres::InkdChunk({3, 20}, {5, static_cast<int16_t>(recipe.inkd)}), colorres::AbwpChunk(abwp),
          colorres::CtcnChunk(ctcn)};
}

LutPool::LutPool() : pool_(Pool_Create(host_.Services().allocate, host_.Services().free)) {}

// Members are destroyed after this body, so the host and the kept bytes still exist while the pool
// is torn down.
LutPool::~LutPool() { Pool_Destroy(pool_); }

QCE_COLOR_RES* LutPool::Parse(colorres::Bytes bytes) {
  // A list does not move its elements when it grows, so pointers into bytes parsed earlier stay
  // valid.
  kept_.push_back(std::move(bytes));
  const colorres::Bytes& b = kept_.back();
  const QCE_SERVICES& s = host_.Services();
  return ColorRes_Parse(b.data(), static_cast<int32_t>(b.size()), s.compare_n_characters, s.text_to_integer,
                        s.compare_memory, pool_);
}

QCE_INK_SET* LutPool::Inks(int32_t id) { return InkSet_Create(id, 2, 0, pool_); }

}  // namespace engine_test
