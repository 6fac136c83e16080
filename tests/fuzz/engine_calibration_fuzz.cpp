// Level tables and calibration from outside bytes: the first byte picks the
// input, the rest is it. 0: a dot-size resource, whose level tables get
// their calibration set, calibrated rows and curves, the monochrome sets
// with the 16-bit expansion, the gray mapping and the doubling; 1: a
// calibration record (its length field set to its size, as the engine's
// copy of the job option holds it) over the sample printer's photo levels.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/fuzz/engine_fuzz_host.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/resources/dot_resources.h"
#include "tone/engine/screens/calib_set.h"
#include "tools/resgen/s4_engine_ids.h"

namespace {

void Exercise(QCE_CALIB_SET* set, const QCE_INK_SET* inks) {
  if (!set) return;
  const QCE_LEVEL_TABLE& t = set->level_tables->tables[0];
  std::vector<int32_t> rows(static_cast<size_t>(t.rows) * t.columns);
  int32_t curve[256];
  const int32_t duty[kQceInkMax] = {1024, 512, 4096, 0, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024};
  for (int32_t i = 0; i < InkSet_GetCount(inks); ++i) {
    const int32_t code = InkSet_GetCode(inks, i);
    CalibSet_ApplyToLevels(rows.data(), set, code);
    CalibSet_GetCurve(curve, set, code);
  }
  CalibSet_ApplyDuty(set, duty);
  CalibSet_Reset(set);
  CalibSet_Update(set, duty, InkSet_GetCode(inks, 0));
  CalibSet_ApplyToLevels(rows.data(), set, InkSet_GetCode(inks, 0));
}

void WalkLevels(const uint8_t* data, int32_t size, QCE_POOL* pool, const QCE_INK_SET* inks) {
  const QCE_SERVICES& s = FuzzServices();
  QCE_SMB_RES* smb = SmbRes_Parse(data, size, s.compare_n_characters, pool);
  QCE_LEVEL_TABLE_SET* levels = smb ? LevelTables_Create(smb, 0, inks, pool) : nullptr;
  if (!levels) return;
  Exercise(CalibSet_Create(levels, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 2, s.compare_n_characters,
                           nullptr, inks, pool),
           inks);
  std::vector<int32_t> gray(256 * 4);
  for (size_t i = 0; i < gray.size(); ++i) gray[i] = static_cast<int32_t>((i / 4) << 8 | (i * 37 & 0xFF));
  QCE_LEVEL_TABLE_SET* wide = LevelTables_CreateMono(levels, 0, inks, pool);
  QCE_LEVEL_TABLE_SET* narrow = LevelTables_CreateMono(levels, 1, inks, pool);
  for (int32_t i = 0; i < InkSet_GetCount(inks); ++i) {
    LevelTable_ExpandTo16Bit(&levels->tables[i], i, wide);
    LevelTable_MapThroughGray(&levels->tables[i], i, gray.data(), i, 4, narrow);
  }
  if (narrow) LevelTables_DoubleRows(levels, narrow, inks, pool);
}

void WalkRecord(const uint8_t* data, size_t size, QCE_POOL* pool, const QCE_INK_SET* inks) {
  static const std::vector<uint8_t> photo = resgen::S4DotResource(2);
  const QCE_SERVICES& s = FuzzServices();
  QCE_SMB_RES* smb = SmbRes_Parse(photo.data(), static_cast<int32_t>(photo.size()), s.compare_n_characters, pool);
  QCE_LEVEL_TABLE_SET* levels = LevelTables_Create(smb, 256, inks, pool);
  std::vector<uint8_t> record(data, data + size);
  record.resize(std::max<size_t>(record.size(), 4), 0);
  const uint32_t length = static_cast<uint32_t>(record.size());
  for (int32_t i = 0; i < 4; ++i) record[i] = static_cast<uint8_t>(length >> (8 * i));
  Exercise(CalibSet_Create(levels, record.data(), nullptr, nullptr, nullptr, nullptr, 1, 2, s.compare_n_characters,
                           nullptr, inks, pool),
           inks);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const QCE_SERVICES& s = FuzzServices();
  QCE_POOL* pool = Pool_Create(s.allocate, s.free);
  const QCE_INK_SET* inks = InkSet_Create(1, 2, 0, pool);
  if (data[0] % 2 == 0)
    WalkLevels(data + 1, static_cast<int32_t>(size - 1), pool, inks);
  else
    WalkRecord(data + 1, size - 1, pool, inks);
  QCE_SetError(0);
  Pool_Destroy(pool);
  return 0;
}
