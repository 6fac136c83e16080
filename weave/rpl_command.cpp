/*
 * Turns positions, raster lines and page settings into printer command bytes and hands them to the
 * raster_out service. An opener makes the context and picks the coder from the minimum run length;
 * the buffers come from RplCmdStartPage or, for a resource, from the opener itself. A raster block
 * goes out as a header call followed by data calls: the header call stores in the context whether
 * the data is coded and how long it is, and the data calls rely on that. Lines coded into the
 * shared block buffer pile up at block_fill until a data call sets it back to 0. Vertical moves
 * are relative, so last_line has to follow what was really sent.
 */
#include "weave/rpl_command.h"

#include <cstdlib>

#include "weave/mw_status.h"

namespace {

using namespace mw_status;

// Widths and line counts go into 16-bit header fields; this is the largest value that stays
// positive when such a field is read as signed.
constexpr int32_t kMaxHeaderSize = 32767;
// The size given when coding is off. No int32_t size is greater, so a comparison of sizes never
// finds the coded form shorter.
constexpr int32_t kNoCoding = 2147483647;
constexpr int32_t kFlagPlain = 0;
constexpr int32_t kFlagLineEnd = 1;  // the carriage return and ESC ( d

void PutLe16(uint8_t* p, int32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void PutLe32(uint8_t* p, int32_t v) {
  // The shifts work on the unsigned value, so a negative move goes out as two's complement: -2
  // becomes FE FF FF FF.
  const auto u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
}

// One command in one call; the low byte of the result tells success.
int32_t Send(const RPL_CMD_CONTEXT* context, const uint8_t* bytes, int32_t length, int32_t flag, int32_t failure) {
  const MW_SERVICES* s = context->services;
  const int32_t result = s->raster_out(s->raster_out_record, bytes, length, flag);
  // Only the low byte counts: a result of 0x100 is a failure although it is not zero.
  return (result & 0xFF) != 0 ? 0 : failure;
}

// ESC ( c with a 32-bit value.
int32_t SendInt32Command(const RPL_CMD_CONTEXT* context, uint8_t letter, int32_t value, int32_t failure) {
  uint8_t command[9] = {0x1B, 0x28, letter, 0x04, 0x00};
  PutLe32(command + 5, value);
  return Send(context, command, sizeof(command), kFlagPlain, failure);
}

// A minimum run of 0 means that coding is off, and a missing table reads the same way. The value
// may be negative, so callers compare it with 0 and not by sign.
int8_t MinRun(const RPL_CMD_CONTEXT* context) {
  return context->command_table != nullptr ? context->command_table->min_run : 0;
}

// S + S / 128 + 1, saturated.
int32_t Capacity(int64_t S) {
  // Summed in 64 bits, so that a large S reaches the clamp without wrapping. For S = 1000 the
  // capacity is 1000 + 7 + 1 = 1008.
  const int64_t capacity = S + S / 128 + 1;
  return capacity > INT32_MAX ? INT32_MAX : static_cast<int32_t>(capacity);
}

// The code of n bytes into buffer[0..room), or -1 when it would not fit.
// A code is at most twice its source (minimum run 1), so most lines need
// no measuring first.
int32_t CodeBounded(const RPL_CMD_CONTEXT* context, const uint8_t* source, int32_t n, uint8_t* buffer,
                    int32_t room) {
  const int32_t m = MinRun(context);
  if (m == 0 || !buffer) return -1;
  if (n <= 0) return 0;
  // The cheap bound is tried first and the exact measuring runs only when it fails. With room
  // 1008, a line of 500 bytes is coded at once (1000 fits), while one of 1000 bytes is measured.
  // The product is taken in 64 bits so that it cannot overflow.
  if (2 * static_cast<int64_t>(n) > room && RplRunLengthSizeOf(source, n, m) > room) return -1;
  // Measuring takes the signed minimum run, but the coder, chosen from the signed value when the
  // context was opened, gets only its magnitude.
  return context->coder(context->services, source, buffer, n, std::abs(m), room);
}

// The colour code and bits byte of a full-engine header: the command
// table's replacement for the code, when it asks for one, prints with 3.
void ReplaceColour(const MwCommandTable* table, uint8_t* colour, uint8_t* bits) {
  *bits = table->bits_per_pixel_byte;
  if ((table->command_flags & kMwCommandReplaceCodes) == 0 || table->command_pair == nullptr) return;
  const MwCommandPair& pair = *table->command_pair;
  // Every entry is compared with the code as it came in, so replacements do not chain: with 1 to 2
  // and 2 to 3 in the table, code 1 becomes 2. If a code is listed twice, the later entry wins.
  const uint8_t original = *colour;
  for (int32_t i = 0; i < pair.count; ++i) {
    if (pair.codes[i] == original) {
      *colour = pair.replacements[i];
      *bits = 3;
    }
  }
}

// A failure may leave the block buffer allocated without the line buffer; the callers clean up
// through FreeBuffers or the close function.
int32_t AllocateBuffers(RPL_CMD_CONTEXT* c, int64_t S, int64_t lines_per_block, bool with_line_buffer,
                        int32_t failure) {
  const MW_SERVICES* s = c->services;
  c->line_capacity = Capacity(S);
  // Checked in 64 bits before it is narrowed: 100 lines of S = 1000 need 100 * 1008 = 100800
  // bytes.
  const int64_t block = lines_per_block * c->line_capacity;
  if (block > INT32_MAX) return failure;
  c->block_capacity = static_cast<int32_t>(block);
  c->block_buffer = static_cast<uint8_t*>(s->alloc(c->block_capacity));
  if (!c->block_buffer) return failure;
  if (with_line_buffer) {
    c->line_buffer = static_cast<uint8_t*>(s->alloc(c->line_capacity));
    if (!c->line_buffer) return failure;
  }
  return 0;
}

// Either pointer can be null here, for instance when no page was started, and is passed on
// unchecked, so the free service has to accept null. Clearing the pointers lets a later page start
// or close run without freeing twice.
void FreeBuffers(RPL_CMD_CONTEXT* c) {
  c->services->free(c->block_buffer);
  c->services->free(c->line_buffer);
  c->block_buffer = nullptr;
  c->line_buffer = nullptr;
}

RPL_CMD_CONTEXT* NewContext(const MW_SERVICES* services) {
  auto* c = static_cast<RPL_CMD_CONTEXT*>(services->alloc(sizeof(RPL_CMD_CONTEXT)));
  if (!c) return nullptr;
  // The zeroes matter: null buffers tell the coding functions and RplCmdStartPage that nothing is
  // allocated yet, and a null own_table marks a table that is not owned.
  services->mem_set(c, 0, sizeof(*c));
  c->services = services;
  return c;
}

}  // namespace

int32_t RplCmdOpenSimple(RPL_CMD_CONTEXT** out, const MW_SERVICES* services, int32_t m) {
  RPL_CMD_CONTEXT* c = NewContext(services);
  if (!c) return kRplNoMemory;
  c->own_table = static_cast<MwCommandTable*>(services->alloc(sizeof(MwCommandTable)));
  if (!c->own_table) {
    services->free(c);
    return kRplNoMemory;
  }
  // Only min_run is filled in. The resolutions stay 0, so RplCmdRasterResolution answers kRplSendD
  // on such a context.
  services->mem_set(c->own_table, 0, sizeof(MwCommandTable));
  c->own_table->min_run = static_cast<int8_t>(m);
  c->command_table = c->own_table;
  c->coder = RplCoderFor(m);
  *out = c;
  return 0;
}

int32_t RplCmdOpenForResource(RPL_CMD_CONTEXT** out, const MW_SERVICES* services, const MwCommandTable* table,
                              int32_t S, int32_t count) {
  // A missing table is reported with the same status as a failed allocation.
  if (!table) return kRplNoMemory;
  RPL_CMD_CONTEXT* c = NewContext(services);
  if (!c) return kRplNoMemory;
  c->command_table = table;
  if (S > 0) {
    // The line buffer serves only RplCmdLineHeader and RplCmdLineData. Without it, a coded
    // RplCmdLineHeader is refused with kRplLineTooLarge.
    const bool line_buffer = (table->command_flags & kMwCommandBlockHeaders) == 0;
    if (AllocateBuffers(c, S, count > 0 ? count : 0, line_buffer, kRplResourceNoMemory) != 0) {
      RplCmdCloseForResource(c);
      return kRplResourceNoMemory;
    }
  }
  c->coder = RplCoderFor(table->min_run);
  *out = c;
  return 0;
}

int32_t RplCmdStartPage(RPL_CMD_CONTEXT* context, int32_t S, int32_t /*H*/) {
  context->last_line = 0;
  context->block_fill = 0;
  // S is the whole block: a block goes out coded only when its code is not
  // longer than S, so the block buffer needs no room beyond S's capacity.
  // The buffers are made at the first page and again for a page whose
  // blocks are larger.
  if (context->block_buffer && context->block_capacity >= Capacity(S)) return 0;
  FreeBuffers(context);
  // The old buffers are already gone here, so code left from an earlier page does not survive.
  // After a failure both pointers are null, and the next page start tries again.
  if (AllocateBuffers(context, S, 1, true, kRplNoMemory) != 0) {
    FreeBuffers(context);
    return kRplNoMemory;
  }
  return 0;
}

void RplCmdCloseSimple(RPL_CMD_CONTEXT* context) {
  if (!context) return;
  // The services pointer is copied out because the context that holds it is the last thing freed.
  const MW_SERVICES* s = context->services;
  FreeBuffers(context);
  s->free(context->own_table);
  s->free(context);
}

void RplCmdCloseForResource(RPL_CMD_CONTEXT* context) {
  if (!context) return;
  const MW_SERVICES* s = context->services;
  FreeBuffers(context);
  s->free(context);
}

// ---------------------------------------------------------------------------
// Vertical position

int32_t RplCmdVerticalMove(RPL_CMD_CONTEXT* context, int32_t line) {
  int32_t move = context->pending_move;
  if (move != 0) {
    context->pending_move = 0;
  } else {
    move = line - context->last_line;
    if (move == 0) return 0;
  }
  const int32_t r = SendInt32Command(context, 0x76, move, kRplSendVertical);
  // Only a move that was sent changes last_line, so after a failure the next difference is still
  // taken from the old position.
  if (r == 0) context->last_line = line;
  return r;
}

// Sends an explicit move of 0, which RplCmdVerticalMove would leave out, and changes neither
// last_line nor a pending move.
int32_t RplCmdVerticalZero(RPL_CMD_CONTEXT* context) {
  return SendInt32Command(context, 0x76, 0, kRplSendVerticalZero);
}

// Records a position without sending anything. The pending move is dropped as well, since it would
// otherwise override the next difference taken from this line.
void RplCmdNoteVerticalPosition(RPL_CMD_CONTEXT* context, int32_t line) {
  context->pending_move = 0;
  context->last_line = line;
}

// Amounts add up until the next vertical move. If they cancel out to 0, that move falls back to
// the plain difference.
void RplCmdAddPendingMove(RPL_CMD_CONTEXT* context, int32_t d) { context->pending_move += d; }
void RplCmdAdvanceLastLine(RPL_CMD_CONTEXT* context, int32_t d) { context->last_line += d; }
void RplCmdSetLastLine(RPL_CMD_CONTEXT* context, int32_t line) { context->last_line = line; }

int32_t RplCmdVerticalMoveAndD(RPL_CMD_CONTEXT* context, int32_t line) {
  const int32_t r = RplCmdVerticalMove(context, line);
  // ESC ( d follows even when the move was 0 and sent nothing; only a failed move holds it back.
  return r != 0 ? r : RplCmd_d(context);
}

int32_t RplCmdHorizontalPosition(RPL_CMD_CONTEXT* context, int32_t x) {
  if (x < 0) return kRplNegativePosition;
  if (x == 0) return 0;
  return SendInt32Command(context, 0x24, x, kRplSendHorizontal);
}

// ---------------------------------------------------------------------------
// Raster blocks

int32_t RplCmdRasterHeader(RPL_CMD_CONTEXT* context, uint8_t e, uint8_t colour, int32_t bytes_per_line,
                           int32_t data_length, int32_t lines, int32_t coded, uint8_t bits, int32_t form) {
  if (bytes_per_line > kMaxHeaderSize || lines > kMaxHeaderSize) return kRplBlockTooLarge;
  // Only the value 1 asks for coding here, whereas the line and block headers accept any nonzero
  // value.
  const bool is_coded = coded == 1 && MinRun(context) != 0;
  uint8_t header[14] = {0x1B, 0x69, colour, static_cast<uint8_t>(is_coded ? 1 : 0), bits};
  PutLe16(header + 5, bytes_per_line);
  PutLe16(header + 7, lines);
  int32_t length = 9;
  if (form == 1) {
    // The long form shifts the kind byte from 0 or 1 to 4 or 5 and appends e and the data length.
    header[3] += 4;
    header[9] = e;
    PutLe32(header + 10, data_length);
    length = 14;
  }
  context->coded = is_coded ? 1 : 0;
  context->data_length = data_length;
  // Raw data goes out one line per RplCmdRasterData call, so 8 raw lines take 8 calls; a coded
  // block takes one call of data_length bytes. The header limit keeps the product within 32 bits,
  // as 32767 * 32767 is 1073676289.
  context->raw_size = is_coded ? bytes_per_line * lines : bytes_per_line;
  return Send(context, header, length, kFlagPlain, kRplSendRasterHeader);
}

int32_t RplCmdRasterData(RPL_CMD_CONTEXT* context, const uint8_t* line) {
  // Frees the block buffer for the next block before sending. The bytes stay in place, and
  // data_length, not block_fill, says how many of them go out.
  context->block_fill = 0;
  if (context->coded) {
    // data_length came from the caller of the header, so it is checked against the buffer before
    // that many bytes are read.
    if (context->data_length < 0 || context->data_length > context->block_capacity) return kRplSendRasterData;
    return Send(context, context->block_buffer, context->data_length, kFlagPlain, kRplSendRasterData);
  }
  return Send(context, line, context->raw_size, kFlagPlain, kRplSendRasterData);
}

int32_t RplCmdRasterCode(RPL_CMD_CONTEXT* context, const uint8_t* code, int32_t length) {
  context->block_fill = 0;
  // The header has already announced a coded block of a fixed length, so raw mode or any other
  // length is refused before a byte is sent.
  if (!context->coded || length != context->data_length) return kRplSendRasterData;
  return Send(context, code, length, kFlagPlain, kRplSendRasterData);
}

int32_t RplCmdLineHeader(RPL_CMD_CONTEXT* context, uint8_t colour, int32_t bytes_per_line, int32_t lines,
                         int32_t coded, const uint8_t* source_line) {
  if (bytes_per_line > kMaxHeaderSize || lines > kMaxHeaderSize) return kRplLineTooLarge;
  uint8_t bits = 0;
  // Reads the command table without a null check; both openers set one.
  ReplaceColour(context->command_table, &colour, &bits);
  const bool is_coded = coded != 0 && MinRun(context) != 0;
  // Coding comes before the header is sent, so a line that does not fit is refused with no output.
  // The result is kept for RplCmdLineData.
  if (is_coded) {
    // The coded line must fit the line buffer it is kept in.
    const int32_t length =
        CodeBounded(context, source_line, bytes_per_line, context->line_buffer, context->line_capacity);
    if (length < 0) return kRplLineTooLarge;
    context->coded_line_length = length;
  }
  uint8_t header[9] = {0x1B, 0x69, colour, static_cast<uint8_t>(is_coded ? 1 : 0), bits};
  PutLe16(header + 5, bytes_per_line);
  PutLe16(header + 7, lines);
  context->coded = is_coded ? 1 : 0;
  context->raw_size = bytes_per_line;
  return Send(context, header, sizeof(header), kFlagPlain, kRplSendLineHeader);
}

int32_t RplCmdLineData(RPL_CMD_CONTEXT* context, const uint8_t* line, int32_t use_coded_line) {
  if (!context->coded) return Send(context, line, context->raw_size, kFlagPlain, kRplSendLineData);
  // Sends the code made by RplCmdLineHeader, so it is right only for the line that was passed
  // there as source_line.
  if (use_coded_line)
    return Send(context, context->line_buffer, context->coded_line_length, kFlagPlain, kRplSendLineData);
  // Any other line is coded at the start of the block buffer, which serves as scratch space: lines
  // collected there by RplCompressLine are overwritten, and the fill is set back to 0 afterwards.
  context->block_fill = 0;
  const int32_t length = RplCompressLine(context, line, context->raw_size);
  if (length < 0) return kRplSendLineData;
  context->block_fill = 0;
  return Send(context, context->block_buffer, length, kFlagPlain, kRplSendLineData);
}

int32_t RplCmdBlockHeader(RPL_CMD_CONTEXT* context, uint8_t e, uint8_t colour, int32_t bytes_per_line,
                          int32_t data_length, int32_t lines, int32_t coded) {
  if (bytes_per_line > kMaxHeaderSize || lines > kMaxHeaderSize) return kRplBlockTooLarge;
  uint8_t bits = 0;
  ReplaceColour(context->command_table, &colour, &bits);
  const bool is_coded = coded != 0 && MinRun(context) != 0;
  // Nothing is coded here. The lines must be coded beforehand and data_length be their total: two
  // lines coded to 30 and 12 bytes are announced as 42. RplCmdRasterData or RplCmdRasterCode then
  // sends them.
  uint8_t header[14] = {0x1B, 0x69, colour, static_cast<uint8_t>(is_coded ? 5 : 4), bits};
  PutLe16(header + 5, bytes_per_line);
  PutLe16(header + 7, lines);
  header[9] = e;
  PutLe32(header + 10, data_length);
  context->coded = is_coded ? 1 : 0;
  context->raw_size = bytes_per_line;
  context->data_length = data_length;
  return Send(context, header, sizeof(header), kFlagPlain, kRplSendRasterHeader);
}

int32_t RplCmdCarriageReturn(RPL_CMD_CONTEXT* context) {
  static const uint8_t kCr = 0x0D;
  return Send(context, &kCr, 1, kFlagLineEnd, kRplSendCarriageReturn);
}

// ---------------------------------------------------------------------------
// Page commands

int32_t RplCmdRasterResolution(RPL_CMD_CONTEXT* context) {
  const MwCommandTable* t = context->command_table;
  // The resolutions come from the resource file: none of 0 is divided by.
  if (t->resolution_1 == 0 || t->resolution_2 == 0) return kRplSendD;
  uint8_t command[9] = {0x1B, 0x28, 0x44, 0x04, 0x00};
  // With base 1440, resolution_2 720 and resolution_1 360, the bytes are A0 05 02 04; the quotient
  // for resolution_2 comes first.
  PutLe16(command + 5, t->base_resolution);
  command[7] = static_cast<uint8_t>(t->base_resolution / t->resolution_2);
  command[8] = static_cast<uint8_t>(t->base_resolution / t->resolution_1);
  return Send(context, command, sizeof(command), kFlagPlain, kRplSendD);
}

int32_t RplCmd_m(RPL_CMD_CONTEXT* context) {
  const uint8_t command[6] = {0x1B, 0x28, 0x6D, 0x01, 0x00, context->command_table->command_m};
  return Send(context, command, sizeof(command), kFlagPlain, kRplSendM);
}

int32_t RplCmd_f(RPL_CMD_CONTEXT* context) {
  const MwCommandTable* t = context->command_table;
  // The length is cut to the size of the array, so a larger value in the table cannot read past
  // the string.
  const int32_t n = t->command_string_length < static_cast<int32_t>(sizeof(t->command_string))
                        ? t->command_string_length
                        : static_cast<int32_t>(sizeof(t->command_string));
  if (n <= 0) return 0;
  uint8_t header[6] = {0x1B, 0x28, 0x66, 0, 0, 0x01};
  // The count includes the 01 byte that ends the header: 8 string bytes are announced as 9. Header
  // and string are separate sends with separate failure codes.
  PutLe16(header + 3, n + 1);
  const int32_t r = Send(context, header, sizeof(header), kFlagPlain, kRplSendFHeader);
  return r != 0 ? r : Send(context, t->command_string, n, kFlagPlain, kRplSendFString);
}

int32_t RplCmd_e(RPL_CMD_CONTEXT* context) {
  const uint8_t command[7] = {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, context->command_table->command_e};
  return Send(context, command, sizeof(command), kFlagPlain, kRplSendE);
}

int32_t RplCmd_d(RPL_CMD_CONTEXT* context) {
  static const uint8_t kCommand[6] = {0x1B, 0x28, 0x64, 0x01, 0x00, 0x00};
  return Send(context, kCommand, sizeof(kCommand), kFlagLineEnd, kRplSendDSmall);
}

int32_t RplCmd_K(RPL_CMD_CONTEXT* context, uint8_t v) {
  const uint8_t command[7] = {0x1B, 0x28, 0x4B, 0x02, 0x00, 0x00, v};
  return Send(context, command, sizeof(command), kFlagPlain, kRplSendK);
}

int32_t RplCmdPageSetup(RPL_CMD_CONTEXT* context, int32_t line, int32_t with_move) {
  // The first failure stops the sequence and its status is returned; commands already sent stay
  // sent.
  int32_t r = RplCmdRasterResolution(context);
  if (r == 0) r = RplCmd_m(context);
  if (r == 0) r = RplCmd_f(context);
  if (r == 0) r = RplCmd_e(context);
  if (r == 0 && with_move != 0) r = RplCmdVerticalMoveAndD(context, line);
  return r;
}

uint8_t RplCmdValueE(const RPL_CMD_CONTEXT* context) { return context->command_table->command_e; }

int32_t RplCompressionEnabled(const RPL_CMD_CONTEXT* context) { return MinRun(context) != 0 ? 1 : 0; }

// ---------------------------------------------------------------------------
// Coding

int32_t RplCompressLine(RPL_CMD_CONTEXT* context, const uint8_t* line, int32_t n) {
  if (!context->block_buffer) return -1;
  // The new code goes behind the lines already there and may use only what is left. With 900 of
  // 1008 bytes filled, the room is 108. A line that does not fit gives -1 and leaves block_fill as
  // it was, so the earlier lines remain usable.
  const int32_t length = RplCodeLineInto(context, line, n, context->block_buffer + context->block_fill,
                                         context->block_capacity - context->block_fill);
  if (length > 0) context->block_fill += length;
  return length;
}

// Appends like RplCompressLine, but needs no source line, as the code follows from the length and
// minimum run alone.
int32_t RplWhiteLine(RPL_CMD_CONTEXT* context, int32_t n) {
  if (!context->block_buffer) return -1;
  const int32_t length = RplWhiteLineInto(context, n, context->block_buffer + context->block_fill,
                                          context->block_capacity - context->block_fill);
  if (length > 0) context->block_fill += length;
  return length;
}

// Lets callers give their own buffers for RplCodeLineInto the same size as the block buffer.
int32_t RplBlockCapacity(int64_t S) { return Capacity(S); }

int32_t RplCodeLineInto(const RPL_CMD_CONTEXT* context, const uint8_t* line, int32_t n, uint8_t* buffer,
                        int32_t room) {
  return CodeBounded(context, line, n, buffer, room);
}

int32_t RplWhiteLineInto(const RPL_CMD_CONTEXT* context, int32_t n, uint8_t* buffer, int32_t room) {
  const int32_t m = MinRun(context);
  // The exact size is checked before anything is written, so a refused line leaves the buffer
  // untouched.
  if (m == 0 || !buffer || RplWhiteSize(n, m) > room) return -1;
  return RplWhiteCode(buffer, n, m);
}

int32_t RplRunLengthSize(const RPL_CMD_CONTEXT* context, const uint8_t* source, int32_t n) {
  const int32_t m = MinRun(context);
  return m == 0 ? kNoCoding : RplRunLengthSizeOf(source, n, m);
}
