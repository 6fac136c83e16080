// The dot-size resource (kind 2): per ink the table that splits an ink
// amount into dot sizes, the nominal value of each size and the ink's
// double-gamma pair, reached through numbered sections of offset rows.
#include "tone/engine/resources/dot_resources.h"

#include "common/byte_reader.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/parse_fail.h"

namespace {

constexpr int32_t kErrFreeNull = 4501;
constexpr int32_t kErrMagic = 4551;
constexpr int32_t kErrVersion = 4552;
constexpr int32_t kErrInkDescriptor = 4553;
constexpr int32_t kErrDotCount = 4554;
constexpr int32_t kErrTable = 4555;     // section 3 and the table it leads to
constexpr int32_t kErrDotSizes = 4556;  // section 1
constexpr int32_t kErrGamma = 4557;     // section 2

constexpr char kMagic[] = "\xFB\x69\xF7\xDC";
constexpr uint32_t kVersion = 5;
// The last fixed field is the 16-bit row count at offset 16, so 18 bytes cover each field that
// SmbRes_Parse reads from the header.
constexpr size_t kHeaderSize = 18;
constexpr int32_t kSectionTypes = 6;
// Stride of the dot entries in a size block; ParseInk reads only the first two bytes of each.
constexpr int32_t kDotBytes = 6;

// A section: `count` rows of `size` bytes from offset `at`.
struct Section {
  uint64_t at = 0;
  int32_t count = 0;
  int32_t size = 0;
  bool present = false;
};

struct Reader {
  ByteReader bytes;
  Section sections[kSectionTypes];

  bool Has(uint64_t offset, uint64_t length) const { return bytes.Fits(offset, length); }
  uint8_t Byte(uint64_t offset) const { return bytes.U8At(offset); }

  // The 32-bit offset at the start of row `row` of a section, 0 when the
  // section, the row or room for the offset is missing.
  uint32_t RowOffset(int32_t type, int32_t row) const {
    const Section& s = sections[type];
    if (!s.present || row < 0 || row >= s.count || s.size < 4) return 0;
    // Rows may be longer than the offset they begin with, so the declared size is the stride: with
    // a section at 100 and 6-byte rows, row 2 is read at 112.
    return bytes.Le32At(s.at + static_cast<uint64_t>(row) * static_cast<uint64_t>(s.size));
  }

  // The list is a count byte, then for each section a 5-byte head (type, row count, row size) with
  // its rows directly behind it. The next head is found only by skipping those rows: 3 rows of 5
  // bytes put it 15 bytes after `at`.
  bool ReadSections(uint32_t list) {
    ByteReader in = bytes;
    if (!in.Seek(list)) return false;
    const int32_t count = in.U8();
    for (int32_t i = 0; i < count; ++i) {
      const int32_t type = in.U8();
      const int32_t rows = in.Le16();
      const int32_t row_size = in.Le16();
      // Tested before the type is used as an index, so neither a truncated head nor an unknown
      // type reaches `sections`.
      if (!in.ok() || type >= kSectionTypes) return false;
      const uint64_t at = in.pos();
      if (!in.Skip(static_cast<uint64_t>(rows) * static_cast<uint64_t>(row_size))) return false;
      sections[type] = {at, rows, row_size, true};  // a later one replaces an earlier one
    }
    return in.ok();
  }
};

// Follows one ink's chain of offsets: ink row to descriptor, descriptor byte 0 to a row of section
// 3, and from the header found there byte 2 to section 1 and byte 4 to section 2. The ink is
// written only after every check has passed.
bool ParseInk(const Reader& r, uint64_t row, int32_t rows, QCE_SMB_INK* ink) {
  const uint32_t descriptor = r.bytes.Le32At(row + 1);
  if (descriptor == 0) return false;
  if (!r.Has(descriptor, 2) || r.Byte(descriptor + 1) != 0xFF) return ParseFail(kErrInkDescriptor);

  const uint32_t header = r.RowOffset(3, r.Byte(descriptor));
  if (header == 0 || !r.Has(header, 6)) return ParseFail(kErrTable);
  const int32_t header_dots = r.Byte(header + 3);

  const uint32_t sizes = r.RowOffset(1, r.Byte(header + 2));
  if (sizes == 0 || !r.Has(sizes, 4)) return ParseFail(kErrDotSizes);
  // The dot count is stored in both the size block and the table header. They must agree, and the
  // limit keeps the count within dot_values.
  const int32_t dots = r.Byte(sizes + 3);
  if (dots > kSmbDotMax || dots != header_dots) return ParseFail(kErrDotCount);
  const int32_t entry_size = r.Byte(sizes);
  // Entries are read as 16-bit values.
  if (entry_size < 2 || !r.Has(sizes + 4, static_cast<uint64_t>(dots) * kDotBytes)) return ParseFail(kErrDotSizes);

  const uint32_t gamma = r.RowOffset(2, r.Byte(header + 4));
  if (gamma == 0 || !r.Has(gamma, 5)) return ParseFail(kErrGamma);

  const uint64_t table = uint64_t{header} + 6;
  // With no rows or no dots the subtraction below would wrap around, so an empty table skips the
  // check. For 256 rows, 3 dots and 2-byte entries the last entry starts at 767 x 2 = 1534, and
  // 1536 bytes must be there.
  if (rows > 0 && dots > 0) {
    const uint64_t last =
        (static_cast<uint64_t>(rows) * static_cast<uint64_t>(dots) - 1) * static_cast<uint64_t>(entry_size);
    if (!r.Has(table, last + 2)) return ParseFail(kErrTable);
  }

  // Points into the caller's data instead of copying, so that data must outlive the record.
  ink->table = r.bytes.data() + table;
  ink->full_scale = r.bytes.Le16At(sizes + 1);
  ink->entry_size = entry_size;
  ink->rows = rows;
  ink->dot_count = dots;
  // The stored value is signed and ten times the kept one; the division truncates toward zero, so
  // 125 gives 12 and -125 gives -12. Slots past the count are zeroed.
  for (int32_t j = 0; j < kSmbDotMax; ++j)
    ink->dot_values[j] = j < dots ? r.bytes.SLe16At(sizes + 4 + static_cast<uint64_t>(j) * kDotBytes) / 10 : 0;
  ink->dg0 = r.bytes.Le16At(gamma + 1);
  ink->dg255 = r.bytes.Le16At(gamma + 3);
  return true;
}

// If two inks carry the same code, the first one is found.
const QCE_SMB_INK* FindInk(const QCE_SMB_RES* record, int32_t code) {
  if (!record) return nullptr;
  for (int32_t i = 0; i < record->ink_count; ++i)
    if (record->codes[i] == code) return &record->inks[i];
  return nullptr;
}

}  // namespace

QCE_SMB_RES* SmbRes_Parse(const uint8_t* data, int32_t size, QCE_STRNCMP_FUNC compare_n, QCE_POOL* pool) {
  if (!data || size < 0 || !compare_n) return nullptr;
  Reader r{ByteReader(data, static_cast<uint64_t>(size)), {}};
  if (!r.Has(4, 4) || compare_n(reinterpret_cast<const char*>(data + 4), kMagic, 4) != 0) {
    ParseFail(kErrMagic);
    return nullptr;
  }
  auto* record = Pool_New<QCE_SMB_RES>(pool);
  if (!record) return nullptr;
  // Once the record exists, each failure must leave through here so that the record goes back to
  // the pool.
  auto refuse = [&](int32_t code) {
    ParseFail(code);
    Pool_Free(pool, record);
    return nullptr;
  };
  if (!r.Has(0, kHeaderSize)) return refuse(0);
  if (r.bytes.Le32At(8) != kVersion) return refuse(kErrVersion);
  // One row count serves all inks of the resource.
  const int32_t rows = r.bytes.Le16At(16);
  if (!r.ReadSections(r.bytes.Le32At(12))) return refuse(0);

  const Section& inks = r.sections[0];
  // An ink row needs at least 5 bytes: the code and the 32-bit descriptor offset that ParseInk
  // reads at row + 1. The upper bound keeps the loop inside `codes` and `inks`.
  if (!inks.present || inks.count < 1 || inks.count > kQceInkMax || inks.size < 5) return refuse(0);
  record->ink_count = inks.count;
  for (int32_t i = 0; i < kQceInkMax; ++i) record->codes[i] = -1;
  for (int32_t i = 0; i < inks.count; ++i) {
    const uint64_t row = inks.at + static_cast<uint64_t>(i) * static_cast<uint64_t>(inks.size);
    record->codes[i] = r.Byte(row);
    if (!ParseInk(r, row, rows, &record->inks[i])) return refuse(0);
  }
  return record;
}

int32_t SmbRes_Free(QCE_SMB_RES* record, QCE_POOL* pool) { return record ? Pool_Free(pool, record) : kErrFreeNull; }

int32_t SmbRes_GetRowCount(const QCE_SMB_RES* record, int32_t ink_code) {
  const QCE_SMB_INK* ink = FindInk(record, ink_code);
  return ink ? ink->rows : 0;
}

int32_t SmbRes_GetMaxValue(const QCE_SMB_RES* record, int32_t ink_code) {
  const QCE_SMB_INK* ink = FindInk(record, ink_code);
  return ink ? ink->full_scale : 0;
}

int32_t SmbRes_GetDotCount(const QCE_SMB_RES* record, int32_t ink_code) {
  const QCE_SMB_INK* ink = FindInk(record, ink_code);
  return ink ? ink->dot_count : 0;
}

int32_t SmbRes_GetDotValue(const QCE_SMB_RES* record, int32_t ink_code, int32_t dot) {
  const QCE_SMB_INK* ink = FindInk(record, ink_code);
  return ink && dot >= 0 && dot < ink->dot_count ? ink->dot_values[dot] : 0;
}

// The table is stored dot by dot, all rows of one dot together. With 256 rows and 2-byte entries,
// dot 2 at row 10 is entry 522, byte 1044. Entries are unsigned 16-bit values, so -1 cannot be
// mistaken for one.
int32_t SmbRes_GetTableValue(const QCE_SMB_RES* record, int32_t ink_code, int32_t dot, int32_t row) {
  const QCE_SMB_INK* ink = FindInk(record, ink_code);
  if (!ink || dot < 0 || dot >= ink->dot_count || row < 0 || row >= ink->rows) return -1;
  const size_t entry = static_cast<size_t>(row) + static_cast<size_t>(dot) * static_cast<size_t>(ink->rows);
  return LoadLe16(ink->table + entry * static_cast<size_t>(ink->entry_size));
}

int32_t SmbRes_GetDg0(const QCE_SMB_RES* record, int32_t ink_code) {
  const QCE_SMB_INK* ink = FindInk(record, ink_code);
  return ink ? ink->dg0 : -1;
}

int32_t SmbRes_GetDg255(const QCE_SMB_RES* record, int32_t ink_code) {
  const QCE_SMB_INK* ink = FindInk(record, ink_code);
  return ink ? ink->dg255 : -1;
}
