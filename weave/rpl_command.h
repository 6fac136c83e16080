// The printer command writer: every command koloweave emits, built from
// fixed byte templates and sent as one call of services entry 8 each; the
// run-length coding of raster data into the context's buffers; and the
// relative vertical position. Both engines use it. Status codes 301-346.
//
// Command bytes (multi-byte numbers little-endian):
//   ESC ( v  1B 28 76 04 00 int32      relative vertical move in raster lines
//   ESC ( $  1B 28 24 04 00 int32      horizontal position in pixels
//   ESC i    1B 69 c k b w16 n16       raster header, 9 bytes (k 0 raw, 1 coded)
//            ... e int32               14 bytes (k 4 raw, 5 coded)
//   CR       0D
//   ESC ( D  1B 28 44 04 00 base16 base/res2 base/res1
//   ESC ( m  1B 28 6D 01 00 v
//   ESC ( f  1B 28 66 (n+1)16 01 and n bytes (nothing for n <= 0)
//   ESC ( e  1B 28 65 02 00 00 v
//   ESC ( d  1B 28 64 01 00 00
//   ESC ( K  1B 28 4B 02 00 00 v
#pragma once

#include <cstdint>

#include "weave/mw_command_table.h"
#include "weave/mw_services.h"
#include "weave/rpl_run_length.h"

struct RPL_CMD_CONTEXT {
  const MW_SERVICES* services;  // the engine's copy
  int32_t last_line;            // raster line of the last vertical move; 0 at page start
  int32_t raw_size;             // bytes per line of the header (x lines for a coded simple block)
  RplCoder coder;
  uint8_t* block_buffer;
  int32_t line_capacity;        // S + S / 128 + 1
  int16_t block_lines;
  int32_t block_fill;           // bytes coded into the block buffer so far
  int32_t data_length;          // coded length announced by the header
  uint8_t coded;                // the header announced coded data
  uint8_t* line_buffer;         // the coded form of one line (full engine)
  int32_t coded_line_length;
  const MwCommandTable* command_table;
  int32_t pending_move;         // overrides the next relative move once
  int32_t block_capacity;       // bytes the block buffer holds
  MwCommandTable* own_table;    // the simple engine's table; null for the full engine
};

// Context. A failure leaves *out unchanged.
int32_t RplCmdOpenSimple(RPL_CMD_CONTEXT** out, const MW_SERVICES* services, int32_t m);
// The full engine's context over the resource's command table (not owned).
// With S > 0: a line buffer (unless the table asks for block headers) and a
// block buffer of count lines of S bytes.
int32_t RplCmdOpenForResource(RPL_CMD_CONTEXT** out, const MW_SERVICES* services, const MwCommandTable* table,
                              int32_t S, int32_t count);
// Page start: last line 0; the buffers are sized for blocks of S bytes in H
// lines, whose code is used only when it is not longer than S, at the first
// page and whenever a page's blocks are larger.
int32_t RplCmdStartPage(RPL_CMD_CONTEXT* context, int32_t S, int32_t H);
void RplCmdCloseSimple(RPL_CMD_CONTEXT* context);
void RplCmdCloseForResource(RPL_CMD_CONTEXT* context);

// Vertical position.
int32_t RplCmdVerticalMove(RPL_CMD_CONTEXT* context, int32_t line);
int32_t RplCmdVerticalZero(RPL_CMD_CONTEXT* context);
void RplCmdNoteVerticalPosition(RPL_CMD_CONTEXT* context, int32_t line);
void RplCmdAddPendingMove(RPL_CMD_CONTEXT* context, int32_t d);
void RplCmdAdvanceLastLine(RPL_CMD_CONTEXT* context, int32_t d);
void RplCmdSetLastLine(RPL_CMD_CONTEXT* context, int32_t line);
int32_t RplCmdVerticalMoveAndD(RPL_CMD_CONTEXT* context, int32_t line);

int32_t RplCmdHorizontalPosition(RPL_CMD_CONTEXT* context, int32_t x);

// Raster blocks.
int32_t RplCmdRasterHeader(RPL_CMD_CONTEXT* context, uint8_t e, uint8_t colour, int32_t bytes_per_line,
                           int32_t data_length, int32_t lines, int32_t coded, uint8_t bits, int32_t form);
int32_t RplCmdRasterData(RPL_CMD_CONTEXT* context, const uint8_t* line);
// The coded data of the block the header announced, coded apart from the
// context's block buffer (RplCodeLineInto) in `length` bytes.
int32_t RplCmdRasterCode(RPL_CMD_CONTEXT* context, const uint8_t* code, int32_t length);
int32_t RplCmdLineHeader(RPL_CMD_CONTEXT* context, uint8_t colour, int32_t bytes_per_line, int32_t lines,
                         int32_t coded, const uint8_t* source_line);
int32_t RplCmdLineData(RPL_CMD_CONTEXT* context, const uint8_t* line, int32_t use_coded_line);
int32_t RplCmdBlockHeader(RPL_CMD_CONTEXT* context, uint8_t e, uint8_t colour, int32_t bytes_per_line,
                          int32_t data_length, int32_t lines, int32_t coded);
int32_t RplCmdCarriageReturn(RPL_CMD_CONTEXT* context);

// Page commands of the full engine, with the command table's values.
int32_t RplCmdRasterResolution(RPL_CMD_CONTEXT* context);
int32_t RplCmd_m(RPL_CMD_CONTEXT* context);
int32_t RplCmd_f(RPL_CMD_CONTEXT* context);
int32_t RplCmd_e(RPL_CMD_CONTEXT* context);
int32_t RplCmd_d(RPL_CMD_CONTEXT* context);
int32_t RplCmd_K(RPL_CMD_CONTEXT* context, uint8_t v);
int32_t RplCmdPageSetup(RPL_CMD_CONTEXT* context, int32_t line, int32_t with_move);
uint8_t RplCmdValueE(const RPL_CMD_CONTEXT* context);
int32_t RplCompressionEnabled(const RPL_CMD_CONTEXT* context);

// Coding into the block buffer at its fill position, which advances; -1
// when coding is off or the code would not fit the buffer.
int32_t RplCompressLine(RPL_CMD_CONTEXT* context, const uint8_t* line, int32_t n);
int32_t RplWhiteLine(RPL_CMD_CONTEXT* context, int32_t n);
// The same into a buffer of the caller's, which may be coded on another
// thread: the context is only read.
int32_t RplCodeLineInto(const RPL_CMD_CONTEXT* context, const uint8_t* line, int32_t n, uint8_t* buffer,
                        int32_t room);
int32_t RplWhiteLineInto(const RPL_CMD_CONTEXT* context, int32_t n, uint8_t* buffer, int32_t room);
// The capacity the block buffer has for blocks of S bytes: S + S / 128 + 1.
int32_t RplBlockCapacity(int64_t S);
// The exact coded length of n bytes; 2147483647 when coding is off.
int32_t RplRunLengthSize(const RPL_CMD_CONTEXT* context, const uint8_t* source, int32_t n);
