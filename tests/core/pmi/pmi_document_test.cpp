#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/pmi/pmi_document.h"
#include "core/pmi/pmi_layout.h"
#include "tests/core/pmi_fixture.h"

namespace {

using namespace pmi_tag;
using namespace pmi_test;

// A document of either class over a builder's image.
template <typename Doc>
std::unique_ptr<Doc> Open(TdffBuilder& b) {
  auto doc = std::make_unique<Doc>();
  std::vector<uint8_t> image = b.Image();
  EXPECT_EQ(doc->OpenImage(image.data(), static_cast<uint32_t>(image.size()), kTdffModeFile), 0);
  return doc;
}

using DocFactory = std::function<std::unique_ptr<CResourceDocument>(TdffBuilder&)>;
const std::vector<std::pair<const char*, DocFactory>> kBothClasses = {
    {"base", [](TdffBuilder& b) -> std::unique_ptr<CResourceDocument> {
       return Open<CResourceDocument>(b);
     }},
    {"cached", [](TdffBuilder& b) -> std::unique_ptr<CResourceDocument> {
       return Open<CPmiDocument>(b);
     }},
};

bool Aligned(const void* p) { return reinterpret_cast<uintptr_t>(p) % 8 == 0; }

TEST(PmiDocument, KindTextFollowsTheSizeQueryProtocol) {
  TdffBuilder b = EmptyPmi("PMID");
  auto doc = Open<CPmiDocument>(b);
  int32_t size = 0;
  EXPECT_EQ(doc->GetKindText(nullptr, &size), TDFF_ERR_INSUFFICENT_BUFFER);
  EXPECT_EQ(size, 5);
  char text[8] = {};
  size = 4;
  EXPECT_EQ(doc->GetKindText(text, &size), TDFF_ERR_INSUFFICENT_BUFFER);
  size = 8;
  EXPECT_EQ(doc->GetKindText(text, &size), 0);
  EXPECT_EQ(size, 5);
  EXPECT_STREQ(text, "PMID");

  // A kind stored as a number is no kind text.
  TdffBuilder wrong;
  wrong.I32(kKindText, {1});
  auto bad = Open<CPmiDocument>(wrong);
  EXPECT_EQ(bad->GetKindText(nullptr, &size), TDFF_ERR_FILE);
}

TEST(PmiDocument, PrintModesAreFilteredByTheModeMask) {
  TdffBuilder b = EmptyPmi();
  b.I32(kModeMask, {0x2}, TDFF_TYPE_32BIT_A);
  AddPrintMode(b, 1, 1, 1, 1, {});             // no flags: always selectable
  AddPrintMode(b, 2, 1, 1, 1, {}, 0);          // flags 0: never
  AddPrintMode(b, 3, 1, 1, 1, {}, 0x3);        // shares a bit with the mask
  AddPrintMode(b, 4, 1, 1, 1, {}, 0x1);        // does not
  for (const auto& [name, open] : kBothClasses) {
    auto doc = open(b);
    EXPECT_EQ(doc->ModeMask(), 0x2) << name;
    EXPECT_EQ(doc->GetPrintModeCount(), 2) << name;
    int32_t pm = 0;
    EXPECT_EQ(doc->GetPrintModeIndex(0, &pm), 0) << name;
    EXPECT_EQ(pm, 1) << name;
    EXPECT_EQ(doc->GetPrintModeIndex(1, &pm), 0) << name;
    EXPECT_EQ(pm, 3) << name;
    EXPECT_EQ(doc->GetPrintModeIndex(2, &pm), TDFF_ERR_PARAM) << name;
  }

  // When no print mode passes, the cached list stays empty.
  TdffBuilder none = EmptyPmi();
  none.I32(kModeMask, {0x4}, TDFF_TYPE_32BIT_A);
  AddPrintMode(none, 1, 1, 1, 1, {}, 0x1);
  int32_t pm = 0;
  EXPECT_EQ(Open<CResourceDocument>(none)->GetPrintModeIndex(0, &pm), TDFF_ERR_PARAM);
  EXPECT_EQ(Open<CPmiDocument>(none)->GetPrintModeIndex(0, &pm), TDFF_ERR_UNKNOWN);
  EXPECT_EQ(Open<CPmiDocument>(none)->GetPrintModeCount(), 0);
  // Without a print-mode group nothing can be counted.
  TdffBuilder empty;
  empty.Text(kKindText, "PMID");
  EXPECT_EQ(Open<CPmiDocument>(empty)->GetPrintModeCount(), -1);
}

TEST(PmiDocument, ValuesComeFromThePrintModeThenTableAThenTableC) {
  TdffBuilder b = EmptyPmi();
  AddPrintMode(b, 1, 3, 5, 4, {{0x300, {1}}});
  AddTable(b, kTableA, 3, {{0x300, {2}}, {0x301, {3, 4}}});
  AddTable(b, kTableBC, 4, {{0x301, {9}}, {0x302, {5}}, {0x303, {}}});
  AddTable(b, kTableBC, 5, {{0x304, {6}}});  // table B: never searched for values
  for (const auto& [name, open] : kBothClasses) {
    auto doc = open(b);
    struct Case {
      int32_t id;
      int rc;
      std::vector<int32_t> values;
    } cases[] = {
        {0x300, 0, {1}}, {0x301, 0, {3, 4}}, {0x302, 0, {5}}, {0x303, 0, {}},
        {0x304, TDFF_ERR_NOTSUPPORT, {}}, {0x305, TDFF_ERR_NOTSUPPORT, {}},
    };
    for (const Case& c : cases) {
      int32_t type = 0, count = 0;
      int32_t buffer[4] = {};
      int rc = doc->GetPmValue(1, c.id, &type, &count, nullptr, 0);
      EXPECT_EQ(rc, c.values.empty() ? c.rc : TDFF_ERR_INSUFFICENT_BUFFER) << name << c.id;
      if (c.rc != 0) continue;
      EXPECT_EQ(count, static_cast<int32_t>(c.values.size())) << name << c.id;
      if (count > 1) {
        EXPECT_EQ(doc->GetPmValue(1, c.id, &type, &count, buffer, 1), TDFF_ERR_INSUFFICENT_BUFFER);
      }
      EXPECT_EQ(doc->GetPmValue(1, c.id, &type, &count, buffer, 4), 0) << name << c.id;
      EXPECT_EQ(std::vector<int32_t>(buffer, buffer + count), c.values) << name << c.id;
      EXPECT_EQ(type, TDFF_TYPE_32BIT_B);
    }
    int32_t type = 0, count = 0;
    EXPECT_EQ(doc->GetPmValue(7, 0x300, &type, &count, nullptr, 0), TDFF_ERR_NOTSUPPORT) << name;
    EXPECT_EQ(doc->GetPmValue(-1, 0x300, &type, &count, nullptr, 0), TDFF_ERR_NOTSUPPORT) << name;
  }
}

TEST(PmiDocument, APrintModeNamingAMissingTableCannotBeLocated) {
  TdffBuilder b = EmptyPmi();
  AddPrintMode(b, 1, 1, 9, 1, {{0x300, {1}}});  // B 9 does not exist
  AddPrintMode(b, 2, 1, 1, 1, {{0x300, {2}}});
  AddTable(b, kTableA, 1, {});
  AddTable(b, kTableBC, 1, {});
  TdffBuilder no_index = EmptyPmi();  // no index C at all
  no_index.Group(kPrintModeRoot).Group(kPrintModes).Group(1).I32(kPmIndexA, {1}).I32(kPmIndexB, {1})
      .I32(0x300, {1}).End().End().End();
  for (const auto& [name, open] : kBothClasses) {
    auto doc = open(b);
    int32_t type = 0, count = 0;
    int32_t value = 0;
    EXPECT_EQ(doc->GetPmValue(1, 0x300, &type, &count, &value, 1), TDFF_ERR_NOTSUPPORT) << name;
    EXPECT_EQ(doc->GetPmValue(2, 0x300, &type, &count, &value, 1), 0) << name;
    EXPECT_EQ(value, 2);
    EXPECT_EQ(doc->GetPmValue(1, 0x300, &type, &count, &value, 1), TDFF_ERR_NOTSUPPORT) << name;
    EXPECT_EQ(open(no_index)->GetPmValue(1, 0x300, &type, &count, &value, 1), TDFF_ERR_NOTSUPPORT)
        << name;
  }
}

TEST(PmiDocument, ListsDatesAndKeyedRecords) {
  TdffBuilder b = EmptyPmi();
  AddPrintMode(b, 1, 2, 3, 1, {});
  AddTable(b, kTableA, 2, {{kPmColorReproductionId, {4, 6}}});
  AddTable(b, kTableBC, 1, {});
  AddTable(b, kTableBC, 3, {});
  b.Group(kPrintModeRoot).Group(kTableB).Group(3).Group(77)
      .I32(1, {500, 10}).I32(2, {100, 20}).I32(3, {0, 30})
      .End().End().End().End();
  b.Record(kDateFirst, {2024, 5, 6, 7, 8, 9});
  AddIdList(b, kInfoIdList, {0x300, 0x301});
  auto doc = Open<CPmiDocument>(b);

  int32_t list[4];
  int32_t count = 0;
  EXPECT_EQ(doc->GetPmList(1, nullptr, 0, &count), TDFF_ERR_INSUFFICENT_BUFFER);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(doc->GetPmList(1, list, 4, &count), 0);
  EXPECT_EQ(list[0], 4);
  EXPECT_EQ(list[1], 6);
  EXPECT_EQ(doc->EnumPmInfoID(list, 1, &count), TDFF_ERR_INSUFFICENT_BUFFER);
  EXPECT_EQ(doc->EnumPmInfoID(list, 4, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(doc->EnumPmValueID(list, 4, &count), TDFF_ERR_NOTSUPPORT);

  int32_t result = 0;
  EXPECT_EQ(doc->FindPmByValue(1, 77, 150, &result), 0);
  EXPECT_EQ(result, 20);
  EXPECT_EQ(doc->FindPmByValue(1, 77, -5, &result), TDFF_ERR_NOTSUPPORT);

  uint16_t date[6] = {};
  EXPECT_EQ(doc->GetDate(kDateFirst, date, 0), 0);
  EXPECT_EQ(date[0], 2024);
  EXPECT_EQ(date[5], 9);
  EXPECT_EQ(doc->GetDate(kVersion, date, 0), TDFF_ERR_PARAM);
  int32_t version = 0;
  EXPECT_EQ(doc->GetVersion(&version), 0);
  EXPECT_EQ(version, 1);
}

TEST(PmiDocument, TagSchemaLookup) {
  CPmiDocument doc;
  int32_t type = -5, flag = -5;
  EXPECT_EQ(doc.LookupTagSchema(0x600, &type, &flag), 0);
  EXPECT_EQ(type, 6);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(doc.LookupTagSchema(kKindText, &type, &flag), 0);
  EXPECT_EQ(type, 51);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(doc.LookupTagSchema(0x648, &type, &flag), 0);
  EXPECT_EQ(type, 1);
  type = flag = -5;
  EXPECT_EQ(doc.LookupTagSchema(0x12345, &type, &flag), 0);
  EXPECT_EQ(type, -5);
  EXPECT_EQ(flag, -5);
}

// The records of the parameter information as the table registers them.
TEST(PmiDocument, ParameterInformationRecordsAndTheirData) {
  TdffBuilder b = EmptyPmi();
  ParamRecipe scalar = Scalar(0x120, 3, 2000);
  scalar.check_kind = 1;
  scalar.ranges = {0, 5, 10, 20};
  scalar.name = "repeat";
  AddParam(b, scalar);
  ParamRecipe list = Ints(0x312, {200, 201, 202});  // no count check: empty allowed
  list.check_kind = 2;
  list.allowed = {200, 201, 202, 203};
  AddParam(b, list);
  ParamRecipe strict = Ints(0x313, {});
  strict.count_check_kind = 0;  // a count check tag without allow-empty
  AddParam(b, strict);
  ParamRecipe text;
  text.id = 0x105;
  text.type = kParamTypeText;
  text.text_def = "abc";
  text.count_check_kind = 1;
  text.count_ranges = {1, 260};
  text.allow_empty = 1;
  AddParam(b, text);

  for (const auto& [name, open] : kBothClasses) {
    auto doc = open(b);
    int32_t count = 0, size = 0;
    ASSERT_EQ(doc->EnumParamIDInfo(nullptr, &count, &size), TDFF_ERR_INSUFFICENT_BUFFER) << name;
    EXPECT_EQ(count, 4);
    ASSERT_GT(size, 4 * static_cast<int32_t>(sizeof(PARAM_ID_INFO)));
    std::vector<uint64_t> buffer(static_cast<size_t>(size) / 8);
    int32_t short_size = size - 8;
    EXPECT_EQ(doc->EnumParamIDInfo(buffer.data(), &count, &short_size), TDFF_ERR_INSUFFICENT_BUFFER);
    ASSERT_EQ(doc->EnumParamIDInfo(buffer.data(), &count, &size), 0) << name;
    const auto* r = reinterpret_cast<const PARAM_ID_INFO*>(buffer.data());
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(buffer.data());
    const uint8_t* end = begin + size;
    auto inside = [&](const void* p, size_t bytes) {
      return p >= begin && static_cast<const uint8_t*>(p) + bytes <= end && Aligned(p);
    };

    EXPECT_EQ(r[0].internal_id, 0x120);
    EXPECT_EQ(r[0].public_id, 2000);
    EXPECT_EQ(r[0].type, kParamTypeSint32);
    EXPECT_EQ(r[0].range_count, 2);
    ASSERT_TRUE(inside(r[0].ranges, 16));
    EXPECT_EQ(r[0].ranges[3], 20);
    EXPECT_EQ(r[0].allow_empty, 0);
    ASSERT_TRUE(inside(r[0].name, 7));
    EXPECT_STREQ(r[0].name, "repeat");
    ASSERT_EQ(r[0].default_count, 1);
    ASSERT_TRUE(inside(r[0].default_values, 4));
    EXPECT_EQ(*static_cast<const int32_t*>(r[0].default_values), 3);
    EXPECT_EQ(r[0].default_item_size, 4);

    EXPECT_EQ(r[1].public_id, -9999);
    EXPECT_EQ(r[1].allowed_count, 4);
    ASSERT_TRUE(inside(r[1].allowed_values, 16));
    EXPECT_EQ(r[1].count_check_kind, 0);
    EXPECT_EQ(r[1].allow_empty, 1);
    EXPECT_EQ(r[1].default_count, 3);

    EXPECT_EQ(r[2].allow_empty, 0);
    EXPECT_EQ(r[2].default_values, nullptr);

    EXPECT_EQ(r[3].count_check_kind, 1);
    EXPECT_EQ(r[3].count_range_count, 1);
    EXPECT_EQ(r[3].allow_empty, 1);
    EXPECT_EQ(r[3].default_count, 4);
    EXPECT_EQ(r[3].default_item_size, 1);
    ASSERT_TRUE(inside(r[3].default_values, 4));
    EXPECT_STREQ(static_cast<const char*>(r[3].default_values), "abc");

    // One parameter's record, with its data directly behind it.
    int32_t one = 0;
    EXPECT_EQ(doc->GetParamIDInfo(0x313, nullptr, &one), TDFF_ERR_INSUFFICENT_BUFFER) << name;
    EXPECT_EQ(doc->GetParamIDInfo(0x999, nullptr, &one), TDFF_ERR_INSUFFICENT_BUFFER) << name;
    EXPECT_EQ(one, 0);
  }
}

TEST(PmiDocument, BrokenParameterGroupsAreRefused) {
  struct Case {
    const char* name;
    std::function<void(TdffBuilder&)> add;
    int base;
    int cached;
  } cases[] = {
      {"type as text",
       [](TdffBuilder& b) {
         b.Group(kParamInfoRoot).Group(kParamInfo).Group(0x120).Text(kFieldType, "1")
             .I32(kFieldCheckKind, {0}).End().End().End();
       },
       TDFF_ERR_FILE, TDFF_ERR_FILE},
      {"name as number",
       [](TdffBuilder& b) {
         b.Group(kParamInfoRoot).Group(kParamInfo).Group(0x120).I32(kFieldType, {1})
             .I32(kFieldCheckKind, {0}).I32(kFieldName, {7}).End().End().End();
       },
       TDFF_ERR_FILE, TDFF_ERR_FILE},
      {"default of 16-bit items",
       [](TdffBuilder& b) {
         b.Group(kParamInfoRoot).Group(kParamInfo).Group(0x120).I32(kFieldType, {1})
             .I32(kFieldCheckKind, {0}).U16(kFieldDefault, {1}).End().End().End();
       },
       TDFF_ERR_FILE, TDFF_ERR_FILE},
      {"odd range count",
       [](TdffBuilder& b) {
         ParamRecipe p = Scalar(0x120, 1);
         p.check_kind = 1;
         p.ranges = {0, 5, 9};
         AddParam(b, p);
       },
       TDFF_ERR_FILE, 0},
      {"no check kind",
       [](TdffBuilder& b) {
         ParamRecipe p = Scalar(0x120, 1);
         p.check_kind.reset();
         AddParam(b, p);
       },
       TDFF_ERR_NOTSUPPORT, 0},
      {"a parameter that is no group",
       [](TdffBuilder& b) {
         b.Group(kParamInfoRoot).Group(kParamInfo).I32(0x120, {1}).End().End();
       },
       TDFF_ERR_PARAM, TDFF_ERR_PARAM},
  };
  for (const Case& c : cases) {
    TdffBuilder b = EmptyPmi();
    c.add(b);
    int32_t count = 0, size = 0;
    int base = Open<CResourceDocument>(b)->EnumParamIDInfo(nullptr, &count, &size);
    int cached = Open<CPmiDocument>(b)->EnumParamIDInfo(nullptr, &count, &size);
    EXPECT_EQ(base, c.base ? c.base : TDFF_ERR_INSUFFICENT_BUFFER) << c.name;
    EXPECT_EQ(cached, c.cached ? c.cached : TDFF_ERR_INSUFFICENT_BUFFER) << c.name;
  }
}

TEST(PmiDocument, OverridesCarryFlagsForWhatTheyReplace) {
  TdffBuilder b = EmptyPmi();
  ParamRecipe checks;
  checks.id = 0x620;
  checks.check_kind = 2;
  checks.allowed = {2};
  AddOverride(b, 1, checks);
  ParamRecipe def;
  def.id = 0x302;
  def.check_kind.reset();
  def.def = std::vector<int32_t>{360};
  def.count_check_kind = 1;
  def.count_ranges = {1, 1};
  AddOverride(b, 1, def);
  for (const auto& [name, open] : kBothClasses) {
    auto doc = open(b);
    int32_t count = 0, size = 0;
    ASSERT_EQ(doc->EnumPmParamIDInfo(1, nullptr, &count, &size), TDFF_ERR_INSUFFICENT_BUFFER);
    std::vector<uint64_t> buffer(static_cast<size_t>(size) / 8);
    ASSERT_EQ(doc->EnumPmParamIDInfo(1, buffer.data(), &count, &size), 0) << name;
    ASSERT_EQ(count, 2);
    const auto* r = reinterpret_cast<const PM_PARAM_INFO*>(buffer.data());
    EXPECT_EQ(r[0].internal_id, 0x620);
    EXPECT_EQ(r[0].has_checks, 1);
    EXPECT_EQ(r[0].has_count_check, 0);
    EXPECT_EQ(r[0].has_default, 0);
    EXPECT_EQ(r[0].allowed_values[0], 2);
    EXPECT_EQ(r[1].has_checks, 0);
    EXPECT_EQ(r[1].has_count_check, 1);
    EXPECT_EQ(r[1].has_default, 1);
    EXPECT_TRUE(Aligned(r[1].default_values));
    EXPECT_EQ(*static_cast<const int32_t*>(r[1].default_values), 360);
    EXPECT_EQ(doc->EnumPmParamIDInfo(2, nullptr, &count, &size), TDFF_ERR_NOTSUPPORT) << name;
  }
  // A print mode whose override group is empty overrides nothing.
  b.Group(kParamInfoRoot).Group(kPmOverrides).Group(3).End().End().End();
  for (const auto& [name, open] : kBothClasses) {
    int32_t count = -1, size = -1;
    EXPECT_EQ(open(b)->EnumPmParamIDInfo(3, nullptr, &count, &size), 0) << name;
    EXPECT_EQ(count, 0) << name;
    EXPECT_EQ(size, 0) << name;
  }
}

TEST(PmiDocument, DependentGroupsAndTheirRules) {
  TdffBuilder b = EmptyPmi();
  AddRule(b, 0, 500, {{0x30F, {3}}}, {{0x310, {2976}}, {0x311, {4209}}});
  AddRule(b, 0, 501, {{0x30F, {4}}}, {{0x310, {}}});
  AddRule(b, 1, 7, {}, {{0x302, {1, 2}}});
  auto owned = Open<CPmiDocument>(b);
  CPmiDocument& doc = *owned;
  std::vector<PARAM_GROUP> groups;
  ASSERT_EQ(doc.EnumParamGroups(&groups), 0);
  ASSERT_EQ(groups.size(), 2u);
  ASSERT_EQ(groups[0].size(), 2u);
  EXPECT_EQ(groups[0][0].conditions[0].id, 0x30F);
  EXPECT_EQ(groups[0][0].results[1].values, std::vector<int32_t>{4209});
  EXPECT_TRUE(groups[0][1].results[0].values.empty());
  EXPECT_TRUE(groups[1][0].conditions.empty());
  PARAM_RULE rule;
  EXPECT_EQ(doc.GetParamGroup(1, 0, &rule), 0);
  EXPECT_EQ(rule.results[0].values, (std::vector<int32_t>{1, 2}));

  // A condition of bytes cannot be compared with 32-bit values.
  TdffBuilder broken = EmptyPmi();
  broken.Group(kDependentGroups).Group(0).Group(1).Group(kRuleConditions).Bytes(0x30F, {1, 2})
      .End().Group(kRuleResults).End().End().End().End();
  auto bad = Open<CPmiDocument>(broken);
  EXPECT_EQ(bad->EnumParamGroups(&groups), TDFF_ERR_FILE);
  EXPECT_EQ(bad->EnumParamGroups(&groups), TDFF_ERR_FILE);
  TdffBuilder missing;
  missing.Text(kKindText, "PMID");
  EXPECT_EQ(Open<CPmiDocument>(missing)->EnumParamGroups(&groups), TDFF_ERR_NOTSUPPORT);
}

}  // namespace
