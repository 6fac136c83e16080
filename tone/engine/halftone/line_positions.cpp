// The line-position table: per raster line and ink, one or two entries with
// their source lines and densities. The engine keeps it in its default
// state, one entry of full density from the line itself.
#include <cstring>

#include "common/byte_reader.h"
#include "tone/engine/halftone/band_context.h"

namespace {

constexpr int32_t kErrLine = 10105;
constexpr int32_t kLastLine = 2147483647;
// Two little-endian 16-bit source lines, 0 and 0xFFFF, then the two densities, 255 and 0.
constexpr uint8_t kBuiltin[kLineRecordBytes] = {0, 0, 0xFF, 0xFF, 255, 0};

// The ink's record at L; null (10105) outside the table.
const uint8_t* Record(const QCE_LINE_POSITIONS* table, int32_t line, int32_t ink) {
  // A null table also ends here, with the error set; a bad ink or missing records below give null
  // without setting it.
  if (!LinePositions_InRange(table, line)) {
    QCE_SetError(kErrLine);
    return nullptr;
  }
  if (ink < 0 || ink >= kQceInkMax || !table->records) return nullptr;
  const int64_t at = int64_t{table->record_size} * table->records_per_line * line +
                     int64_t{table->record_index[ink]} * table->record_size;
  return table->records + at;
}

int32_t Source(const uint8_t* record, int32_t entry) { return LoadLe16(record + 2 * entry); }

}  // namespace

void LinePositions_SetDefault(QCE_LINE_POSITIONS* table) {
  if (!table) return;
  *table = {};
  table->last_line = kLastLine;
  // The table now points into itself, so a plain struct copy would still refer to the original's
  // built-in record. Earlier records are dropped, not freed.
  table->records = table->builtin;
  std::memcpy(table->builtin, kBuiltin, sizeof(kBuiltin));
}

// Returns 0 for the default state, 1 for any other and -1 on failure, so the result must not be
// used as a truth value.
int32_t LinePositions_IsDefault(const QCE_LINE_POSITIONS* table) {
  if (!table) return -1;
  if (table->last_line < 0) {
    QCE_SetError(kErrLine);
    return -1;
  }
  for (int32_t index : table->record_index)
    if (index != 0) return 1;
  const bool builtin = table->records == table->builtin && std::memcmp(table->builtin, kBuiltin, sizeof(kBuiltin)) == 0;
  return table->records_per_line == 0 && table->last_line == kLastLine && table->record_size == 0 && builtin ? 0 : 1;
}

bool LinePositions_InRange(const QCE_LINE_POSITIONS* table, int32_t line) {
  return table && line >= 0 && line <= table->last_line;
}

int32_t LinePositions_GetEntryCount(const QCE_LINE_POSITIONS* table, int32_t line, int32_t ink) {
  const uint8_t* r = Record(table, line, ink);
  if (!r) return -1;
  // An empty first entry means none at all, whatever the second holds.
  if (Source(r, 0) == kNoSourceLine) return 0;
  return Source(r, 1) == kNoSourceLine ? 1 : 2;
}

int32_t LinePositions_GetSourceLine(const QCE_LINE_POSITIONS* table, int32_t line, int32_t ink, int32_t entry) {
  const uint8_t* r = Record(table, line, ink);
  if (!r || entry < 0 || entry > 1 || Source(r, entry) == kNoSourceLine) return -1;
  // With record size 0 all lines share one record, whose stored source cannot be right for each,
  // so the line itself is the answer.
  return table->record_size == 0 ? line : Source(r, entry);
}

int32_t LinePositions_GetDensity(const QCE_LINE_POSITIONS* table, int32_t line, int32_t ink, int32_t entry) {
  const uint8_t* r = Record(table, line, ink);
  if (!r) return -1;
  // An absent entry has density 0, while -1 is kept for a missing record.
  if (entry < 0 || entry > 1 || Source(r, entry) == kNoSourceLine) return 0;
  return r[4 + entry];
}
