// The keyed table (kind 4, id 991): a small archive of data blocks found by
// two key bytes and two names, each name standing for a value byte.
#include "common/byte_reader.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/resources/dot_resources.h"

namespace {

constexpr int32_t kErrFreeNull = 4701;
constexpr int32_t kErrMagic = 4751;
constexpr int32_t kErrVersion = 4752;
constexpr int32_t kErrNamesA = 4753;
constexpr int32_t kErrNamesB = 4754;
constexpr int32_t kErrEntries = 4755;
constexpr int32_t kErrValueCount = 4756;
constexpr int32_t kErrRows = 4757;

constexpr size_t kHeaderSize = 28;
constexpr size_t kEntryBytes = 8;
// As a name byte in an entry this matches whatever name the caller gives, including one that is
// missing from the list.
constexpr int32_t kAnyName = 255;

// A name list: 1 when it lies inside the resource with unique names, 0
// when it runs past the end, -1 when a name repeats.
int32_t CheckNames(const ByteReader& in, uint32_t offset, QCE_STRNCMP_FUNC compare_n) {
  if (!in.Fits(offset, 1)) return 0;
  const int32_t count = in.U8At(offset);
  const uint8_t* names[256];
  int32_t lengths[256];
  size_t at = size_t{offset} + 1;
  for (int32_t i = 0; i < count; ++i) {
    // The second test covers the text and the value byte behind it, hence the + 1. NameValue walks
    // the same list without bounds and depends on this check.
    if (!in.Fits(at, 1) || !in.Fits(at + 1, size_t{in.U8At(at)} + 1)) return 0;
    lengths[i] = in.U8At(at);
    names[i] = in.data() + at + 1;
    // Names clash only at equal length. "A" and "AB" may stand in one list, and then their order
    // matters to NameValue.
    for (int32_t j = 0; j < i; ++j)
      if (lengths[j] == lengths[i] &&
          compare_n(reinterpret_cast<const char*>(names[j]), reinterpret_cast<const char*>(names[i]), lengths[i]) == 0)
        return -1;
    at += 2 + static_cast<size_t>(lengths[i]);
  }
  return 1;
}

// The value byte of the first stored name the text begins with, -1 for none.
int32_t NameValue(const uint8_t* list, const char* text, QCE_STRNCMP_FUNC compare_n) {
  if (!text) return -1;
  const uint8_t* at = list + 1;
  for (int32_t i = 0; i < list[0]; ++i) {
    const int32_t length = at[0];
    if (compare_n(text, reinterpret_cast<const char*>(at + 1), length) == 0) return at[1 + length];
    at += 2 + length;
  }
  return -1;
}

}  // namespace

// The table holds pointers into the data, so the bytes must outlive it. What is checked here (both
// name lists, the entry array and the start of each data block) is what lets Keyed_Find read
// without bounds.
QCE_KEYED_TABLE* Keyed_Parse(const uint8_t* data, int32_t size, QCE_STRNCMP_FUNC compare_n, QCE_POOL* pool) {
  if (!data || size < 0 || !compare_n) return nullptr;
  const ByteReader in(data, static_cast<uint64_t>(size));
  if (!in.Fits(0, 4) || compare_n(reinterpret_cast<const char*>(data), "HL<c", 4) != 0) {
    QCE_SetError(kErrMagic);
    return nullptr;
  }
  if (!in.Fits(0, kHeaderSize)) return nullptr;
  const uint32_t version = in.Le16At(8);
  if (version != 2 && version != 3) {
    QCE_SetError(kErrVersion);
    return nullptr;
  }
  const uint32_t names_a = in.Le32At(16);
  const uint32_t names_b = in.Le32At(20);
  const uint32_t entries = in.Le32At(24);
  const struct {
    uint32_t offset;
    int32_t duplicate;
  } lists[2] = {{names_a, kErrNamesA}, {names_b, kErrNamesB}};
  for (const auto& list : lists) {
    const int32_t names = CheckNames(in, list.offset, compare_n);
    // Only a repeated name leaves an error code, a separate one for each list; a list that runs
    // past the end returns null without one.
    if (names < 0) QCE_SetError(list.duplicate);
    if (names <= 0) return nullptr;
  }
  // The first test proves that entries lies below the resource size, so entries + 1 cannot wrap
  // around in 32 bits when the second is evaluated.
  if (!in.Fits(entries, 1) || !in.Fits(entries + 1, in.U8At(entries) * kEntryBytes)) return nullptr;
  const uint8_t* e = data + entries + 1;
  for (int32_t i = 0; i < data[entries]; ++i) {
    const uint8_t* entry = e + i * kEntryBytes;
    // Every data block starts with its row and value counts.
    if (!in.Fits(LoadLe32(entry + 4), 2)) return nullptr;
    for (int32_t j = 0; j < i; ++j) {
      const uint8_t* other = e + j * kEntryBytes;
      // The four key bytes are compared literally, 255 included. An entry for any name and one for
      // a particular name can therefore coexist under the same two keys.
      if (other[0] == entry[0] && other[1] == entry[1] && other[2] == entry[2] && other[3] == entry[3]) {
        QCE_SetError(kErrEntries);
        return nullptr;
      }
    }
  }
  auto* table = Pool_New<QCE_KEYED_TABLE>(pool);
  if (table) *table = {data, size, data + names_a, data + names_b, data + entries, version == 2 ? 1 : 2};
  return table;
}

int32_t Keyed_Free(QCE_KEYED_TABLE* table, QCE_POOL* pool) { return table ? Pool_Free(pool, table) : kErrFreeNull; }

// Entries are tried in stored order and the first match wins, so an entry with 255 hides a more
// specific one stored after it. The returned pointer lies inside the table's data and is not to be
// freed by itself.
const uint8_t* Keyed_Find(const QCE_KEYED_TABLE* table, int32_t key1, int32_t key2, const char* name_a,
                          const char* name_b, QCE_STRNCMP_FUNC compare_n, int32_t* block_size) {
  if (block_size) *block_size = 0;
  if (!table || !compare_n) return nullptr;
  const int32_t a = NameValue(table->names_a, name_a, compare_n);
  const int32_t b = NameValue(table->names_b, name_b, compare_n);
  const uint8_t* e = table->entries + 1;
  for (int32_t i = 0; i < table->entries[0]; ++i, e += kEntryBytes) {
    if (e[0] != key1 || e[1] != key2) continue;
    // An unknown or null name has become -1, which no entry byte equals, so it can match only
    // through 255.
    if ((e[2] != kAnyName && e[2] != a) || (e[3] != kAnyName && e[3] != b)) continue;
    const uint32_t offset = LoadLe32(e + 4);
    // This is the distance to the end of the resource, not the block's own length: with 1000 bytes
    // and a block at 900 it is 100. Keyed_GetInkValues uses it as its reading limit.
    if (block_size) *block_size = table->size - static_cast<int32_t>(offset);
    return table->data + offset;
  }
  return nullptr;
}

int32_t Keyed_GetForm(const QCE_KEYED_TABLE* table) { return table ? table->form : -1; }

// The output is reset before anything is checked, so a failure leaves no values from an earlier
// call. A block is a row count, a values-per-row count and then the rows, one row per ink level.
void Keyed_GetInkValues(QCE_KEYED_VALUES* out, const uint8_t* block, int32_t block_size, int32_t ink_code,
                        int32_t level_index, int32_t value_size, const QCE_INK_SET* ink_set) {
  if (!out) return;
  *out = QCE_KEYED_VALUES{};
  if (!block || block_size < 2) return;
  const int32_t rows = block[0];
  const int32_t values = block[1];
  if (values < 1 || values > 4) {
    QCE_SetError(kErrValueCount);
    return;
  }
  // The ink's rows follow those of the inks before it in processing order.
  const int32_t rank = InkSet_GetOrder(ink_set, InkSet_FindCode(ink_set, ink_code));
  if (rank < 0) return;
  int32_t first = 0;
  // Sums the levels of the preceding inks. If those have 2 and 3 levels, level 1 of the third ink
  // is row 5 + 1 = 6. An earlier ink reporting 0 levels ends the call, as the position could not
  // be told.
  for (int32_t k = 0; k < rank; ++k) {
    const int32_t levels = InkSet_GetLevels(ink_set, InkSet_FindOrder(ink_set, k));
    if (levels == 0) return;
    first += levels;
  }
  const int32_t count = InkSet_GetLevels(ink_set, InkSet_FindOrder(ink_set, rank));
  if (count == 0 || level_index < 0 || level_index >= count) return;
  const int32_t row = first + level_index;
  if (rows < row + 1) {
    QCE_SetError(kErrRows);
    return;
  }
  if (value_size != 1 && value_size != 2) return;
  const size_t row_bytes = static_cast<size_t>(values) * static_cast<size_t>(value_size);
  const ByteReader in(block, static_cast<uint64_t>(block_size));
  // Row 6 with 3 values of 2 bytes starts at 2 + 6 * 6 = 38. The row was checked against a
  // one-byte count and a row is at most 8 bytes, so the product stays small.
  const size_t at = 2 + row * row_bytes;
  // The row count is just what the block claims; this test shows that the row's bytes are really
  // there.
  if (!in.Fits(at, row_bytes)) {
    QCE_SetError(kErrRows);
    return;
  }
  for (int32_t i = 0; i < values; ++i) {
    const int32_t v = value_size == 1 ? in.U8At(at + i) : in.Le16At(at + 2 * i);
    // An all-ones value marks an unused slot and is left out, so later values move up: 5, 255, 9
    // in bytes gives 5, 9 and a count of 2.
    if (v == (value_size == 1 ? 0xFF : 0xFFFF)) continue;
    out->values[out->count++] = v;
  }
}
