// The LUT values of a packed colour table, read back through the table's
// own unpacking and parsing: every node's outputs, the last axis fastest;
// empty when the table has no LUT of integers. Failures are test failures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tone/ctab/byte_buffer.h"
#include "tone/ctab/color_table_file.h"
#include "tone/ctab/packed_table.h"

namespace ctab_test {

inline std::vector<int32_t> LutOf(const void* data, int32_t size) {
  CByteBuffer plain;
  EXPECT_EQ(UnpackTable(static_cast<const uint8_t*>(data), static_cast<uint32_t>(size), plain), 0);
  CColorTableFile file;
  EXPECT_TRUE(file.Parse(static_cast<int32_t>(plain.Length()), plain.Data()));
  int32_t n = file.GetOutputCount();
  for (int a = 0; a < file.GetInputCount(); ++a) n *= file.GetGridPointCount(a);
  const int32_t* lut = file.GetLutInts();
  return lut ? std::vector<int32_t>(lut, lut + n) : std::vector<int32_t>();
}

inline std::vector<int32_t> LutOf(const std::vector<uint8_t>& packed) {
  return LutOf(packed.data(), static_cast<int32_t>(packed.size()));
}

}  // namespace ctab_test
