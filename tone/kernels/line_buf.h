// The line buffer every conversion kernel writes and the halftoning reads:
// two output lines per ink, two tag lines, and the range of cells the last
// conversion wrote. Results are 0 for success and 1 for failure unless a
// function returns a value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tone/kernels/kernel_types.h"

struct QCE_POOL;

// Cells per line for a requested width: the multiple of 8 above it, so a
// kernel that writes pairs always has a spare cell. 0 when the width is not
// positive or the result does not fit 32 bits.
int32_t LineBuf_Width(int32_t width);
// Bytes of the data block of a buffer with these settings (ink lines and, with
// the tag flag, tag lines); 0 when the settings are refused by LineBuf_Init.
size_t LineBuf_DataSize(int32_t ink_count, int32_t width, int32_t cell_bytes, int32_t tag_flag);
// Lays a buffer out over data (LineBuf_DataSize bytes, owned by the caller):
// range and single-line flag cleared, both lines of each ink enabled, the
// channel map copied (ink_count entries, null for all 0). 1 when ink_count is
// outside 1..12, the width not positive, cell_bytes not 1 or 2, tag_flag not
// 0 or 1, or buffer or data is null.
int32_t LineBuf_Init(QCE_LINE_BUF* buffer, int32_t ink_count, int32_t width, int32_t cell_bytes, int32_t tag_flag,
                     const int32_t* channel_map, int32_t white_clear_ink, uint8_t* data);

// A buffer and its data from the job's pool, laid out as LineBuf_Init does;
// null when LineBuf_Init would refuse the settings, the data does not fit
// one pool block, or the pool has no memory.
QCE_LINE_BUF* LineBuf_Create(int32_t ink_count, int32_t width, int32_t cell_bytes, int32_t tag_flag,
                             const int32_t* channel_map, int32_t white_clear_ink, QCE_POOL* pool);

// Stores [start, end) when 0 <= start <= end <= width.
int32_t LineBuf_SetRange(QCE_LINE_BUF* buffer, int32_t start, int32_t end);
int32_t LineBuf_GetRange(const QCE_LINE_BUF* buffer, int32_t* start, int32_t* count);
// 1 makes line 1 of every ink and tag line 1 the same memory as line 0.
int32_t LineBuf_SetSingleLine(QCE_LINE_BUF* buffer, int32_t flag);
// flags[l x ink count + k] enables line l of ink k, for line_count lines
// (1 or 2); with one line, line 1 of every ink is disabled.
int32_t LineBuf_SetEnabled(QCE_LINE_BUF* buffer, const int32_t* flags, int32_t line_count);
// The 8-bit line of ink k, line l (line 0 in single-line mode); null when the
// buffer is null, k or l is out of range, the cells are 16-bit or the line is
// disabled.
uint8_t* LineBuf_GetLine8(QCE_LINE_BUF* buffer, int32_t ink, int32_t line);
// As LineBuf_GetLine8 for 16-bit cells.
uint16_t* LineBuf_GetLine16(QCE_LINE_BUF* buffer, int32_t ink, int32_t line);
// Tag line l (line 0 in single-line mode); null without tag lines.
uint8_t* LineBuf_GetTagLine(QCE_LINE_BUF* buffer, int32_t line);
// Bytes per cell; -1 for a null buffer.
int32_t LineBuf_GetCellSize(const QCE_LINE_BUF* buffer);
// The channel-map entry of ink k; 0 for a null buffer or k out of range.
int32_t LineBuf_GetChannelMap(const QCE_LINE_BUF* buffer, int32_t ink);
// The buffer-order index of the white-clear ink (-1 none); 0 for null.
int32_t LineBuf_GetWhiteClearInk(const QCE_LINE_BUF* buffer);
// 0 plain mean, 1 tone-space mean; 0 for null.
int32_t LineBuf_GetAverageMode(const QCE_LINE_BUF* buffer);
int32_t LineBuf_SetAverageMode(QCE_LINE_BUF* buffer, int32_t mode);
