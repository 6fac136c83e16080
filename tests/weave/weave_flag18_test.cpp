// The simple transform engine with the pass logic (instruction 0x18) on the
// sample printer's microweave file: its value queries, and a printer
// stream byte for byte the same as without it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/weave/weave_fixture.h"
#include "tools/writers/even_weave.h"
#include "weave/mw_engine.h"
#include "weave/mw_status.h"
#include "weave/simple_engine.h"

#ifndef KOLO_S4_MWR
#error "KOLO_S4_MWR names the generated microweave resource"
#endif

namespace {

using namespace mw_status;
using Bytes = std::vector<uint8_t>;

const uint8_t kZeroShift[32] = {};

// What the interface does with key 256 when it opens the file: the cache
// keeps the decompressed copy.
void UnpackWeave(CMwResourceCache& cache) {
  int32_t size = 0;
  auto* packed = static_cast<uint8_t*>(cache.Load(MW_RESOURCE_KEY_WEAVE, &size));
  ASSERT_NE(packed, nullptr);
  int32_t unpacked_size = 0;
  ASSERT_EQ(MW_GetResourceDataSize(packed, size, &unpacked_size), 0);
  void* unpacked = CMwResourceCache::NewData(unpacked_size);
  MW_SERVICES services;
  MwFillServices(&services);
  ASSERT_EQ(MW_DecompressResource(packed, size, static_cast<uint8_t*>(unpacked), unpacked_size, nullptr, &services),
            0);
  cache.Release(packed);
  ASSERT_EQ(cache.Store(MW_RESOURCE_KEY_WEAVE, unpacked, unpacked_size), KOLO_OK);
}

class Flag18Test : public kolo_test::TempDirTest {
 protected:
  void TearDown() override { MW_EndJob(engine_); }

  // A job of 4 inks of h_size 16 bytes on 1000 lines over the sample file,
  // or over its band record and the given weave.
  int32_t Start(int32_t instruction, const weave_writer::Resource* weave = nullptr) {
    MW_EndJob(engine_);
    engine_ = nullptr;
    recorder_.Clear();
    record_ = mwr::ReadBandRecord(KOLO_S4_MWR);
    if (weave) {
      services_ = std::make_unique<weave_test::Services>(&recorder_, weave_test::SaveRecord(File("w.mwr"), record_));
      const Bytes copy = weave_writer::OnePiece(*weave).bytes;
      void* data = CMwResourceCache::NewData(static_cast<int32_t>(copy.size()));
      std::copy(copy.begin(), copy.end(), static_cast<uint8_t*>(data));
      services_->Cache().Store(MW_RESOURCE_KEY_WEAVE, data, static_cast<int32_t>(copy.size()));
    } else {
      services_ = std::make_unique<weave_test::Services>(&recorder_, KOLO_S4_MWR);
      UnpackWeave(services_->Cache());
    }
    option_ = MW_OPTION{0, kZeroShift, instruction};
    return MW_StartJob(&engine_, &identifier_, &info_, &option_, &value_, services_->Table());
  }
  int32_t StartPage(int32_t instruction, const weave_writer::Resource* weave = nullptr) {
    int32_t r = Start(instruction, weave);
    const int32_t bits = 2;
    if (r == 0) r = MW_SetValue(engine_, MW_VALUE_BITLEN, &bits);
    if (r == 0) r = MW_StartPage(engine_, 3, record_.input_codes.data());
    return r;
  }
  // Lines whose dots move across the page, every ink apart.
  void DrawPage() {
    Bytes line(4 * 16);
    for (int32_t y = 0; y < info_.length; y += 2) {
      std::vector<const uint8_t*> lines;
      Bytes second(line.size());
      for (Bytes* l : {&line, &second}) {
        std::fill(l->begin(), l->end(), 0);
        for (int32_t ink = 0; ink < 4; ++ink)
          if ((y / 7 + ink) % 3 != 0) (*l)[ink * 16 + (y / 3 + ink) % 16] = static_cast<uint8_t>(0x41 + y % 190);
        lines.push_back(l->data());
      }
      const MW_RASTERDATA data = {lines.data(), 16, 2, y};
      ASSERT_EQ(MW_DrawData(engine_, &data), 0) << y;
    }
    ASSERT_EQ(MW_EndPage(engine_), 0);
  }

  weave_test::Recorder recorder_;
  std::unique_ptr<weave_test::Services> services_;
  mwr::BandRecord record_;
  MW_IDENTIFIER identifier_ = {0, 0};
  MW_PRINTDATA_INFO info_ = {16, 1000, 4};
  MW_OPTION option_ = {};
  MW_VALUE value_ = {7, 7};
  void* engine_ = nullptr;
};

TEST_F(Flag18Test, TheSampleFileHoldsTheSampleWeave) {
  weave_test::Recorder recorder;
  weave_test::Services services(&recorder, KOLO_S4_MWR);
  UnpackWeave(services.Cache());
  void* data = nullptr;
  int32_t size = 0;
  services.Cache().Lookup(MW_RESOURCE_KEY_WEAVE, &data, &size);
  const Bytes copy(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  EXPECT_EQ(copy, weave_writer::OnePiece(weave_writer::S4Weave()).bytes);
}

TEST_F(Flag18Test, ValueQueriesOnTheSampleWeave) {
  ASSERT_EQ(Start(0x18), 0);
  MW_ZERO_START z = {-1, -1, -1, -1, -1, -1};
  ASSERT_EQ(MW_GetValue(engine_, MW_VALUE_ZERO_STARTJOB, &z), 0);
  EXPECT_EQ(z.Upper, 1);      // a top method
  EXPECT_EQ(z.Lower, 1);      // an end method
  EXPECT_EQ(z.AutoLower, 0);  // no slot-3 pattern
  EXPECT_EQ(z.StartRaster, 0);
  const MW_USE_HEAD* head = nullptr;
  ASSERT_EQ(MW_GetValue(engine_, MW_VALUE_USE_HEAD, &head), 0);
  ASSERT_EQ(head->num, 1);
  EXPECT_EQ(head->p_enable[0], 1);
  int32_t minimum = 0;
  EXPECT_EQ(MW_GetValue(engine_, MW_VALUE_MINIMUM_LENGTH, &minimum), kQueryState);

  const int32_t bits = 2;
  ASSERT_EQ(MW_SetValue(engine_, MW_VALUE_BITLEN, &bits), 0);
  ASSERT_EQ(MW_StartPage(engine_, 0, record_.input_codes.data()), 0);
  ASSERT_EQ(MW_GetValue(engine_, MW_VALUE_MINIMUM_LENGTH, &minimum), 0);
  EXPECT_EQ(minimum, 133);
  // On 1000 lines the end phase's first pass stands on line 4 + 64 * 15 +
  // 17 + 17 = 998: the lower start is the line before it, raised to even.
  z = MW_ZERO_START{};
  ASSERT_EQ(MW_GetValue(engine_, MW_VALUE_ZERO_STARTPAGE, &z), 0);
  EXPECT_EQ(z.CorrectLowerPosition, 998);
  EXPECT_EQ(z.PositioningGap, 0);  // the end passes go on from the steady ones
  MW_SWITCHING_POSITION s = {};
  ASSERT_EQ(MW_GetValue(engine_, MW_VALUE_SWITCHING_POSITION, &s), 0);
  ASSERT_EQ(s.num, 2);
  EXPECT_EQ(s.p_switching_position[0], 0);
  EXPECT_EQ(s.p_switching_position[1], 998);
  const int32_t unit = 5;
  ASSERT_EQ(MW_SetValue(engine_, MW_VALUE_UNITRASTER, &unit), 0);
  ASSERT_EQ(MW_GetValue(engine_, MW_VALUE_ZERO_STARTPAGE, &z), 0);
  EXPECT_EQ(z.CorrectLowerPosition, 995);  // 997 to the nearest multiple of 5

  // A shorter page than the weave allows, then one it plans.
  const int32_t too_short = 132;
  EXPECT_EQ(MW_SetValue(engine_, MW_VALUE_PAGE_LENGTH, &too_short), kPageLengthShort);
  const int32_t length = 2000;
  ASSERT_EQ(MW_SetValue(engine_, MW_VALUE_PAGE_LENGTH, &length), 0);
  ASSERT_EQ(MW_GetValue(engine_, MW_VALUE_ZERO_STARTPAGE, &z), 0);
  // 2000 - 5 = 64 * 31 + 11: the end phase starts a whole cycle on.
  EXPECT_EQ(z.CorrectLowerPosition, 1985);  // 1988 - 1 to the nearest multiple of 5
}

TEST_F(Flag18Test, TheStreamIsTheSameAsWithoutThePassLogic) {
  ASSERT_EQ(StartPage(8), 0);
  DrawPage();
  const Bytes plain = recorder_.stream;
  ASSERT_GT(plain.size(), 1000u);
  ASSERT_EQ(StartPage(0x18), 0);
  DrawPage();
  EXPECT_EQ(recorder_.stream, plain);
  // And page after page.
  ASSERT_EQ(MW_StartPage(engine_, 3, record_.input_codes.data()), 0);
  recorder_.Clear();
  DrawPage();
  EXPECT_EQ(recorder_.stream, plain);
}

TEST_F(Flag18Test, AnInkTheLayoutDoesNotName) {
  weave_writer::Resource weave = weave_writer::S4Weave();
  weave_writer::LogicEntry& e = weave.logic[0];
  e.logic_flags = {0x40};
  // The page's inks are the band record's output codes 2, 1, 0 and 3.
  e.layout_codes = {2, 1, 0};
  e.layout_inks = {2, 1, 0};
  e.layout_offsets = {0, 0, 0};
  EXPECT_EQ(StartPage(0x18, &weave), kLogicUnknownInk);
  EXPECT_EQ(static_cast<SIMPLE_ENGINE*>(engine_)->state, kSimpleStateFailed);
  e.layout_codes.push_back(3);
  e.layout_inks.push_back(3);
  e.layout_offsets.push_back(0);
  EXPECT_EQ(StartPage(0x18, &weave), 0);
}

}  // namespace
