/*
 * Turns a PmiDocument into a TDFF tree held in a TdffBuilder. BuildPmi first runs CheckDeclaration
 * and the duplicate checks over the parameters, so a bad declaration throws before anything is
 * written. It then sorts its own copy of them and writes the print modes, tables and id lists, and
 * last the parameters through WriteParam. The builder keeps a current group, so each Group call
 * needs its own End, and fields land in whichever group is open.
 */
#include "tools/resgen/pmi_writer.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "core/params/param_ids.h"
#include "core/params/param_store.h"
#include "core/pmi/pmi_layout.h"

namespace resgen {

using namespace pmi_tag;

namespace {

// A parameter of the type with nothing but its id and name set.
PmiParam Declared(int32_t id, const char* name, int32_t type) {
  PmiParam p;
  p.id = id;
  p.name = name;
  p.type = type;
  return p;
}

}  // namespace

PmiParam Scalar(int32_t id, const char* name, int32_t default_value) {
  PmiParam p = Declared(id, name, kParamTypeSint32);
  p.allow_empty = false;
  p.has_default = true;
  p.default_ints = {default_value};
  return p;
}

// An empty list means no default at all; allow_empty then stays true, which CheckDeclaration
// requires of such an array.
PmiParam IntArray(int32_t id, const char* name, std::vector<int32_t> defaults) {
  PmiParam p = Declared(id, name, kParamTypeSint32Array);
  p.has_default = !defaults.empty();
  p.default_ints = std::move(defaults);
  return p;
}

PmiParam ByteArray(int32_t id, const char* name) { return Declared(id, name, kParamTypeByteArray); }

PmiParam TextValue(int32_t id, const char* name) { return Declared(id, name, kParamTypeText); }

int32_t EffectivePublicId(const PmiParam& param) {
  return ResolvePublicId(param.public_id, param.id);
}

namespace {

// Always throws, so code after a failed check never runs.
void Fail(const PmiParam& p, const char* what) {
  throw std::runtime_error("parameter " + p.name + " (" + std::to_string(p.id) + "): " + what);
}

void CheckDeclaration(const PmiParam& p) {
  if (p.name.empty() || p.name.size() > 49) Fail(p, "needs a name of 1 to 49 characters");
  if ((p.type == kParamTypeSint32 || p.type == kParamTypeBool) &&
      (!p.has_default || p.default_ints.size() != 1))
    Fail(p, "a scalar needs a default of one value");
  // A negative type counts as an array here. Without a default, Counts(1, 4, false) on one is
  // refused, while Counts(1, 4, true) passes.
  if (p.type < 0 && !p.has_default && !p.allow_empty) Fail(p, "an array without default must allow empty values");
  // Range and Counts append two numbers per call, so an odd size can only come from filling the
  // vectors directly.
  if (p.ranges.size() % 2 != 0 || p.count_ranges.size() % 2 != 0) Fail(p, "ranges come in pairs");
  if (EffectivePublicId(p) <= 0) Fail(p, "has no public id (not in the legacy table)");
}

void WriteParam(TdffBuilder& b, const PmiParam& p) {
  b.Group(p.id);
  b.I32(kFieldType, {p.type});
  b.I32(kFieldAccess, {p.access});
  b.I32(kFieldCheckKind, {p.check_kind});
  if (!p.ranges.empty()) b.I32(kFieldRanges, p.ranges);
  if (!p.allowed.empty()) b.I32(kFieldAllowed, p.allowed);
  if (p.has_default) {
    if (p.type == kParamTypeText) {
      b.Text(kFieldDefault, p.default_text);
    } else {
      b.I32(kFieldDefault, p.default_ints);
    }
  }
  b.Text(kFieldName, p.name);
  // allow_empty reaches the document only together with a count check; otherwise it matters to
  // CheckDeclaration alone.
  if (p.count_check) {
    b.I32(kFieldCountCheckKind, {1});
    b.I32(kFieldCountRanges, p.count_ranges);
    b.I32(kFieldAllowEmpty, {p.allow_empty ? 1 : 0});
  }
  // The stored id is written, not the resolved one; for the legacy marker the field is left out.
  if (p.public_id != kPublicIdFromLegacyTable) b.I32(kFieldPublicId, {p.public_id});
  b.End();
}

void WriteValues(TdffBuilder& b, const std::vector<std::pair<int32_t, std::vector<int32_t>>>& values) {
  for (const auto& v : values) b.I32(v.first, v.second);
}

}  // namespace

TdffBuilder BuildPmi(const PmiDocument& d) {
  std::vector<PmiParam> params = d.params;
  std::set<int32_t> ids;
  std::set<int32_t> public_ids;
  for (const PmiParam& p : params) {
    CheckDeclaration(p);
    if (!ids.insert(p.id).second) Fail(p, "declared twice");
    int32_t public_id = EffectivePublicId(p);
    // Compares resolved ids, so an explicit Public(n) also collides with a declaration whose
    // legacy id is n.
    if (public_id > 0 && !public_ids.insert(public_id).second) Fail(p, "public id taken");
  }
  // Sorts by resolved id, since the raw marker -9999 would put all legacy declarations first.
  // Print modes and tables keep the caller's order.
  std::stable_sort(params.begin(), params.end(), [](const PmiParam& a, const PmiParam& b) {
    return EffectivePublicId(a) < EffectivePublicId(b);
  });

  TdffBuilder b;
  b.Text(kKindText, d.kind);
  b.I32(kVersion, {d.version}, TDFF_TYPE_32BIT_A);

  b.Group(kPrintModeRoot);
  b.Group(kPrintModes);
  for (const PmiPrintMode& pm : d.print_modes) {
    b.Group(pm.index);
    b.I32(kPmIndexA, {pm.table_a});
    b.I32(kPmIndexB, {pm.table_b});
    b.I32(kPmIndexC, {pm.table_c});
    // These fields join the three table indexes in the print mode's own group, so it must still be
    // open.
    WriteValues(b, pm.values);
    b.End();
  }
  b.End();
  b.Group(kTableA);
  for (const PmiTable& t : d.tables_a) {
    b.Group(t.index);
    WriteValues(b, t.values);
    b.End();
  }
  b.End();
  b.Group(kTableB);
  for (int32_t index : d.tables_b) b.Group(index).End();
  b.End();
  b.Group(kTableBC);
  for (const PmiTable& t : d.tables_bc) {
    b.Group(t.index);
    WriteValues(b, t.values);
    b.End();
  }
  b.End();
  // The table groups are closed by now, so both id lists sit directly under kPrintModeRoot, which
  // the next End closes.
  b.I32(kInfoIdList, d.info_ids);
  b.I32(kValueIdList, d.value_ids);
  b.End();

  // Present even without rules: the internal settings before every page
  // walk this group.
  b.Group(kDependentGroups).End();

  b.Group(kParamInfoRoot);
  b.Group(kParamInfo);
  for (const PmiParam& p : params) WriteParam(b, p);
  b.End();
  b.End();
  return b;
}

}  // namespace resgen
