// The band record of key 768: its fields, and records that are broken or
// shorter than their fields.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/weave/weave_fixture.h"
#include "tools/writers/mwr_builder.h"
#include "weave/mw_status.h"
#include "weave/simple_res.h"

#ifndef KOLO_S4_MWR
#error "KOLO_S4_MWR names the generated microweave resource"
#endif

namespace {

using Bytes = std::vector<uint8_t>;
using namespace mw_status;

// Services keeps a pointer to the recorder, so recorder_ is declared first and is destroyed last.
class SimpleResTest : public kolo_test::TempDirTest {
 protected:
  // Saves the record under key 768 in a new file and opens it through a new services table. The
  // old services_ object goes away on each call, so a holder from an earlier call has to be closed
  // before the next one.
  int32_t Open(const Bytes& record, SIMPLE_RES_HOLDER** holder) {
    const std::string path = mwr::FileBuilder().Value(768, record).Save(File("weave.mwr"));
    services_ = std::make_unique<weave_test::Services>(&recorder_, path);
    return SimpleResOpen(holder, services_->Table());
  }
  weave_test::Recorder recorder_;
  std::unique_ptr<weave_test::Services> services_;
};

TEST_F(SimpleResTest, TheRecordsFieldsAndCodes) {
  // 0x40 is the band height 64, 0x03 the minimum run, and 0x02 0x00 the code count 2, low byte
  // first. The two input codes follow, then the two output codes: 12 header bytes and 2 * 2 code
  // bytes make 16.
  const Bytes record = {0x01, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x03,
                        0x02, 0x00, 0x05, 0x06, 0x15, 0x16};
  SIMPLE_RES_HOLDER* holder = nullptr;
  ASSERT_EQ(Open(record, &holder), 0);
  EXPECT_EQ(SimpleResBandHeight(holder), 64);
  EXPECT_EQ(SimpleResMinimumRun(holder), 3);
  const SIMPLE_RES_CODES codes = SimpleResCodeTable(holder);
  ASSERT_EQ(codes.count, 2);
  EXPECT_EQ(Bytes(codes.input_codes, codes.input_codes + 2), (Bytes{0x05, 0x06}));
  EXPECT_EQ(Bytes(codes.output_codes, codes.output_codes + 2), (Bytes{0x15, 0x16}));
  // Code 6 is the second input code; 7 is not among the input codes.
  EXPECT_EQ(SimpleResCheckCode(holder, 6), 0);
  EXPECT_EQ(SimpleResCheckCode(holder, 7), kSimpleResUnknownCode);
  SimpleResClose(holder, services_->Table());
}

TEST_F(SimpleResTest, BrokenRecordsAreRefused) {
  mwr::BandRecord good = weave_test::Record(64, 3, {5, 6});
  // Each change works on a fresh copy of the good record, so a case has one defect and its status
  // belongs to that defect alone.
  auto with = [&](auto change) {
    mwr::BandRecord r = good;
    change(&r);
    return mwr::BandRecordBytes(r);
  };
  const Bytes full = mwr::BandRecordBytes(good);
  // A count of 0 or below is expected to give the out-of-memory status, not the bad-record one;
  // 0x8000 is -32768 as a signed 16-bit number. A count of 3 over two codes of each kind asks for
  // 6 code bytes where 4 are present.
  struct Case {
    const char* what;
    Bytes record;
    int32_t status;
  } cases[] = {
      {"version 2", with([](mwr::BandRecord* r) { r->version = 2; }), kSimpleResBadRecord},
      {"second byte 1", with([](mwr::BandRecord* r) { r->second = 1; }), kSimpleResBadRecord},
      {"no codes", with([](mwr::BandRecord* r) { r->input_codes.clear(), r->output_codes.clear(); }),
       kSimpleResNoMemory},
      {"a negative count", with([](mwr::BandRecord* r) { r->code_count = 0x8000; }), kSimpleResNoMemory},
      {"band height 0", with([](mwr::BandRecord* r) { r->band_height = 0; }), kSimpleResBandHeight},
      {"band height -1", with([](mwr::BandRecord* r) { r->band_height = -1; }), kSimpleResBandHeight},
      {"band height beyond a header", with([](mwr::BandRecord* r) { r->band_height = 32768; }),
       kSimpleResBandHeight},
      {"more codes than bytes", with([](mwr::BandRecord* r) { r->code_count = 3; }), kSimpleResBadRecord},
      {"output codes cut short", Bytes(full.begin(), full.end() - 1), kSimpleResBadRecord},
      {"header cut short", Bytes(full.begin(), full.begin() + 11), kSimpleResBadRecord},
      {"one byte", Bytes{1}, kSimpleResBadRecord},
  };
  for (const Case& c : cases) {
    SIMPLE_RES_HOLDER* holder = nullptr;
    EXPECT_EQ(Open(c.record, &holder), c.status) << c.what;
    // A refused record leaves the holder null, so there is nothing to close.
    EXPECT_EQ(holder, nullptr) << c.what;
  }
  // The largest band height is taken.
  SIMPLE_RES_HOLDER* holder = nullptr;
  // 32768 is refused above, so these two values pin the limit from both sides.
  ASSERT_EQ(Open(with([](mwr::BandRecord* r) { r->band_height = 32767; }), &holder), 0);
  SimpleResClose(holder, services_->Table());
}

TEST_F(SimpleResTest, AFileWithoutTheRecord) {
  // Key 700 makes a valid file that lacks key 768. Open() can't be used here, as it writes that
  // key every time.
  const std::string path = mwr::FileBuilder().Value(700, {1}).Save(File("weave.mwr"));
  weave_test::Services services(&recorder_, path);
  SIMPLE_RES_HOLDER* holder = nullptr;
  EXPECT_EQ(SimpleResOpen(&holder, services.Table()), kSimpleResMissing);
  // A path with no file behind it gives the same status as a file without the key.
  weave_test::Services no_file(&recorder_, File("missing.mwr"));
  EXPECT_EQ(SimpleResOpen(&holder, no_file.Table()), kSimpleResMissing);
}

}  // namespace

namespace {

// The generated sample printer's band record: bands of 128 lines, minimum
// run 2, the four halftone inks each on a nozzle row of its own.
TEST(SampleBandRecordTest, TheS4ResourceHoldsItsBandRecord) {
  const mwr::BandRecord r = mwr::ReadBandRecord(KOLO_S4_MWR);
  EXPECT_EQ(r.band_height, 128);
  EXPECT_EQ(r.min_run, 2);
  EXPECT_EQ(r.input_codes, (Bytes{1, 2, 3, 0}));
  // Stops the test on a wrong size, because the loop below indexes four codes.
  ASSERT_EQ(r.output_codes.size(), 4u);
  for (size_t i = 0; i < 4; ++i)
    for (size_t j = i + 1; j < 4; ++j) EXPECT_NE(r.output_codes[i], r.output_codes[j]);
}

}  // namespace
