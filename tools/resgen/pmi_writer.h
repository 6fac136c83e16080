// Writes a print-mode information document with the TDFF builder: the
// parameter declarations, the print modes with their shared tables, the id
// lists and the (possibly empty) dependent-parameter groups.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/writers/tdff_builder.h"

namespace resgen {

// One parameter declaration. Build with the helpers below and refine with
// the chained setters.
struct PmiParam {
  int32_t id = 0;
  std::string name;
  int32_t type = 0;      // PARAM_TYPE
  int32_t access = 0;    // 0 read and write, 1 read only
  int32_t public_id = -9999;  // -9999: the legacy table supplies it
  int32_t check_kind = 0;
  std::vector<int32_t> ranges;  // minimum, maximum pairs
  std::vector<int32_t> allowed;
  bool count_check = false;
  std::vector<int32_t> count_ranges;
  bool allow_empty = true;
  bool has_default = false;
  std::vector<int32_t> default_ints;  // scalars and integer arrays
  std::string default_text;           // texts

  PmiParam& ReadOnly() {
    access = 1;
    return *this;
  }
  PmiParam& Public(int32_t public_number) {
    public_id = public_number;
    return *this;
  }
  PmiParam& Range(int32_t minimum, int32_t maximum) {
    check_kind = 1;
    ranges.push_back(minimum);
    ranges.push_back(maximum);
    return *this;
  }
  PmiParam& Allowed(std::vector<int32_t> values) {
    check_kind = 2;
    allowed = std::move(values);
    return *this;
  }
  // Element counts the value may have; `empty_too` also admits no value.
  PmiParam& Counts(int32_t minimum, int32_t maximum, bool empty_too) {
    count_check = true;
    count_ranges.push_back(minimum);
    count_ranges.push_back(maximum);
    allow_empty = empty_too;
    return *this;
  }
};

PmiParam Scalar(int32_t id, const char* name, int32_t default_value);
PmiParam IntArray(int32_t id, const char* name, std::vector<int32_t> defaults);
PmiParam ByteArray(int32_t id, const char* name);  // no default, may be empty
PmiParam TextValue(int32_t id, const char* name);  // no default, may be empty

// The public id the host will know a declaration by (the legacy one where
// it asks for that; -1 when it has none).
int32_t EffectivePublicId(const PmiParam& param);

struct PmiPrintMode {
  int32_t index;
  int32_t table_a;  // 0x40001002/{A}
  int32_t table_b;  // 0x40001003/{B} and 0x40001004/{B}
  int32_t table_c;  // 0x40001004/{C}
  std::vector<std::pair<int32_t, std::vector<int32_t>>> values;  // the print mode's own
};

struct PmiTable {
  int32_t index;
  std::vector<std::pair<int32_t, std::vector<int32_t>>> values;
};

struct PmiDocument {
  std::string kind;  // "PMID" or "KRMI"
  int32_t version = 1;
  std::vector<PmiParam> params;
  std::vector<PmiPrintMode> print_modes;
  std::vector<PmiTable> tables_a;   // 0x40001002
  std::vector<PmiTable> tables_bc;  // 0x40001004
  std::vector<int32_t> tables_b;    // 0x40001003 groups, empty
  std::vector<int32_t> info_ids;    // 0x4000100A
  std::vector<int32_t> value_ids;   // 0x4000100B
};

// The document in the builder; the declarations are written in ascending
// order of their public ids. Throws std::runtime_error for a declaration
// that the parameter table would refuse (a scalar without a default, a
// duplicate id or public id) or that the host could not reach (no public id).
TdffBuilder BuildPmi(const PmiDocument& document);

}  // namespace resgen
