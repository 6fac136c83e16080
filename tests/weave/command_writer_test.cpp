// The printer command writer: exact command bytes, the vertical
// bookkeeping, raster headers in both forms, coding into its buffers, and
// the status of every refused send.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "weave/mw_status.h"
#include "weave/rpl_command.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Every send with its flag; after `accept` sends each one is refused.
struct Sends {
  // Copies of the bytes, so a writer may reuse its buffer after the send.
  std::vector<Bytes> bytes;
  std::vector<int32_t> flags;
  // Compared with the number of sends recorded so far, not with those since it was set; the
  // default amounts to no limit.
  int32_t accept = 1 << 30;
  int32_t result = 1;  // what an accepted send answers
};

// A refused send answers 0 and leaves no record, so the size of bytes counts accepted sends only.
int32_t RecordSend(MW_RASTER_OUT* out, const uint8_t* bytes, int32_t length, int32_t flag) {
  auto* s = static_cast<Sends*>(out->rasterOutParam);
  if (static_cast<int32_t>(s->bytes.size()) >= s->accept) return 0;
  s->bytes.emplace_back(bytes, bytes + length);
  s->flags.push_back(flag);
  return s->result;
}

// Routes the writer's output into sends_ and closes whichever contexts a test opened.
class CommandWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // services_ has no initialiser, so it is filled first and the two raster fields are replaced
    // afterwards.
    MwFillServices(&services_);
    out_.rasterOutParam = &sends_;
    services_.raster_out = RecordSend;
    services_.raster_out_record = &out_;
  }
  // Most tests open only one of the two contexts, so each close function is also called with a
  // null pointer.
  void TearDown() override {
    RplCmdCloseSimple(simple_);
    RplCmdCloseForResource(full_);
  }
  // m is the minimum run for coding, where 0 turns coding off, and S is the block size in bytes
  // that sets the buffer capacity.
  RPL_CMD_CONTEXT* Simple(int32_t m, int32_t S = 64) {
    EXPECT_EQ(RplCmdOpenSimple(&simple_, &services_, m), 0);
    EXPECT_EQ(RplCmdStartPage(simple_, S, 4), 0);
    return simple_;
  }
  // The context keeps referring to table_, so a test may change a field after opening and see the
  // effect in the next command.
  RPL_CMD_CONTEXT* Full(int32_t S = 16, int32_t count = 2) {
    EXPECT_EQ(RplCmdOpenForResource(&full_, &services_, &table_, S, count), 0);
    return full_;
  }
  Bytes Last() const { return sends_.bytes.empty() ? Bytes{} : sends_.bytes.back(); }

  MW_SERVICES services_;
  MW_RASTER_OUT out_ = {};
  Sends sends_;
  MwCommandTable table_ = {};
  RPL_CMD_CONTEXT* simple_ = nullptr;
  RPL_CMD_CONTEXT* full_ = nullptr;
};

TEST_F(CommandWriterTest, VerticalMovesAreRelativeToTheLastLineSent) {
  RPL_CMD_CONTEXT* c = Simple(2);
  EXPECT_EQ(RplCmdVerticalMove(c, 0), 0);
  EXPECT_TRUE(sends_.bytes.empty());
  EXPECT_EQ(RplCmdVerticalMove(c, 64), 0);
  // Repeating the target sends nothing, which is why one send is expected after two calls.
  EXPECT_EQ(RplCmdVerticalMove(c, 64), 0);
  ASSERT_EQ(sends_.bytes.size(), 1u);
  EXPECT_EQ(Last(), (Bytes{0x1B, 0x28, 0x76, 0x04, 0x00, 0x40, 0x00, 0x00, 0x00}));
  EXPECT_EQ(RplCmdVerticalMove(c, 60), 0);
  // 60 - 64 = -4, sent as a 32-bit little-endian two's complement number.
  EXPECT_EQ(Last(), (Bytes{0x1B, 0x28, 0x76, 0x04, 0x00, 0xFC, 0xFF, 0xFF, 0xFF}));
  // A pending move goes out once in place of the difference.
  RplCmdAddPendingMove(c, 7);
  EXPECT_EQ(RplCmdVerticalMove(c, 60), 0);
  EXPECT_EQ(Last(), (Bytes{0x1B, 0x28, 0x76, 0x04, 0x00, 0x07, 0x00, 0x00, 0x00}));
  EXPECT_EQ(RplCmdVerticalMove(c, 60), 0);
  EXPECT_EQ(sends_.bytes.size(), 3u);
  // Sends an explicit move of 0, even though an ordinary move with no difference is dropped, and
  // leaves last_line as it was.
  EXPECT_EQ(RplCmdVerticalZero(c), 0);
  EXPECT_EQ(Last(), (Bytes{0x1B, 0x28, 0x76, 0x04, 0x00, 0, 0, 0, 0}));
  EXPECT_EQ(c->last_line, 60);
  // Taken without sending; a new page starts from line 0.
  RplCmdNoteVerticalPosition(c, 90);
  RplCmdAdvanceLastLine(c, 10);
  EXPECT_EQ(c->last_line, 100);
  EXPECT_EQ(RplCmdStartPage(c, 64, 4), 0);
  EXPECT_EQ(c->last_line, 0);
}

TEST_F(CommandWriterTest, HorizontalPositionsAndCarriageReturn) {
  RPL_CMD_CONTEXT* c = Simple(2);
  EXPECT_EQ(RplCmdHorizontalPosition(c, 0), 0);
  EXPECT_TRUE(sends_.bytes.empty());
  // A negative position is refused before any send; the flags at the end show just two sends.
  EXPECT_EQ(RplCmdHorizontalPosition(c, -1), mw_status::kRplNegativePosition);
  EXPECT_EQ(RplCmdHorizontalPosition(c, 0x1234), 0);
  EXPECT_EQ(Last(), (Bytes{0x1B, 0x28, 0x24, 0x04, 0x00, 0x34, 0x12, 0x00, 0x00}));
  EXPECT_EQ(RplCmdCarriageReturn(c), 0);
  EXPECT_EQ(Last(), Bytes{0x0D});
  // The position goes out with flag 0 and the carriage return with flag 1.
  EXPECT_EQ(sends_.flags, (std::vector<int32_t>{0, 1}));
}

TEST_F(CommandWriterTest, RasterHeadersInBothForms) {
  RPL_CMD_CONTEXT* c = Simple(2);
  // The short form has 9 bytes. It carries neither the data size, 4 here, nor the second argument.
  EXPECT_EQ(RplCmdRasterHeader(c, 0, 0x21, 2, 4, 2, 0, 1, 0), 0);
  EXPECT_EQ(Last(), (Bytes{0x1B, 0x69, 0x21, 0x00, 0x01, 0x02, 0x00, 0x02, 0x00}));
  EXPECT_EQ(RplCmdRasterHeader(c, 9, 0x21, 2, 4, 2, 0, 1, 1), 0);
  // The long form sets bit 2 of the fourth byte and appends the second argument and the data size
  // as 32 bits.
  EXPECT_EQ(Last(), (Bytes{0x1B, 0x69, 0x21, 0x04, 0x01, 0x02, 0x00, 0x02, 0x00, 0x09, 0x04, 0x00, 0x00, 0x00}));
  EXPECT_EQ(RplCmdRasterHeader(c, 0, 0x22, 300, 77, 128, 1, 2, 1), 0);
  // The fourth byte is 4 for the long form plus 1 for coded data. Width 300 is 0x012C and the 128
  // lines are 0x0080, both low byte first.
  EXPECT_EQ(Last(), (Bytes{0x1B, 0x69, 0x22, 0x05, 0x02, 0x2C, 0x01, 0x80, 0x00, 0x00, 0x4D, 0x00, 0x00, 0x00}));
  // raw_size is the uncoded size, 38400, and does not depend on the coded size of 77.
  EXPECT_EQ(c->raw_size, 300 * 128);
  // Width and line count are each refused at 32768, one more than a signed 16-bit number holds.
  EXPECT_EQ(RplCmdRasterHeader(c, 0, 0x22, 32768, 0, 1, 0, 2, 0), mw_status::kRplBlockTooLarge);
  EXPECT_EQ(RplCmdRasterHeader(c, 0, 0x22, 1, 0, 32768, 0, 2, 0), mw_status::kRplBlockTooLarge);
}

TEST_F(CommandWriterTest, RasterDataSendsTheBlockOrTheLine) {
  RPL_CMD_CONTEXT* c = Simple(2);
  const Bytes line = {1, 2, 3, 3, 3, 3};
  // The line codes to a literal of two bytes (0x01, 1, 2) and a run of four (0xFD, 3), which makes
  // 5 bytes. A control byte of 0xFD is -3 and stands for 1 + 3 copies.
  ASSERT_EQ(RplCompressLine(c, line.data(), 6), 5);
  // Six zeros become the run 0xFB, 0, as -5 stands for six copies; the block then holds 5 + 2 = 7
  // bytes.
  ASSERT_EQ(RplWhiteLine(c, 6), 2);
  EXPECT_EQ(c->block_fill, 7);
  ASSERT_EQ(RplCmdRasterHeader(c, 0, 0x21, 6, 7, 2, 1, 1, 0), 0);
  // After a coded header the collected block is sent and emptied, so the line pointer may be null.
  EXPECT_EQ(RplCmdRasterData(c, nullptr), 0);
  EXPECT_EQ(Last(), (Bytes{0x01, 1, 2, 0xFD, 3, 0xFB, 0}));
  EXPECT_EQ(c->block_fill, 0);
  ASSERT_EQ(RplCmdRasterHeader(c, 0, 0x21, 6, 12, 2, 0, 1, 0), 0);
  // After an uncoded header one call sends one line of 6 bytes, although the header announced two
  // lines.
  EXPECT_EQ(RplCmdRasterData(c, line.data()), 0);
  EXPECT_EQ(Last(), line);
}

TEST_F(CommandWriterTest, WithoutMinimumRunNothingIsCoded) {
  RPL_CMD_CONTEXT* c = Simple(0);
  const Bytes line(8, 5);
  // The largest 32-bit value makes coding look longer than any raw line, so a comparison of sizes
  // picks the raw form.
  EXPECT_EQ(RplRunLengthSize(c, line.data(), 8), 2147483647);
  EXPECT_EQ(RplCompressLine(c, line.data(), 8), -1);
  EXPECT_EQ(RplWhiteLine(c, 8), -1);
  EXPECT_EQ(RplCompressionEnabled(c), 0);
  ASSERT_EQ(RplCmdRasterHeader(c, 0, 0x21, 8, 8, 1, 1, 1, 1), 0);
  // Coded data was asked for, yet bit 0 stays clear and only the long-form bit is set.
  EXPECT_EQ(Last()[3], 0x04);
}

TEST_F(CommandWriterTest, CodingNeverWritesPastItsBuffer) {
  // A block of 4 bytes has room for 4 + 0 + 1; with minimum run 1 every
  // byte of noise costs two.
  RPL_CMD_CONTEXT* c = Simple(1, 4);
  ASSERT_EQ(c->block_capacity, 5);
  const Bytes noise = {1, 2, 3, 4};
  // Four separate bytes would need 4 * 2 = 8 bytes, more than the 5 available, and a refused line
  // must leave the block as it was.
  EXPECT_EQ(RplCompressLine(c, noise.data(), 4), -1);
  EXPECT_EQ(c->block_fill, 0);
  const Bytes flat = {7, 7, 7, 7};
  EXPECT_EQ(RplCompressLine(c, flat.data(), 4), 2);
  EXPECT_EQ(RplCompressLine(c, flat.data(), 4), 2);
  // Two flat lines fill 4 of the 5 bytes; a white line needs 2 more and is refused whole, with no
  // partial write.
  EXPECT_EQ(RplWhiteLine(c, 4), -1);
  EXPECT_EQ(c->block_fill, 4);
  // A page of larger blocks gets larger buffers; a smaller one keeps them.
  ASSERT_EQ(RplCmdStartPage(c, 300, 4), 0);
  // Both expected capacities agree with S + S / 128 + 1, which for 300 gives 303.
  EXPECT_EQ(c->block_capacity, 300 + 2 + 1);
  ASSERT_EQ(RplCmdStartPage(c, 8, 4), 0);
  EXPECT_EQ(c->block_capacity, 303);
}

TEST_F(CommandWriterTest, PageCommandsOfTheFullEngine) {
  table_.command_e = 0x11;
  table_.command_m = 0x22;
  table_.base_resolution = 2880;
  table_.resolution_1 = 720;
  table_.resolution_2 = 360;
  const char text[] = "abc";
  std::memcpy(table_.command_string, text, 3);
  table_.command_string_length = 3;
  RPL_CMD_CONTEXT* c = Full();
  // The order of the commands matters as much as their bytes, so the whole list is compared. The 5
  // passed here comes back as the vertical move near the end.
  ASSERT_EQ(RplCmdPageSetup(c, 5, 1), 0);
  const std::vector<Bytes> expected = {
      {0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x0B, 8, 4},
      {0x1B, 0x28, 0x6D, 0x01, 0x00, 0x22},
      {0x1B, 0x28, 0x66, 0x04, 0x00, 0x01},
      {'a', 'b', 'c'},
      {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x11},
      {0x1B, 0x28, 0x76, 0x04, 0x00, 0x05, 0x00, 0x00, 0x00},
      {0x1B, 0x28, 0x64, 0x01, 0x00, 0x00},
  };
  EXPECT_EQ(sends_.bytes, expected);
  // Only the last command of the setup carries flag 1.
  EXPECT_EQ(sends_.flags, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(RplCmd_K(c, 2), 0);
  EXPECT_EQ(Last(), (Bytes{0x1B, 0x28, 0x4B, 0x02, 0x00, 0x00, 0x02}));
  EXPECT_EQ(RplCmdValueE(c), 0x11);

  // An empty string sends nothing; a resolution of 0 is not divided by.
  sends_.bytes.clear();
  // The open context sees this change through its pointer to table_.
  table_.command_string_length = 0;
  EXPECT_EQ(RplCmd_f(c), 0);
  EXPECT_TRUE(sends_.bytes.empty());
  table_.resolution_2 = 0;
  EXPECT_EQ(RplCmdRasterResolution(c), mw_status::kRplSendD);
  EXPECT_TRUE(sends_.bytes.empty());
}

TEST_F(CommandWriterTest, LineAndBlockHeadersReplaceColourCodes) {
  const uint8_t codes[] = {0x05, 0x06};
  const uint8_t replacements[] = {0x45, 0x46};
  // The pair maps 0x05 to 0x45 and 0x06 to 0x46; 0x07 is left out on purpose of the later header,
  // which must keep its code.
  const MwCommandPair pair = {2, codes, replacements};
  table_.min_run = 2;
  table_.bits_per_pixel_byte = 2;
  table_.command_pair = &pair;
  table_.command_flags = kMwCommandReplaceCodes;
  RPL_CMD_CONTEXT* c = Full(8);
  const Bytes line = {9, 9, 9, 9, 9, 9, 9, 9};
  ASSERT_EQ(RplCmdLineHeader(c, 0x06, 8, 1, 1, line.data()), 0);
  // The fifth byte is 3 for a replaced code, while the unreplaced 0x07 below shows the configured
  // 2.
  EXPECT_EQ(Last(), (Bytes{0x1B, 0x69, 0x46, 0x01, 0x03, 0x08, 0x00, 0x01, 0x00}));
  ASSERT_EQ(RplCmdLineData(c, nullptr, 1), 0);
  // 0xF9 is -7, a run of eight copies, so the line of eight nines takes two bytes.
  EXPECT_EQ(Last(), (Bytes{0xF9, 9}));
  // The header decides what counts as line data: after a coded one the raw line is not sent, even
  // with a last argument of 0. After the uncoded header below, the same call sends the raw line.
  ASSERT_EQ(RplCmdLineData(c, line.data(), 0), 0);
  EXPECT_EQ(Last(), (Bytes{0xF9, 9}));
  ASSERT_EQ(RplCmdLineHeader(c, 0x07, 8, 1, 0, nullptr), 0);
  EXPECT_EQ(Last(), (Bytes{0x1B, 0x69, 0x07, 0x00, 0x02, 0x08, 0x00, 0x01, 0x00}));
  ASSERT_EQ(RplCmdLineData(c, line.data(), 0), 0);
  EXPECT_EQ(Last(), line);
  ASSERT_EQ(RplCmdBlockHeader(c, 3, 0x05, 8, 30, 4, 1), 0);
  EXPECT_EQ(Last(), (Bytes{0x1B, 0x69, 0x45, 0x05, 0x03, 0x08, 0x00, 0x04, 0x00, 0x03, 30, 0, 0, 0}));
  // A width of 32768 gives the line status here, and a line count of 32768 gives the block status
  // next.
  EXPECT_EQ(RplCmdLineHeader(c, 0x05, 32768, 1, 0, nullptr), mw_status::kRplLineTooLarge);
  EXPECT_EQ(RplCmdBlockHeader(c, 0, 0x05, 8, 0, 32768, 0), mw_status::kRplBlockTooLarge);
}

TEST_F(CommandWriterTest, ARefusedSendGivesTheCommandsCode) {
  // Nonzero resolutions and a nonempty string are needed so that ESC ( D and ESC ( f reach the
  // send; otherwise they would end before it.
  table_.resolution_1 = table_.resolution_2 = 1;
  table_.command_string_length = 1;
  RPL_CMD_CONTEXT* s = Simple(2);
  RPL_CMD_CONTEXT* f = Full();
  using namespace mw_status;
  struct Case {
    const char* what;
    // Each case receives both contexts and uses the one its command belongs to; lambdas without
    // captures convert to this plain function pointer.
    int32_t (*send)(RPL_CMD_CONTEXT* simple, RPL_CMD_CONTEXT* full);
    int32_t status;
  } cases[] = {
      {"vertical move", [](RPL_CMD_CONTEXT* c, RPL_CMD_CONTEXT*) { return RplCmdVerticalMove(c, 3); }, kRplSendVertical},
      {"zero move", [](RPL_CMD_CONTEXT* c, RPL_CMD_CONTEXT*) { return RplCmdVerticalZero(c); }, kRplSendVerticalZero},
      {"position", [](RPL_CMD_CONTEXT* c, RPL_CMD_CONTEXT*) { return RplCmdHorizontalPosition(c, 8); },
       kRplSendHorizontal},
      {"header", [](RPL_CMD_CONTEXT* c, RPL_CMD_CONTEXT*) { return RplCmdRasterHeader(c, 0, 1, 1, 1, 1, 0, 1, 0); },
       kRplSendRasterHeader},
      {"data",
       [](RPL_CMD_CONTEXT* c, RPL_CMD_CONTEXT*) {
         static const uint8_t kByte = 0;
         return RplCmdRasterData(c, &kByte);
       },
       kRplSendRasterData},
      {"carriage return", [](RPL_CMD_CONTEXT* c, RPL_CMD_CONTEXT*) { return RplCmdCarriageReturn(c); },
       kRplSendCarriageReturn},
      {"ESC ( D", [](RPL_CMD_CONTEXT*, RPL_CMD_CONTEXT* c) { return RplCmdRasterResolution(c); }, kRplSendD},
      {"ESC ( m", [](RPL_CMD_CONTEXT*, RPL_CMD_CONTEXT* c) { return RplCmd_m(c); }, kRplSendM},
      {"ESC ( f", [](RPL_CMD_CONTEXT*, RPL_CMD_CONTEXT* c) { return RplCmd_f(c); }, kRplSendFHeader},
      {"ESC ( e", [](RPL_CMD_CONTEXT*, RPL_CMD_CONTEXT* c) { return RplCmd_e(c); }, kRplSendE},
      {"ESC ( d", [](RPL_CMD_CONTEXT*, RPL_CMD_CONTEXT* c) { return RplCmd_d(c); }, kRplSendDSmall},
      {"ESC ( K", [](RPL_CMD_CONTEXT*, RPL_CMD_CONTEXT* c) { return RplCmd_K(c, 1); }, kRplSendK},
      {"line header", [](RPL_CMD_CONTEXT*, RPL_CMD_CONTEXT* c) { return RplCmdLineHeader(c, 1, 1, 1, 0, nullptr); },
       kRplSendLineHeader},
  };
  for (const Case& c : cases) {
    // With accept at 0 even the first send is refused, and nothing is recorded during the loop.
    sends_.accept = 0;
    EXPECT_EQ(c.send(s, f), c.status) << c.what;
  }
  // A refused move keeps the last line.
  EXPECT_EQ(s->last_line, 0);
  // Only the low byte of the answer tells success.
  sends_.accept = 1 << 30;
  // 0x100 is nonzero but its low byte is 0, so the send is recorded and still counts as refused.
  sends_.result = 0x100;
  EXPECT_EQ(RplCmdCarriageReturn(s), kRplSendCarriageReturn);
  // The string of ESC ( f fails on its own.
  sends_.result = 1;
  // One more send is allowed than recorded so far: the command header passes and the string after
  // it is refused.
  sends_.accept = static_cast<int32_t>(sends_.bytes.size()) + 1;
  EXPECT_EQ(RplCmd_f(f), kRplSendFString);
}

}  // namespace
