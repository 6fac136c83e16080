#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/pmi/pm_info_reader.h"
#include "core/pmi/pmi_layout.h"
#include "tests/core/pmi_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace pmi_tag;
using namespace pmi_test;

constexpr int32_t kAlias = kAdditionalPrintModeBase + 1;

KOLO_RESULT OpenMain(CPmInfoReader* reader, TdffBuilder& main) {
  std::vector<uint8_t> image = main.Image();
  return reader->OpenImages(image.data(), static_cast<uint32_t>(image.size()), nullptr, 0);
}

KOLO_RESULT OpenBoth(CPmInfoReader* reader, TdffBuilder& main, TdffBuilder& additional) {
  std::vector<uint8_t> a = main.Image();
  std::vector<uint8_t> b = additional.Image();
  return reader->OpenImages(a.data(), static_cast<uint32_t>(a.size()), b.data(),
                            static_cast<uint32_t>(b.size()));
}

// An additional document whose one print mode is based on print mode 2 of
// the basic document and holds its own 0x620.
TdffBuilder AliasPmi(int32_t version = 1) {
  TdffBuilder b = EmptyPmi("KRMI", version);
  AddPrintMode(b, kAlias, 1, 1, 1, {{0x620, {2}}, {kPmBase, {2}}});
  AddTable(b, kTableA, 1, {});
  AddTable(b, kTableBC, 1, {});
  return b;
}

class PmInfoReaderTest : public kolo_test::TempDirTest {};

TEST_F(PmInfoReaderTest, ResourceKindsAreCheckedByTheirKindText) {
  TdffBuilder jar;
  jar.Text(kKindText, "JAR");
  jar.SaveFile(File("halftone.tdf"));
  TdffBuilder number;
  number.I32(kKindText, {2});
  number.SaveFile(File("number.tdf"));
  TdffBuilder prefix;
  prefix.Text(kKindText, "JARX");
  prefix.SaveFile(File("prefix.tdf"));
  kolo_test::WriteFile(File("text.tdf"), "not a data file");
  struct Case {
    const char* file;
    int32_t kind;
    KOLO_RESULT result;
  } cases[] = {
      {"halftone.tdf", kResourceKindHalftone, KOLO_OK},
      {"halftone.tdf", kResourceKindMicroweave, KOLO_ERR_FILE_READ},
      {"halftone.tdf", 7, KOLO_OK},  // kinds without a text are not checked
      {"number.tdf", kResourceKindHalftone, KOLO_ERR_FILE_READ},
      {"prefix.tdf", kResourceKindHalftone, KOLO_ERR_FILE_READ},
      {"text.tdf", kResourceKindHalftone, KOLO_ERR_FILE_READ},
      {"missing.tdf", kResourceKindHalftone, KOLO_ERR_FILE_OPEN},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CPmInfoReader::CheckResourceFileKind(File(c.file).c_str(), c.kind), c.result)
        << c.file << " " << c.kind;
}

TEST_F(PmInfoReaderTest, LoadingChecksKindAndVersion) {
  CPmInfoReader reader;
  TdffBuilder main = BasicPmi();
  TdffBuilder wrong_kind = EmptyPmi("KRMI");
  EXPECT_EQ(OpenMain(&reader, wrong_kind), KOLO_ERR_FILE_READ | KOLO_CAT_PMI);
  EXPECT_EQ(reader.GetPrintModeCount(), 0);
  ASSERT_EQ(OpenMain(&reader, main), KOLO_OK);
  EXPECT_EQ(reader.GetPrintModeCount(), 2);

  // An additional document of another version is refused and dropped; the
  // main document stays usable.
  TdffBuilder other_version = AliasPmi(2);
  EXPECT_EQ(OpenBoth(&reader, main, other_version), 0x05601000u);
  EXPECT_EQ(reader.GetPrintModeCount(), 2);
  int32_t bits = 0, count = 0;
  EXPECT_EQ(reader.GetPmValue(1, 0x620, &bits, 1, &count), KOLO_OK);
  EXPECT_EQ(bits, 2);
  TdffBuilder no_version;
  no_version.Text(kKindText, "KRMI");
  EXPECT_EQ(OpenBoth(&reader, main, no_version), 0x07601200u);
  EXPECT_EQ(reader.GetPrintModeCount(), 2);

  // Files: missing, empty, and the real thing.
  EXPECT_EQ(reader.LoadFiles(File("none.pmi").c_str(), nullptr), KOLO_ERR_FILE_OPEN);
  kolo_test::WriteFile(File("empty.pmi"), "");
  EXPECT_EQ(reader.LoadFiles(File("empty.pmi").c_str(), nullptr), KOLO_ERR_FILE_READ | KOLO_CAT_PMI);
  TdffBuilder alias = AliasPmi();
  alias.SaveFile(File("krmc_pmi.tdf"));
  EXPECT_EQ(reader.LoadFiles(nullptr, File("krmc_pmi.tdf").c_str()), KOLO_OK);
  EXPECT_EQ(reader.GetPrintModeCount(), 3);
  reader.ResetCache();
  EXPECT_EQ(reader.GetPrintModeCount(), 2);
}

TEST(PmInfoReader, PrintModesOfBothDocumentsAndTheirAliases) {
  CPmInfoReader reader;
  TdffBuilder main = BasicPmi();
  TdffBuilder alias = AliasPmi();
  ASSERT_EQ(OpenBoth(&reader, main, alias), KOLO_OK);

  int32_t count = 0;
  EXPECT_EQ(reader.EnumPmIndex(nullptr, 0, &count), 0x02603100u);
  EXPECT_EQ(count, 3);
  int32_t indexes[3] = {};
  EXPECT_EQ(reader.EnumPmIndex(indexes, 2, &count), 0x02603100u);
  EXPECT_EQ(reader.EnumPmIndex(indexes, 3, &count), KOLO_OK);
  EXPECT_EQ(indexes[0], 1);
  EXPECT_EQ(indexes[1], 2);
  EXPECT_EQ(indexes[2], kAlias);

  // The alias answers with its own value where it has one, with its base
  // print mode's value otherwise.
  int32_t value = 0;
  EXPECT_EQ(reader.GetPmValue(kAlias, 0x620, &value, 1, &count), KOLO_OK);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(reader.GetPmValue(kAlias, 0x302, &value, 1, &count), KOLO_OK);
  EXPECT_EQ(value, 720);
  int32_t list[4] = {};
  EXPECT_EQ(reader.GetPmList(kAlias, list, 4, &count), KOLO_OK);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(list[0], 5);  // print mode 2's colour reproductions

  CPmInfoReader empty;
  EXPECT_EQ(empty.EnumPmIndex(indexes, 3, &count), KOLO_ERR_INTERNAL);
  EXPECT_EQ(empty.EnumPmIndex(indexes, -1, &count), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(empty.EnumPmIndex(indexes, 3, nullptr), KOLO_ERR_PARAM_NOT_SUPPORT);
}

TEST(PmInfoReader, PrintModeValuesAndTheirTypes) {
  TdffBuilder main = BasicPmi();
  main.Group(kPrintModeRoot).Group(kPrintModes).Group(1)
      .Record(0x300, {1, 2, 3, 4, 5, 6})
      .Text(0x301, "abcdef")
      .End().End().End();
  AddIdList(main, kInfoIdList, {0x620, 0x300, 0x301, kPmColorReproductionId});
  CPmInfoReader reader;
  ASSERT_EQ(OpenMain(&reader, main), KOLO_OK);

  int32_t count = 0;
  int32_t buffer[4] = {};
  EXPECT_EQ(reader.GetPmValue(1, 0x300, buffer, 4, &count), 0x03603200u);  // a record
  EXPECT_EQ(reader.GetPmValue(1, 0x301, nullptr, 0, &count), 0x02603100u);
  EXPECT_EQ(count, 7);  // the text's bytes, NUL included
  int32_t text[7] = {};
  EXPECT_EQ(reader.GetPmValue(1, 0x301, text, 7, &count), KOLO_OK);
  EXPECT_STREQ(reinterpret_cast<const char*>(text), "abcdef");
  EXPECT_EQ(reader.GetPmValue(1, kPmColorReproductionId, buffer, 1, &count), 0x02603100u);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(reader.GetPmValue(1, 0x620, buffer, -1, &count), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(reader.GetPmValue(1, 0x620, buffer, 1, nullptr), KOLO_ERR_PARAM_NOT_SUPPORT);
  EXPECT_EQ(reader.GetPmValue(9, 0x620, buffer, 1, &count), 0x03603200u);

  // GetPmInfoValue answers only for the ids the host may query.
  EXPECT_EQ(reader.GetPmInfoValue(1, 0x620, buffer, 4, &count), KOLO_OK);
  EXPECT_EQ(buffer[0], 2);
  EXPECT_EQ(reader.GetPmInfoValue(1, 0x302, buffer, 4, &count), 0x03603200u);
  TdffBuilder no_list = EmptyPmi();
  CPmInfoReader bare;
  ASSERT_EQ(OpenMain(&bare, no_list), KOLO_OK);
  EXPECT_EQ(bare.GetPmInfoValue(1, 0x620, buffer, 4, &count), KOLO_ERR_INTERNAL);
}

TEST(PmInfoReader, EnumPmInfoValuePacksAlignedRecords) {
  CPmInfoReader reader;
  TdffBuilder main = BasicPmi();
  AddTable(main, kTableBC, 1, {{0x302, {720}}, {0x303, {}}});
  AddIdList(main, kValueIdList, {0x620, 0x303, kPmColorReproductionId});
  ASSERT_EQ(OpenMain(&reader, main), KOLO_OK);

  int32_t count = 0, size = 0;
  ASSERT_EQ(reader.EnumPmInfoValue(1, nullptr, &count, &size), 0x02603100u);
  EXPECT_EQ(count, 3);
  std::vector<uint64_t> buffer(static_cast<size_t>(size) / 8 + 1);
  int32_t short_size = size - 1;
  EXPECT_EQ(reader.EnumPmInfoValue(1, buffer.data(), &count, &short_size), 0x02603100u);
  ASSERT_EQ(reader.EnumPmInfoValue(1, buffer.data(), &count, &size), KOLO_OK);
  const auto* r = reinterpret_cast<const PM_INFO_VALUE*>(buffer.data());
  EXPECT_EQ(r[0].id, 0x620);
  ASSERT_EQ(r[0].count, 1);
  EXPECT_EQ(r[0].values[0], 2);
  EXPECT_EQ(r[1].count, 0);
  EXPECT_EQ(r[1].values, nullptr);
  ASSERT_EQ(r[2].count, 2);
  EXPECT_EQ(r[2].values[1], 2);
  for (int i : {0, 2}) EXPECT_EQ(reinterpret_cast<uintptr_t>(r[i].values) % 8, 0u) << i;
  EXPECT_EQ(reader.EnumPmInfoValue(1, buffer.data(), nullptr, &size), KOLO_ERR_PARAM);

  // A listed id that a print mode lacks stops the walk.
  AddIdList(main, kValueIdList, {0x620, 0x304});
  ASSERT_EQ(OpenMain(&reader, main), KOLO_OK);
  EXPECT_EQ(reader.EnumPmInfoValue(1, nullptr, &count, &size), 0x03603200u);
  // An empty list has nothing to apply.
  TdffBuilder nothing = EmptyPmi();
  AddPrintMode(nothing, 1, 1, 1, 1, {});
  AddTable(nothing, kTableA, 1, {});
  AddTable(nothing, kTableBC, 1, {});
  AddIdList(nothing, kValueIdList, {});
  ASSERT_EQ(OpenMain(&reader, nothing), KOLO_OK);
  EXPECT_EQ(reader.EnumPmInfoValue(1, nullptr, &count, &size), KOLO_OK);
  EXPECT_EQ(size, 0);
}

}  // namespace
