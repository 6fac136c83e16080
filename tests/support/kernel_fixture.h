// Fixtures of the conversion kernels: line buffers over their own memory and
// dense tables with random nodes, the input curves and double-gamma tone
// tables.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tone/kernels/kernel_types.h"

namespace kolo_test {

// A line buffer of the given settings over memory of its own.
class LineBufFixture {
 public:
  LineBufFixture(int32_t inks, int32_t width, bool tags, int32_t cell_bytes = 1, int32_t white_clear_ink = -1);
  LineBufFixture(const LineBufFixture&) = delete;
  LineBufFixture& operator=(const LineBufFixture&) = delete;

  QCE_LINE_BUF* get() { return &buffer_; }
  // Every cell of every line, so cells a kernel must not write show.
  void Fill(uint8_t value);
  const std::vector<uint8_t>& Data() const { return data_; }

 private:
  std::vector<uint8_t> data_;
  QCE_LINE_BUF buffer_;
};

// The input curve of a 64-node RGB table and of a 32-node CMYK table:
// piecewise linear through the fixed node positions.
void BuildRgbInputCurve(int32_t curve[256]);
void BuildCmykInputCurve(int32_t curve[256]);
// The forward and inverse tone tables of a double-gamma pair (g0, g255).
void BuildToneTables(int32_t g0, int32_t g255, uint32_t forward[256], uint32_t inverse[257]);

// A dense table of N inks whose node words are random (bytes no ink uses
// included): 64 x 64 x 64 nodes with the 64-node input curve (RGB), or 32^4
// nodes with the 32-node curve (CMYK); with the tone tables of (g0, g255).
class DenseLutFixture {
 public:
  enum Grid { kRgbGrid, kCmykGrid };
  DenseLutFixture(int32_t inks, uint32_t seed, int32_t g0 = 100, int32_t g255 = 100, Grid grid = kRgbGrid);
  DENSE_LUT* get() const { return lut_.get(); }
  std::vector<uint32_t>& Nodes() { return nodes_; }

 private:
  std::vector<uint32_t> nodes_;
  std::unique_ptr<DENSE_LUT> lut_;
};

// The next value of a small deterministic generator.
uint32_t NextRandom(uint32_t& state);

}  // namespace kolo_test
