// The generated print-mode information of the sample printer s4, loaded as
// instance creation loads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/htif_records.h"
#include "core/params/param_table.h"
#include "tools/resgen/s4_engine_ids.h"
#include "tools/resgen/s4_print_modes.h"

#ifndef KOLO_S4_PMI
#error "KOLO_S4_PMI names the generated print-mode information"
#endif

namespace {

using namespace param_id;

class S4Pmi : public ::testing::Test {
 protected:
  void SetUp() override {
    table_.SetStore(&store_);
    table_.SetReader(&reader_);
    ASSERT_EQ(reader_.LoadFiles(KOLO_S4_PMI, nullptr), KOLO_OK) << KOLO_S4_PMI;
    // Every value instance creation hands over from the INI file.
    std::vector<PARAM_TEXT_VALUE> paths;
    for (int32_t id : {kIniFolder, kIniPathCR, kIniPathPM, kIniPathHR, kIniPathHT, kIniPathMW,
                       kIniPathMR, kIniPathUC, kIniPathYS, kIniPathYR, kIniPathSL, kIniPathSR,
                       kIniPathTM, kIniPathTR, kIniPathJM, kIniPathOR, kIniPathIB})
      paths.push_back({id, "/drv/s4/file"});
    std::vector<PARAM_INT_VALUE> ints = {{kThreadNum, 4}, {kSpoolBufferSize, 8}, {kLogLevel, 1}};
    ASSERT_EQ(table_.Initialize(&paths, &ints), KOLO_OK) << table_.Message();
  }

  std::vector<int32_t> Ints(int32_t id, int32_t is_public = 0) {
    int32_t values[64];
    int32_t count = 64;
    EXPECT_EQ(table_.GetValue(id, values, &count, is_public), KOLO_OK) << std::hex << id;
    return std::vector<int32_t>(values, values + std::max(count, 0));
  }
  int32_t Count(int32_t id) {
    int32_t count = -7;
    EXPECT_EQ(table_.GetValueCount(id, &count, 0), KOLO_OK) << std::hex << id;
    return count;
  }
  const PARAM_ENTRY* Entry(int32_t id) { return store_.FindEntry(id); }

  CParamStore store_;
  CPmInfoReader reader_;
  CParamTable table_;
};

TEST_F(S4Pmi, ThePrintModesAreNumberedFromOne) {
  int32_t indexes[4];
  int32_t count = 4;
  ASSERT_EQ(reader_.EnumPmIndex(indexes, count, &count), KOLO_OK);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(indexes[0], kS4PrintModePhoto);
  EXPECT_EQ(indexes[1], kS4PrintModeDraft);
  EXPECT_EQ(indexes[2], kS4PrintModeDiffuse);
  EXPECT_EQ(indexes[3], kS4PrintModePhotoEdit);
  EXPECT_EQ(Ints(kPrintModeCount), std::vector<int32_t>{4});
  EXPECT_EQ(Ints(kPrintMode), std::vector<int32_t>{kS4PrintModePhoto});
}

TEST_F(S4Pmi, EachPrintModeCarriesItsValues) {
  struct Mode {
    int32_t pm;
    int32_t bits;
    int32_t repeat;
    size_t droplets;
    std::vector<int32_t> input_types;
    int32_t ht_type;
    std::vector<int32_t> ink_limit;  // 1628
    std::vector<int32_t> edited;     // 1616
  } modes[] = {
      {kS4PrintModePhoto, 2, 1, 12, {1, -1, 2, -2, 8}, 3, {}, {}},
      {kS4PrintModeDraft, 1, 0, 4, {1, 2, -2, 8}, 3, {}, {}},
      {kS4PrintModeDiffuse, 2, 1, 12, {1, -1, 2, -2, 8}, 5, {}, {}},
      {kS4PrintModePhotoEdit, 2, 1, 12, {1, -1, 2, -2, 8}, 3, {240}, {resgen::kS4ColorResourceId}},
      // Selecting photo again takes the limit and the edited ids away.
      {kS4PrintModePhoto, 2, 1, 12, {1, -1, 2, -2, 8}, 3, {}, {}},
  };
  for (const Mode& m : modes) {
    ASSERT_EQ(table_.SetValue(kPrintMode, &m.pm, 1, 1), KOLO_OK) << m.pm << table_.Message();
    EXPECT_EQ(Ints(IDS32_H_PRT_BIT_P_COLOR), std::vector<int32_t>{m.bits}) << m.pm;
    EXPECT_EQ(Ints(0x120), std::vector<int32_t>{m.repeat}) << m.pm;
    EXPECT_EQ(Ints(IDS32_PRT_INK_DROPLET_SIZE).size(), m.droplets) << m.pm;
    EXPECT_EQ(Ints(kInputColorTypes), m.input_types) << m.pm;
    EXPECT_EQ(Ints(0x65C), m.ink_limit) << m.pm;
    EXPECT_EQ(Ints(0x650), m.edited) << m.pm;
    EXPECT_EQ(Ints(kInkLevelFixed), (std::vector<int32_t>{1024, 1024, 1024, 1024})) << m.pm;
    EXPECT_EQ(Ints(KRIDS32_PRT_RES_X), std::vector<int32_t>{720}) << m.pm;
    EXPECT_EQ(Ints(0x600), std::vector<int32_t>{m.ht_type}) << m.pm;
    // RGB input (0), CMYK input (3) and RGB input in gray (7), each with
    // rows of its own in the halftone resource index.
    EXPECT_EQ(table_.CheckColorReproduction(0), KOLO_OK) << m.pm;
    EXPECT_EQ(table_.CheckColorReproduction(3), KOLO_OK) << m.pm;
    EXPECT_EQ(table_.CheckColorReproduction(7), KOLO_OK) << m.pm;
    EXPECT_NE(table_.CheckColorReproduction(1), KOLO_OK) << m.pm;
    EXPECT_EQ(table_.ApplyInternalSettings(), KOLO_OK) << m.pm;
    EXPECT_EQ(table_.SetupOnePassLayer(1), KOLO_OK) << m.pm;

    // The host may ask every listed id of the print mode by its public id.
    int32_t ids[64];
    int32_t n = 64;
    ASSERT_EQ(reader_.EnumPmInfoID(ids, n, &n), KOLO_OK);
    for (int32_t i = 0; i < n; ++i) {
      int32_t public_id = 0;
      EXPECT_EQ(table_.GetPublicID(ids[i], &public_id), KOLO_OK) << std::hex << ids[i];
      int32_t values[64];
      int32_t count = 64;
      EXPECT_EQ(reader_.GetPmInfoValue(m.pm, ids[i], values, count, &count), KOLO_OK)
          << std::hex << ids[i];
    }
    int32_t inks[20];
    int32_t count = 20;
    ASSERT_EQ(reader_.GetPmInfoValue(m.pm, KRIDS32_PRT_INKSET_ALL, inks, count, &count), KOLO_OK);
    EXPECT_EQ(std::vector<int32_t>(inks, inks + count), (std::vector<int32_t>{200, 201, 202, 203}));
  }
}

TEST_F(S4Pmi, DeclaresWhatTheLibrariesReadAndWrite) {
  // Written by kolocore itself: each write needs a declaration.
  for (int32_t id : {0x103, 0x104, 0x105, 0x12D, 0x12E, 0x134, 0x30F, 0x310, 0x311, 0x31B, 0x510,
                     0x515, 0x613, 0x630, 0x631, 0x632, 0x637, 0x638, 0x639, 0x63A, 0x657, 0x65A,
                     0x65B, 0x90A, 0x913, 0x925, 0x926, 0x927, 0x928, 0x92A, 0x92B})
    EXPECT_NE(Entry(id)->type, kParamTypeNone) << std::hex << id;
  // koloweave writes two words through the pointers of these.
  for (int32_t id : kWeaveWriteBackSingle) EXPECT_GE(Count(id), 2) << std::hex << id;
  for (int32_t id : kWeaveWriteBackPair) {
    EXPECT_EQ(Entry(id)->type, kParamTypeSint32Array) << std::hex << id;
    EXPECT_GE(Count(id), 2) << std::hex << id;
  }
  EXPECT_EQ(Count(kInkAmountModeCopy), 1);  // 1295: commands only
  EXPECT_NE(Ints(0x623)[0], 0);             // 1571: the layer modulus
  // The print mode selected at creation has no edit layer and no ink limit;
  // no print mode has white print.
  EXPECT_EQ(Count(kCalibResource), 0);
  EXPECT_EQ(Count(0x65C), 0);
  EXPECT_EQ(Ints(0x334), std::vector<int32_t>{0});
  EXPECT_EQ(Ints(0x63D), std::vector<int32_t>{0});
  // kolotone's resource-cache record fits the parameter exactly.
  std::vector<uint8_t> record(kHtResourceCacheSize);
  EXPECT_EQ(ParamSetValueFunc(&store_, kResourceCacheRecord, record.data(), kHtResourceCacheSize),
            kHtResourceCacheSize);
  EXPECT_EQ(ParamSetValueFunc(&store_, kResourceCacheRecord, nullptr, 0), 0);
  // The INI values arrived.
  EXPECT_EQ(Ints(kThreadNum), std::vector<int32_t>{4});
  EXPECT_EQ(Ints(kSpoolBufferSize), std::vector<int32_t>{8});
}

TEST_F(S4Pmi, DeclarationsStandInAscendingOrderOfPublicId) {
  int32_t count = 0, size = 0;
  ASSERT_EQ(reader_.EnumParamIDInfo(nullptr, &count, &size), 0x02603100u);
  std::vector<uint64_t> buffer(static_cast<size_t>(size) / 8);
  ASSERT_EQ(reader_.EnumParamIDInfo(buffer.data(), &count, &size), KOLO_OK);
  const auto* records = reinterpret_cast<const PARAM_ID_INFO*>(buffer.data());
  int32_t previous = -1;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t public_id = ResolvePublicId(records[i].public_id, records[i].internal_id);
    EXPECT_GT(public_id, previous) << std::hex << records[i].internal_id;
    previous = public_id;
    if (records[i].type > 0) {
      EXPECT_EQ(records[i].default_count, 1) << std::hex << records[i].internal_id;
    }
  }
  // The custom-parameter ids of the host reach the per-ink levels.
  int32_t internal = 0;
  ASSERT_EQ(table_.ConvertParamID(624, &internal), KOLO_OK);
  EXPECT_EQ(internal, kInkLevelPercent);
  ASSERT_EQ(table_.ConvertParamID(639, &internal), KOLO_OK);
  EXPECT_EQ(internal, kColorReproductionChoice);
  ASSERT_EQ(table_.ConvertParamID(619, &internal), KOLO_OK);
  EXPECT_EQ(internal, kInkLevelFixed);
}

}  // namespace
