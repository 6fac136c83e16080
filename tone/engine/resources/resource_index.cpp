/*
 * Turns a CR LF text into an array of index rows. The text is cut into lines, a first line
 * starting with "//" locates the header, and the lines from there to the next such line are the
 * rows. The lists of halftones, media and document types follow that second marker, and they are
 * read before the rows because row cells are stored as positions in them. Names are pointers into
 * the work buffers, which are freed when parsing ends, so the finished index holds numbers and
 * copied text but no pointer into the input or the buffers.
 */
#include "tone/engine/resources/resource_index.h"

#include <cstring>

#include "tone/engine/base/engine_pool.h"

namespace {

constexpr int32_t kMaxLines = 513;
constexpr int32_t kMarkerWithin = 512;
constexpr int32_t kEndWithin = 511;
constexpr int32_t kMaxMarkerDigits = 15;
constexpr int32_t kLineBuffer = 1024;
constexpr int32_t kMediaBuffer = 20 * 1024;
// Normalise writes its terminator at out[n] with n up to the limit, so the limit has to stay below
// the buffer size.
constexpr int32_t kMaxLineText = kLineBuffer - 2;    // 1022
constexpr int32_t kMaxMediaText = kMediaBuffer - 2;  // 20478
constexpr int32_t kMaxNames = 63;
constexpr int32_t kMaxMediaNames = 255;
constexpr int32_t kMaxDocNames = 35;

// The order must match kColumnNames entry for entry, as Index_Parse uses one position for both the
// name and the column.
enum Column {
  kCmmId, kInkId, kCSmbId, kMSmbId, kSmbId, kBSmbId, kUbecDither, kUbecVinfo, kInkSet, kMicro,
  kHalftone, kMedia, kHRes, kVRes, kDocType, kSubType, kOutBit, kCDbg0, kCDbg255, kMDbg0, kMDbg255,
  kColumnCount
};
constexpr const char* kColumnNames[kColumnCount] = {
    "CMM-ID", "INK-ID", "cSMB-ID", "mSMB-ID", "SMB-ID", "bSMB-ID", "ubec_dither", "ubec_vinfo", "ink_set", "Micro",
    "Halftone", "media", "H-RES", "V-RES", "DocType", "subType", "OUT_BIT", "cDbG0", "cDbG255", "mDbg0", "mDbg255"};

// Split cuts a trailing '@' off by writing a terminator over it, so the separate name needs
// storage of its own.
const char kAtName[] = "@";

struct Line {
  const char* text;
  int32_t length;
  bool terminated;  // by CR LF
};

// A list of names split out of a normalised line, held in `buffer`.
struct Names {
  // Sized for the longest list, the media line, which may hold 255 names and a leading base
  // number.
  const char* items[kMaxMediaNames + 2];
  int32_t count;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Drops leading blanks and tabs, turns every run of them into one blank and
// drops a trailing blank. -1 for a line without CR LF or longer than `cap`.
int32_t Normalise(const Line& line, char* out, int32_t cap) {
  if (!line.terminated) return -1;
  int32_t n = 0;
  bool blank = false;
  for (int32_t i = 0; i < line.length; ++i) {
    char c = line.text[i];
    if (IsBlank(c)) {
      // The blank is only remembered here and gets written when another character follows, which
      // is how a trailing one disappears; n > 0 does the same for leading ones.
      blank = n > 0;
      continue;
    }
    if (blank) {
      if (n >= cap) return -1;
      out[n++] = ' ';
      blank = false;
    }
    if (n >= cap) return -1;
    out[n++] = c;
  }
  out[n] = '\0';
  return n;
}

// Splits at blanks, in place; a final name ending in '@' gives the name and
// a separate "@". False when more than `max` names result.
bool Split(char* text, int32_t max, Names* names) {
  names->count = 0;
  char* p = text;
  while (*p) {
    while (*p == ' ') ++p;
    if (!*p) break;
    char* start = p;
    while (*p && *p != ' ') ++p;
    if (*p) *p++ = '\0';
    if (names->count >= max) return false;
    names->items[names->count++] = start;
  }
  if (names->count > 0) {
    char* last = const_cast<char*>(names->items[names->count - 1]);
    size_t len = std::strlen(last);
    if (len > 1 && last[len - 1] == '@') {
      last[len - 1] = '\0';
      if (names->count >= max) return false;
      names->items[names->count++] = kAtName;
    }
  }
  return true;
}

bool StartsMarker(const Line& line) { return line.length >= 2 && line.text[0] == '/' && line.text[1] == '/'; }

// Signs do not count as digits, so "-5" is not a number and its cell ends up as -1.
bool IsPlainNumber(const char* text) {
  while (*text == ' ') ++text;
  if (!*text) return false;
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return false;
  return true;
}

// Gives base plus the position of the first match, so a repeated name resolves to its earlier
// place. -1 for no match is distinct from any position, since the bases passed here are 0 or
// positive.
int32_t Find(const Names& list, const char* name, int32_t base, const QCE_TEXT_SERVICES* s) {
  for (int32_t i = 0; i < list.count; ++i)
    if (s->compare(list.items[i], name) == 0) return base + i;
  return -1;
}

// Work buffers and the line table, freed together however parsing ends.
struct Work {
  QCE_POOL* pool;
  Line* lines = nullptr;
  char* header = nullptr;
  char* halftone = nullptr;
  char* media = nullptr;
  char* doc_color = nullptr;
  char* doc_mono = nullptr;
  explicit Work(QCE_POOL* p) : pool(p) {}
  ~Work() {
    Pool_Free(pool, doc_mono);
    Pool_Free(pool, doc_color);
    Pool_Free(pool, media);
    Pool_Free(pool, halftone);
    Pool_Free(pool, header);
    Pool_Free(pool, lines);
  }
  bool Allocate() {
    lines = static_cast<Line*>(Pool_Alloc(pool, static_cast<int32_t>(sizeof(Line) * kMaxLines)));
    header = static_cast<char*>(Pool_Alloc(pool, kLineBuffer));
    halftone = static_cast<char*>(Pool_Alloc(pool, kLineBuffer));
    media = static_cast<char*>(Pool_Alloc(pool, kMediaBuffer));
    doc_color = static_cast<char*>(Pool_Alloc(pool, kLineBuffer));
    doc_mono = static_cast<char*>(Pool_Alloc(pool, kLineBuffer));
    return lines && header && halftone && media && doc_color && doc_mono;
  }
};

// Splits the text into lines ended by CR LF; -1 for a bare CR or LF, -2 for
// more lines than the table holds.
int32_t SplitLines(const char* text, size_t length, Line* lines) {
  int32_t count = 0;
  size_t start = 0;
  // Runs one step past the last character so that text without a final CR LF is still stored as a
  // line.
  for (size_t i = 0; i <= length; ++i) {
    bool end = i == length;
    if (!end && text[i] != '\r' && text[i] != '\n') continue;
    if (end && i == start) break;  // the text ended with CR LF
    // The LF of a proper pair is skipped by the extra ++i below, so an LF met here has no CR
    // before it.
    if (!end && (text[i] == '\n' || i + 1 >= length || text[i + 1] != '\n')) return -1;
    if (count >= kMaxLines) return -2;
    lines[count++] = Line{text + start, static_cast<int32_t>(i - start), !end};
    if (end) break;
    start = i + 2;
    ++i;
  }
  return count;
}

// Normalises and splits one list line into its own buffer.
bool ReadList(const Line* lines, int32_t count, int32_t at, char* buffer, int32_t max, Names* names) {
  if (at >= count) return false;
  return Normalise(lines[at], buffer, kMaxLineText) >= 0 && Split(buffer, max, names);
}

// Joins the media lines ('@' at the end continues on the next line); *next
// is the line after the list.
bool ReadMedia(const Line* lines, int32_t count, int32_t at, char* buffer, Names* names, int32_t* next) {
  int32_t used = 0;
  for (;;) {
    if (at >= count) return false;
    // Each piece is written over the terminator of the one before, and the limit shrinks by what
    // is used, so the joined text stays within the buffer.
    int32_t n = Normalise(lines[at], buffer + used, kMaxMediaText - used);
    if (n < 0) return false;
    ++at;
    bool more = n > 0 && buffer[used + n - 1] == '@';
    used += n;
    if (!more) break;
    // The '@' becomes the blank that separates the last name here from the first on the next line.
    buffer[used - 1] = ' ';
  }
  *next = at;
  return Split(buffer, kMaxMediaNames + 1, names);
}

void CopyText(char* out, const char* value, const QCE_TEXT_SERVICES* s) {
  // Text must leave room for its terminator, so 31 characters fit; a longer value leaves the field
  // empty and is not cut short.
  out[0] = '\0';
  if (value && s->length(value) < kIndexTextSize) s->copy(out, value);
}

}  // namespace

QCE_INDEX* Index_Parse(const char* text, int32_t size, const QCE_TEXT_SERVICES* s, QCE_POOL* pool) {
  if (!text || size < 0 || !s || !pool) return nullptr;
  Work work(pool);
  if (!work.Allocate()) return nullptr;
  const void* nul = std::memchr(text, '\0', static_cast<size_t>(size));
  const size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : static_cast<size_t>(size);
  const int32_t count = SplitLines(text, length, work.lines);
  // A bare CR or LF also ends the parse, but without an error code.
  if (count == -2) QCE_SetError(kIndexErrTooManyLines);
  if (count < 0) return nullptr;
  const Line* lines = work.lines;

  int32_t marker = 0;
  while (marker < count && marker < kMarkerWithin && !StartsMarker(lines[marker])) ++marker;
  if (marker >= count || marker >= kMarkerWithin) return nullptr;
  // Digits directly behind the "//" are only counted; their value is not used.
  int32_t digits = 0;
  while (2 + digits < lines[marker].length && lines[marker].text[2 + digits] >= '0' &&
         lines[marker].text[2 + digits] <= '9')
    ++digits;
  if (digits > kMaxMarkerDigits) return nullptr;

  // Header: the column positions among its names.
  const int32_t header_at = marker + 2;
  if (header_at >= count || Normalise(lines[header_at], work.header, kMaxLineText) < 0) return nullptr;
  Names header;
  if (!Split(work.header, kMaxNames, &header)) {
    QCE_SetError(kIndexErrTooManyNames);
    return nullptr;
  }
  int32_t column[kColumnCount];
  // A name missing from the header gives -1, which makes the cell absent in every row and is not
  // an error. This must be done before the rows are read, since they overwrite the header's
  // buffer.
  for (int32_t c = 0; c < kColumnCount; ++c) column[c] = Find(header, kColumnNames[c], 0, s);

  int32_t end = header_at + 1;
  while (end < count && end < kEndWithin && !StartsMarker(lines[end])) ++end;
  if (end >= count || end >= kEndWithin) return nullptr;

  Names halftone, media, doc_color, doc_mono;
  if (!ReadList(lines, count, end + 1, work.halftone, kMaxNames, &halftone)) {
    QCE_SetError(kIndexErrTooManyNames);
    return nullptr;
  }
  int32_t next = 0;
  if (!ReadMedia(lines, count, end + 2, work.media, &media, &next)) {
    QCE_SetError(kIndexErrMediaNames);
    return nullptr;
  }
  int32_t media_base = 0;
  const char** media_names = media.items;
  int32_t media_count = media.count;
  // A leading positive number is the base, not a name: "100 A B" gives A the value 100 and B the
  // value 101. A leading "0" stays an ordinary name at position 0.
  if (media_count > 0 && IsPlainNumber(media_names[0]) && s->to_integer(media_names[0]) > 0) {
    media_base = s->to_integer(media_names[0]);
    ++media_names;
    --media_count;
  }
  // The values base .. base + count - 1 must be numbers of their own.
  if (media_count > kMaxMediaNames || media_base > INT32_MAX - media_count) {
    QCE_SetError(kIndexErrMediaNames);
    return nullptr;
  }
  Names media_list;
  media_list.count = media_count;
  for (int32_t i = 0; i < media_count; ++i) media_list.items[i] = media_names[i];
  if (!ReadList(lines, count, next, work.doc_color, kMaxDocNames, &doc_color) ||
      !ReadList(lines, count, next + 1, work.doc_mono, kMaxDocNames, &doc_mono)) {
    QCE_SetError(kIndexErrDocNames);
    return nullptr;
  }

  auto* index = Pool_New<QCE_INDEX>(pool);
  // The end search starts right after the header, so this is 0 when the two are adjacent and not
  // negative.
  const int32_t row_count = end - header_at - 1;
  if (!index) return nullptr;
  index->rows = static_cast<QCE_INDEX_ROW*>(Pool_Alloc(pool, row_count * static_cast<int32_t>(sizeof(QCE_INDEX_ROW))));
  if (!index->rows) {
    Pool_Free(pool, index);
    return nullptr;
  }
  index->count = row_count;

  for (int32_t r = 0; r < row_count; ++r) {
    Names values;
    // The rows reuse the header's buffer, so a row's cells are valid only until the next row is
    // read. Numbers are converted and text copied within the same pass.
    bool normalised = Normalise(lines[header_at + 1 + r], work.header, kMaxLineText) >= 0;
    if (!normalised || !Split(work.header, kMaxNames, &values)) {
      if (normalised) QCE_SetError(kIndexErrTooManyNames);
      Index_Free(index, pool);
      return nullptr;
    }
    auto value = [&](int32_t c) -> const char* {
      // A row with fewer cells than the header has names reads as absent in the columns it lacks.
      return column[c] >= 0 && column[c] < values.count ? values.items[column[c]] : nullptr;
    };
    auto number = [&](int32_t c) -> int32_t {
      const char* v = value(c);
      return v && IsPlainNumber(v) ? s->to_integer(v) : -1;
    };
    auto listed = [&](int32_t c, const Names& list, int32_t base) -> int32_t {
      const char* v = value(c);
      return v ? Find(list, v, base, s) : -1;
    };
    QCE_INDEX_ROW& row = index->rows[r];
    row.cmm_id = number(kCmmId);
    row.ink_id = number(kInkId);
    row.c_smb_id = number(kCSmbId);
    row.m_smb_id = number(kMSmbId);
    row.smb_id = number(kSmbId);
    row.b_smb_id = number(kBSmbId);
    row.ubec_dither = number(kUbecDither);
    row.ubec_vinfo = number(kUbecVinfo);
    CopyText(row.ink_set, value(kInkSet), s);
    CopyText(row.micro, value(kMicro), s);
    row.halftone = listed(kHalftone, halftone, 0);
    row.media = listed(kMedia, media_list, media_base);
    row.h_res = number(kHRes);
    row.v_res = number(kVRes);
    // One document-type cell is looked up in both lists, so a row can carry a position in either,
    // in both or in neither.
    row.doc_color = listed(kDocType, doc_color, 0);
    row.doc_mono = listed(kDocType, doc_mono, 0);
    row.sub_type = number(kSubType);
    row.out_bit = number(kOutBit);
    row.c_dg0 = number(kCDbg0);
    row.c_dg255 = number(kCDbg255);
    row.m_dg0 = number(kMDbg0);
    row.m_dg255 = number(kMDbg255);
  }
  return index;
}

// The row array goes first because its pointer is read from the index. Row contents are not looked
// at, so Index_Parse can also use this on a partly filled index.
int32_t Index_Free(QCE_INDEX* index, QCE_POOL* pool) {
  if (!index) return kIndexErrFreeNull;
  Pool_Free(pool, index->rows);
  return Pool_Free(pool, index);
}
