/*
 * Describes the blocks of a colour-table file as lists of fields and builds them from those
 * descriptions. A recipe gives a field its element size and either a fixed count or a function
 * that derives the count from earlier fields. CTableTag::New looks the code up in kCodes, declares
 * the fields and lays out the offsets; the setters store a value and then recount the fields that
 * depend on it. Recipes, count functions and setters refer to fields by number, so moving a field
 * means changing all three. The header and the tag table have factories of their own.
 */
#include "tone/ctab/tag_blocks.h"

#include <cstring>
#include <initializer_list>
#include <new>

namespace {

// ---- Count functions ----------------------------------------------------
// Each reads only earlier fields of its block; products saturate, so a count
// from a file can only be too large to be accepted, never wrap.

uint64_t MulSat(uint64_t a, uint64_t b) { return a != 0 && b > UINT64_MAX / a ? UINT64_MAX : a * b; }

// Field 0 is the tag's code, so the number of axes D is field 1 and the number of outputs C is
// field 2. The unnamed parameter is there to fit CountFunction.
uint64_t AxisCount(const CTagData* b, int32_t) { return b ? b->Get(1, 0) : 0; }

uint64_t OutputCount(const CTagData* b, int32_t) { return b ? b->Get(2, 0) : 0; }

// g[0] + ... + g[D-1] over field 4, whatever its element size.
uint64_t GridTotal(const CTagData* b, int32_t) {
  if (!b) return 0;
  const uint32_t d = b->Get(1, 0);
  uint64_t sum = 0;
  // Three axes of 17, 9 and 5 points give 31.
  for (uint32_t i = 0; i < d; ++i) sum += b->Get(4, i);
  return sum;
}

// C x g[0] x ... x g[D-1]; 0 without axes.
uint64_t LutSize(const CTagData* b, int32_t) {
  if (!b) return 0;
  const uint32_t d = b->Get(1, 0);
  // Without this, the empty product would leave a tag with no axes C values.
  if (d == 0) return 0;
  uint64_t product = b->Get(2, 0);
  // C = 4 and three axes of 17 points give 4 * 4913 = 19652.
  for (uint32_t i = 0; i < d; ++i) product = MulSat(product, b->Get(4, i));
  return product;
}

uint64_t SharedGridTotal(const CTagData* b, int32_t) { return b ? MulSat(b->Get(1, 0), b->Get(4, 0)) : 0; }

// C x n to the power D; 0 without axes.
uint64_t SharedLutSize(const CTagData* b, int32_t) {
  if (!b) return 0;
  const uint32_t d = b->Get(1, 0);
  const uint64_t n = b->Get(4, 0);
  if (d == 0) return 0;
  uint64_t product = b->Get(2, 0);
  // Stops at 0 and at saturation, where further factors change nothing. C = 3, n = 17 and D = 3
  // give 14739.
  for (uint32_t i = 0; i < d && product != 0 && product != UINT64_MAX; ++i) product = MulSat(product, n);
  return product;
}

// An entry is two 32-bit words, code and offset. The cast comes before the doubling so that a
// count of 2^31 or more does not wrap to a small one.
uint64_t EntryWords(const CTagData* b, int32_t) { return b ? 2 * static_cast<uint64_t>(b->Get(0, 0)) : 0; }

// With 4 in field 1 and 16 in field 3 this gives 64, and CurveRows gives (16 + 2) * 4 = 72.
uint64_t CurveProduct(const CTagData* b, int32_t) { return b ? MulSat(b->Get(1, 0), b->Get(3, 0)) : 0; }

uint64_t CurveRows(const CTagData* b, int32_t) {
  return b ? MulSat(static_cast<uint64_t>(b->Get(3, 0)) + 2, b->Get(1, 0)) : 0;
}

uint64_t InkCount(const CTagData* b, int32_t) {
  if (!b) return 0;
  // The cast holds only for blocks created as CTableTag, so this function belongs in tag recipes
  // and not in the header or the tag table.
  return static_cast<const CTableTag*>(b)->TagVersion() >= CTagBlock::kVersionDefault ? b->Get(2, 0) : 0;
}

// ---- Layouts --------------------------------------------------------------

struct FieldRecipe {
  uint32_t element_size;  // kPrecision: the tag's 1 or 2
  uint32_t count;
  CountFunction count_function;
};

// 0 can serve as the marker because no real element is 0 bytes wide.
constexpr uint32_t kPrecision = 0;

// Fields after the code.
const FieldRecipe kLutFields[] = {{1, 1, nullptr}, {1, 1, nullptr},      {1, 1, nullptr},          {1, 0, AxisCount},
                                {1, 0, OutputCount}, {kPrecision, 0, GridTotal}, {kPrecision, 0, LutSize}};
// One grid count in field 4 serves all axes, so the levels sit in field 5 and the LUT in field 6,
// each one lower than in kLutFields.
const FieldRecipe kSharedFields[] = {{1, 1, nullptr}, {1, 1, nullptr}, {1, 1, nullptr},
                                   {1, 1, nullptr}, {kPrecision, 0, SharedGridTotal}, {kPrecision, 0, SharedLutSize}};
// D, C and the grid counts keep fields 1, 2 and 4, because AxisCount, OutputCount, GridTotal and
// LutSize read those numbers.
const FieldRecipe kEgryFields[] = {{1, 1, nullptr}, {1, 1, nullptr}, {1, 1, nullptr},     {1, 0, AxisCount},
                                 {2, 1, nullptr}, {1, 1, nullptr}, {1, 1, nullptr},     {1, 2, nullptr},
                                 {1, 0, OutputCount}, {1, 0, GridTotal}, {2, 0, LutSize}};
// As egry with 16-bit grid counts; the counts of fields 10 and 11 read them.
const FieldRecipe kAbwpFields[] = {{1, 1, nullptr}, {1, 1, nullptr}, {1, 1, nullptr},     {2, 0, AxisCount},
                                 {2, 1, nullptr}, {1, 1, nullptr}, {1, 1, nullptr},     {1, 2, nullptr},
                                 {1, 0, OutputCount}, {1, 0, GridTotal}, {2, 0, LutSize}};
const FieldRecipe kCtcnFields[] = {{1, 1, nullptr}, {1, 1, nullptr}, {1, 1, nullptr},         {1, 1, nullptr},
                                 {1, 0, AxisCount}, {2, 6, nullptr}, {2, 0, CurveProduct}, {2, 0, CurveRows}};
const FieldRecipe kMap8Fields[] = {{1, 1, nullptr}, {1, 1, nullptr}, {1, 256, nullptr}};
const FieldRecipe kMap16Fields[] = {{1, 1, nullptr}, {1, 1, nullptr}, {2, 65536, nullptr}};
const FieldRecipe kInkdFields[] = {{1, 1, nullptr}, {1, 1, nullptr}, {1, 0, InkCount}, {2, 0, InkCount}};
// The three empty fields keep the 16-bit words in field 4, where kInkdFields has them too.
const FieldRecipe kInkdOldFields[] = {{1, 0, nullptr}, {1, 0, nullptr}, {1, 0, nullptr}, {2, 19, nullptr}};
const FieldRecipe kOneByte[] = {{1, 1, nullptr}};
const FieldRecipe kThreeBytes[] = {{1, 3, nullptr}};
const FieldRecipe kSevenBytes[] = {{1, 7, nullptr}};
const FieldRecipe kEncdFields[] = {{1, 1, nullptr}, {1, 1, nullptr}, {1, 1, nullptr},
                                 {1, 1, nullptr}, {1, 1, nullptr}, {1, 3, nullptr}};
const FieldRecipe kOneWord16[] = {{2, 1, nullptr}};
const FieldRecipe kTwoWords16[] = {{2, 2, nullptr}};
const FieldRecipe kNineWords16[] = {{2, 9, nullptr}};
const FieldRecipe kOneWord32[] = {{4, 1, nullptr}};

struct FieldList {
  const FieldRecipe* fields;
  int32_t count;
};

// Takes the length from the array type, so a recipe can gain a field without a separate count to
// update.
template <size_t N>
constexpr FieldList Fields(const FieldRecipe (&fields)[N]) {
  return {fields, static_cast<int32_t>(N)};
}

struct CodeDef {
  uint32_t code;
  TagLayout layout;
  uint32_t precision;
  FieldList fields;
};

// The tag factory's table; codes that share a layout keep their own code.
const CodeDef kCodes[] = {
    {TagCode("clut"), TagLayout::kLut, 1, Fields(kLutFields)},
    {TagCode("cgry"), TagLayout::kLut, 1, Fields(kLutFields)},
    {TagCode("wlut"), TagLayout::kLut, 2, Fields(kLutFields)},
    {TagCode("wgry"), TagLayout::kLut, 2, Fields(kLutFields)},
    {TagCode("mlut"), TagLayout::kShared, 1, Fields(kSharedFields)},
    {TagCode("wmlt"), TagLayout::kShared, 2, Fields(kSharedFields)},
    {TagCode("egry"), TagLayout::kEgry, 1, Fields(kEgryFields)},
    {TagCode("abwp"), TagLayout::kAbwp, 1, Fields(kAbwpFields)},
    {TagCode("ctcn"), TagLayout::kCtcn, 1, Fields(kCtcnFields)},
    {TagCode("gmcn"), TagLayout::kMap, 1, Fields(kMap8Fields)},
    {TagCode("wgcn"), TagLayout::kMap, 2, Fields(kMap16Fields)},
    {TagCode("inkd"), TagLayout::kInkd, 1, Fields(kInkdFields)},  // below 5100: kInkdOldFields
    {TagCode("rstp"), TagLayout::kFixed, 1, Fields(kOneByte)},
    {TagCode("chcn"), TagLayout::kFixed, 1, Fields(kOneByte)},
    {TagCode("hucn"), TagLayout::kFixed, 1, Fields(kThreeBytes)},
    {TagCode("dncn"), TagLayout::kFixed, 1, Fields(kSevenBytes)},
    {TagCode("encd"), TagLayout::kFixed, 1, Fields(kEncdFields)},
    {TagCode("mdia"), TagLayout::kFixed, 1, Fields(kOneWord16)},
    {TagCode("gama"), TagLayout::kFixed, 1, Fields(kOneWord16)},
    {TagCode("reso"), TagLayout::kFixed, 1, Fields(kTwoWords16)},
    {TagCode("cdbg"), TagLayout::kFixed, 1, Fields(kTwoWords16)},
    {TagCode("mdbg"), TagLayout::kFixed, 1, Fields(kTwoWords16)},
    {TagCode("cspc"), TagLayout::kFixed, 1, Fields(kNineWords16)},
    {TagCode("csin"), TagLayout::kFixed, 1, Fields(kNineWords16)},
    {TagCode("modl"), TagLayout::kFixed, 1, Fields(kOneWord32)},
};

const CodeDef* FindCode(uint32_t code) {
  for (const CodeDef& def : kCodes) {
    if (def.code == code) return &def;
  }
  return nullptr;
}

constexpr FieldRecipe kHeaderFields[] = {{1, 2, nullptr}, {1, 12, nullptr}, {1, 1, nullptr}, {1, 1, nullptr},
                                       {1, 4, nullptr}};
// The literal is split because a digit straight after \0 would be read as part of the octal
// escape. The tail sets byte 14 to '3', byte 15 to the '5' that CTableContainer::Parse demands,
// and the version to "5100".
constexpr char kDefaultHeader[CTagBlock::kHeaderLength + 1] = "KR\0\0\0\0\0\0\0\0\0\0\0\0" "355100";

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

// ---- CTagBlock --------------------------------------------------------------

CTagBlock::~CTagBlock() = default;

std::unique_ptr<CTagBlock> CTagBlock::NewHeader() {
  std::unique_ptr<CTagBlock> block(new (std::nothrow) CTagBlock(TagLayout::kHeader));
  if (!block || !block->SetFieldCount(5)) return nullptr;
  for (int32_t i = 0; i < 5; ++i) block->DeclareField(i, kHeaderFields[i].element_size, kHeaderFields[i].count, nullptr, nullptr);
  if (!block->UpdateOffsets(0)) return nullptr;
  // The defaults go in last, once the fields are declared and the offsets laid out, since
  // ResetHeader writes through FieldData.
  block->ResetHeader();
  return block;
}

std::unique_ptr<CTagBlock> CTagBlock::NewTagTable() {
  std::unique_ptr<CTagBlock> block(new (std::nothrow) CTagBlock(TagLayout::kTagTable));
  if (!block || !block->SetFieldCount(2) || !block->DeclareField(0, 4, 1, nullptr, nullptr) ||
      !block->DeclareField(1, 4, 0, EntryWords, nullptr) || !block->UpdateOffsets(0)) {
    return nullptr;
  }
  return block;
}

std::unique_ptr<CTagBlock> CTagBlock::NewCodeOnly(uint32_t code) {
  std::unique_ptr<CTagBlock> block(new (std::nothrow) CTagBlock(TagLayout::kCodeOnly));
  // The single field is the code itself, so a tag of an unknown kind keeps its place in the table
  // but not the data behind its code.
  if (!block || !block->StartLayout(1) || !block->UpdateOffsets(0) || !block->SetCode(code)) return nullptr;
  return block;
}

bool CTagBlock::StartLayout(int32_t n) { return SetFieldCount(n) && DeclareField(0, 4, 1, nullptr, nullptr); }

void CTagBlock::ResetHeader() {
  uint8_t* data = FieldData(0);
  // One copy fills all five fields, which relies on their lying back to back: 2 + 12 + 1 + 1 + 4 =
  // 20 bytes.
  if (data != nullptr && GetLength() >= kHeaderLength) std::memcpy(data, kDefaultHeader, kHeaderLength);
}

// Points at a four-character field with no terminator of its own, so readers must stop after four,
// as Version does.
const char* CTagBlock::VersionText() const { return reinterpret_cast<const char*>(FieldData(4)); }

int32_t CTagBlock::Version() const {
  const char* text = VersionText();
  // Parses as atoi would, but within four characters: "5100" gives 5100, " 51x" gives 51, and text
  // without digits gives 0.
  if (text == nullptr || FieldCount(4) < 4) return 0;
  int32_t i = 0;
  while (i < 4 && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < 4 && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int32_t value = 0;
  for (; i < 4 && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  return negative ? -value : value;
}

int32_t CTagBlock::FindEntry(uint32_t code) const {
  // Searching from the end makes the last of several equal codes win. The signed 64-bit index lets
  // the loop end at -1, also for an empty table.
  for (int64_t i = static_cast<int64_t>(EntryCount()) - 1; i >= 0; --i) {
    if (EntryCode(static_cast<uint32_t>(i)) == code) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t CTagBlock::AddEntry(uint32_t code) {
  int32_t index = FindEntry(code);
  if (index < 0) {
    const uint32_t n = EntryCount();
    if (!SetEntryCount(n + 1)) return -1;
    index = static_cast<int32_t>(n);
  }
  // Entry i has its code in word 2i of field 1. The offset is only a placeholder until
  // CTableContainer::GetSize lays the tags out.
  if (!Set(1, 2 * static_cast<uint32_t>(index), code) || !SetEntryOffset(static_cast<uint32_t>(index), 0)) return -1;
  return index;
}

void CTagBlock::RemoveEntry(int32_t index) {
  const uint32_t n = EntryCount();
  if (index < 0 || static_cast<uint32_t>(index) >= n) return;
  uint8_t* entries = FieldData(1);
  if (entries == nullptr) return;
  // Removing entry 1 of 3 moves 8 bytes from offset 16 to offset 8. The move has to come before
  // the count shrinks, which cuts off the last entry.
  std::memmove(entries + 8 * index, entries + 8 * (index + 1), 8 * (n - 1 - static_cast<uint32_t>(index)));
  SetEntryCount(n - 1);
}

// The count is stored first because EntryWords derives the size of field 1 from it.
bool CTagBlock::SetEntryCount(uint32_t n) { return Set(0, 0, n) && UpdateFieldCount(1, 0); }

// ---- CTableTag --------------------------------------------------------------

CTableTag::~CTableTag() = default;

bool CTableTag::IsKnownCode(uint32_t code) { return FindCode(code) != nullptr; }

std::unique_ptr<CTableTag> CTableTag::New(uint32_t code, int32_t version) {
  const CodeDef* def = FindCode(code);
  if (def == nullptr) return nullptr;
  FieldList list = def->fields;
  if (def->layout == TagLayout::kInkd && version < kVersionDefault) list = Fields(kInkdOldFields);

  std::unique_ptr<CTableTag> tag(new (std::nothrow) CTableTag(def->layout, version, def->precision));
  // One field more than the recipe, for the code in field 0; recipe item j therefore becomes field
  // 1 + j.
  if (!tag || !tag->StartLayout(1 + list.count)) return nullptr;
  for (int32_t j = 0; j < list.count; ++j) {
    const FieldRecipe& field = list.fields[j];
    const uint32_t size = field.element_size == kPrecision ? def->precision : field.element_size;
    tag->DeclareField(1 + j, size, field.count, field.count_function, nullptr);
  }
  if (!tag->UpdateOffsets(0) || !tag->SetCode(code)) return nullptr;
  if (def->layout == TagLayout::kShared || def->layout == TagLayout::kMap) {
    // Created as a one-axis curve, and a map with both bytes 1.
    tag->Set(1, 0, 1);
    tag->Set(2, 0, 1);
  }
  return tag;
}

// List the fields in ascending order, because count functions read earlier fields. When one fails,
// those before it have already been recounted.
bool CTableTag::Recount(std::initializer_list<int32_t> fields) {
  for (int32_t field : fields) {
    if (!UpdateFieldCount(field, 0)) return false;
  }
  return true;
}

// The numbers are those of kLutFields. D sizes the grid counts in field 4, from which the levels
// in 6 and the LUT in 7 are then computed, so 4 has to come first.
bool CTableTag::SetInputCount(uint32_t d) { return Set(1, 0, d) && Recount({4, 6, 7}); }

bool CTableTag::SetOutputCount(uint32_t c) { return Set(2, 0, c) && Recount({5, 7}); }

bool CTableTag::SetGridCount(uint32_t axis, uint32_t n) { return Set(4, axis, n) && Recount({6, 7}); }

// For kSharedFields, where 5 holds the levels and 6 the LUT.
bool CTableTag::SetSharedGridCount(uint32_t n) { return Set(4, 0, n) && Recount({5, 6}); }

// The levels of all axes lie end to end in field 6: with grid counts 17, 9 and 5, axis 2 starts at
// 26.
uint32_t CTableTag::FirstLevelIndex(uint32_t axis) const {
  uint32_t index = 0;
  for (uint32_t i = 0; i < axis; ++i) index += GridCount(i);
  return index;
}

uint32_t CTableTag::GridLevel(uint32_t axis, uint32_t k) const {
  // Without this bound, a k past the end of one axis would return a level of the next. With the
  // counts 17, 9 and 5, axis 2 and k = 3 read element 29.
  if (k >= GridCount(axis)) return 0;
  return Get(6, FirstLevelIndex(axis) + k);
}
