#include "tests/core/pmi_fixture.h"

namespace pmi_test {

using namespace pmi_tag;

ParamRecipe Scalar(int32_t id, int32_t def, std::optional<int32_t> public_id) {
  ParamRecipe p;
  p.id = id;
  p.def = std::vector<int32_t>{def};
  p.public_id = public_id;
  return p;
}

ParamRecipe Ints(int32_t id, std::vector<int32_t> def, std::optional<int32_t> public_id) {
  ParamRecipe p;
  p.id = id;
  p.type = kParamTypeSint32Array;
  if (!def.empty()) p.def = std::move(def);
  p.public_id = public_id;
  return p;
}

namespace {

void WriteFields(TdffBuilder& b, const ParamRecipe& p, bool override_group) {
  if (!override_group) {
    b.I32(kFieldType, {p.type});
    b.I32(kFieldAccess, {p.access});
  }
  if (p.check_kind) b.I32(kFieldCheckKind, {*p.check_kind});
  if (!p.ranges.empty()) b.I32(kFieldRanges, p.ranges);
  if (!p.allowed.empty()) b.I32(kFieldAllowed, p.allowed);
  if (p.def) b.I32(kFieldDefault, *p.def);
  if (p.text_def) b.Text(kFieldDefault, *p.text_def);
  if (p.byte_def) b.Bytes(kFieldDefault, *p.byte_def);
  if (!override_group) b.Text(kFieldName, p.name);
  if (p.count_check_kind) b.I32(kFieldCountCheckKind, {*p.count_check_kind});
  if (!p.count_ranges.empty()) b.I32(kFieldCountRanges, p.count_ranges);
  if (p.allow_empty) b.I32(kFieldAllowEmpty, {*p.allow_empty});
  if (!override_group && p.public_id) b.I32(kFieldPublicId, {*p.public_id});
}

void WriteValues(TdffBuilder& b, const Values& values) {
  for (const auto& v : values) b.I32(v.first, v.second);
}

}  // namespace

void AddParam(TdffBuilder& b, const ParamRecipe& p) {
  b.Group(kParamInfoRoot).Group(kParamInfo).Group(p.id);
  WriteFields(b, p, false);
  b.End().End().End();
}

void AddOverride(TdffBuilder& b, int32_t pm, const ParamRecipe& p) {
  b.Group(kParamInfoRoot).Group(kPmOverrides).Group(pm).Group(p.id);
  WriteFields(b, p, true);
  b.End().End().End().End();
}

void AddPrintMode(TdffBuilder& b, int32_t pm, int32_t a, int32_t bi, int32_t c, const Values& values,
                  std::optional<int32_t> flags) {
  b.Group(kPrintModeRoot).Group(kPrintModes).Group(pm);
  b.I32(kPmIndexA, {a});
  b.I32(kPmIndexB, {bi});
  b.I32(kPmIndexC, {c});
  if (flags) b.I32(kPmFlags, {*flags}, TDFF_TYPE_32BIT_A);
  WriteValues(b, values);
  b.End().End().End();
}

void AddTable(TdffBuilder& b, int32_t table_tag, int32_t index, const Values& values) {
  b.Group(kPrintModeRoot).Group(table_tag).Group(index);
  WriteValues(b, values);
  b.End().End().End();
}

void AddIdList(TdffBuilder& b, int32_t tag, const std::vector<int32_t>& ids) {
  b.Group(kPrintModeRoot).I32(tag, ids).End();
}

void AddRule(TdffBuilder& b, int32_t group, int32_t rule, const Values& conditions,
             const Values& results) {
  b.Group(kDependentGroups).Group(group).Group(rule);
  b.Group(kRuleConditions);
  WriteValues(b, conditions);
  b.End();
  b.Group(kRuleResults);
  WriteValues(b, results);
  b.End();
  b.End().End().End();
}

TdffBuilder EmptyPmi(const std::string& kind, int32_t version) {
  TdffBuilder b;
  b.Text(kKindText, kind);
  b.I32(kVersion, {version}, TDFF_TYPE_32BIT_A);
  b.Group(kPrintModeRoot).Group(kPrintModes).End().End();
  b.Group(kDependentGroups).End();
  b.Group(kParamInfoRoot).Group(kParamInfo).End().End();
  return b;
}

TdffBuilder BasicPmi() {
  TdffBuilder b = EmptyPmi();
  AddPrintMode(b, 1, 1, 1, 1, {{0x620, {2}}});
  AddPrintMode(b, 2, 2, 1, 1, {{0x620, {1}}});
  AddTable(b, kTableA, 1, {{kPmColorReproductionId, {0, 2}}});
  AddTable(b, kTableA, 2, {{kPmColorReproductionId, {5}}});
  AddTable(b, kTableBC, 1, {{0x302, {720}}});
  AddIdList(b, kValueIdList, {0x620, 0x302, kPmColorReproductionId});
  AddIdList(b, kInfoIdList, {0x620, 0x302, kPmColorReproductionId});
  AddParam(b, Scalar(0x101, 0));
  AddParam(b, Scalar(0x102, 1));
  AddParam(b, Scalar(0x103, 0));
  AddParam(b, Scalar(0x104, 0, 1260));
  AddParam(b, Scalar(0x302, 360));
  ParamRecipe bits = Scalar(0x620, 1, 2568);
  bits.check_kind = 2;
  bits.allowed = {1, 2};
  bits.name = "IDS32_H_PRT_BIT_P_COLOR";
  AddParam(b, bits);
  AddParam(b, Ints(kPmColorReproductionId, {}));
  return b;
}

}  // namespace pmi_test
