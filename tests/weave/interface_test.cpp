// The MWIF_ exports over a stand-in for kolocore's parameter store: the
// settings they read and the values they write back, the job and page
// decisions, the band steps, the failures, the call trace, and a band
// decoded back into its planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/logger.h"
#include "tests/support/print_stream_decoder.h"
#include "tests/support/temp_dir.h"
#include "tests/weave/weave_fixture.h"
#include "tools/writers/mwr_builder.h"
#include "weave/mw_interface.h"
#include "weave/mw_resource.h"
#include "weave/mwif_exports.h"
#include "weave/simple_engine.h"

namespace {

using Bytes = std::vector<uint8_t>;

// s4's four inks in their buffer order.
const std::vector<uint8_t> kInks = {1, 2, 3, 0};

// The fixture is the calling side of the MWIF_ exports. SetUp fills a store, a resource file and
// the page records; Init points an MWIF_INIT_PARAM at them, and Initialize passes that with
// handle_. Tests edit store_, image_, base_ or hr_codes_ first, then look at the result through
// Written, Engine, ErrorLog or Trace. handle_ survives between calls, so a second Initialize in
// one test meets a running context rather than a new one.
class InterfaceTest : public kolo_test::TempDirTest {
 protected:
  void SetUp() override {
    auto folder = Dir().PathBuffer();
    ASSERT_EQ(logger_.Open(folder.data()), 1);
    record_ = weave_test::Record(128, 2, kInks);
    resource_ = weave_test::SaveRecord(File("weave.mwr"), record_);
    store_ = weave_test::S4LikeStore(2, resource_);
    base_.paper_size_x = 5000;
    base_.paper_size_y = 7000;
    base_.out_group_info_num = 1;
    image_ = IMAGE_INFO{720, 720, 160, 300, 1, 3, nullptr, 3};
    hr_codes_ = {200, 201, 202, 203};
  }
  // Ends whatever context a test leaves open. A test that calls MWIF_Terminate itself has to set
  // handle_ to null afterwards, or the same handle would be terminated twice here.
  void TearDown() override {
    if (handle_) {
      EXPECT_EQ(MWIF_Terminate(handle_, 1), KOLO_OK);
    }
  }

  // The record borrows everything: it holds addresses of fixture members and of their vectors'
  // data. Edits to image_ or base_ made after this call are still seen through it, but hr_codes_
  // must not be reallocated while the record is in use.
  MWIF_INIT_PARAM Init() {
    // Value initialisation zeroes the fields not set below, such as m_repeatModeFlg, which one
    // test later turns on.
    MWIF_INIT_PARAM init = {};
    init.m_getValueParam = &store_;
    init.m_getValueFunc = &weave_test::FakeStore::Get;
    init.inkNum = static_cast<int32_t>(kInks.size());
    init.hr_inkCode = hr_codes_.data();
    init.ht_inkCode = kInks.data();
    init.rasterOut = &weave_test::Recorder::Out;
    init.rasterOutParam = &recorder_;
    init.ht_image_info_num = 1;
    init.ht_conv_info_num = 0;
    init.p_base_info = &base_;
    init.p_image_info = &image_;
    init.message_buffer_size = 2048;
    init.log = &logger_;
    return init;
  }
  // Hands over the address of handle_, so the export can create a context, go on with the present
  // one, or set the handle to null when it fails.
  KOLO_RESULT Initialize() {
    const MWIF_INIT_PARAM init = Init();
    return MWIF_Initialize(&handle_, &init);
  }
  CMwInterface* Context() { return static_cast<CMwInterface*>(handle_); }
  // Goes through Context(), which dereferences the handle, so this is usable only after an
  // Initialize that succeeded.
  SIMPLE_ENGINE* Engine() { return static_cast<SIMPLE_ENGINE*>(Context()->Engine()); }
  // The store is input and output at once: the ids a test presets and the values the interface
  // writes back lie side by side in it.
  std::vector<int32_t> Written(int32_t id) const { return store_.IntsOf(id); }
  // A log file that does not exist reads as empty text, so tests can compare with "" or stream the
  // log into a failure message without a check of their own.
  std::string ErrorLog() const {
    const std::string path = logger_.ErrorLogPath();
    return kolo_test::Exists(path) ? kolo_test::ReadFile(path) : "";
  }
  std::string Trace() const {
    const std::string path = std::string(logger_.FilePrefix()) + "API_MW.log";
    return kolo_test::Exists(path) ? kolo_test::ReadFile(path) : "";
  }
  // The heads and return lines of the trace, each behind its depth's tabs.
  std::vector<std::string> TraceOutline() const {
    std::vector<std::string> outline;
    const std::string text = Trace();
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      // A last line without a newline still counts; at then moves past the end of the text and the
      // loop stops.
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(at, end - at);
      at = end + 1;
      // The tab count is the call depth: "\t[MW_StartJob]" comes out as ">[MW_StartJob]", while a
      // head without tabs is an outer export.
      const size_t tabs = line.find_first_not_of('\t');
      if (tabs == std::string::npos) continue;
      const std::string rest = line.substr(tabs);
      if (rest[0] == '[') outline.push_back(std::string(tabs, '>') + rest);
      // A return line stands one tab deeper than the head it belongs to, so one tab is taken off
      // to show both at the same depth. The prefix test takes " return" as well as " return_code =
      // 0".
      if (rest.rfind(" return", 0) == 0) outline.push_back(std::string(tabs - 1, '>') + rest);
    }
    return outline;
  }

  CLogger logger_;
  mwr::BandRecord record_;
  std::string resource_;
  weave_test::FakeStore store_;
  weave_test::Recorder recorder_;
  BASE_INFO base_ = {};
  IMAGE_INFO image_ = {};
  std::vector<int32_t> hr_codes_;
  // Null means that no context exists. Initialize sets it, and TearDown reads it to decide whether
  // there is anything left to end.
  MWHANDLE handle_ = nullptr;
};

// Sends a page of pseudo-random halftone data through the interface, decodes the recorded print
// stream and compares every ink plane byte for byte, which covers the band slicing, the weave and
// the coding together.
TEST_F(InterfaceTest, ABandComesBackAsItsPlanes) {
  ASSERT_EQ(Initialize(), KOLO_OK) << ErrorLog();
  const int32_t h_size = 40;  // 160 pixels of 2 bits
  EXPECT_EQ(Engine()->printdata.h_size, h_size);
  EXPECT_EQ(Engine()->printdata.length, 300);
  EXPECT_EQ(Engine()->printdata.ink_num, 4);
  EXPECT_EQ(Engine()->esci_form, 0);

  // Halftoned bands as kolocore hands them over: one plane per ink, bands of
  // 101, 99 and 100 lines, a white stretch in the second.
  std::mt19937 random(3);
  const int32_t inks = static_cast<int32_t>(kInks.size());
  // Starts all zero, 300 lines of 40 bytes per ink, so the bytes skipped below are expected to
  // come back as white.
  std::vector<Bytes> planes(kInks.size(), Bytes(300 * h_size, 0));
  struct Band {
    int32_t first;
    int32_t lines;
  };
  // The bands join without a gap: 0 to 100, 101 to 199, 200 to 299. The odd line counts leave a
  // single line over when a band is cut into steps of two, and the second band starts on an odd
  // line.
  for (const Band band : {Band{0, 101}, Band{101, 99}, Band{200, 100}}) {
    const int32_t plane = band.lines * h_size;
    Bytes data(static_cast<size_t>(inks * plane), 0);
    for (int32_t y = 0; y < band.lines; ++y) {
      if (band.first + y > 140 && band.first + y < 170) continue;
      for (int32_t k = 0; k < inks; ++k) {
        // Each ink gets its own margins: ink index 0 fills bytes 0 to 39, index 3 only bytes 15 to
        // 30. Planes that were swapped or shifted would therefore not compare equal.
        for (int32_t x = 5 * k; x < h_size - 3 * k; ++x) {
          // About four bytes in five are zero. The generator has a fixed seed, so the data is the
          // same on each run.
          const auto v = static_cast<uint8_t>(random() % 5 == 0 ? random() : 0);
          // The same byte goes to its place in the band and to its place on the page. For the
          // second band, k = 1, y = 0 and x = 5, that is data[3960 + 5] and planes[1][101 * 40 +
          // 5].
          data[static_cast<size_t>(k * plane + y * h_size + x)] = v;
          planes[static_cast<size_t>(k)][static_cast<size_t>((band.first + y) * h_size + x)] = v;
        }
      }
    }
    // The planes follow each other, so the next ink is a whole plane on. The fourth value is the
    // bytes of one line over all inks, 160 here, which divided by 4 inks gives the 40 bytes from
    // line to line.
    const MWIF_DO_PARAM param = {inks, plane, data.data(), inks * h_size, band.lines, band.first, 0};
    ASSERT_EQ(MWIF_DoMicroWeave(handle_, &param), KOLO_OK) << ErrorLog();
  }
  // A call with no lines, no buffer and the last field set to 1 ends the page without drawing
  // anything.
  const MWIF_DO_PARAM end = {0, 0, nullptr, 0, 0, 0, 1};
  ASSERT_EQ(MWIF_DoMicroWeave(handle_, &end), KOLO_OK);
  // The context is ended before the decoding, so that the recorder holds all the output there will
  // be.
  ASSERT_EQ(MWIF_Terminate(handle_, 1), KOLO_OK);
  handle_ = nullptr;

  kolo_test::PrintStreamDecoder d({2, h_size, 300, record_.input_codes, record_.output_codes});
  d.Decode(recorder_.stream);
  // Equal planes alone would not show that coded blocks were used, so at least one is required.
  EXPECT_GT(d.CodedBlocks(), 0);
  // The decoder is asked by ink code, the source planes lie in buffer order: code 0 is compared
  // with planes[3].
  for (size_t k = 0; k < kInks.size(); ++k) EXPECT_EQ(d.Plane(0, kInks[k]), planes[k]) << "ink " << k;
}

// Checks the page values computed from the settings and stored again. With a paper length of 7000,
// a top of 20 and a bottom of 30, id 2336 is 7000 - 20 - 30 = 6950 and id 2333 is 7000 - 30 =
// 6970; id 2327 keeps the low byte of 0x1234.
TEST_F(InterfaceTest, DerivedValuesAreWrittenBack) {
  store_.Ints(515, {20}).Ints(528, {30}).Ints(2305, {0x1234}).Ints(774, {3});
  ASSERT_EQ(Initialize(), KOLO_OK) << ErrorLog();
  const std::vector<std::pair<int32_t, int32_t>> pairs = {
      {2329, 4},    {2330, 4},    {2331, 4},    {2339, 2880}, {2324, 0},    {2325, 0},
      {2327, 0x34}, {2336, 6950}, {2332, 20},   {2333, 6970}, {2334, 5000}, {2335, 7000},
  };
  // These ids receive two integers, the value and a 1; the three checked after the loop hold a
  // single integer.
  for (const auto& [id, value] : pairs) EXPECT_EQ(Written(id), (std::vector<int32_t>{value, 1})) << id;
  EXPECT_EQ(Written(2318), (std::vector<int32_t>{2880}));
  EXPECT_EQ(Written(2319), (std::vector<int32_t>{4}));
  EXPECT_EQ(Written(2320), (std::vector<int32_t>{4}));
  // The page length includes the top margin.
  EXPECT_EQ(Engine()->printdata.length, 320);
}

// The stored base of 2880 stays if both resolutions divide it: 2880 / 360 = 8 and 2880 / 720 = 4.
// 300 does not divide it, so the base becomes 3600, the least common multiple of 720 and 300,
// giving 12 and 5.
TEST_F(InterfaceTest, TheBaseResolutionCoversBothResolutions) {
  struct Case {
    int32_t x, y;
    int32_t base, per_y, per_x;
  } cases[] = {{720, 360, 2880, 8, 4}, {720, 300, 3600, 12, 5}, {1440, 720, 2880, 4, 2}};
  for (const Case& c : cases) {
    // Id 2318 is set again on each round because Initialize writes the chosen base into it; the
    // 3600 of the second case would otherwise be the third case's input.
    store_.Ints(770, {c.x}).Ints(771, {c.y}).Ints(2318, {2880});
    image_.image_res_y = c.y;
    image_.image_res_x = c.x;
    ASSERT_EQ(Initialize(), KOLO_OK) << c.x << " " << c.y << ErrorLog();
    EXPECT_EQ(Written(2318)[0], c.base) << c.y;
    EXPECT_EQ(Written(2330)[0], c.per_y) << c.y;
    EXPECT_EQ(Written(2331)[0], c.per_x) << c.y;
    EXPECT_EQ(Written(2339)[0], c.base) << c.y;
  }
  // Without a stored base: 2880 for the job, 14400 for the page values.
  store_.Remove(2318).Ints(770, {720}).Ints(771, {720});
  image_.image_res_x = image_.image_res_y = 720;
  ASSERT_EQ(Initialize(), KOLO_OK);
  EXPECT_EQ(Written(2339)[0], 2880);
  // 14400 / 720 = 20, where a stored 2880 gives 4, so the two defaults can be told apart.
  EXPECT_EQ(Written(2319)[0], 20);
}

// Write-back goes only into entries that exist with a matching shape. The single integer in 2324
// cannot take a pair and stays -5, the removed 2332 is not created, and 2333 still gets its pair.
TEST_F(InterfaceTest, ValuesAreWrittenOnlyWhereTheyFit) {
  store_.Ints(2324, {-5}).Raw(2325, 1, {9, 9, 9, 9, 9, 9, 9, 9}).Remove(2332).Ints(2319, {});
  ASSERT_EQ(Initialize(), KOLO_OK);
  EXPECT_EQ(Written(2324), (std::vector<int32_t>{-5}));
  EXPECT_FALSE(store_.Has(2332));
  EXPECT_EQ(Written(2333), (std::vector<int32_t>{7000, 1}));
}

// The width is scaled before it is turned into bytes. 101 pixels halved are 51, which is 102 bits
// or 13 bytes; 160 pixels doubled are 640 bits or 80 bytes. The c in the remarks agrees with ten
// times the printer resolution over the image resolution: 7200 / 600 = 12, 7200 / 800 = 9.
TEST_F(InterfaceTest, TheScaleFromImageToPrinterPixels) {
  struct Case {
    int32_t printer_x, image_x, size_x;
    KOLO_RESULT result;
    int32_t h_size;  // at 2 bits per pixel
  } cases[] = {
      {360, 720, 101, KOLO_OK, 13},            // halved, rounded up: 51 pixels
      {720, 600, 160, KOLO_OK, 40},            // c = 12: scale 1
      {1440, 720, 160, KOLO_OK, 80},           // scale 2
      {720, 800, 160, KOLO_ERR_INTERNAL, 0},   // c = 9
      {720, 0, 160, KOLO_ERR_INTERNAL, 0},     // no image resolution
  };
  for (const Case& c : cases) {
    store_.Ints(770, {c.printer_x});
    image_.image_res_x = c.image_x;
    image_.image_size_x = c.size_x;
    EXPECT_EQ(Initialize(), c.result) << c.printer_x << "/" << c.image_x;
    if (c.result == KOLO_OK) {
      EXPECT_EQ(Engine()->printdata.h_size, c.h_size) << c.printer_x << "/" << c.image_x;
    } else {
      // The first refused case meets the context left by the three accepted ones, so a failing
      // Initialize has to drop a live context and clear the handle, not just leave a null one
      // alone.
      EXPECT_EQ(handle_, nullptr);
    }
  }
}

// Each entry spoils one setting: an empty list removes the id, another list replaces its value.
// All of them must fail without leaving a context.
TEST_F(InterfaceTest, MissingOrUnusableSettings) {
  const std::vector<std::pair<int32_t, std::vector<int32_t>>> broken = {
      {770, {}}, {771, {}},  {770, {0}}, {771, {-720}}, {512, {}}, {513, {}}, {515, {}}, {512, {0}},
      {513, {0}}, {1568, {}}, {791, {}}, {528, {}}, {774, {}}, {2305, {}},
  };
  for (const auto& [id, values] : broken) {
    // The whole store is copied, since Initialize may write values back before it fails; restoring
    // only the spoilt id could let one case influence the next.
    weave_test::FakeStore saved = store_;
    if (values.empty()) {
      store_.Remove(id);
    } else {
      store_.Ints(id, values);
    }
    ASSERT_EQ(Initialize(), KOLO_ERR_INTERNAL) << id;
    EXPECT_EQ(handle_, nullptr) << id;
    store_ = saved;
  }
  // A line beyond 32-bit sizes.
  image_.image_size_x = 2000000000;
  // 2,000,000,000 pixels of 16 bits are 4,000,000,000 bytes, more than a signed 32-bit size can
  // hold.
  store_.Ints(1568, {16});
  EXPECT_EQ(Initialize(), KOLO_ERR_INTERNAL);
  image_.image_size_x = 160;
  store_.Ints(1568, {2});
  // No resource path at all; then one naming a file without the record.
  store_.Remove(266);
  EXPECT_EQ(Initialize(), KOLO_ERR_PARAM);
  store_.Text(264, mwr::FileBuilder().Value(1, {1}).Save(File("empty.mwr")));
  // The module's own status sits in the low bits under 0x7F200000, and the log line prints that
  // status in decimal.
  EXPECT_EQ(Initialize(), 0x7F200000u | 704);
  // The log is compared as a whole, so this also shows that none of the failures above wrote a
  // line to it.
  EXPECT_EQ(ErrorLog(), "MW : Simple Trandform Resource Module Error(704)\n");
  // Optional settings.
  store_.Text(266, resource_).Remove(814).Remove(777).Remove(2318);
  // Id 264 still names the file without the record, so success here also means that 266 is
  // preferred when both are present.
  ASSERT_EQ(Initialize(), KOLO_OK);
}

// A zero count is read as one, unlike a missing id 791, which fails. The four inks times one layer
// and one group leave ink_num at 4.
TEST_F(InterfaceTest, ZeroLayersAndZeroOutGroupsMeanOne) {
  store_.Ints(791, {0});
  base_.out_group_info_num = 0;
  ASSERT_EQ(Initialize(), KOLO_OK) << ErrorLog();
  EXPECT_EQ(Engine()->printdata.ink_num, 4);
}

// A second Initialize on a live handle compares settings: unchanged ones start just a page, a
// changed ink count ends the job and starts another. The order of the engine calls in the trace is
// the evidence, so tracing is switched on before the first call.
TEST_F(InterfaceTest, ARunningJobGoesOnUnlessASettingChanged) {
  logger_.AddLevel(4);
  const MWIF_DO_PARAM end = {0, 0, nullptr, 0, 0, 0, 1};
  ASSERT_EQ(Initialize(), KOLO_OK);
  ASSERT_EQ(MWIF_DoMicroWeave(handle_, &end), KOLO_OK);
  ASSERT_EQ(Initialize(), KOLO_OK);  // the same settings: a page only
  ASSERT_EQ(MWIF_DoMicroWeave(handle_, &end), KOLO_OK);
  hr_codes_.pop_back();
  // The record keeps a pointer to this vector, so it has to live as long as init is used.
  const std::vector<uint8_t> three = {1, 2, 3};
  MWIF_INIT_PARAM init = Init();
  init.inkNum = 3;
  init.ht_inkCode = three.data();
  ASSERT_EQ(MWIF_Initialize(&handle_, &init), KOLO_OK);  // the ink count changed
  ASSERT_EQ(MWIF_DoMicroWeave(handle_, &end), KOLO_OK);
  store_.Ints(777, {1});
  ASSERT_EQ(MWIF_Initialize(&handle_, &init), KOLO_OK);  // banner mode: no page
  std::vector<std::string> calls;
  for (const std::string& line : TraceOutline())
    if (line.rfind(">[MW_StartJob]", 0) == 0 || line.rfind(">[MW_EndJob]", 0) == 0 ||
        line.rfind(">[MW_StartPage]", 0) == 0)
      calls.push_back(line.substr(1));
  // The first pair is the first Initialize, the lone page the second, and the end, start and page
  // the third. The banner-mode call adds nothing.
  EXPECT_EQ(calls, (std::vector<std::string>{"[MW_StartJob]", "[MW_StartPage]", "[MW_StartPage]", "[MW_EndJob]",
                                             "[MW_StartJob]", "[MW_StartPage]"}));
  // The repeat-mode flag counts as a setting.
  init.m_repeatModeFlg = 1;
  ASSERT_EQ(MWIF_Initialize(&handle_, &init), KOLO_OK);
  EXPECT_NE(Trace().rfind("[MW_EndJob]"), std::string::npos);
  EXPECT_EQ(TraceOutline().back(), " return_code = 0");
}

// A band of 5 lines goes to the engine as 2, 2 and 1 lines; with 4 inks
// in 400 bytes a line is 100 bytes on.
TEST_F(InterfaceTest, BandsAreDrawnTwoLinesAtATime) {
  logger_.AddLevel(4);
  ASSERT_EQ(Initialize(), KOLO_OK);
  Bytes data(500 * 4, 0);
  const MWIF_DO_PARAM param = {4, 50, data.data(), 400, 5, 10, 0};
  ASSERT_EQ(MWIF_DoMicroWeave(handle_, &param), KOLO_OK);
  const std::string trace = Trace();
  std::vector<std::string> draws;
  for (size_t at = trace.find("[MW_DrawData]"); at != std::string::npos; at = trace.find("[MW_DrawData]", at + 1)) {
    const size_t end = trace.find("return_code", at);
    // Each piece runs from a call's head up to its return line, so a search in one draw cannot
    // find another draw's values.
    draws.push_back(trace.substr(at, end - at));
  }
  ASSERT_EQ(draws.size(), 3u);
  // Builds a buffer address the way the trace prints it, in hexadecimal with an h behind it.
  auto address = [&](size_t offset) {
    char text[40];
    std::snprintf(text, sizeof(text), "%" PRIxPTR "h", reinterpret_cast<uintptr_t>(data.data() + offset));
    return std::string(text);
  };
  EXPECT_NE(draws[0].find("p_buffers[0] = " + address(0)), std::string::npos) << draws[0];
  EXPECT_NE(draws[0].find("p_buffers[1] = " + address(100)), std::string::npos) << draws[0];
  // The newline is part of the search text, so that 50 does not also match a value such as 500.
  EXPECT_NE(draws[0].find("next_ink_offset = 50\n"), std::string::npos);
  EXPECT_NE(draws[0].find("v_size = 2\n"), std::string::npos);
  EXPECT_NE(draws[0].find("v_position = 10\n"), std::string::npos);
  EXPECT_NE(draws[1].find("v_position = 12\n"), std::string::npos);
  EXPECT_NE(draws[2].find("p_buffers[0] = " + address(400)), std::string::npos) << draws[2];
  EXPECT_NE(draws[2].find("v_size = 1\n"), std::string::npos);
  EXPECT_NE(draws[2].find("v_position = 14\n"), std::string::npos);
  EXPECT_EQ(draws[2].find("p_buffers[1]"), std::string::npos);
}

// A null handle or record is a parameter error, while bad contents are internal errors or carry
// the engine's status. TearDown still expects the context to end normally after all of them.
TEST_F(InterfaceTest, BandAndExportFailures) {
  const MWIF_DO_PARAM end = {0, 0, nullptr, 0, 0, 0, 1};
  EXPECT_EQ(MWIF_DoMicroWeave(nullptr, &end), KOLO_ERR_PARAM);
  EXPECT_EQ(MWIF_MoveDown(nullptr, 1, 0), KOLO_ERR_PARAM);
  EXPECT_EQ(MWIF_Terminate(nullptr, 1), KOLO_ERR_PARAM);
  EXPECT_EQ(MWIF_Initialize(nullptr, nullptr), KOLO_ERR_PARAM);
  ASSERT_EQ(Initialize(), KOLO_OK);
  EXPECT_EQ(MWIF_DoMicroWeave(handle_, nullptr), KOLO_ERR_PARAM);
  Bytes data(400, 0);
  // The distance between lines is the line bytes divided by the ink count, so a count of zero or
  // below has to be refused before that division.
  const MWIF_DO_PARAM no_inks = {0, 0, data.data(), 400, 2, 0, 0};
  EXPECT_EQ(MWIF_DoMicroWeave(handle_, &no_inks), KOLO_ERR_INTERNAL);
  const MWIF_DO_PARAM negative = {-4, 0, data.data(), 400, 2, 0, 0};
  EXPECT_EQ(MWIF_DoMicroWeave(handle_, &negative), KOLO_ERR_INTERNAL);
  const MWIF_DO_PARAM nothing = {4, 10, data.data(), 40, 0, 0, 0};
  EXPECT_EQ(MWIF_DoMicroWeave(handle_, &nothing), KOLO_OK);
  // The first failing step ends the band; its status is in the error log.
  const MWIF_DO_PARAM before_page = {4, 10, data.data(), 40, 4, -2, 0};
  EXPECT_EQ(MWIF_DoMicroWeave(handle_, &before_page), 0x7F200000u | 616);
  // Four lines would be two steps, yet the log holds one entry: the second step was not tried.
  EXPECT_EQ(ErrorLog(), "MW : Simple Trandform Module Error(616)\n");
  // A live handle gets another code than the null one above, which shows the handle is checked
  // first.
  EXPECT_EQ(MWIF_MoveDown(handle_, 2, 0), KOLO_ERR_INTERNAL);
}

TEST_F(InterfaceTest, TheWeaveResourceIsUnpackedOnce) {
  logger_.AddLevel(4);
  Bytes content = {0xAB, 0xB0, 0xA0};
  // The repeating values bring the content to 3003 bytes.
  for (int i = 0; i < 3000; ++i) content.push_back(static_cast<uint8_t>(i % 7));
  store_.Text(266, mwr::FileBuilder()
                       .Value(768, mwr::BandRecordBytes(record_))
                       .Value(256, mwr::Compress(content))
                       .Save(File("woven.mwr")));
  ASSERT_EQ(Initialize(), KOLO_OK) << ErrorLog();
  const MWIF_DO_PARAM end = {0, 0, nullptr, 0, 0, 0, 1};
  ASSERT_EQ(MWIF_DoMicroWeave(handle_, &end), KOLO_OK);
  ASSERT_EQ(Initialize(), KOLO_OK);
  const std::vector<std::string> outline = TraceOutline();
  const std::vector<std::string> first(outline.begin(), outline.begin() + 15);
  // One head, then seven engine calls with a head and a return line each, make the 15 entries. The
  // weave data is unpacked before the job starts.
  EXPECT_EQ(first, (std::vector<std::string>{
                       "[MWIF_Initialize]",
                       ">[MW_GetResourceDataSize]",
                       "> return_code = 0",
                       ">[MW_DecompressResource]",
                       "> return_code = 0",
                       ">[MW_StartJob]",
                       "> return_code = 0",
                       ">[MW_SetValue]",
                       "> return_code = 0",
                       ">[MW_SetValue]",
                       "> return_code = 0",
                       ">[MW_GetValue]",
                       "> return_code = 0",
                       ">[MW_StartPage]",
                       "> return_code = 0",
                   }));
  EXPECT_EQ(outline[15], " return_code = 0");
  // The outline covers both pages, so a count of one means the second page used the data already
  // unpacked.
  EXPECT_EQ(std::count(outline.begin(), outline.end(), ">[MW_DecompressResource]"), 1);

  // A container the decompressor refuses fails the page start.
  ASSERT_EQ(MWIF_Terminate(handle_, 1), KOLO_OK);
  // Without this the next Initialize would get the ended handle instead of making a new context,
  // whose page start reads the altered file.
  handle_ = nullptr;
  Bytes plain = mwr::Compress(content);
  plain[4] = 0;
  store_.Text(266, mwr::FileBuilder().Value(768, mwr::BandRecordBytes(record_)).Value(256, plain).Save(File("x.mwr")));
  EXPECT_EQ(Initialize(), 0x7F200000u | 532);
  EXPECT_EQ(ErrorLog(), "MW : Decompress Module Error(532)\n");
}

// The sample file's weave: unpacked at the first page and kept in the
// cache, where the Resource Module reads it.
TEST_F(InterfaceTest, TheSampleWeaveIsUnpackedIntoTheCache) {
  logger_.AddLevel(4);
  store_.Text(266, KOLO_S4_MWR);
  ASSERT_EQ(Initialize(), KOLO_OK) << ErrorLog();
  const std::vector<std::string> outline = TraceOutline();
  const auto decompress = std::find(outline.begin(), outline.end(), ">[MW_DecompressResource]");
  // The search result has to be checked before decompress[1] is read. That next entry is the
  // call's own return line, as no other call is nested in it.
  ASSERT_NE(decompress, outline.end());
  EXPECT_EQ(decompress[1], "> return_code = 0");
  const MW_IDENTIFIER id = {0, 0};
  MwResource* resource = nullptr;
  // The resource is built with the running engine's services, so it is created while the context
  // is open and destroyed before TearDown ends it.
  ASSERT_EQ(MwResourceCreate(&resource, &id, &Engine()->services, 0x18), 0);
  EXPECT_EQ(resource->logic->patterns[0].nozzle_pitch, 4);
  MwResourceDestroy(resource);
}

// Level 2 alone writes no trace and leaves the depth at 0. With 4 added, the text itself is
// checked: indentation per depth, decimal hr_inkCode values, two-digit hexadecimal ht_inkCode
// values and nested records.
TEST_F(InterfaceTest, TheTraceFollowsLevelBit4) {
  logger_.AddLevel(2);
  ASSERT_EQ(Initialize(), KOLO_OK);
  EXPECT_EQ(Trace(), "");
  EXPECT_EQ(Context()->Trace().Depth(), 0);
  ASSERT_EQ(MWIF_Terminate(handle_, 1), KOLO_OK);
  handle_ = nullptr;

  logger_.AddLevel(4);
  ASSERT_EQ(Initialize(), KOLO_OK);
  ASSERT_EQ(MWIF_Terminate(handle_, 1), KOLO_OK);
  handle_ = nullptr;
  std::vector<std::string> outline = TraceOutline();
  ASSERT_GE(outline.size(), 4u);
  // MW_EndJob ends with a bare " return", while the export around it reports a code.
  EXPECT_EQ(std::vector<std::string>(outline.end() - 4, outline.end()),
            (std::vector<std::string>{"[MWIF_Terminate]", ">[MW_EndJob]", "> return", " return_code = 0"}));
  const std::string trace = Trace();
  EXPECT_NE(trace.find("\t\t inkNum = 4\n\t\t hr_inkCode = 200 201 202 203 \n\t\t ht_inkCode = 01 02 03 00 \n"),
            std::string::npos);
  // The job records one level deeper, inside the record's dump.
  EXPECT_NE(trace.find("\t\t ht_conv_info_num = 0\n\t\t p_base_info\n\t\t\t paper_size_id = 0\n"
                       "\t\t\t paper_size_x = 5000\n"),
            std::string::npos);
  EXPECT_NE(trace.find("\t\t\t\t image_size_x = 160\n"), std::string::npos);
  EXPECT_NE(trace.find("\t\t p_conv_info == NULL\n\t\t log = "), std::string::npos);
  EXPECT_NE(trace.find("\t\t kind = ESCi_FORM\n\t\t ESC i Form  = 0\n"), std::string::npos);
  EXPECT_NE(trace.find("\t\t kind = LAYERS_INK_CODE\n\t\t in_layer_num = 1\n"), std::string::npos);
  EXPECT_NE(trace.find("\t\t p_out_layers_ink = 01 02 03 00 \n"), std::string::npos);
  EXPECT_NE(trace.find("\t\t\t h_size = 40\n\t\t\t length = 300\n\t\t\t ink num = 4\n"), std::string::npos);

  // A failing page start writes no return line; the next context starts at
  // depth 0.
  const size_t before = outline.size();
  store_.Remove(770);
  EXPECT_EQ(Initialize(), KOLO_ERR_INTERNAL);
  outline = TraceOutline();
  // Exactly one new entry, the head: the missing setting is found before any engine call is made.
  ASSERT_EQ(outline.size(), before + 1);
  EXPECT_EQ(outline.back(), "[MWIF_Initialize]");
}

}  // namespace
