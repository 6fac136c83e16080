// The tag schema of the print-mode information: the TDFF type code and a
// flag (1: one item) that each known tag is written with.
#include "core/pmi/pmi_layout.h"
#include "core/pmi/resource_document.h"

namespace {

// One row of the lookup table. LookupTagSchema compares the tag and hands type and flag out as
// they stand, so a change to a row reaches callers directly.
struct TAG_SCHEMA_ROW {
  int32_t tag;
  int32_t type;
  int32_t flag;
};

using namespace pmi_tag;

// 112 rows; the lookup takes the first row of a tag.
constexpr TAG_SCHEMA_ROW TagSchemaTable[] = {
    {kKindText, 51, 0}, {kDeclared09, 51, 0},
    {kDeclared02, 3, 2},
    {kVersion, 5, 1}, {kModeMask, 5, 1}, {kPmFlags, 5, 1}, {0x300, 5, 1},
    {kDateFirst, 61, 1}, {kDateSecond, 61, 1}, {kPmDateFirst, 61, 1}, {kPmDateSecond, 61, 1},
    {kPrintModeRoot, 71, 0}, {kDependentGroups, 71, 0}, {kParamInfoRoot, 71, 0},
    {kDeclaredGroup15, 71, 0}, {kDeclaredGroup16, 71, 0}, {kDeclaredGroup17, 71, 0},
    {kDeclaredGroup18, 71, 0}, {kOnePassLayerTables, 71, 0}, {kDeclaredGroup1F, 71, 0},
    {kDeclaredGroup20, 71, 0}, {kDeclaredGroup21, 71, 0}, {kPrintModes, 71, 0},
    {kTableA, 71, 0}, {kTableB, 71, 0}, {kTableBC, 71, 0}, {kParamInfo, 71, 0},
    {kInfoIdList, 6, 0}, {kValueIdList, 6, 0}, {kExtraIdList, 6, 0}, {0x206, 6, 0},
    {0x312, 6, 0}, {0x613, 6, 0}, {0x614, 6, 0}, {0x621, 6, 0}, {0x622, 6, 0}, {0x623, 6, 0},
    {0x637, 6, 0}, {0x63E, 6, 0}, {0x63F, 6, 0}, {0x644, 6, 0}, {0x645, 6, 0},
    {kPmBase, 6, 1}, {kPmIndexA, 6, 1}, {kPmIndexB, 6, 1}, {kPmIndexC, 6, 1},
    {0x301, 6, 1}, {0x302, 6, 1}, {0x303, 6, 1}, {0x304, 6, 1}, {0x305, 6, 1}, {0x306, 6, 1},
    {0x307, 6, 1},
    {0x317, 6, 1}, {0x318, 6, 1}, {0x319, 6, 1}, {0x31A, 6, 1},
    {0x324, 6, 1}, {0x325, 6, 1}, {0x326, 6, 1}, {0x327, 6, 1}, {0x328, 6, 1}, {0x329, 6, 1},
    {0x32A, 6, 1},
    {0x416, 6, 1}, {0x417, 6, 1}, {0x419, 6, 1},
    {0x600, 6, 1}, {0x600, 6, 1}, {0x612, 6, 1},
    {0x616, 6, 1}, {0x617, 6, 1}, {0x618, 6, 1}, {0x619, 6, 1}, {0x61A, 6, 1}, {0x61B, 6, 1},
    {0x61E, 6, 1}, {0x61F, 6, 1}, {0x620, 6, 1},
    {0x638, 6, 1}, {0x639, 6, 1}, {0x63A, 6, 1}, {0x63D, 6, 1},
    {0x640, 6, 1}, {0x641, 6, 1}, {0x642, 6, 1}, {0x643, 6, 1}, {0x646, 6, 1}, {0x647, 6, 1},
    {0x700, 6, 1}, {0x701, 6, 1}, {0x702, 6, 1}, {0x703, 6, 1}, {0x704, 6, 1}, {0x705, 6, 1},
    {0x706, 6, 1}, {0x707, 6, 1}, {0x708, 6, 1}, {0x709, 6, 1}, {0x70A, 6, 1}, {0x70B, 6, 1},
    {0x70C, 6, 1}, {0x70D, 6, 1}, {0x70E, 6, 1}, {0x70F, 6, 1}, {0x710, 6, 1}, {0x711, 6, 1},
    {0x712, 6, 1}, {0x713, 6, 1}, {0x714, 6, 1},
    {0x90C, 6, 1},
    {0x648, 1, 0},
    {-1, 0, 0},
};
// The count includes the closing row with tag -1, so 112 usable rows make 113. Adding or removing
// a row means changing this number too, and the -1 row has to stay last, since rows behind it
// would not be reached.
static_assert(sizeof(TagSchemaTable) / sizeof(TagSchemaTable[0]) == 113, "112 rows and the end");

}  // namespace

// Walks the table from the top and fills both outputs from the matching row; tag 0x648, for
// example, gives type 1 and flag 0. Both pointers are required: if either is null, nothing is
// written.
int CResourceDocument::LookupTagSchema(int32_t tag, int32_t* type, int32_t* flag) {
  if (!type || !flag) return TDFF_ERR_PARAM;
  // The walk has no length test and stops at the -1 row alone, so that row must not be dropped.
  for (const TAG_SCHEMA_ROW* row = TagSchemaTable; row->tag != -1; ++row) {
    // The first match ends the walk. 0x600 has two rows, but with equal values, so the second
    // changes nothing.
    if (row->tag == tag) {
      *type = row->type;
      *flag = row->flag;
      return TDFF_OK;
    }
  }
  return TDFF_OK;
}
