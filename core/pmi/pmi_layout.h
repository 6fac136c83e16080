// The tag tree of the print-mode information documents: the root entries,
// the print modes with their shared tables, the id lists, the parameter
// information and the dependent-parameter rules. Paths are built from these
// tags; a print mode's own group is tagged with its print-mode index and a
// parameter's group with its internal id.
#pragma once

#include <cstdint>

namespace pmi_tag {

// Root entries.
constexpr int32_t kKindText = 0x40000001;        // text: "PMID" or "KRMI"
constexpr int32_t kDeclared02 = 0x40000002;      // 16-bit, declared only
constexpr int32_t kVersion = 0x40000003;         // one 32-bit item; both documents equal
constexpr int32_t kModeMask = 0x40000004;        // one 32-bit item; the print-mode filter
constexpr int32_t kDateFirst = 0x40000005;       // record of six 16-bit items
constexpr int32_t kDateSecond = 0x40000006;
constexpr int32_t kPrintModeRoot = 0x40000007;   // group: print modes and their tables
constexpr int32_t kDependentGroups = 0x40000008; // group: groups tagged 0, 1, 2, ... of rules
constexpr int32_t kDeclared09 = 0x40000009;      // text, declared only
constexpr int32_t kParamInfoRoot = 0x4000000A;   // group: parameter information
// Groups declared in the schema; 0x40000019 holds the one-pass layer tables
// of the halftone resource.
constexpr int32_t kDeclaredGroup15 = 0x40000015;
constexpr int32_t kDeclaredGroup16 = 0x40000016;
constexpr int32_t kDeclaredGroup17 = 0x40000017;
constexpr int32_t kDeclaredGroup18 = 0x40000018;
constexpr int32_t kOnePassLayerTables = 0x40000019;
constexpr int32_t kDeclaredGroup1F = 0x4000001F;
constexpr int32_t kDeclaredGroup20 = 0x40000020;
constexpr int32_t kDeclaredGroup21 = 0x40000021;

// Under kPrintModeRoot.
constexpr int32_t kPrintModes = 0x40001001;      // one group per print mode, tagged with its index
constexpr int32_t kTableA = 0x40001002;          // shared values, one group per index A
constexpr int32_t kTableB = 0x40001003;          // numbered threshold records per index B and key
constexpr int32_t kTableBC = 0x40001004;         // shared values, one group per index B or C
constexpr int32_t kInfoIdList = 0x4000100A;      // ids the host may query per print mode
constexpr int32_t kValueIdList = 0x4000100B;     // ids applied when a print mode is selected
constexpr int32_t kExtraIdList = 0x4000100C;     // declared, no user

// Inside a print mode's group (besides its {internal id} values).
constexpr int32_t kPmBase = 0x40003001;          // additional document: the base print mode
constexpr int32_t kPmFlags = 0x40003002;         // selectable when absent or flags & mask != 0
constexpr int32_t kPmDateFirst = 0x40003050;
constexpr int32_t kPmDateSecond = 0x40003051;
constexpr int32_t kPmIndexA = 0x40003064;        // entry of kTableA, used when above 0
constexpr int32_t kPmIndexB = 0x40003065;        // entries of kTableB and kTableBC, above 0
constexpr int32_t kPmIndexC = 0x40003066;        // entry of kTableBC, used when above 0

// Under kParamInfoRoot.
constexpr int32_t kParamInfo = 0x400011F4;       // one group per parameter, tagged with its id
constexpr int32_t kPmOverrides = 0x400011F5;     // per print mode, one group per overridden id

// Fields of a parameter-information group (and of an override group).
constexpr int32_t kFieldType = 0x40003258;
constexpr int32_t kFieldAccess = 0x40003259;
constexpr int32_t kFieldCheckKind = 0x4000325A;
constexpr int32_t kFieldRanges = 0x4000325B;       // minimum, maximum pairs
constexpr int32_t kFieldAllowed = 0x4000325C;
constexpr int32_t kFieldDefault = 0x4000325D;      // 32-bit items, or bytes for byte arrays and texts
constexpr int32_t kFieldName = 0x4000325E;
constexpr int32_t kFieldCountCheckKind = 0x4000325F;
constexpr int32_t kFieldCountRanges = 0x40003260;  // minimum, maximum pairs
constexpr int32_t kFieldAllowEmpty = 0x40003261;
constexpr int32_t kFieldPublicId = 0x40003262;

// Inside a dependent-parameter rule.
constexpr int32_t kRuleConditions = 0x400032BC;  // {id} entries of 32-bit values
constexpr int32_t kRuleResults = 0x400032BD;

// Keys of the one-pass layer tables in the halftone resource.
constexpr int32_t kOnePassLayerOneGroup = 0x400012BC;
constexpr int32_t kOnePassLayerSecond = 0x400012BD;
constexpr int32_t kOnePassLayerThird = 0x400012BE;

}  // namespace pmi_tag

// The shared value of table A that lists a print mode's colour reproductions.
constexpr int32_t kPmColorReproductionId = 0x622;
// Print modes of the additional document carry indexes from this value on.
constexpr int32_t kAdditionalPrintModeBase = 100000000;
