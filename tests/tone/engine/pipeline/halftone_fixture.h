// The fixture of the level-table, calibration and stage tests: the dither
// fixture's host, pool and ink set (id 1 at 2 bits), dot-size resources
// parsed in the pool (their bytes kept alive) and level tables made from
// them.
#pragma once

#include <list>
#include <vector>

#include "tests/tone/engine/halftone/dither_fixture.h"
#include "tone/engine/resources/dot_resources.h"
#include "tone/engine/screens/level_tables.h"
#include "tools/writers/halftone_res_builder.h"

namespace engine_test {

class HalftoneFixture : public DitherFixture {
 protected:
  QCE_SMB_RES* Smb(htres::Bytes bytes) {
    kept_.push_back(std::move(bytes));
    return SmbRes_Parse(kept_.back().data(), static_cast<int32_t>(kept_.back().size()),
                        host_.Services().compare_n_characters, pool_);
  }
  QCE_SMB_RES* Smb(const htres::Smb& smb) { return Smb(htres::SmbResource(smb)); }
  // Null when the tables are refused; `inks` null: the fixture's ink set.
  QCE_LEVEL_TABLE_SET* Levels(const htres::Smb& smb, int32_t rows = 0, const QCE_INK_SET* inks = nullptr) {
    QCE_SMB_RES* res = Smb(smb);
    return res ? LevelTables_Create(res, rows, inks ? inks : ink_set_, pool_) : nullptr;
  }
  // A dot-size resource of the fixture's four inks, each with these stored
  // dot values and amounts[dot][row] of `rows` rows.
  static htres::Smb Uniform(const std::vector<int32_t>& stored, const std::vector<std::vector<uint16_t>>& amounts,
                            int32_t rows = 256) {
    htres::Smb smb;
    smb.rows = rows;
    for (int32_t code : {1, 2, 3, 0}) {
      htres::SmbInk ink;
      ink.code = code;
      ink.stored_values = stored;
      ink.table = amounts;
      smb.inks.push_back(ink);
    }
    return smb;
  }
  // amounts[dot][row] = f(dot, row).
  template <typename F>
  static std::vector<std::vector<uint16_t>> Amounts(int32_t dots, int32_t rows, F f) {
    std::vector<std::vector<uint16_t>> a(static_cast<size_t>(dots));
    for (int32_t j = 0; j < dots; ++j)
      for (int32_t r = 0; r < rows; ++r) a[j].push_back(static_cast<uint16_t>(f(j, r)));
    return a;
  }

  std::list<htres::Bytes> kept_;
};

// The values of row r of a level table.
inline std::vector<int32_t> RowOf(const QCE_LEVEL_TABLE& t, int32_t r) {
  return std::vector<int32_t>(t.values + static_cast<size_t>(r) * t.columns,
                              t.values + static_cast<size_t>(r + 1) * t.columns);
}

}  // namespace engine_test
