// Print-mode information documents for the tests, built in code with the
// TDFF builder: parameter declarations, print modes, shared tables, id
// lists and rules, and a small complete document to start from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/params/param_store.h"
#include "core/pmi/pmi_layout.h"
#include "tools/writers/tdff_builder.h"

namespace pmi_test {

using Values = std::vector<std::pair<int32_t, std::vector<int32_t>>>;

// One parameter-information group; unset optional fields are not written.
struct ParamRecipe {
  int32_t id = 0;
  int32_t type = kParamTypeSint32;
  int32_t access = 0;
  std::optional<int32_t> check_kind = 0;
  std::vector<int32_t> ranges;
  std::vector<int32_t> allowed;
  std::optional<std::vector<int32_t>> def;  // 32-bit items
  std::optional<std::string> text_def;      // a text default with its NUL
  std::optional<std::vector<uint8_t>> byte_def;
  std::optional<int32_t> count_check_kind;
  std::vector<int32_t> count_ranges;
  std::optional<int32_t> allow_empty;
  std::optional<int32_t> public_id;  // unset: the legacy table decides
  std::string name = "param";
};

// A scalar with a default, optionally with a public id.
ParamRecipe Scalar(int32_t id, int32_t def, std::optional<int32_t> public_id = std::nullopt);
// An integer array with a default (none when empty).
ParamRecipe Ints(int32_t id, std::vector<int32_t> def, std::optional<int32_t> public_id = std::nullopt);

// Builder positioned at the root on entry and on return.
void AddParam(TdffBuilder& b, const ParamRecipe& p);
void AddOverride(TdffBuilder& b, int32_t pm, const ParamRecipe& p);
void AddPrintMode(TdffBuilder& b, int32_t pm, int32_t a, int32_t bi, int32_t c, const Values& values,
                  std::optional<int32_t> flags = std::nullopt);
void AddTable(TdffBuilder& b, int32_t table_tag, int32_t index, const Values& values);
void AddIdList(TdffBuilder& b, int32_t tag, const std::vector<int32_t>& ids);
// A rule of dependent group `group` (tagged 0, 1, ...).
void AddRule(TdffBuilder& b, int32_t group, int32_t rule, const Values& conditions,
             const Values& results);

// Kind and version, and the empty groups every document has.
TdffBuilder EmptyPmi(const std::string& kind = "PMID", int32_t version = 1);

// A small complete document: print modes 1 and 2 (both selectable) with
// tables A 1 and 2, C 1 and B 1; 0x620 per print mode (2 and 1), 0x302 in
// the shared table C; the colour reproductions {0, 2} (print mode 1) and {5}
// (print mode 2); the value and info lists {0x620, 0x302, 0x622}; and the
// parameters 0x101-0x104, 0x302, 0x620 and 0x622.
TdffBuilder BasicPmi();

}  // namespace pmi_test
