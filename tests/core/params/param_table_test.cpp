#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/params/param_table.h"
#include "core/pmi/pmi_layout.h"
#include "tests/core/pmi_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace pmi_tag;
using namespace pmi_test;

// A store, a reader and the table over them, loaded from a builder.
class Table {
 public:
  Table() {
    table.SetStore(&store);
    table.SetReader(&reader);
  }
  KOLO_RESULT Load(TdffBuilder& b, const std::vector<PARAM_TEXT_VALUE>* paths = nullptr,
                   const std::vector<PARAM_INT_VALUE>* ints = nullptr) {
    std::vector<uint8_t> image = b.Image();
    KOLO_RESULT r = reader.OpenImages(image.data(), static_cast<uint32_t>(image.size()), nullptr, 0);
    return r != KOLO_OK ? r : table.Initialize(paths, ints);
  }
  std::vector<int32_t> Ints(int32_t id, int32_t is_public = 0) {
    int32_t values[64];
    int32_t count = 64;
    KOLO_RESULT r = table.GetValue(id, values, &count, is_public);
    EXPECT_EQ(r, KOLO_OK) << std::hex << id;
    return r == KOLO_OK ? std::vector<int32_t>(values, values + count) : std::vector<int32_t>{};
  }
  int32_t Int(int32_t id) {
    std::vector<int32_t> v = Ints(id);
    return v.empty() ? -12345 : v[0];
  }
  std::string Text(int32_t id) {
    char text[300] = {};
    int32_t count = sizeof(text);
    EXPECT_EQ(table.GetValue(id, text, &count, 0), KOLO_OK) << std::hex << id;
    return text;
  }
  KOLO_RESULT Set(int32_t id, std::vector<int32_t> values, int32_t check = 0) {
    return table.SetValue(id, values.empty() ? nullptr : values.data(),
                          static_cast<int32_t>(values.size()), check);
  }

  CParamStore store;
  CPmInfoReader reader;
  CParamTable table;
};

ParamRecipe Text(int32_t id) {
  ParamRecipe p;
  p.id = id;
  p.type = kParamTypeText;
  return p;
}

ParamRecipe Bytes(int32_t id) {
  ParamRecipe p;
  p.id = id;
  p.type = kParamTypeByteArray;
  return p;
}

ParamRecipe Ranged(ParamRecipe p, int32_t minimum, int32_t maximum) {
  p.check_kind = 1;
  p.ranges = {minimum, maximum};
  return p;
}

TEST(ParamTable, InitializeRegistersSortsAndSelects) {
  Table t;
  TdffBuilder b = BasicPmi();  // declares public 1260 before 302
  ASSERT_EQ(t.Load(b), KOLO_OK) << t.table.Message();
  struct Case {
    int32_t public_id;
    KOLO_RESULT result;
    int32_t internal_id;
  } cases[] = {
      {100, KOLO_ERR_PARAM_OUTRANGE, 0},  // 0x100 is not declared
      {101, KOLO_OK, 0x101},  {102, KOLO_OK, 0x102},   {302, KOLO_OK, 0x302},
      {622, KOLO_OK, 0x622},  {1260, KOLO_OK, 0x104},  {2568, KOLO_OK, 0x620},
      {620, KOLO_ERR_PARAM_OUTRANGE, 0}, {-1, KOLO_ERR_PARAM_OUTRANGE, 0},
  };
  for (const Case& c : cases) {
    int32_t internal = 0;
    EXPECT_EQ(t.table.ConvertParamID(c.public_id, &internal), c.result) << c.public_id;
    if (c.result == KOLO_OK) {
      EXPECT_EQ(internal, c.internal_id) << c.public_id;
    }
  }
  int32_t public_id = 0;
  EXPECT_EQ(t.table.GetPublicID(0x620, &public_id), KOLO_OK);
  EXPECT_EQ(public_id, 2568);
  EXPECT_EQ(t.table.GetPublicID(0x105, &public_id), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(t.table.GetPublicID(0x92E, &public_id), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(t.table.ConvertParamID(302, nullptr), KOLO_ERR_PARAM);

  EXPECT_EQ(t.Int(0x103), 2);
  EXPECT_EQ(t.Int(0x104), 2350);
  EXPECT_EQ(t.Int(0x102), 1);
  EXPECT_EQ(t.Int(0x620), 2);    // print mode 1
  EXPECT_EQ(t.Int(0x302), 720);  // its shared table
  EXPECT_EQ(t.Ints(0x622), (std::vector<int32_t>{0, 2}));

  CParamTable fresh;
  int32_t internal = 0;
  EXPECT_EQ(fresh.ConvertParamID(302, &internal), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(fresh.Initialize(nullptr, nullptr), KOLO_ERR_INTERNAL);
}

TEST(ParamTable, InitializeRefusesInconsistentDeclarations) {
  struct Case {
    const char* name;
    std::function<void(TdffBuilder&)> add;
    KOLO_RESULT result;
    const char* message;
  } cases[] = {
      {"outside the id ranges", [](TdffBuilder& b) { AddParam(b, Scalar(0x136, 0)); },
       KOLO_ERR_PARAM_OUTRANGE,
       "Initialize ParameterID Error! : Not found parameter id information in PMI resource. (id = "
       "310) \n"},
      {"default out of range",
       [](TdffBuilder& b) {
         ParamRecipe p = Ranged(Scalar(0x120, 9), 0, 1);
         p.name = "repeat";
         AddParam(b, p);
       },
       KOLO_ERR_PMI, "Initialize ParameterID Error! : Set value(id = repeat) failed.\n"},
      {"scalar without default",
       [](TdffBuilder& b) {
         ParamRecipe p = Scalar(0x120, 0);
         p.def.reset();
         p.name = "repeat";
         AddParam(b, p);
       },
       KOLO_ERR_PARAM_NOT_SUPPORT, "Initialize ParameterID Error! : Set value(id = repeat) failed.\n"},
      {"array that may not be empty",
       [](TdffBuilder& b) {
         ParamRecipe p = Ints(0x312, {});
         p.count_check_kind = 0;
         p.name = "inks";
         AddParam(b, p);
       },
       KOLO_ERR_PMI, "Initialize ParameterID Error! : Set value(id = inks) failed.\n"},
      {"default of bytes for integers",
       [](TdffBuilder& b) {
         ParamRecipe p = Ints(0x312, {});
         p.byte_def = std::vector<uint8_t>{1, 2, 3};
         p.name = "inks";
         AddParam(b, p);
       },
       KOLO_ERR_PMI, "Initialize ParameterID Error! : Set default value(id = inks) failed.\n"},
  };
  for (const Case& c : cases) {
    Table t;
    TdffBuilder b = BasicPmi();
    c.add(b);
    EXPECT_EQ(t.Load(b), c.result) << c.name;
    EXPECT_STREQ(t.table.Message(), c.message) << c.name;
  }

  // The system's own values need their declarations.
  Table t;
  TdffBuilder no_count = EmptyPmi();
  AddParam(no_count, Scalar(0x102, 1));
  AddParam(no_count, Scalar(0x104, 0));
  EXPECT_EQ(t.Load(no_count), KOLO_ERR_INTERNAL);
  EXPECT_STREQ(t.table.Message(),
               "Initialize Parameter Error! : SetValue(id=103h, value=0) failed. id \n");
  TdffBuilder nothing = EmptyPmi();
  EXPECT_EQ(t.Load(nothing), KOLO_ERR_PMI);
  EXPECT_STREQ(t.table.Message(), "Initialize Parameter Error! : EnumParamIDInfo() failed.\n");
}

TEST(ParamTable, IniValuesAreKeptForEveryLaterInitialisation) {
  Table t;
  TdffBuilder b = BasicPmi();
  AddParam(b, Text(0x106));
  AddParam(b, Scalar(0x121, 1));
  std::vector<PARAM_TEXT_VALUE> paths = {{0x106, "/drv/kolo.pmi"}, {0x107, ""}};
  std::vector<PARAM_INT_VALUE> ints = {{0x121, 4}};
  ASSERT_EQ(t.Load(b, &paths, &ints), KOLO_OK) << t.table.Message();
  EXPECT_EQ(t.Text(0x106), "/drv/kolo.pmi");
  EXPECT_EQ(t.Int(0x121), 4);
  EXPECT_EQ(t.Set(0x102, {2}), KOLO_OK);

  // Re-initialisation keeps the paths, not the integers, and selects the
  // default print mode again.
  EXPECT_EQ(t.Set(0x101, {0}), KOLO_OK);
  EXPECT_EQ(t.Int(0x102), 2);
  EXPECT_EQ(t.Set(0x101, {1}), KOLO_OK);
  EXPECT_EQ(t.Text(0x106), "/drv/kolo.pmi");
  EXPECT_EQ(t.Int(0x121), 1);
  EXPECT_EQ(t.Int(0x102), 1);
  EXPECT_EQ(t.Set(0x101, {1, 1}), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(t.Set(0x101, {}), KOLO_ERR_PARAM_NOT_SUPPORT);

  // A path the PMI does not declare stops the initialisation.
  std::vector<PARAM_TEXT_VALUE> undeclared = {{0x107, "/drv/libkolotone.so"}};
  EXPECT_EQ(t.Load(b, &undeclared), KOLO_ERR_INTERNAL);
  EXPECT_STREQ(t.table.Message(),
               "Initialize Parameter Error! : SetValue(id=107h, path=/drv/libkolotone.so) failed. "
               "id \n");
}

TEST(ParamTable, SelectingAPrintModeAppliesItsValuesOrRestoresThePrevious) {
  Table t;
  TdffBuilder b = BasicPmi();
  AddPrintMode(b, 3, 1, 1, 1, {{0x620, {7}}});  // 7 is not an allowed value
  ASSERT_EQ(t.Load(b), KOLO_OK);
  EXPECT_EQ(t.Set(0x102, {2}), KOLO_OK);
  EXPECT_EQ(t.Int(0x102), 2);
  EXPECT_EQ(t.Int(0x620), 1);
  // The print mode's value is also its default now.
  EXPECT_EQ(t.Set(0x620, {2}), KOLO_OK);
  EXPECT_EQ(t.table.ResetToDefault(0x620, 0), KOLO_OK);
  EXPECT_EQ(t.Int(0x620), 1);

  EXPECT_EQ(t.Set(0x102, {3}), KOLO_ERR_PMI);
  EXPECT_STREQ(t.table.Message(), "PMI Error! : Set value(id = IDS32_H_PRT_BIT_P_COLOR) failed.\n");
  EXPECT_EQ(t.Int(0x102), 2);
  EXPECT_EQ(t.Int(0x620), 1);
  EXPECT_EQ(t.Set(0x102, {9}), 0x03603200u);
  EXPECT_STREQ(t.table.Message(), "PMI Error! : EnumPmInfoValue() failed.\n");
  EXPECT_EQ(t.Set(0x102, {-1}), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(t.Int(0x102), 2);
}

TEST(ParamTable, PrintModeOverridesReplaceChecksAndDefaults) {
  Table t;
  TdffBuilder b = BasicPmi();
  AddParam(b, Ranged(Scalar(0x120, 1), 0, 5));
  ParamRecipe narrower;
  narrower.id = 0x120;
  narrower.check_kind = 1;
  narrower.ranges = {3, 4};
  narrower.def = std::vector<int32_t>{3};
  AddOverride(b, 2, narrower);
  // Print mode 1, selected at initialisation, has an empty override group.
  b.Group(kParamInfoRoot).Group(kPmOverrides).Group(1).End().End().End();
  ASSERT_EQ(t.Load(b), KOLO_OK) << t.table.Message();
  EXPECT_EQ(t.Set(0x120, {1}), KOLO_OK);
  ASSERT_EQ(t.Set(0x102, {2}), KOLO_OK);
  EXPECT_EQ(t.Int(0x120), 3);
  EXPECT_EQ(t.Set(0x120, {1}), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(t.Set(0x120, {4}), KOLO_OK);
}

TEST(ParamTable, IdsWithSideEffects) {
  Table t;
  TdffBuilder b = BasicPmi();
  AddParam(b, Ranged(Scalar(0x50F, 0), 0, 2));
  AddParam(b, Ranged(Scalar(0x513, 0), 0, 1));
  AddParam(b, Ints(0x516, {}));
  AddParam(b, Scalar(0x928, 0));
  ParamRecipe choice = Ints(0x65F, {});
  AddParam(b, choice);
  ParamRecipe access = Scalar(0x121, 1, 1289);
  access.access = 1;
  AddParam(b, access);
  ASSERT_EQ(t.Load(b), KOLO_OK);

  // 0x513 is mirrored into 0x50F; a value 0x513 refuses leaves both.
  EXPECT_EQ(t.Set(0x513, {1}), KOLO_OK);
  EXPECT_EQ(t.Int(0x50F), 1);
  EXPECT_EQ(t.Set(0x513, {2}), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(t.Int(0x50F), 1);
  EXPECT_EQ(t.Int(0x513), 1);

  EXPECT_EQ(t.Set(0x516, {7, 8, 9}), KOLO_OK);
  EXPECT_EQ(t.Int(0x928), 2);

  // 0x65F must name one of the print mode's colour reproductions {0, 2}.
  EXPECT_EQ(t.Set(0x65F, {2}), KOLO_OK);
  EXPECT_EQ(t.Set(0x65F, {3}), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(t.Ints(0x65F), std::vector<int32_t>{2});
  EXPECT_EQ(t.table.CheckColorReproduction(2), KOLO_OK);
  EXPECT_EQ(t.table.CheckColorReproduction(5), KOLO_ERR_PARAM_OUTRANGE);
  ASSERT_EQ(t.Set(0x102, {2}), KOLO_OK);
  EXPECT_EQ(t.table.CheckColorReproduction(5), KOLO_OK);

  // The access test of the public path.
  EXPECT_EQ(t.Set(0x121, {2}, 1), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(t.Set(0x121, {2}, 0), KOLO_OK);
  // A negative count is refused before any side effect.
  const int32_t zero = 0;
  EXPECT_EQ(t.table.SetValue(0x513, &zero, -1, 0), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(t.Int(0x50F), 1);
}

// The ink lists and levels of a table; the lists are given per test.
TdffBuilder InkPmi(std::vector<int32_t> all, std::vector<int32_t> color) {
  TdffBuilder b = BasicPmi();
  AddParam(b, Ints(0x312, all));
  AddParam(b, Ints(0x313, color));
  AddParam(b, Ints(0x206, {}));
  AddParam(b, Ranged(Ints(0x613, {}), 0, 4096));
  AddParam(b, Ranged(Ints(0x637, {}), 0, 400));
  AddParam(b, Ranged(Scalar(0x638, 100), 0, 400));
  AddParam(b, Ranged(Scalar(0x639, 100), 0, 400));
  AddParam(b, Ranged(Scalar(0x63A, 100), 0, 400));
  AddParam(b, Bytes(0x631));
  AddParam(b, Bytes(0x632));
  return b;
}

TEST(ParamTable, InkLevelsAndTheirAverages) {
  struct Case {
    const char* name;
    std::vector<int32_t> all, color;
    int32_t id;
    std::vector<int32_t> values;
    std::vector<int32_t> fixed, percent;
    int32_t average, level218, level219;
  } cases[] = {
      {"percent", {1, 2}, {1}, 0x637, {50, 100}, {512, 1024}, {50, 100}, 50, 100, 100},
      {"fixed", {1, 218}, {1}, 0x613, {256, 512}, {256, 512}, {25, 50}, 25, 50, 100},
      {"fixed 219", {1, 219}, {1, 219}, 0x613, {1024, 102}, {1024, 102}, {100, 10}, 55, 100, 10},
      // More levels than inks: the extra level counts for nothing.
      {"extra level", {1, 2}, {1, 2}, 0x637, {50, 70, 90}, {512, 717, 922}, {50, 70, 90}, 60, 100,
       100},
      // No inks to average: the average keeps its value.
      {"no color inks", {1, 2}, {}, 0x637, {10, 20}, {102, 205}, {10, 20}, 100, 100, 100},
      // Setting the average sets every ink of the COLOR list.
      {"average", {1, 2, 218}, {2, 218}, 0x638, {40}, {1024, 410, 410}, {100, 40, 40}, 40, 100, 100},
      {"ink 219", {1, 219}, {1}, 0x63A, {30}, {1024, 307}, {100, 30}, 100, 100, 30},
  };
  for (const Case& c : cases) {
    Table t;
    TdffBuilder b = InkPmi(c.all, c.color);
    ASSERT_EQ(t.Load(b), KOLO_OK) << c.name << t.table.Message();
    ASSERT_EQ(t.Set(c.id, c.values), KOLO_OK) << c.name;
    EXPECT_EQ(t.Ints(0x613), c.fixed) << c.name;
    EXPECT_EQ(t.Ints(0x637), c.percent) << c.name;
    EXPECT_EQ(t.Int(0x638), c.average) << c.name;
    EXPECT_EQ(t.Int(0x639), c.level218) << c.name;
    EXPECT_EQ(t.Int(0x63A), c.level219) << c.name;
  }

  // Emptying the percent levels recomputes the averages from the stored ones.
  Table t;
  TdffBuilder b = InkPmi({1, 2}, {1});
  ASSERT_EQ(t.Load(b), KOLO_OK) << t.table.Message();
  ASSERT_EQ(t.Set(0x637, {50, 100}), KOLO_OK);
  const int32_t seventy = 70;
  ASSERT_EQ(t.store.SetValue(0x638, &seventy, 1, 0), KOLO_OK);
  ASSERT_EQ(t.Set(0x637, {}), KOLO_OK);
  EXPECT_EQ(t.Int(0x638), 50);
  EXPECT_TRUE(t.Ints(0x637).empty());
  EXPECT_TRUE(t.Ints(0x613).empty());
}

TEST(ParamTable, LevelConversionsRoundHalfUp) {
  struct Case {
    int32_t fixed, percent;
  } to_percent[] = {{1024, 100}, {512, 50}, {0, 0}, {5, 0}, {6, 1}, {-512, -49}, {4096, 400}};
  for (const Case& c : to_percent) EXPECT_EQ(CParamTable::Fixed1024ToPercent(c.fixed), c.percent);
  struct Back {
    int32_t percent, fixed;
  } to_fixed[] = {{100, 1024}, {50, 512}, {40, 410}, {1, 10}, {0, 0}, {2147483647, 2147483647}};
  for (const Back& c : to_fixed) EXPECT_EQ(CParamTable::PercentToFixed1024(c.percent), c.fixed);
}

TEST(ParamTable, ClampLimitsToTheRangesWhereThereAreAny) {
  Table t;
  TdffBuilder b = BasicPmi();
  ParamRecipe two_ranges = Scalar(0x120, 5);
  two_ranges.check_kind = 1;
  two_ranges.ranges = {0, 10, 20, 30};
  AddParam(b, two_ranges);
  ASSERT_EQ(t.Load(b), KOLO_OK);
  EXPECT_EQ(t.table.Clamp(0x120, 15), 15);  // between the ranges: within the extremes
  EXPECT_EQ(t.table.Clamp(0x120, 40), 30);
  EXPECT_EQ(t.table.Clamp(0x120, -3), 0);
  EXPECT_EQ(t.table.Clamp(0x620, 7), 7);  // allowed values give no range
}

TEST(ParamTable, DuplicateInksAreTaggedAndTheHostSeesThemPlain) {
  int32_t codes[] = {5, 5, 7, 5};
  CParamTable::TagDuplicateInks(codes, 4);
  EXPECT_EQ(std::vector<int32_t>(codes, codes + 4),
            (std::vector<int32_t>{5, 5 | 0x10000, 7, 5 | 0x20000}));
  CParamTable::TagDuplicateInks(codes, 4);
  EXPECT_EQ(codes[3], 5 | 0x20000);
  CParamTable::ClearDuplicateTags(codes, 4);
  EXPECT_EQ(std::vector<int32_t>(codes, codes + 4), (std::vector<int32_t>{5, 5, 7, 5}));

  Table t;
  TdffBuilder b = InkPmi({5, 5, 7, 5}, {5, -1, 5});
  ASSERT_EQ(t.Load(b), KOLO_OK);
  ASSERT_EQ(t.table.ApplyInternalSettings(), KOLO_OK);
  EXPECT_EQ(t.Ints(0x312), (std::vector<int32_t>{5, 5 | 0x10000, 7, 5 | 0x20000}));
  EXPECT_EQ(t.Ints(0x312, 1), (std::vector<int32_t>{5, 5, 7, 5}));
  // Negative entries are not part of a list.
  EXPECT_EQ(t.Ints(0x313, 1), (std::vector<int32_t>{5, 5}));
  int32_t count = 0;
  EXPECT_EQ(t.table.GetValueCount(0x313, &count, 1), KOLO_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(t.table.GetValueCount(0x313, &count, 0), KOLO_OK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(t.table.GetValue(0x313, nullptr, &count, 1), KOLO_ERR_BUFFER);
  EXPECT_EQ(count, 2);
  int32_t one[1];
  count = 1;
  EXPECT_EQ(t.table.GetValue(0x313, one, &count, 1), KOLO_ERR_BUFFER);
  EXPECT_EQ(count, 2);
  // A list of more than 20 codes is refused when written, on every path, so
  // the host's size query always ends with a count it can be given.
  for (int32_t id : {0x206, 0x312, 0x313}) {
    EXPECT_EQ(t.Set(id, std::vector<int32_t>(21, 9)), KOLO_ERR_PARAM_OUTRANGE) << std::hex << id;
    EXPECT_EQ(t.Set(id, std::vector<int32_t>(20, 9)), KOLO_OK) << std::hex << id;
  }
  const std::vector<int32_t> many(21, 9);
  EXPECT_EQ(ParamSetValueFunc(&t.store, 0x206, many.data(), 21), 0);
  TdffBuilder long_default = InkPmi(std::vector<int32_t>(21, 5), {5});
  Table refused;
  EXPECT_EQ(refused.Load(long_default), KOLO_ERR_PMI);
}

class ParamTableFiles : public kolo_test::TempDirTest {};

TEST_F(ParamTableFiles, TheAdditionalDocumentComesFromAFolder) {
  TdffBuilder alias = EmptyPmi("KRMI");
  AddPrintMode(alias, kAdditionalPrintModeBase + 1, 1, 1, 1, {{0x620, {2}}, {kPmBase, {2}}});
  AddTable(alias, kTableA, 1, {});
  AddTable(alias, kTableBC, 1, {});
  alias.SaveFile(File("krmc_pmi.tdf"));
  Table t;
  TdffBuilder b = BasicPmi();
  AddParam(b, Text(0x412));
  ASSERT_EQ(t.Load(b), KOLO_OK);
  for (const std::string& folder : {Dir().Path(), Dir().Path() + "/"}) {
    EXPECT_EQ(t.table.SetValue(0x412, folder.c_str(), static_cast<int32_t>(folder.size()) + 1, 0),
              KOLO_OK)
        << folder;
    EXPECT_EQ(t.Int(0x103), 3) << folder;
    EXPECT_EQ(t.Text(0x412), folder);
    EXPECT_EQ(t.table.SetValue(0x412, nullptr, 0, 0), KOLO_OK);
    EXPECT_EQ(t.Int(0x103), 2);
  }
  EXPECT_EQ(t.table.SetValue(0x412, "relative", 9, 0), KOLO_ERR_FILE_OPEN);
  EXPECT_EQ(t.table.SetValue(0x412, "abc", 3, 0), KOLO_ERR_PARAM_OUTRANGE);  // no NUL
  const std::string missing = File("none");
  EXPECT_EQ(t.table.SetValue(0x412, missing.c_str(), static_cast<int32_t>(missing.size()) + 1, 0),
            KOLO_ERR_FILE_OPEN);
  EXPECT_EQ(t.Int(0x103), 2);
  // The alias print mode can be selected like any other.
  EXPECT_EQ(t.table.SetValue(0x412, Dir().Path().c_str(),
                             static_cast<int32_t>(Dir().Path().size()) + 1, 0),
            KOLO_OK);
  EXPECT_EQ(t.Set(0x102, {kAdditionalPrintModeBase + 1}), KOLO_OK) << t.table.Message();
  EXPECT_EQ(t.Int(0x620), 2);
  EXPECT_EQ(t.Int(0x302), 720);
}

// Ids that write others on the way: a write the id itself refuses, by its
// value or by its access, changes no parameter at all.
TEST_F(ParamTableFiles, ARefusedWriteChangesNothing) {
  TdffBuilder alias = EmptyPmi("KRMI");
  AddPrintMode(alias, kAdditionalPrintModeBase + 1, 1, 1, 1, {{0x620, {2}}, {kPmBase, {2}}});
  AddTable(alias, kTableA, 1, {});
  AddTable(alias, kTableBC, 1, {});
  alias.SaveFile(File("krmc_pmi.tdf"));
  const std::string folder = Dir().Path();

  TdffBuilder b = InkPmi({1, 218, 219}, {1, 218});
  ParamRecipe pm = Scalar(0x102, 1);
  pm.access = kParamAccessReadOnly;
  AddParam(b, pm);
  ParamRecipe additional = Text(0x412);
  additional.access = kParamAccessReadOnly;
  AddParam(b, additional);
  AddParam(b, Ranged(Scalar(0x50F, 0), 0, 2));
  AddParam(b, Ranged(Scalar(0x513, 0), 0, 1));

  struct Case {
    const char* name;
    int32_t id;
    std::vector<int32_t> values;
    int32_t check;
  } cases[] = {
      {"fixed levels out of range", 0x613, {5000, 1024, 1024}, 0},
      {"percent levels out of range", 0x637, {500, 100, 100}, 0},
      {"average out of range", 0x638, {500}, 0},
      {"level 218 out of range", 0x639, {500}, 0},
      {"level 219 out of range", 0x63A, {500}, 0},
      {"read-only print mode", 0x102, {2}, 1},
      {"ink amount mode out of range", 0x513, {2}, 0},
  };
  const int32_t watched[] = {0x613, 0x637, 0x638, 0x639, 0x63A, 0x102, 0x620, 0x103, 0x50F, 0x513};
  for (const Case& c : cases) {
    Table t;
    ASSERT_EQ(t.Load(b), KOLO_OK) << t.table.Message();
    ASSERT_EQ(t.Set(0x637, {50, 60, 70}), KOLO_OK);
    ASSERT_EQ(t.Set(0x513, {1}), KOLO_OK);
    std::vector<std::vector<int32_t>> before;
    for (int32_t id : watched) before.push_back(t.Ints(id));
    EXPECT_NE(t.Set(c.id, c.values, c.check), KOLO_OK) << c.name;
    for (size_t k = 0; k < before.size(); ++k)
      EXPECT_EQ(t.Ints(watched[k]), before[k]) << c.name << ": " << std::hex << watched[k];
  }

  // A read-only folder is neither loaded nor dropped.
  Table t;
  ASSERT_EQ(t.Load(b), KOLO_OK);
  const int32_t size = static_cast<int32_t>(folder.size()) + 1;
  EXPECT_EQ(t.table.SetValue(0x412, folder.c_str(), size, 1), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(t.Int(0x103), 2);
  ASSERT_EQ(t.table.SetValue(0x412, folder.c_str(), size, 0), KOLO_OK);
  EXPECT_EQ(t.table.SetValue(0x412, nullptr, 0, 1), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(t.Int(0x103), 3);
}

TEST_F(ParamTableFiles, InternalSettingsApplyRulesAndBinaryData) {
  Table t;
  TdffBuilder b = BasicPmi();
  AddParam(b, Scalar(0x200, 720));
  AddParam(b, Scalar(0x201, 360));
  AddParam(b, Scalar(0x30F, 0));
  AddParam(b, Scalar(0x310, 0));
  AddParam(b, Scalar(0x311, 0));
  AddParam(b, Scalar(0x115, 0));
  AddParam(b, Text(0x60E));
  AddParam(b, Bytes(0x60F));
  AddParam(b, Bytes(0x631));
  AddParam(b, Text(0x610));
  AddParam(b, Bytes(0x611));
  ParamRecipe b_target = Bytes(0x632);
  b_target.byte_def = std::vector<uint8_t>{9, 9};
  AddParam(b, b_target);
  AddParam(b, Ints(0x929, {}));
  AddParam(b, Scalar(0x92A, 0));
  // Group 0: the paper-size rule for paper 3, then a rule for any paper.
  AddRule(b, 0, 10, {{0x30F, {3}}}, {{0x310, {2976}}, {0x311, {4209}}});
  AddRule(b, 0, 11, {{0x30F, {-1}}}, {{0x115, {1}}});
  // Group 1: the first rule whose conditions all hold.
  AddRule(b, 1, 20, {{0x620, {1}}}, {{0x302, {100}}});
  AddRule(b, 1, 21, {{0x620, {2}}, {0x302, {720, 5}}}, {{0x302, {200}}});
  ASSERT_EQ(t.Load(b), KOLO_OK) << t.table.Message();

  ASSERT_EQ(t.Set(0x30F, {3}), KOLO_OK);
  ASSERT_EQ(t.Set(0x929, {4, 5, 6}), KOLO_OK);
  ASSERT_EQ(t.table.ApplyInternalSettings(), KOLO_OK);
  EXPECT_EQ(t.Int(0x310), 2976 * 720 / 360);
  EXPECT_EQ(t.Int(0x311), 4209 * 360 / 360);
  EXPECT_EQ(t.Int(0x115), 0);    // group 0 stopped at its first match
  EXPECT_EQ(t.Int(0x302), 200);  // a condition compares only the values stored
  EXPECT_EQ(t.Int(0x92A), 3);
  EXPECT_EQ(t.Ints(0x632).size(), 2u);

  // A size that has a value is kept; another paper matches the second rule.
  ASSERT_EQ(t.Set(0x310, {10}), KOLO_OK);
  ASSERT_EQ(t.Set(0x30F, {4}), KOLO_OK);
  ASSERT_EQ(t.table.ApplyInternalSettings(), KOLO_OK);
  EXPECT_EQ(t.Int(0x310), 10);
  EXPECT_EQ(t.Int(0x115), 1);

  // Binary data: the inline value first, then the named file.
  const uint8_t inline_data[] = {1, 2, 3};
  ASSERT_EQ(t.table.SetValue(0x60F, inline_data, 3, 0), KOLO_OK);
  const std::string path = File("calib.bin");
  kolo_test::WriteFile(path, std::string("\x05\x06\x07\x08\x09", 5));
  ASSERT_EQ(t.table.SetValue(0x610, path.c_str(), static_cast<int32_t>(path.size()) + 1, 0), KOLO_OK);
  ASSERT_EQ(t.table.ApplyInternalSettings(), KOLO_OK);
  int32_t count = 0;
  EXPECT_EQ(t.table.GetValueCount(0x631, &count, 0), KOLO_OK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(t.table.GetValueCount(0x632, &count, 0), KOLO_OK);
  EXPECT_EQ(count, 5);

  struct Case {
    const char* name;
    std::function<void()> prepare;
    KOLO_RESULT result;
  } cases[] = {
      {"missing file", [&] { std::filesystem::remove(path); }, KOLO_ERR_FILE_OPEN},
      {"empty file", [&] { kolo_test::WriteFile(path, ""); }, KOLO_ERR_FILE_READ},
      {"oversized file",
       [&] {
         kolo_test::WriteFile(path, "x");
         std::filesystem::resize_file(path, CParamTable::kMaxInternalFileSize + 1u);
       },
       KOLO_ERR_FILE_READ},
  };
  for (const Case& c : cases) {
    c.prepare();
    EXPECT_EQ(t.table.ApplyInternalSettings(), c.result) << c.name;
  }
  // Without a path the target returns to its default.
  ASSERT_EQ(t.table.SetValue(0x610, nullptr, 0, 0), KOLO_OK);
  ASSERT_EQ(t.table.ApplyInternalSettings(), KOLO_OK);
  EXPECT_EQ(t.table.GetValueCount(0x632, &count, 0), KOLO_OK);
  EXPECT_EQ(count, 2);
}

TEST_F(ParamTableFiles, OnePassLayerTableComesFromTheHalftoneResource) {
  TdffBuilder jar;
  jar.Text(kKindText, "JAR");
  jar.Group(kOnePassLayerTables)
      .Bytes(kOnePassLayerOneGroup, {1})
      .Bytes(kOnePassLayerThird, {3, 3, 3, 3, 3})
      .End();
  const std::string hr = File("halftone.tdf");
  jar.SaveFile(hr);
  Table t;
  TdffBuilder b = BasicPmi();
  AddParam(b, Scalar(0x317, 2));
  AddParam(b, Scalar(0x115, 1));
  AddParam(b, Scalar(0x414, 1));
  AddParam(b, Text(0x108));
  AddParam(b, Bytes(0x90A));
  std::vector<PARAM_TEXT_VALUE> paths = {{0x108, hr}};
  ASSERT_EQ(t.Load(b, &paths), KOLO_OK) << t.table.Message();

  EXPECT_EQ(t.table.SetupOnePassLayer(2), KOLO_OK);
  int32_t count = 0;
  EXPECT_EQ(t.table.GetValueCount(0x90A, &count, 0), KOLO_OK);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(t.table.SetupOnePassLayer(1), KOLO_ERR_PARAM_OUTRANGE);
  ASSERT_EQ(t.Set(0x414, {0}), KOLO_OK);
  EXPECT_EQ(t.table.SetupOnePassLayer(2), 0x03603200u);  // the second table is missing
  ASSERT_EQ(t.Set(0x414, {2}), KOLO_OK);
  EXPECT_EQ(t.table.SetupOnePassLayer(2), KOLO_ERR_INTERNAL);
  ASSERT_EQ(t.Set(0x317, {1}), KOLO_OK);
  EXPECT_EQ(t.table.SetupOnePassLayer(0), KOLO_OK);  // 0 out-groups count as 1
  EXPECT_EQ(t.table.GetValueCount(0x90A, &count, 0), KOLO_OK);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(t.Set(0x115, {0}), KOLO_OK);
  EXPECT_EQ(t.table.SetupOnePassLayer(1), KOLO_OK);
}

// A printer profile header with a "desc" tag, of the colour space given.
std::vector<uint8_t> Profile(const char* space) {
  std::vector<uint8_t> p(200, 0);
  p[3] = 200;  // size, big-endian
  std::memcpy(&p[12], "prtr", 4);
  std::memcpy(&p[16], space, 4);
  return p;
}

TEST(ParamTable, CalibrationCheckFollowsTheResourceAndTheProfile) {
  Table t;
  TdffBuilder b = BasicPmi();
  AddParam(b, Bytes(0x64C));
  AddParam(b, Bytes(0x656));
  AddParam(b, Scalar(0x657, 0));
  AddParam(b, Ints(0x11D, {1}));
  ASSERT_EQ(t.Load(b), KOLO_OK);

  std::vector<uint8_t> profile = Profile("RGB ");
  ASSERT_EQ(t.table.SetValue(0x656, profile.data(), static_cast<int32_t>(profile.size()), 0),
            KOLO_OK);
  EXPECT_EQ(t.Int(0x657), 0);
  // A compressed resource matches any valid media profile.
  std::vector<uint8_t> calib(769, 0);
  const uint8_t compressed[] = {0x7A, 0xCF, 0x86, 0x5C, 0x7D, 0x90, 0x3C};
  std::memcpy(calib.data(), compressed, sizeof(compressed));
  ASSERT_EQ(t.table.SetValue(0x64C, calib.data(), 769, 0), KOLO_OK);
  EXPECT_EQ(t.Int(0x657), 1);

  // A resource with a wrong signature stays stored but is reported.
  calib[0] = 'X';
  EXPECT_EQ(t.table.SetValue(0x64C, calib.data(), 769, 0), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_STREQ(t.table.Message(), "CALIB:Calib Resource is illegal data.!\n");
  EXPECT_EQ(t.Int(0x657), 0);
  int32_t count = 0;
  EXPECT_EQ(t.table.GetValueCount(0x64C, &count, 0), KOLO_OK);
  EXPECT_EQ(count, 769);
  // A CMYK profile is refused while 0x11D admits RGB only.
  std::vector<uint8_t> cmyk = Profile("CMYK");
  EXPECT_EQ(t.table.SetValue(0x656, cmyk.data(), static_cast<int32_t>(cmyk.size()), 0),
            KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_STREQ(t.table.Message(), "CALIB:Media Profile is illegal data(color spase).!\n");
}

}  // namespace
