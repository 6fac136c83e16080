// The simple transform engine through the MW_ operations: the worked band,
// bands and their edges, left offsets, blank lines, the states, the value
// queries, failing allocations, and random pages decoded back into their
// planes, with the inks of a band coded one after another or side by side.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/print_stream_decoder.h"
#include "tests/support/temp_dir.h"
#include "tests/weave/weave_fixture.h"
#include "tools/writers/mwr_builder.h"
#include "weave/mw_engine.h"
#include "weave/mw_status.h"
#include "weave/simple_engine.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace mw_status;

constexpr uint8_t kCode = 0x05;   // input ink code of the first ink
// The decoded commands below show this as c=37. Inks 1 and 3 likewise appear as 33 and 35, each
// 0x20 above its input code.
constexpr uint8_t kColour = 0x25; // its output code

// One shift for each of up to 32 inks. A job is accepted only when the shifts of its inks are
// zero, as JobStartChecks shows.
const uint8_t kZeroShift[32] = {};

// Drives one engine through a job: Start opens it, StartPage also makes the settings a page needs,
// Draw feeds lines, and the recorder keeps what the engine writes, both as single calls and as one
// stream. Tests that open a second job must end the first and clear engine_ themselves.
class SimpleEngineTest : public kolo_test::TempDirTest {
 protected:
  void TearDown() override {
    MW_EndJob(engine_);
    // The failure point outlives a test, so it goes back to 0 before the next one runs.
    weave_test::FailAllocationFrom(0);
  }

  // A job over a resource file with the record; 0 or the status.
  int32_t Start(const mwr::BandRecord& record, int32_t h_size, int16_t inks = 1, int32_t instruction = 8) {
    // The record, the services and the option records are members, so what the engine was given by
    // pointer stays alive as long as the fixture.
    record_ = record;
    const std::string path = weave_test::SaveRecord(File("weave.mwr"), record);
    services_ = std::make_unique<weave_test::Services>(&recorder_, path);
    info_ = MW_PRINTDATA_INFO{h_size, 1000, inks};
    option_ = MW_OPTION{0, kZeroShift, instruction};
    return MW_StartJob(&engine_, &identifier_, &info_, &option_, &value_, services_->Table());
  }
  // A job and a page of the inks given (the record's first codes).
  void StartPage(const mwr::BandRecord& record, int32_t h_size, int32_t bits, int16_t inks = 1,
                 int32_t leftoffset = 0, int8_t form = 0) {
    ASSERT_EQ(Start(record, h_size, inks), 0);
    // Both values have to be set between the job start and the page start: a page without bits per
    // pixel is refused, and so is a change of them once the page is open. The form is set too
    // because a new engine starts with form 1.
    ASSERT_EQ(MW_SetValue(engine_, MW_VALUE_BITLEN, &bits), 0);
    ASSERT_EQ(MW_SetValue(engine_, MW_VALUE_ESCI_FORM, &form), 0);
    ASSERT_EQ(MW_StartPage(engine_, leftoffset, record.input_codes.data()), 0);
  }
  // Lines of one ink each (inks lie h_size apart in the line).
  int32_t Draw(int32_t position, const std::vector<Bytes>& lines, int32_t ink_offset = 0) {
    // The array of line pointers lives only for this call, so the engine must have taken over the
    // lines before MW_DrawData returns.
    std::vector<const uint8_t*> pointers;
    for (const Bytes& l : lines) pointers.push_back(l.data());
    const MW_RASTERDATA data = {pointers.data(), ink_offset, static_cast<int16_t>(lines.size()), position};
    return MW_DrawData(engine_, &data);
  }
  // The handle is the engine record itself, which lets the tests read its fields and, in a few
  // places, set them.
  SIMPLE_ENGINE* Engine() { return static_cast<SIMPLE_ENGINE*>(engine_); }
  kolo_test::PrintStreamDecoder Decoder(int32_t bits, int32_t width, int32_t lines) {
    // The decoder gets both code lists of the record, because the stream carries output codes
    // while planes are asked for by input code.
    return kolo_test::PrintStreamDecoder({bits, width, lines, record_.input_codes, record_.output_codes});
  }

  weave_test::Recorder recorder_;
  std::unique_ptr<weave_test::Services> services_;
  mwr::BandRecord record_;
  MW_IDENTIFIER identifier_ = {0, 0};
  MW_PRINTDATA_INFO info_ = {};
  MW_OPTION option_ = {};
  // The nonzero start values make it visible that a good job start sets both off areas to 0.
  MW_VALUE value_ = {7, 7};
  void* engine_ = nullptr;
};

TEST_F(SimpleEngineTest, TheWorkedBand) {
  struct Case {
    int8_t min_run;
    int8_t form;
    std::vector<Bytes> calls;
  } cases[] = {
      {0, 0,
       {{0x1B, 0x28, 0x24, 0x04, 0x00, 0x08, 0x00, 0x00, 0x00},
        {0x1B, 0x69, kColour, 0x00, 0x01, 0x02, 0x00, 0x02, 0x00},
        {0xF0, 0x0F},
        {0x00, 0x00},
        {0x0D}}},
      {0, 1,
       {{0x1B, 0x28, 0x24, 0x04, 0x00, 0x08, 0x00, 0x00, 0x00},
        {0x1B, 0x69, kColour, 0x04, 0x01, 0x02, 0x00, 0x02, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00},
        {0xF0, 0x0F},
        {0x00, 0x00},
        {0x0D}}},
      // The code of the two rows (3 + 2 bytes) is larger than raw.
      {2, 0,
       {{0x1B, 0x28, 0x24, 0x04, 0x00, 0x08, 0x00, 0x00, 0x00},
        {0x1B, 0x69, kColour, 0x00, 0x01, 0x02, 0x00, 0x02, 0x00},
        {0xF0, 0x0F},
        {0x00, 0x00},
        {0x0D}}},
  };
  for (const Case& c : cases) {
    MW_EndJob(engine_);
    engine_ = nullptr;
    recorder_.Clear();
    StartPage(weave_test::Record(2, c.min_run, {kCode}), 4, 1, 1, 0, c.form);
    // The dots start in byte 1, so at 1 bit per pixel the position command carries 8. Only bytes 1
    // and 2 hold dots in this band, hence a block two bytes wide and two lines high. With a
    // minimum run of 2, F0 0F codes as 01 F0 0F and 00 00 as FF 00, five bytes against four raw.
    ASSERT_EQ(Draw(0, {{0x00, 0xF0, 0x0F, 0x00}, {0, 0, 0, 0}}), 0);
    const uint8_t* row = Engine()->band_buffers[0];
    EXPECT_EQ(Bytes(row, row + 6), (Bytes{0x00, 0xF0, 0x0F, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Engine()->first_data[0][0], 1);
    // One empty byte, two with dots and three empty ones make up the six bytes compared above.
    EXPECT_EQ(Engine()->trailing_zeros[0][0], 3);
    // The white second line leaves its mask at 0, yet its two zero bytes are still sent, because a
    // raw block has one width for its lines.
    EXPECT_EQ(Engine()->row_mask[1], 0u);
    // The calls are compared before the page ends: two lines fill this band, and a full band goes
    // out within the draw.
    EXPECT_EQ(recorder_.calls, c.calls) << int{c.min_run} << " " << int{c.form};
    EXPECT_EQ(MW_EndPage(engine_), 0);
  }
}

TEST_F(SimpleEngineTest, AWhitePageWritesNothing) {
  StartPage(weave_test::Record(64, 2, {kCode}), 16, 2);
  const Bytes white(16, 0);
  // The 200 lines cross three full bands and leave a partial one, so both ways of flushing meet a
  // band without dots.
  for (int32_t line = 0; line < 200; line += 2) ASSERT_EQ(Draw(line, {white, white}), 0);
  EXPECT_EQ(MW_EndPage(engine_), 0);
  // Not even a position, a move down or a carriage return may be written.
  EXPECT_TRUE(recorder_.stream.empty());
}

TEST_F(SimpleEngineTest, BandsMoveDownOnlyWhenTheyHaveDots) {
  StartPage(weave_test::Record(64, 2, {kCode}), 8, 1);
  Bytes dots(8, 0);
  dots[3] = 0x81;
  const Bytes white(8, 0);
  for (int32_t line = 0; line < 128; ++line) ASSERT_EQ(Draw(line, {line == 10 || line == 70 ? dots : white}), 0);
  ASSERT_EQ(MW_EndPage(engine_), 0);
  auto d = Decoder(1, 8, 128);
  d.Decode(recorder_.stream);
  // One dot row (3 coded bytes) and 63 white ones (2 each) code larger
  // than raw.
  EXPECT_EQ(d.Commands(), (std::vector<std::string>{"$ 24", "i c=37 k=0 b=1 w=1 n=64", "CR", "v 64", "$ 24",
                                                    "i c=37 k=0 b=1 w=1 n=64", "CR"}));
  Bytes expected(8 * 128, 0);
  expected[10 * 8 + 3] = expected[70 * 8 + 3] = 0x81;
  EXPECT_EQ(d.Plane(0, kCode), expected);
}

TEST_F(SimpleEngineTest, LeftOffsetsShiftTheStoredLines) {
  StartPage(weave_test::Record(4, 0, {kCode}), 4, 1, 1, 5);
  EXPECT_EQ(Engine()->aligned_offset, 0);
  EXPECT_EQ(Engine()->byte_offset, 0);
  // At 1 bit per pixel an offset of 5 is less than a byte, so it becomes a pure bit shift: 0xFF is
  // split into 0x07 and 0xF8, and the second part needs the byte after it.
  EXPECT_EQ(Engine()->bit_shift, 5);
  ASSERT_EQ(Draw(0, {{0xFF, 0, 0, 0}}), 0);
  const uint8_t* row = Engine()->band_buffers[0];
  EXPECT_EQ(Bytes(row, row + 3), (Bytes{0x07, 0xF8, 0x00}));
  MW_EndJob(engine_);
  engine_ = nullptr;

  StartPage(weave_test::Record(4, 0, {kCode}), 4, 2, 1, 21);
  // Of the 21 pixels, 16 go into the aligned part. The other 5 are 10 bits at 2 bits per pixel,
  // which makes one byte and a shift of 2.
  EXPECT_EQ(Engine()->aligned_offset, 16);
  EXPECT_EQ(Engine()->byte_offset, 1);
  EXPECT_EQ(Engine()->bit_shift, 2);
}

TEST_F(SimpleEngineTest, AJumpInPositionFlushesTheBandsBetween) {
  StartPage(weave_test::Record(64, 2, {kCode}), 4, 1);
  const Bytes dots = {0, 0x10, 0, 0};
  // Ten lines leave the first band partly filled, so the jump has to flush it at its full height
  // before it can skip ahead.
  for (int32_t line = 0; line < 10; line += 2) ASSERT_EQ(Draw(line, {dots, dots}), 0);
  ASSERT_EQ(Draw(200, {dots, dots}), 0);
  // Lines 0-63 went out when line 64 was reached; 64-191 had no dots.
  EXPECT_EQ(Engine()->band_start, 192);
  ASSERT_EQ(MW_EndPage(engine_), 0);
  auto d = Decoder(1, 4, 256);
  d.Decode(recorder_.stream);
  EXPECT_EQ(d.Commands(), (std::vector<std::string>{"$ 8", "i c=37 k=0 b=1 w=1 n=64", "CR", "v 192", "$ 8",
                                                    "i c=37 k=0 b=1 w=1 n=10", "CR"}));
  Bytes expected(4 * 256, 0);
  for (int32_t line : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 200, 201}) expected[line * 4 + 1] = 0x10;
  EXPECT_EQ(d.Plane(0, kCode), expected);
}

TEST_F(SimpleEngineTest, APositionBelowTheCounterFollowsOn) {
  StartPage(weave_test::Record(8, 0, {kCode}), 1, 1);
  ASSERT_EQ(Draw(4, {{1}, {2}}), 0);
  ASSERT_EQ(Draw(5, {{3}}), 0);  // stored as line 6
  EXPECT_EQ(Engine()->line_counter, 7);
  // A negative position is refused instead of being appended.
  EXPECT_EQ(Draw(-1, {{3}}), kSimpleBadDraw);
}

TEST_F(SimpleEngineTest, ThePageEndFlushesThePartialBand) {
  StartPage(weave_test::Record(64, 0, {kCode}), 2, 1);
  for (int32_t line = 0; line < 100; line += 2) ASSERT_EQ(Draw(line, {{0, 1}, {1, 0}}), 0);
  const size_t first_band = recorder_.calls.size();
  ASSERT_EQ(MW_EndPage(engine_), 0);
  // The move past the first band is held back until a later band has something to write, so it is
  // the first call made by the page end. Its amount, 64, is stored with the low byte first.
  EXPECT_EQ(recorder_.calls[first_band], (Bytes{0x1B, 0x28, 0x76, 0x04, 0x00, 64, 0, 0, 0}));
  auto d = Decoder(1, 2, 100);
  d.Decode(recorder_.stream);
  // Of the 100 lines, 36 remain after the first band, and the block is cut to that height. The
  // dots begin in byte 0, so no position command is needed.
  EXPECT_EQ(d.Commands(), (std::vector<std::string>{"i c=37 k=0 b=1 w=2 n=64", "CR", "v 64",
                                                    "i c=37 k=0 b=1 w=2 n=36", "CR"}));
}

TEST_F(SimpleEngineTest, RawBlocksKeepOddWidthsCodedOnesAreEven) {
  StartPage(weave_test::Record(2, 2, {kCode}), 8, 1);
  // Noise of 3 bytes: raw, 3 bytes a line.
  ASSERT_EQ(Draw(0, {{0, 1, 2, 3, 0, 0, 0, 0}, {0, 4, 5, 6, 0, 0, 0, 0}}), 0);
  // Runs of 5: coded, 5 bytes padded to 6.
  ASSERT_EQ(Draw(2, {{7, 7, 7, 7, 7, 0, 0, 0}, {7, 7, 7, 7, 7, 0, 0, 0}}), 0);
  auto d = Decoder(1, 8, 4);
  d.Decode(recorder_.stream);
  // Five sevens and the padding zero code as FC 07 00 00, so the second band takes 8 coded bytes
  // against 10 raw ones. Its width of 6 is the padded one, while the raw first band keeps its 3.
  EXPECT_EQ(d.Commands(), (std::vector<std::string>{"$ 8", "i c=37 k=0 b=1 w=3 n=2", "CR", "v 2",
                                                    "i c=37 k=1 b=1 w=6 n=2", "CR"}));
  EXPECT_EQ(d.Plane(0, kCode), (Bytes{0, 1, 2, 3, 0, 0, 0, 0, 0, 4, 5, 6, 0, 0, 0, 0,  //
                                      7, 7, 7, 7, 7, 0, 0, 0, 7, 7, 7, 7, 7, 0, 0, 0}));
}

TEST_F(SimpleEngineTest, InksWithoutDotsInABandWriteNothing) {
  StartPage(weave_test::Record(2, 2, {1, 2, 3}), 4, 2, 3);
  // Three inks per line, 4 bytes apart; ink 1 is white.
  const Bytes line = {0, 0, 0, 0x30, 0, 0, 0, 0, 0x0C, 0, 0, 0};
  // One line leaves the band of two half full, so nothing is due until the page ends, and the
  // blocks are one line high.
  ASSERT_EQ(Draw(0, {line}, 4), 0);
  ASSERT_EQ(MW_EndPage(engine_), 0);
  auto d = Decoder(2, 4, 2);
  d.Decode(recorder_.stream);
  // Ink 0 starts in the first 4-byte unit: no position, 4 bytes coded.
  EXPECT_EQ(d.Commands(), (std::vector<std::string>{"i c=33 k=1 b=2 w=4 n=1", "CR", "i c=35 k=0 b=2 w=1 n=1", "CR"}));
  // The bytes 00 00 00 30 code as FE 00 00 30, four bytes like the raw ones, so this block also
  // shows that a tie goes to the coded form. The second line was not drawn and stays zero.
  EXPECT_EQ(d.Plane(0, 1), (Bytes{0, 0, 0, 0x30, 0, 0, 0, 0}));
  EXPECT_EQ(d.Plane(0, 3), (Bytes{0x0C, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(SimpleEngineTest, JobStartChecks) {
  const mwr::BandRecord record = weave_test::Record(8, 2, {kCode});
  const std::string path = weave_test::SaveRecord(File("weave.mwr"), record);
  weave_test::Services services(&recorder_, path);
  // The defaults describe a job that would start, so a case names only what it spoils.
  struct Case {
    const char* what;
    int32_t status;
    MW_IDENTIFIER identifier = {0, 0};
    MW_PRINTDATA_INFO info = {4, 10, 1};
    int16_t correction = 0;
    const uint8_t* shift = kZeroShift;
    bool value = true;
    int32_t services = 0;  // 0 the table, 1 none, 2 without entry 7
    bool identifier_null = false;
  };
  // The shift of the second ink is the nonzero one, so the case that uses it has to ask for two
  // inks.
  static const uint8_t kShifted[2] = {0, 1};
  const Case cases[] = {
      {"no identifier", kSimpleNullRecord, {}, {}, 0, kZeroShift, true, 0, true},
      {"no shifts", kSimpleNullRecord, {0, 0}, {4, 10, 1}, 0, nullptr},
      {"h_size 0", kSimpleBadStart, {0, 0}, {0, 10, 1}},
      {"length 0", kSimpleBadStart, {0, 0}, {4, 0, 1}},
      {"33 inks", kSimpleBadStart, {0, 0}, {4, 10, 33}},
      {"a correction", kSimpleBadStart, {0, 0}, {4, 10, 1}, 1},
      {"a shift", kSimpleBadStart, {0, 0}, {4, 10, 2}, 0, kShifted},
      {"no value record", kSimpleBadStart, {0, 0}, {4, 10, 1}, 0, kZeroShift, false},
      {"paper source 1", kSimpleBadStart, {0, 1}, {4, 10, 1}},
      {"no services", kSimpleNullServices, {0, 0}, {4, 10, 1}, 0, kZeroShift, true, 1},
      {"no zero counter", kSimpleMissingService, {0, 0}, {4, 10, 1}, 0, kZeroShift, true, 2},
  };
  for (const Case& c : cases) {
    // Each case works on its own copy of the table, so removing an entry does not reach the cases
    // after it.
    MW_SERVICES table = *services.Table();
    if (c.services == 2) table.count_trailing_zero_bytes = nullptr;
    const MW_OPTION option = {c.correction, c.shift, 8};
    MW_VALUE value = {};
    // The handle starts as an address that is no engine. A refused start must leave it as it was,
    // which shows that nothing half built was handed out.
    void* handle = reinterpret_cast<void*>(this);
    EXPECT_EQ(MW_StartJob(&handle, c.identifier_null ? nullptr : &c.identifier, &c.info, &option,
                          c.value ? &value : nullptr, c.services == 1 ? nullptr : &table),
              c.status)
        << c.what;
    EXPECT_EQ(handle, reinterpret_cast<void*>(this)) << c.what;
  }
  // A good start clears the off areas.
  ASSERT_EQ(Start(record, 4), 0);
  EXPECT_EQ(value_.offarea_top, 0);
  EXPECT_EQ(value_.offarea_bottom, 0);
  EXPECT_EQ(Engine()->esci_form, 1);
  EXPECT_EQ(Engine()->kind, MW_KIND_SIMPLE);
}

TEST_F(SimpleEngineTest, PageStartChecks) {
  const mwr::BandRecord record = weave_test::Record(8, 2, {1, 2});
  const int32_t bits = 1;
  const uint8_t unknown[2] = {1, 9};
  struct Case {
    const char* what;
    bool set_bits;
    int32_t leftoffset;
    const uint8_t* inks;
    int16_t ink_num;
    int32_t status;
  } cases[] = {
      {"no bits per pixel", false, 0, record.input_codes.data(), 2, kSimpleBadPageStart},
      {"a negative left offset", true, -1, record.input_codes.data(), 2, kSimpleBadPageStart},
      {"no ink codes", true, 0, nullptr, 2, kSimpleBadPageStart},
      {"an unknown code", true, 0, unknown, 2, kSimpleUnknownInk},
      {"more inks than codes", true, 0, record.input_codes.data(), 3, kSimpleUnknownInk},
  };
  for (const Case& c : cases) {
    MW_EndJob(engine_);
    engine_ = nullptr;
    // A refused page start leaves the engine in the failed state, where a new page is refused too,
    // so each case needs a job of its own.
    ASSERT_EQ(Start(record, 4, c.ink_num), 0) << c.what;
    if (c.set_bits) {
      ASSERT_EQ(MW_SetValue(engine_, MW_VALUE_BITLEN, &bits), 0);
    }
    EXPECT_EQ(MW_StartPage(engine_, c.leftoffset, c.inks), c.status) << c.what;
    EXPECT_EQ(Engine()->state, kSimpleStateFailed) << c.what;
  }
}

TEST_F(SimpleEngineTest, TheStatesOfAJob) {
  StartPage(weave_test::Record(8, 2, {kCode}), 2, 1);
  const int32_t bits = 2;
  EXPECT_EQ(MW_SetValue(engine_, MW_VALUE_BITLEN, &bits), kSettingState);
  // A second page start without a page end is an error that costs the open page: the engine goes
  // to the failed state.
  EXPECT_EQ(MW_StartPage(engine_, 0, record_.input_codes.data()), kSimplePageStartState);
  EXPECT_EQ(Engine()->state, kSimpleStateFailed);
  EXPECT_EQ(Draw(0, {{1, 1}}), kSimpleDrawState);
  EXPECT_EQ(Engine()->state, kSimpleStateDrawFailed);
  // The draw that was refused above moved the engine to a state of its own, from which one page
  // end is accepted. That leads back to the failed state, where a further page end is refused.
  EXPECT_EQ(MW_EndPage(engine_), 0);
  EXPECT_EQ(Engine()->state, kSimpleStateFailed);
  EXPECT_EQ(MW_EndPage(engine_), kSimplePageEndState);
  MW_EndJob(engine_);
  engine_ = nullptr;

  // A failing draw, a page end, and no new page.
  StartPage(weave_test::Record(8, 2, {kCode}), 2, 1);
  const MW_RASTERDATA no_lines = {nullptr, 0, 1, 0};
  EXPECT_EQ(MW_DrawData(engine_, &no_lines), kSimpleBadDraw);
  // The state is checked before the record. After the failed draw a null record gives the state
  // error, while in a good page it gives kSimpleNullDraw.
  EXPECT_EQ(MW_DrawData(engine_, nullptr), kSimpleDrawState);
  EXPECT_EQ(MW_EndPage(engine_), 0);
  EXPECT_EQ(MW_StartPage(engine_, 0, record_.input_codes.data()), kSimplePageStartState);
  MW_EndJob(engine_);
  engine_ = nullptr;

  // Bad draw records.
  StartPage(weave_test::Record(8, 2, {kCode}), 2, 1);
  EXPECT_EQ(MW_DrawData(engine_, nullptr), kSimpleNullDraw);
  struct Bad {
    int32_t ink_offset;
    int16_t v_size;
    int32_t position;
  } bad[] = {{-1, 1, 0}, {0, 0, 0}, {0, 3, 0}, {0, 1, -1}, {0, 2, 2147483647}};
  const uint8_t line[2] = {0, 1};
  const uint8_t* lines[2] = {line, line};
  // The records break one rule each: a negative ink offset, no lines, three lines where a call
  // takes at most two, a negative position, and a position that leaves no room in int32_t for two
  // more lines.
  for (const Bad& b : bad) {
    // A refused draw changes the state, so it is set back by hand; otherwise the later records
    // would only meet the state check.
    Engine()->state = kSimpleStatePage;
    const MW_RASTERDATA d = {lines, b.ink_offset, b.v_size, b.position};
    EXPECT_EQ(MW_DrawData(engine_, &d), kSimpleBadDraw) << b.ink_offset << " " << b.v_size << " " << b.position;
  }
  // A page left open goes with the job (the sanitizer sees no leak).
}

TEST_F(SimpleEngineTest, ValueSettings) {
  ASSERT_EQ(Start(weave_test::Record(8, 2, {kCode}), 2), 0);
  const int32_t three = 3;
  const int32_t zero = 0;
  const int8_t form_two = 2;
  EXPECT_EQ(MW_SetValue(engine_, MW_VALUE_BITLEN, &three), kSimpleBadBitLength);
  EXPECT_EQ(MW_SetValue(engine_, MW_VALUE_ESCI_FORM, &form_two), kSimpleBadEsciForm);
  EXPECT_EQ(MW_SetValue(engine_, MW_VALUE_UNITRASTER, &zero), kUnitRasterZero);
  EXPECT_EQ(MW_SetValue(engine_, MW_VALUE_UNITRASTER, &three), 0);
  // The page length can be set only while a page is open, so the same value is refused here and
  // accepted after the page start.
  EXPECT_EQ(MW_SetValue(engine_, MW_VALUE_PAGE_LENGTH, &three), kSettingState);
  EXPECT_EQ(MW_SetValue(engine_, MW_VALUE_MINIMUM_LENGTH, &three), kNullSetValue);
  EXPECT_EQ(MW_SetValue(engine_, 55, &three), kNullSetValue);
  EXPECT_EQ(MW_SetValue(engine_, MW_VALUE_BITLEN, nullptr), kNullSetValue);
  const int32_t one = 1;
  ASSERT_EQ(MW_SetValue(engine_, MW_VALUE_BITLEN, &one), 0);
  ASSERT_EQ(MW_StartPage(engine_, 0, record_.input_codes.data()), 0);
  EXPECT_EQ(MW_SetValue(engine_, MW_VALUE_PAGE_LENGTH, &three), 0);
  EXPECT_EQ(Engine()->page_length, 3);
  for (int32_t line = 0; line < 8; line += 2) ASSERT_EQ(Draw(line, {{1, 0}, {1, 0}}), 0);
  // A full band of 8 lines has been drawn by now, and the page length can no longer be changed.
  EXPECT_EQ(MW_SetValue(engine_, MW_VALUE_PAGE_LENGTH, &three), kSettingState);
}

TEST_F(SimpleEngineTest, LayerInkCodes) {
  // The second layer of an ink has the ink's code with 0x80 added, so this record can serve two
  // layers of inks 1 and 2.
  mwr::BandRecord record = weave_test::Record(8, 2, {1, 2, 0x81, 0x82});
  ASSERT_EQ(Start(record, 2, 4), 0);
  const uint8_t base[2] = {1, 2};
  uint8_t out[8] = {};
  MW_LAYERS_INK_CODE v = {2, 2, base, 4, out};
  ASSERT_EQ(MW_GetValue(engine_, MW_VALUE_LAYERS_INK_CODE, &v), 0);
  // The codes come layer by layer: both inks of the first layer, then both of the second.
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{1, 2, 0x81, 0x82}));
  // The code 32 is too high for a base ink and is refused before the record is searched for it.
  const uint8_t high[2] = {1, 32};
  struct Case {
    MW_LAYERS_INK_CODE v;
    int32_t status;
  } cases[] = {
      {{0, 2, base, 0, out}, kSimpleBadLayerNum},
      {{5, 2, base, 10, out}, kSimpleBadLayerNum},
      {{2, 2, base, 3, out}, kSimpleBadLayerInks},
      {{1, 33, base, 33, out}, kSimpleBadLayerInks},
      {{2, 2, nullptr, 4, out}, kSimpleNullLayerArray},
      {{2, 2, base, 4, nullptr}, kSimpleNullLayerArray},
      {{1, 2, high, 2, out}, kSimpleBadBaseInk},
      {{3, 2, base, 6, out}, kSimpleResUnknownCode},
  };
  // The number of codes asked for must be layers times base inks, so 3 fails for two layers of
  // two. Three layers of two pass that check with 6, but the record has no codes for the third
  // layer.
  for (Case& c : cases) EXPECT_EQ(MW_GetValue(engine_, MW_VALUE_LAYERS_INK_CODE, &c.v), c.status);
}

TEST_F(SimpleEngineTest, QueriesOfThePassLogicNeedFlag0x10) {
  StartPage(weave_test::Record(8, 2, {kCode}), 2, 1);
  // Start passes instruction 8, which lacks the flag 0x10. The distinct numbers serve to show
  // afterwards that a refused query left the caller's record alone.
  MW_ZERO_START zero = {11, 12, 13, 14, 15, 16};
  EXPECT_EQ(MW_GetValue(engine_, MW_VALUE_ZERO_STARTJOB, &zero), kSimpleNoLogic);
  EXPECT_EQ(MW_GetValue(engine_, MW_VALUE_ZERO_STARTPAGE, &zero), kSimpleNoLogic);
  int32_t length = 0;
  EXPECT_EQ(MW_GetValue(engine_, MW_VALUE_MINIMUM_LENGTH, &length), kSimpleNoLogic);
  MW_SWITCHING_POSITION switching = {};
  EXPECT_EQ(MW_GetValue(engine_, MW_VALUE_SWITCHING_POSITION, &switching), kSimpleNoLogic);
  const MW_USE_HEAD* head = nullptr;
  EXPECT_EQ(MW_GetValue(engine_, MW_VALUE_USE_HEAD, &head), kSimpleNoHead);
  for (int32_t kind : {2, 3, 4, 5, 9}) EXPECT_EQ(MW_GetValue(engine_, kind, &zero), kApiFullEngineOnly) << kind;
  EXPECT_EQ(zero.CorrectLowerPosition, 11);
  EXPECT_EQ(MW_GetValue(engine_, 50, &zero), kNullGetValue);
  EXPECT_EQ(MW_GetValue(engine_, MW_VALUE_ZERO_STARTJOB, nullptr), kNullGetValue);
}

// A page's lines keep other bits per pixel than the last page's: the band
// buffers follow, though the bytes of a line stay the same.
TEST_F(SimpleEngineTest, APageWithOtherBitsPerPixel) {
  StartPage(weave_test::Record(4, 2, {kCode}), 3, 1);
  ASSERT_EQ(Draw(0, {{0xFF, 0xFF, 0xFF}}), 0);
  ASSERT_EQ(MW_EndPage(engine_), 0);
  const int32_t two = 2;
  ASSERT_EQ(MW_SetValue(engine_, MW_VALUE_BITLEN, &two), 0);
  ASSERT_EQ(MW_StartPage(engine_, 0, record_.input_codes.data()), 0);
  // The stride must follow the new bits per pixel although h_size is still 3: the line bytes plus
  // five more make 8.
  EXPECT_EQ(Engine()->stride, 3 + 4 + 1);
  // The first page's calls are dropped, so the decoder starts at the second page.
  recorder_.Clear();
  ASSERT_EQ(Draw(0, {{0xFF, 0xFF, 0xFF}}), 0);
  ASSERT_EQ(MW_EndPage(engine_), 0);
  auto d = Decoder(2, 3, 1);
  d.Decode(recorder_.stream);
  EXPECT_EQ(d.Plane(0, kCode), (Bytes{0xFF, 0xFF, 0xFF}));
}

TEST_F(SimpleEngineTest, FailingAllocationsLeaveNoHalfBuiltEngine) {
  const mwr::BandRecord record = weave_test::Record(4, 2, {1, 2});
  bool page_failed = false;
  // The failure point moves on by one allocation per round. Early rounds fail in the job start,
  // later ones in the page start, and the last ones should get through both.
  for (int32_t n = 1; n < 40; ++n) {
    const std::string path = weave_test::SaveRecord(File("weave.mwr"), record);
    weave_test::Services services(&recorder_, path);
    MW_SERVICES table = *services.Table();
    table.alloc = weave_test::CountedAlloc;
    const MW_PRINTDATA_INFO info = {4, 100, 2};
    const MW_OPTION option = {0, kZeroShift, 8};
    MW_VALUE value = {};
    void* engine = nullptr;
    weave_test::FailAllocationFrom(n);
    const int32_t started = MW_StartJob(&engine, &identifier_, &info, &option, &value, &table);
    if (started != 0) {
      // A failed job start must leave the handle null, so there is no job to end in this round.
      EXPECT_EQ(engine, nullptr) << n;
      EXPECT_NE(std::string(MwModuleText(started)), "Unknown Error") << n;
      continue;
    }
    const int32_t one = 1;
    ASSERT_EQ(MW_SetValue(engine, MW_VALUE_BITLEN, &one), 0);
    const int32_t page = MW_StartPage(engine, 0, record.input_codes.data());
    if (page != 0) {
      page_failed = true;
      EXPECT_TRUE(page == kSimpleNoBandBuffer || page == kRplNoMemory) << n << " " << page;
      EXPECT_EQ(static_cast<SIMPLE_ENGINE*>(engine)->state, kSimpleStateFailed) << n;
      const uint8_t line[8] = {1, 1, 1, 1, 1, 1, 1, 1};
      const uint8_t* lines[1] = {line};
      // After the failed page start there may be no band buffers, so the draw has to be refused by
      // the state.
      const MW_RASTERDATA d = {lines, 4, 1, 0};
      EXPECT_EQ(MW_DrawData(engine, &d), kSimpleDrawState) << n;
    }
    MW_EndJob(engine);
  }
  // Guards the test itself: without a round that failed in the page start, the checks in that
  // branch would never have run.
  EXPECT_TRUE(page_failed);
}

// A random sparse page of 1 to 3 inks, chosen by `trial`, through the
// engine: every form, left offsets, white lines and ink lines, positions
// that jump. The engine's stream is in the recorder; the planes drawn and
// the page's settings are handed back.
struct RandomPage {
  int32_t bits, h_size, band, leftoffset, lines;
  int8_t min_run;
  int16_t inks;
  std::vector<Bytes> planes;
};

class RandomPageTest : public SimpleEngineTest {
 protected:
  RandomPage Run(int32_t trial) {
    // The seed depends on the trial alone, so running a trial twice draws the same page. The
    // comparison of serial and parallel coding rests on this.
    std::mt19937 random(static_cast<uint32_t>(99 + trial));
    RandomPage p;
    p.bits = 1 + trial % 2;
    p.inks = static_cast<int16_t>(1 + trial % 3);
    p.h_size = 5 + trial % 23;
    p.band = 1 + static_cast<int32_t>(random() % 20);
    // The minimum run lies between -4 and 4, so both variants occur, as does 0, which means no
    // coding.
    p.min_run = static_cast<int8_t>(static_cast<int32_t>(random() % 9) - 4);
    p.leftoffset = trial % 4 == 0 ? static_cast<int32_t>(random() % 40) : 0;
    const int8_t form = static_cast<int8_t>(trial % 2);
    p.lines = 1 + static_cast<int32_t>(random() % 90);
    MW_EndJob(engine_);
    engine_ = nullptr;
    recorder_.Clear();
    StartPage(weave_test::Record(p.band, p.min_run, {3, 1, 2}), p.h_size, p.bits, p.inks, p.leftoffset, form);
    // The function is set in the engine's own table, and only after StartPage, because each trial
    // builds a new engine. No line has been drawn yet, so the whole page is coded with it.
    if (run_tasks_ != nullptr) {
      // As kolocore hands them over at job start.
      Engine()->services.run_tasks = run_tasks_;
      Engine()->services.run_tasks_param = nullptr;
    }
    p.planes.assign(static_cast<size_t>(p.inks), Bytes(static_cast<size_t>(p.lines * p.h_size), 0));
    int32_t line = 0;
    while (line < p.lines) {
      // One or two lines are drawn per call, the most the engine accepts, and never more than the
      // page still has.
      const int32_t count = std::min<int32_t>(p.lines - line, 1 + static_cast<int32_t>(random() % 2));
      std::vector<Bytes> raster;
      for (int32_t j = 0; j < count; ++j) {
        Bytes l(static_cast<size_t>(p.h_size * p.inks), 0);
        for (int32_t k = 0; k < p.inks; ++k) {
          if (random() % 3 == 0) continue;
          const int32_t from = static_cast<int32_t>(random() % p.h_size);
          // The end may equal the start, which leaves the ink white on this line as well. At most
          // it is h_size, so the dots stay within the ink's own bytes.
          const int32_t to = from + static_cast<int32_t>(random() % (p.h_size - from + 1));
          for (int32_t x = from; x < to; ++x) {
            // About half of the bytes are 0x11, so runs worth coding appear between the noise.
            const uint8_t v = random() % 2 ? static_cast<uint8_t>(random()) : 0x11;
            l[static_cast<size_t>(k * p.h_size + x)] = v;
            p.planes[static_cast<size_t>(k)][static_cast<size_t>((line + j) * p.h_size + x)] = v;
          }
        }
        raster.push_back(l);
      }
      EXPECT_EQ(Draw(line, raster, p.h_size), 0) << trial;
      line += count;
      // Now and then the position jumps ahead, possibly to the end of the page. The lines skipped
      // stay zero in the planes, as the engine must treat them as white.
      if (random() % 8 == 0 && line < p.lines) line += static_cast<int32_t>(random() % (p.lines - line + 1));
    }
    EXPECT_EQ(MW_EndPage(engine_), 0) << trial;
    return p;
  }

  MWIF_RUN_TASKS_FUNC run_tasks_ = nullptr;
};

// Random pages decoded back into their planes.
TEST_F(RandomPageTest, RandomPagesDecodeBackIntoTheirPlanes) {
  for (int32_t trial = 0; trial < 60; ++trial) {
    const RandomPage p = Run(trial);
    // The planes as the printer lays them: shifted right by the offset.
    const int32_t shift_bits = p.leftoffset * p.bits;
    // The shift needs its whole bytes plus one for the bits that spill over: an offset of 39 at 1
    // bit per pixel adds 4 + 1 bytes.
    const int32_t width = p.h_size + shift_bits / 8 + 1;
    auto d = Decoder(p.bits, width, p.lines);
    ASSERT_NO_THROW(d.Decode(recorder_.stream)) << trial;
    for (int32_t k = 0; k < p.inks; ++k) {
      Bytes expected(static_cast<size_t>(p.lines * width), 0);
      for (int32_t y = 0; y < p.lines; ++y) {
        for (int32_t x = 0; x < p.h_size * 8; ++x) {
          const uint8_t byte = p.planes[static_cast<size_t>(k)][static_cast<size_t>(y * p.h_size + x / 8)];
          // The expected plane is built bit by bit from the left, without the byte and bit split
          // the engine uses. With an offset of 5, the leftmost bit of a line lands on 0x04 of byte
          // 0.
          if ((byte >> (7 - x % 8)) & 1) {
            const int32_t to = x + shift_bits;
            expected[static_cast<size_t>(y * width + to / 8)] |= static_cast<uint8_t>(0x80 >> (to % 8));
          }
        }
      }
      ASSERT_EQ(d.Plane(0, record_.input_codes[static_cast<size_t>(k)]), expected)
          << "trial " << trial << " ink " << k << " band " << p.band << " m " << int{p.min_run} << " offset "
          << p.leftoffset;
    }
  }
}

// The inks of a band coded side by side (each on a thread of its own, the
// last started first) give the calls of one ink after another, byte for
// byte, coded or raw.
TEST_F(RandomPageTest, InksCodedSideBySideGiveTheCallsOfOneAfterAnother) {
  for (int32_t trial = 0; trial < 60; ++trial) {
    // The function set by the trial before has to go first, or the run meant as the serial one
    // would use threads as well.
    run_tasks_ = nullptr;
    Run(trial);
    // The calls are copied because the next Run clears the recorder.
    const std::vector<Bytes> serial = recorder_.calls;
    run_tasks_ = [](void*, int32_t count, MWIF_TASK_FUNC task, void* context) {
      std::vector<std::thread> threads;
      for (int32_t i = count - 1; i >= 0; --i) threads.emplace_back(task, context, i);
      // Joining before the return is needed: the tasks use the context, and the engine may go on
      // only when the code of the inks is complete.
      for (std::thread& t : threads) t.join();
    };
    Run(trial);
    ASSERT_EQ(recorder_.calls, serial) << "trial " << trial;
  }
}
}  // namespace
