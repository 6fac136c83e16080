// Colour resources for the LUT and converter tests: a 3-D or 4-D colour
// table whose bytes come from a function of the grid positions, with its
// tone chunks, parsed in a pool of the test's own.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

#include "tests/tone/engine/engine_host.h"
#include "tools/writers/color_res_builder.h"

struct QCE_POOL;
struct QCE_COLOR_RES;
struct QCE_INK_SET;

namespace engine_test {

// Ink value of ink k at grid positions (r, g, b), or (c, m, y, k4) of a 4-D
// table.
using ClutValue = std::function<uint8_t(int32_t r, int32_t g, int32_t b, int32_t k)>;
using ClutValue4 = std::function<uint8_t(int32_t c, int32_t m, int32_t y, int32_t k4, int32_t k)>;

struct ClutRecipe {
  std::vector<uint8_t> codes = {1, 2, 3, 0};  // the 4-ink set's buffer order
  std::vector<uint8_t> nodes = colorres::EvenNodes(5);
  ClutValue value = [](int32_t, int32_t, int32_t, int32_t) { return uint8_t{0}; };
  int32_t dims = 3;  // 4: the table holds value4
  ClutValue4 value4 = [](int32_t, int32_t, int32_t, int32_t, int32_t) { return uint8_t{0}; };
  int32_t gamma = 100;
  int32_t dg0 = 100;
  int32_t dg255 = 100;
};

// The clut, "gama", "cdbg" and "mdbg" chunks of a recipe, then the extra chunks.
colorres::Bytes ClutResource(const ClutRecipe& recipe, const std::vector<colorres::Bytes>& extra = {});

// The chunks of the gray LUT ("inkd", "abwp", "ctcn") for an ink set's
// buffer order: entries of one 16-bit amount per ink, the "inkd" value of
// code 20 (the ink limit in 255ths of a full ink), the table gamma, the
// full-scale index, and tone sets of types 1 to 3.
struct GrayRecipe {
  std::vector<uint8_t> codes = {1, 2, 3, 0};
  int32_t entries = 256;
  // Entry e, ink k: by default a neutral ramp from white (entry 255) to the
  // three colour inks at 40 % and black at 60 %.
  std::function<uint16_t(int32_t e, int32_t k)> amount = [](int32_t e, int32_t k) {
    return static_cast<uint16_t>((255 - e) * (k == 3 ? 153 : 102));
  };
  int32_t inkd = 4 * 255;  // no limit on four inks
  int32_t gamma = 220;
  int32_t scale_index = 3;  // 65280
  int32_t tone_form = 1;
  std::vector<colorres::CtcnEntry> tones = {
      {1, {-25, 25, -50, 50}, {4, 8, 0, -4, 2, -6}},
      {2, {-40, 40, -10, 10}, {-3, 5, 0, 7, -2, 1}},
      {3, {-60, 60, -30, 30}, {9, -9, 0, 3, -3, 6}},
  };
};
std::vector<colorres::Bytes> GrayChunks(const GrayRecipe& recipe);

// A pool over the engine host's memory, freed at destruction, with the
// parsed resources and ink sets made in it.
class LutPool {
 public:
  LutPool();
  ~LutPool();
  LutPool(const LutPool&) = delete;
  LutPool& operator=(const LutPool&) = delete;

  QCE_POOL* get() const { return pool_; }
  // Null when the resource does not parse; the bytes are kept.
  QCE_COLOR_RES* Parse(colorres::Bytes bytes);
  // The ink set of an id at 2 bits per dot.
  QCE_INK_SET* Inks(int32_t id);

 private:
  EngineHost host_;
  QCE_POOL* pool_;
  std::list<colorres::Bytes> kept_;
};

}  // namespace engine_test
