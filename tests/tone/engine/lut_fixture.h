// Colour resources for the LUT and converter tests: a 3-D colour table whose
// bytes come from a function of the grid positions, with its tone chunks,
// parsed in a pool of the test's own.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

#include "tests/support/color_res_builder.h"
#include "tests/tone/engine/engine_host.h"

struct QCE_POOL;
struct QCE_COLOR_RES;
struct QCE_INK_SET;

namespace engine_test {

// Ink value of ink k at grid positions (r, g, b).
using ClutValue = std::function<uint8_t(int32_t r, int32_t g, int32_t b, int32_t k)>;

struct ClutSpec {
  std::vector<uint8_t> codes = {1, 2, 3, 0};  // the 4-ink set's buffer order
  std::vector<uint8_t> nodes = colorres::EvenNodes(5);
  ClutValue value = [](int32_t, int32_t, int32_t, int32_t) { return uint8_t{0}; };
  int32_t gamma = 100;
  int32_t dg0 = 100;
  int32_t dg255 = 100;
};

// The clut, "gama", "cdbg" and "mdbg" chunks of a spec, then the extra chunks.
colorres::Bytes ClutResource(const ClutSpec& spec, const std::vector<colorres::Bytes>& extra = {});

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
