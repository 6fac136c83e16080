/*
 * Divides one caller-supplied block into pairs of ink lines, optionally followed by a pair of tag
 * lines, and hands out pointers into it. Sizing and layout share one settings check and one width
 * rounding, so both work with the same cell count. LineBuf_Init has to run first, because the
 * other functions rely on the counts, width and pointers it stores. An ink line request passes the
 * range check, the single-line redirection and the enabled flag before its address is formed.
 */
#include "tone/kernels/line_buf.h"

#include <cstdint>
#include <cstring>

int32_t LineBuf_Width(int32_t width) {
  if (width <= 0) return 0;
  // Adding 8 before the division makes exact multiples move up too: 7 gives 8, but 8 gives 16. The
  // sum is 64-bit because a width near INT32_MAX would overflow 32 bits before the check below.
  const int64_t cells = (static_cast<int64_t>(width) + 8) / 8 * 8;
  return cells > INT32_MAX ? 0 : static_cast<int32_t>(cells);
}

namespace {

bool SettingsValid(int32_t ink_count, int32_t width, int32_t cell_bytes, int32_t tag_flag) {
  return ink_count >= 1 && ink_count <= kConvertInkMax && LineBuf_Width(width) > 0 &&
         (cell_bytes == 1 || cell_bytes == 2) && (tag_flag == 0 || tag_flag == 1);
}

// Null is tested first, so callers may read the buffer's fields once this has returned true.
bool LineInRange(const QCE_LINE_BUF* buffer, int32_t ink, int32_t line) {
  return buffer != nullptr && ink >= 0 && ink < buffer->ink_count && (line == 0 || line == 1);
}

// Line l of ink k as it is addressed: line 0 in single-line mode.
int32_t AddressedLine(const QCE_LINE_BUF* buffer, int32_t line) {
  return buffer->single_line ? 0 : line;
}

uint8_t* LineStart(const QCE_LINE_BUF* buffer, int32_t ink, int32_t line) {
  const size_t index = static_cast<size_t>(2 * ink + line);
  return buffer->data + index * static_cast<size_t>(buffer->width) * static_cast<size_t>(buffer->cell_bytes);
}

}  // namespace

size_t LineBuf_DataSize(int32_t ink_count, int32_t width, int32_t cell_bytes, int32_t tag_flag) {
  if (!SettingsValid(ink_count, width, cell_bytes, tag_flag)) return 0;
  // Tag lines count as one more ink here: 4 inks, width 10 and 1-byte cells with tags need 5 x 16
  // x 1 x 2 = 160 bytes.
  return static_cast<size_t>(ink_count + tag_flag) * static_cast<size_t>(LineBuf_Width(width)) *
         static_cast<size_t>(cell_bytes) * 2;
}

int32_t LineBuf_Init(QCE_LINE_BUF* buffer, int32_t ink_count, int32_t width, int32_t cell_bytes, int32_t tag_flag,
                     const int32_t* channel_map, int32_t white_clear_ink, uint8_t* data) {
  if (buffer == nullptr || data == nullptr || !SettingsValid(ink_count, width, cell_bytes, tag_flag)) return 1;
  // Zeroing also selects the plain mean and leaves tag_lines null, which LineBuf_GetTagLine takes
  // as having no tag lines.
  std::memset(buffer, 0, sizeof(*buffer));
  buffer->ink_count = ink_count;
  buffer->width = LineBuf_Width(width);
  buffer->cell_bytes = cell_bytes;
  buffer->data = data;
  if (tag_flag == 1) {
    buffer->tag_lines =
        data + static_cast<size_t>(ink_count) * static_cast<size_t>(buffer->width) * 2 * static_cast<size_t>(cell_bytes);
  }
  for (int32_t k = 0; k < ink_count; ++k) {
    buffer->enabled[k][0] = 1;
    buffer->enabled[k][1] = 1;
    buffer->channel_map[k] = channel_map != nullptr ? channel_map[k] : 0;
  }
  buffer->white_clear_ink = white_clear_ink;
  return 0;
}

// The upper bound is the rounded width, so a range may include the spare cells. A refused range
// leaves the previous one in place.
int32_t LineBuf_SetRange(QCE_LINE_BUF* buffer, int32_t start, int32_t end) {
  if (buffer == nullptr || start < 0 || end < start || end > buffer->width) return 1;
  buffer->range_start = start;
  buffer->range_end = end;
  return 0;
}

int32_t LineBuf_GetRange(const QCE_LINE_BUF* buffer, int32_t* start, int32_t* count) {
  if (buffer == nullptr || start == nullptr || count == nullptr) return 1;
  *start = buffer->range_start;
  *count = buffer->range_end - buffer->range_start;
  return 0;
}

int32_t LineBuf_SetSingleLine(QCE_LINE_BUF* buffer, int32_t flag) {
  if (buffer == nullptr || (flag != 0 && flag != 1)) return 1;
  buffer->single_line = flag;
  return 0;
}

int32_t LineBuf_SetEnabled(QCE_LINE_BUF* buffer, const int32_t* flags, int32_t line_count) {
  if (buffer == nullptr || flags == nullptr || (line_count != 1 && line_count != 2)) return 1;
  for (int32_t l = 0; l < line_count; ++l) {
    for (int32_t k = 0; k < buffer->ink_count; ++k) {
      buffer->enabled[k][l] = flags[l * buffer->ink_count + k] != 0 ? 1 : 0;
    }
  }
  if (line_count == 1) {
    for (int32_t k = 0; k < buffer->ink_count; ++k) buffer->enabled[k][1] = 0;
  }
  return 0;
}

uint8_t* LineBuf_GetLine8(QCE_LINE_BUF* buffer, int32_t ink, int32_t line) {
  if (!LineInRange(buffer, ink, line) || buffer->cell_bytes != 1) return nullptr;
  const int32_t addressed = AddressedLine(buffer, line);
  if (!buffer->enabled[ink][addressed]) return nullptr;
  return LineStart(buffer, ink, addressed);
}

uint16_t* LineBuf_GetLine16(QCE_LINE_BUF* buffer, int32_t ink, int32_t line) {
  if (!LineInRange(buffer, ink, line) || buffer->cell_bytes != 2) return nullptr;
  const int32_t addressed = AddressedLine(buffer, line);
  if (!buffer->enabled[ink][addressed]) return nullptr;
  return reinterpret_cast<uint16_t*>(LineStart(buffer, ink, addressed));
}

uint8_t* LineBuf_GetTagLine(QCE_LINE_BUF* buffer, int32_t line) {
  if (buffer == nullptr || buffer->tag_lines == nullptr || (line != 0 && line != 1)) return nullptr;
  // Tag lines are spaced by width alone, one byte per cell even when ink cells have two, and have
  // no enabled flags.
  return buffer->tag_lines + static_cast<size_t>(AddressedLine(buffer, line)) * static_cast<size_t>(buffer->width);
}

int32_t LineBuf_GetCellSize(const QCE_LINE_BUF* buffer) {
  return buffer != nullptr ? buffer->cell_bytes : -1;
}

int32_t LineBuf_GetChannelMap(const QCE_LINE_BUF* buffer, int32_t ink) {
  if (buffer == nullptr || ink < 0 || ink >= buffer->ink_count) return 0;
  return buffer->channel_map[ink];
}

int32_t LineBuf_GetWhiteClearInk(const QCE_LINE_BUF* buffer) {
  return buffer != nullptr ? buffer->white_clear_ink : 0;
}

int32_t LineBuf_GetAverageMode(const QCE_LINE_BUF* buffer) {
  return buffer != nullptr ? buffer->average_mode : 0;
}

int32_t LineBuf_SetAverageMode(QCE_LINE_BUF* buffer, int32_t mode) {
  if (buffer == nullptr || (mode != 0 && mode != 1)) return 1;
  buffer->average_mode = mode;
  return 0;
}
