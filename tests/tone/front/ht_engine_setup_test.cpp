// The engine set-up: the records a new engine is made from (over the
// generated s4 print-mode information and over stores filled case by case),
// the option values and their size rules, the white-print values, and the
// re-initialisation check.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/page/prt_info_set.h"
#include "core/params/param_ids.h"
#include "tests/core/s4_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/tone/front/htif_test_support.h"
#include "tone/front/ht_interface.h"
#include "tone/front/ht_param_ids.h"
#include "tone/front/htif_exports.h"
#include "tools/resgen/s4_print_modes.h"
#include "tools/writers/tdff_builder.h"

namespace {

using htif_test::BindFake;
using htif_test::Engine;
using htif_test::ErrorLog;
using htif_test::Page;
using htif_test::Setup;
using htif_test::Store;

// Makes halftone engines through HTIF_Initialize against a fake engine and checks the records,
// option blocks and white-print values that reach it. S4Setup takes its settings from the
// generated print-mode information, while HtSetup fills a Store that the cases edit before the
// call. BindFake also starts the fake's counts and recorded values over, so it is called again
// wherever a case counts engines. The handle carries state between calls: initialising with a live
// handle re-initialises that instance, so a case that wants a new one terminates the old handle
// and sets it to null first.
const std::vector<int32_t> kInks = {200, 201, 202, 203};
const std::vector<int32_t> kRgbTag = {0, 1, 2, 3};  // RGB as kolocore hands it over, with the tag channel

// ---------------------------------------------------------------------------
// Over the generated print-mode information

class S4Setup : public ::testing::Test {
 protected:
  void SetUp() override { BindFake(true, Setup::kStandard); }
  void TearDown() override {
    // The instance has to end while the fake is still bound, because termination calls the engine
    // once more. The handle may be null here, when a test has cleared it after its last case, and
    // that must give KOLO_OK too.
    EXPECT_EQ(HTIF_Terminate(handle, 0), KOLO_OK);
    BindFake(false);
  }
  // The first instance of the page's conversion, as kolocore makes it.
  KOLO_RESULT Initialize(int32_t print_mode, int32_t image_res) {
    s4.Set(param_id::kPrintMode, {print_mode});
    records.images[0].image_res_x = records.images[0].image_res_y = image_res;
    s4.Wire(&page);
    EXPECT_EQ(records.SetInto(page), KOLO_OK) << page.Message();
    HTIF_INIT_PARAM init = {};
    // Reads and writes both go to the one store inside s4, so the print mode set above is what the
    // set-up reads back through the callbacks.
    init.m_getValueParam = &s4.store;
    init.m_getValueFunc = &ParamGetValueFunc;
    init.m_setValueParam = &s4.store;
    init.m_setValueFunc = &ParamSetValueFunc;
    for (int32_t& word : init.reserved1) word = -1;
    init.ht_image_info_num = page.ImageCount();
    init.ht_conv_info_num = page.ConvCount();
    init.p_base_info = page.BaseInfo();
    init.p_image_info = page.Images();
    init.p_conv_info = page.Convs();
    init.ht_mode = kHtModeHalftone;
    return HTIF_Initialize(&handle, &init);
  }
  // The handle is the CHtInterface itself behind a void pointer. Call this only after a successful
  // Initialize, since a null handle would be dereferenced, and drop the reference before
  // HTIF_Terminate ends the instance.
  const HT_ENGINE_RECORDS& Records() const { return static_cast<CHtInterface*>(handle)->Records(); }

  kolo_test::S4Params s4;
  CPRTInfoSet page;
  kolo_test::TestPage records = kolo_test::TestPage::Rgb(100, 50);
  void* handle = nullptr;
};

// Makes a separate engine for each case and compares nearly the whole record set, so that a
// setting read from the wrong place shows up. The third case differs from the first in the image
// resolution alone: 720 / 360 gives a horizontal expansion of 2, while the vertical one stays 1.
TEST_F(S4Setup, EngineRecordsOfBothPrintModes) {
  const struct {
    const char* name;
    int32_t print_mode;
    int32_t image_res;
    int32_t bit_per_color;
    int32_t h_expansion;
  } cases[] = {
      {"photo", kS4PrintModePhoto, 720, 2, 1},
      {"draft", kS4PrintModeDraft, 720, 1, 1},
      {"photo from a 360 dpi image", kS4PrintModePhoto, 360, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BindFake(true, Setup::kStandard);
    ASSERT_EQ(Initialize(c.print_mode, c.image_res), KOLO_OK);
    const HT_ENGINE_RECORDS& r = Records();

    // RGB reaches kolotone as four channels, the tag channel last.
    EXPECT_EQ(r.image.input_type, 3);
    EXPECT_EQ(r.image.element_size, 1);
    // The offset counts the three colour bytes only, although there are four channels; the tag
    // data has an offset of its own, 1.
    EXPECT_EQ(r.image.pixel_offset, 3);
    EXPECT_EQ(r.image.intent_offset, 1);
    EXPECT_EQ(r.image.h_size_max, 100);

    EXPECT_EQ(r.halftone.output_type, 1);
    EXPECT_EQ(r.halftone.media_type, 0);
    EXPECT_EQ(r.halftone.intent_type, 0);
    EXPECT_EQ(r.halftone.cm_sub_type, 0);
    EXPECT_EQ(r.halftone.ht_type, 3);
    EXPECT_EQ(r.halftone.h_resolution, 720);
    EXPECT_EQ(r.halftone.v_resolution, 720);
    EXPECT_EQ(r.halftone.bit_per_color, c.bit_per_color);
    EXPECT_EQ(r.halftone.ht_sub_type, 0);
    EXPECT_EQ(r.halftone.h_expansion, c.h_expansion);
    EXPECT_EQ(r.halftone.v_expansion, 1);
    // In halftone mode a pixel takes as many bits as the print mode gives each colour, 2 for photo
    // and 1 for draft. Conversion without halftoning follows another rule, tested further down.
    EXPECT_EQ(r.bits_per_pixel, c.bit_per_color);
    EXPECT_EQ(r.create_mode, QCE_CREATE_MODE_HALFTONE);

    const QCE_COLOR_ADJ& adj = r.option.color_adj;
    EXPECT_EQ(std::vector<int32_t>({adj.gamma, adj.brightness, adj.contrast, adj.saturation, adj.r_strength,
                                    adj.g_strength, adj.b_strength}),
              std::vector<int32_t>({-1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(r.option.abwp_adj.mono_gamma, 220);  // the engine's default
    EXPECT_EQ(r.option.printer_id, nullptr);
    EXPECT_EQ(r.option.calib_table, nullptr);
    EXPECT_EQ(r.option.user_spec_color, nullptr);
    // The whole array is compared, not just the inks in use: without a duty setting each of the
    // kQceInkMax entries holds 1024.
    EXPECT_EQ(std::vector<int32_t>(r.option.multi_duty, r.option.multi_duty + kQceInkMax),
              std::vector<int32_t>(kQceInkMax, 1024));
    EXPECT_EQ(r.option.clear_flag, 0);
    EXPECT_EQ(r.option.intchg_intent_type, -1);

    const QCE_SERVICES& s = r.services;
    // The engine hands user_data back to the service functions, so it must be the resource object
    // of this very instance and not one shared with another handle.
    EXPECT_EQ(s.user_data, static_cast<CHtInterface*>(handle)->Resources());
    // The services have different signatures, so they are cast to plain pointers to let one loop
    // check them all. A null entry would only fail later, when the engine calls it.
    const void* entries[] = {reinterpret_cast<const void*>(s.allocate),
                             reinterpret_cast<const void*>(s.free),
                             reinterpret_cast<const void*>(s.get_resource),
                             reinterpret_cast<const void*>(s.release_resource),
                             reinterpret_cast<const void*>(s.copy_memory),
                             reinterpret_cast<const void*>(s.fill_memory),
                             reinterpret_cast<const void*>(s.compare_memory),
                             reinterpret_cast<const void*>(s.copy_text),
                             reinterpret_cast<const void*>(s.compare_texts),
                             reinterpret_cast<const void*>(s.compare_n_characters),
                             reinterpret_cast<const void*>(s.text_length),
                             reinterpret_cast<const void*>(s.text_to_integer)};
    for (const void* entry : entries) EXPECT_NE(entry, nullptr);
    EXPECT_EQ(Engine().creates, 1);
    // This looks at the copy the fake recorded, which shows that the record built here is also the
    // one passed to the engine.
    EXPECT_EQ(Engine().image.input_type, 3);
    EXPECT_TRUE(Engine().set_value_kinds.empty());  // s4 prints no white

    EXPECT_EQ(HTIF_Terminate(handle, 0), KOLO_OK);
    // HTIF_Terminate takes the handle by value and can't clear it. Left as it was, it would make
    // the next Initialize work on an ended instance and TearDown end it a second time.
    handle = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Over stores filled case by case

class HtSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    BindFake(true, Setup::kStandard);
    // These are the common settings for a working halftone set-up; a test then changes or unsets
    // only what it is about.
    Fill(&store);
  }
  void TearDown() override {
    EXPECT_EQ(HTIF_Terminate(handle, 0), KOLO_OK);
    BindFake(false);
  }
  static void Fill(Store* s) { htif_test::FillHalftoneSettings(s); }
  std::unique_ptr<Page> InkPage() {
    // The page keeps using the store, so a value changed after the page is made still reaches the
    // next Initialize.
    return std::make_unique<Page>(&store, KOLO_DATA_TYPE_INK_DIRECT, kInks, 4, 100, kInks);
  }
  std::unique_ptr<Page> RgbPage() {
    return std::make_unique<Page>(&store, KOLO_DATA_TYPE_RGB, kRgbTag, 3, 100, kInks);
  }
  KOLO_RESULT Initialize(Page& page, ErrorLog* log = nullptr) {
    HTIF_INIT_PARAM& init = page.Init();
    // The logger is set on each call, also to null. A page used for several calls would otherwise
    // keep pointing at an ErrorLog that has gone out of scope.
    init.p_logger = log != nullptr ? log->Logger() : nullptr;
    return HTIF_Initialize(&handle, &init);
  }
  CHtInterface* Ht() { return static_cast<CHtInterface*>(handle); }
  const QCE_OPTION& Option() { return Ht()->Records().option; }
  // Returns all kQceInkMax entries, so a comparison also covers the places behind the inks in use.
  std::vector<int32_t> Duty() { return std::vector<int32_t>(Option().multi_duty, Option().multi_duty + kQceInkMax); }
  // A halftone resource file with the white-print reduction table, named by
  // parameter 264.
  void WriteReductionTable(const std::vector<uint8_t>& table) {
    // Each call writes ht.jar anew and points the store at it, so it must come before Initialize.
    // An empty table still makes an entry, one with no bytes, which is a failure case of its own.
    TdffBuilder jar;
    jar.Text(0x40000001, "JAR").Group(0x40000021).Bytes(0, table).End();
    jar.SaveFile(folder.File("ht.jar"));
    store.SetText(ht_param::kResourcePath, folder.File("ht.jar"));
  }

  Store store;
  void* handle = nullptr;
  kolo_test::TempDir folder;
};

// The input type is read from a parameter chosen by data type and channel count: RGB with three
// channels gives 33, with four 34. RGB accepts three or four channels and refuses five, whereas
// CMYK accepts four or five and refuses three.
TEST_F(HtSetup, EngineInputTypeByImageKind) {
  const struct {
    const char* name;
    int32_t data_type;
    std::vector<int32_t> codes;
    int32_t bytes_per_pixel;
    KOLO_RESULT expected;
    int32_t input_type;
    std::string message;
  } cases[] = {
      {"RGB, 3 channels", KOLO_DATA_TYPE_RGB, {0, 1, 2}, 3, KOLO_OK, 33, ""},
      {"RGB, 4 channels", KOLO_DATA_TYPE_RGB, kRgbTag, 3, KOLO_OK, 34, ""},
      {"RGB16, 4 channels", KOLO_DATA_TYPE_RGB16, kRgbTag, 3, KOLO_OK, 34, ""},
      {"RGB, 5 channels", KOLO_DATA_TYPE_RGB, {0, 1, 2, 3, 3}, 5, KOLO_ERR_PARAM_NOT_SUPPORT, 0,
       "HT: input type error\n"},
      {"CMYK, 4 channels", KOLO_DATA_TYPE_CMYK, {4, 5, 6, 7}, 4, KOLO_OK, 4, ""},
      {"CMYK, 5 channels", KOLO_DATA_TYPE_CMYK, {4, 5, 6, 7, 3}, 5, KOLO_OK, 4, ""},
      {"CMYK, 3 channels", KOLO_DATA_TYPE_CMYK, {4, 5, 6}, 3, KOLO_ERR_PARAM_NOT_SUPPORT, 0,
       "HT: input type error\n"},
      {"ink direct", KOLO_DATA_TYPE_INK_DIRECT, kInks, 4, KOLO_OK, 104, ""},
      {"mono", KOLO_DATA_TYPE_MONO, {200}, 1, KOLO_OK, 0, ""},
      {"unknown kind", 9, kInks, 4, KOLO_ERR_PARAM_NOT_SUPPORT, 0,
       "HT: input type is wrong\nHT: input type error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BindFake(true, Setup::kStandard);
    ErrorLog log;
    Page page(&store, c.data_type, c.codes, c.bytes_per_pixel, 100, kInks);
    ASSERT_EQ(Initialize(page, &log), c.expected);
    // The whole log is compared, so an extra line fails as well. An unknown kind logs two lines,
    // its own and then the general one that a wrong channel count gives alone.
    EXPECT_EQ(log.Text(), c.message);
    if (c.expected == KOLO_OK) {
      EXPECT_EQ(Ht()->Records().image.input_type, c.input_type);
      EXPECT_EQ(HTIF_Terminate(handle, 0), KOLO_OK);
    }
    handle = nullptr;
  }

  // The input type parameter must have a value.
  store.Unset(ht_param::kInputTypeRgb3);
  // Three channels lead to the parameter unset above. A missing value gives KOLO_ERR_PARAM, unlike
  // the KOLO_ERR_PARAM_NOT_SUPPORT of an unsuitable channel count.
  Page page(&store, KOLO_DATA_TYPE_RGB, {0, 1, 2}, 3, 100, kInks);
  EXPECT_EQ(Initialize(page), KOLO_ERR_PARAM);
}

// The factor is the printer resolution over the image resolution with the fraction dropped: 1440 /
// 360 gives 4, and 720 / 480 = 1.5 gives 1. A ratio below one, such as 360 / 720, and an image
// resolution of zero end in the same error and message.
TEST_F(HtSetup, HorizontalExpansionFromTheResolutions) {
  const struct {
    int32_t printer_res;
    int32_t image_res;
    KOLO_RESULT expected;
    int32_t h_expansion;
  } cases[] = {
      {720, 720, KOLO_OK, 1},
      {720, 360, KOLO_OK, 2},
      {720, 480, KOLO_OK, 1},  // 15 tenths
      {1440, 360, KOLO_OK, 4},
      {360, 720, KOLO_ERR_PARAM_OUTRANGE, 0},  // half expansion is refused
      {720, 0, KOLO_ERR_PARAM_OUTRANGE, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.printer_res) + " / " + std::to_string(c.image_res));
    BindFake(true, Setup::kStandard);
    ErrorLog log;
    store.SetInts(ht_param::kHResolution, {c.printer_res});
    auto page = InkPage();
    // Only the horizontal resolution is changed, as it alone decides the horizontal factor.
    page->images[0].image_res_x = c.image_res;
    ASSERT_EQ(Initialize(*page, &log), c.expected);
    if (c.expected == KOLO_OK) {
      EXPECT_EQ(Ht()->Records().halftone.h_expansion, c.h_expansion);
      EXPECT_EQ(HTIF_Terminate(handle, 0), KOLO_OK);
    } else {
      EXPECT_EQ(log.Text(), "HT: input resolution error\n");
    }
    handle = nullptr;
  }

  // Colour conversion only: no expansion, 8 bits per pixel.
  store.SetInts(ht_param::kHResolution, {360});
  auto page = InkPage();
  page->init.ht_mode = kHtModeConvertOnly;
  ASSERT_EQ(Initialize(*page), KOLO_OK);
  EXPECT_EQ(Ht()->Records().halftone.h_expansion, 1);
  EXPECT_EQ(Ht()->Records().bits_per_pixel, 8);
  int32_t size = 0;
  EXPECT_EQ(HTIF_GetInkBufferSize(handle, &size, 2, 0), KOLO_OK);
  // Two lines of 100 pixels for four inks at one byte each make 800 bytes.
  EXPECT_EQ(size, 2 * 100 * 4);
  EXPECT_EQ(HTIF_Terminate(handle, 0), KOLO_OK);
  handle = nullptr;

  // RGB (the engine's input type 3) in gray hands out the gray table's
  // 16-bit amounts: two bytes a pixel in the ink lines.
  store.SetInts(ht_param::kInputTypeRgb4, {3});
  store.SetInts(ht_param::kInputTypeRgb3, {3});
  auto gray = RgbPage();
  gray->init.ht_mode = kHtModeConvertOnly;
  // The colour reproduction of the conversion arrives in the engine record as its intent type.
  // Together with input type 3 it doubles the pixel from 8 to 16 bits.
  gray->conv.color_reproduction = 7;
  ASSERT_EQ(Initialize(*gray), KOLO_OK);
  EXPECT_EQ(Ht()->Records().halftone.intent_type, 7);
  EXPECT_EQ(Ht()->Records().bits_per_pixel, 16);
  EXPECT_EQ(HTIF_GetInkBufferSize(handle, &size, 2, 0), KOLO_OK);
  // Two lines of 100 pixels at two bytes for four inks make 1600 bytes, twice the size in the
  // 8-bit case.
  EXPECT_EQ(size, 2 * 100 * 2 * 4);
}

// A halftone setting without a value gives KOLO_ERR_PMI, so a caller can tell it from the
// KOLO_ERR_PARAM of a missing input type. The log names the parameter by its number.
TEST_F(HtSetup, MissingHalftoneSettingIsAPrintModeFault) {
  ErrorLog log;
  store.Unset(ht_param::kBitPerColor);
  auto page = InkPage();
  EXPECT_EQ(Initialize(*page, &log), KOLO_ERR_PMI);
  EXPECT_EQ(log.Text(), "HT: GetValue(1568) value can't get\n");
  handle = nullptr;
}

TEST_F(HtSetup, DutyPerInkPosition) {
  // Duties are dealt out in ink order, and a negative code keeps 1024 without using up a value:
  // for codes {200, -1, 201, 202, 203} the 20 goes to position 2, not 1. For tinted white, 2048 *
  // 512 / 1024 gives 1024 in the first place; 1000 and 3000 have no duty to scale them and pass
  // unchanged, and the fourth place has no source and keeps 1024.
  const struct {
    const char* name;
    std::vector<int32_t> prt;
    std::vector<int32_t> duty;
    int32_t white = 0;
    std::vector<int32_t> white_source;
    std::vector<int32_t> expected;  // the first entries; the rest keep 1024
  } cases[] = {
      {"clamped to 0..4096", kInks, {5000, -3, 1024, 7}, 0, {}, {4096, 0, 1024, 7}},
      {"fewer values than inks", kInks, {512}, 0, {}, {512, 1024, 1024, 1024}},
      {"negative codes have no value", {200, -1, 201, 202, 203}, {10, 20, 30, 40}, 0, {}, {10, 1024, 20, 30, 40}},
      // Tinted white: the white source scaled by the duty as far as the duty
      // has values.
      {"tinted white", kInks, {512}, 1, {2048, 1000, 3000}, {1024, 1000, 3000, 1024}},
      {"tinted white without its source", kInks, {512}, 1, {}, {1024, 1024, 1024, 1024}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BindFake(true, Setup::kStandard);
    store.SetInts(ht_param::kPrtInkSetAll, c.prt);
    store.SetInts(ht_param::kMultiDuty, c.duty);
    // The store is shared by all cases, so a white source left by the case before must be taken
    // out. Unsetting it makes the parameter one without a value, not one with an empty list.
    if (c.white_source.empty())
      store.Unset(ht_param::kMultiDutyWhite);
    else
      store.SetInts(ht_param::kMultiDutyWhite, c.white_source);
    auto page = InkPage();
    page->init.ht_input_img_is_white = c.white;
    ASSERT_EQ(Initialize(*page), KOLO_OK);
    std::vector<int32_t> expected(kQceInkMax, 1024);
    std::copy(c.expected.begin(), c.expected.end(), expected.begin());
    EXPECT_EQ(Duty(), expected);
    EXPECT_EQ(HTIF_Terminate(handle, 0), KOLO_OK);
    handle = nullptr;
  }
}

// INKSET_ALL(prt) may list 20 inks; the engine's duty has room for 12.
TEST_F(HtSetup, DutyBeyondTwelveInksIsDropped) {
  std::vector<int32_t> inks;
  std::vector<int32_t> duty;
  for (int32_t i = 0; i < 16; ++i) {
    inks.push_back(200 + i);
    duty.push_back(100 + i);
  }
  store.SetInts(ht_param::kPrtInkSetAll, inks);
  store.SetInts(ht_param::kSrcInkSetAll, inks);
  store.SetInts(ht_param::kMultiDuty, duty);
  Page page(&store, KOLO_DATA_TYPE_INK_DIRECT, inks, 14, 10, inks);
  ASSERT_EQ(Initialize(page), KOLO_OK);
  // Positions 0 to 11 receive 100 to 111; the values 112 to 115 have no place and are dropped
  // without failing the set-up.
  EXPECT_EQ(Duty(), std::vector<int32_t>(duty.begin(), duty.begin() + kQceInkMax));
  // Two other option fields must still be unset, which a write behind the twelfth duty could have
  // changed.
  EXPECT_EQ(Option().user_spec_color, nullptr);
  EXPECT_EQ(Option().clear_flag, 0);
}

TEST_F(HtSetup, CustomParametersOverrideTheirConversionOnly) {
  store.SetInts(ht_param::kMultiDuty, {1024, 1024, 1024, 1024});
  // Custom values go in as an id, a count and a pointer. Here id 619 stands in for the stored
  // multi-duty with three values, so positions 0 to 2 become 500, 600 and 700.
  int32_t values[] = {500, 600, 700};
  auto custom = InkPage();
  custom->custom.push_back({619, 3, values});
  ASSERT_EQ(Initialize(*custom), KOLO_OK);
  EXPECT_EQ(Duty()[0], 500);
  EXPECT_EQ(Duty()[2], 700);
  EXPECT_EQ(Duty()[3], 1024);

  // A second instance is made from the same store while the first still lives. Its duty of 1024
  // shows that the override was never written back to the store.
  void* other = nullptr;
  auto plain = InkPage();
  ASSERT_EQ(HTIF_Initialize(&other, &plain->Init()), KOLO_OK);
  EXPECT_EQ(static_cast<CHtInterface*>(other)->Records().option.multi_duty[0], 1024);
  EXPECT_EQ(HTIF_Terminate(other, 0), KOLO_OK);

  // A mapped id that may not override fails the set-up.
  ErrorLog log;
  int32_t limit = 200;
  auto refused = InkPage();
  refused->custom.push_back({624, 1, &limit});
  void* third = nullptr;
  HTIF_INIT_PARAM& init = refused->Init();
  init.p_logger = log.Logger();
  EXPECT_EQ(HTIF_Initialize(&third, &init), KOLO_ERR_PARAM_OUTRANGE);
  // A set-up that fails on a null handle must leave it null, so the caller has nothing to
  // terminate.
  EXPECT_EQ(third, nullptr);
  EXPECT_EQ(log.Text(), "HT: CUSTOM_PARAM ID error\n");
}

// The engine copies each option block by the size its first bytes give, so
// a value whose length disagrees is refused before it gets there.
TEST_F(HtSetup, OptionBlocksMustHoldTheSizeTheyGive) {
  // A printer id starting with 0x20 has one length byte, one starting with 0x30 has two, low byte
  // first: {0x30, 0, 1} asks for 256 bytes and is refused with only one there. A calibration table
  // starts with its total size in four bytes, which counts those four, so 8 fits the eight bytes
  // given and 9 does not.
  const struct {
    const char* name;
    int32_t id;
    // Spot colours start with two 16-bit numbers whose product is the byte count that follows: 2 *
    // 3 + 4 is exactly the ten bytes given, while 2 * 4 + 4 would need twelve.
    std::vector<uint8_t> bytes;
    bool accepted;
    std::string message;
  } cases[] = {
      {"printer id, short length", ht_param::kPrinterId, {0x20, 2, 'a', 'b'}, true, ""},
      {"printer id, short length past the value", ht_param::kPrinterId, {0x20, 5, 'a'}, false,
       "HT: color control parameter error\n"},
      {"printer id, length byte missing", ht_param::kPrinterId, {0x20}, false, "HT: color control parameter error\n"},
      {"printer id, long length", ht_param::kPrinterId, {0x30, 2, 0, 'a', 'b'}, true, ""},
      {"printer id, long length past the value", ht_param::kPrinterId, {0x30, 0, 1, 'a'}, false,
       "HT: color control parameter error\n"},
      {"calibration table", ht_param::kCalibTable, {8, 0, 0, 0, 1, 2, 3, 4}, true, ""},
      {"calibration table past the value", ht_param::kCalibTable, {9, 0, 0, 0, 1, 2, 3, 4}, false,
       "HT: color control parameter error\n"},
      {"calibration table without its size", ht_param::kCalibTable, {8, 0}, false,
       "HT: color control parameter error\n"},
      {"spot colours", ht_param::kSpotColorTable, {2, 0, 3, 0, 1, 2, 3, 4, 5, 6}, true, ""},
      {"spot colours past the value", ht_param::kSpotColorTable, {2, 0, 4, 0, 1, 2, 3, 4, 5, 6}, false,
       "HT: spot color table error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BindFake(true, Setup::kStandard);
    // Each case fills its own store, as a refused block left behind would make the cases after it
    // fail too.
    Store fresh;
    Fill(&fresh);
    fresh.SetBytes(c.id, c.bytes);
    ErrorLog log;
    Page page(&fresh, KOLO_DATA_TYPE_RGB, kRgbTag, 3, 100, kInks);  // tag data: spot colours apply
    const KOLO_RESULT result = Initialize(page, &log);
    EXPECT_EQ(log.Text(), c.message);
    if (!c.accepted) {
      EXPECT_EQ(result, KOLO_ERR_PARAM_OUTRANGE);
      handle = nullptr;
      continue;
    }
    ASSERT_EQ(result, KOLO_OK);
    const HT_ENGINE_RECORDS& r = Ht()->Records();
    const uint8_t* block = c.id == ht_param::kPrinterId ? r.option.printer_id
                           : c.id == ht_param::kCalibTable ? r.option.calib_table
                                                           : r.option.user_spec_color;
    // The engine option holds a bare pointer, so the length comes from the blocks record kept
    // beside it. Both selections must name the same block, or the comparison below reads by the
    // wrong length.
    const int32_t length = c.id == ht_param::kPrinterId ? r.blocks.printer_id
                           : c.id == ht_param::kCalibTable ? r.blocks.calib_table
                                                           : r.blocks.user_spec_color;
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(block, block + length), c.bytes);
    EXPECT_EQ(HTIF_Terminate(handle, 0), KOLO_OK);
    handle = nullptr;
  }
}

// The table itself is well formed, 1 * 2 + 4 = 6 bytes. It is passed over because an ink page has
// no tag channel, and that isn't an error.
TEST_F(HtSetup, SpotColoursNeedTagData) {
  store.SetBytes(ht_param::kSpotColorTable, {1, 0, 2, 0, 9, 9});
  auto page = InkPage();
  ASSERT_EQ(Initialize(*page), KOLO_OK);
  EXPECT_EQ(Option().user_spec_color, nullptr);
}

TEST_F(HtSetup, IntchgIntentType) {
  auto page = InkPage();
  ASSERT_EQ(Initialize(*page), KOLO_OK);
  EXPECT_EQ(Option().intchg_intent_type, -1);
  store.SetInts(ht_param::kIntchgIntentType, {2});
  store.SetInts(ht_param::kBitPerColor, {1});  // a new engine
  // The handle is still live, so this is a re-initialisation of the same instance. The changed
  // settings make it replace its engine, which brings the count of creations to 2.
  ASSERT_EQ(Initialize(*page), KOLO_OK);
  EXPECT_EQ(Engine().creates, 2);
  EXPECT_EQ(Option().intchg_intent_type, 2);
}

TEST_F(HtSetup, WhitePrintValues) {
  auto page = InkPage();
  // White print off: nothing is set.
  store.SetInts(ht_param::kWhitePrint, {0});
  // An output choice is stored although white print is off, so the empty list below shows that
  // kWhitePrint alone decides whether anything is set.
  store.SetInts(ht_param::kWhitePrintOutput, {2});
  ASSERT_EQ(Initialize(*page), KOLO_OK);
  EXPECT_TRUE(Engine().set_value_kinds.empty());
  EXPECT_EQ(HTIF_Terminate(handle, 0), KOLO_OK);
  handle = nullptr;

  // The choices don't keep their order on the way to the engine: 2 stays 2, but 1 becomes 0 and 3
  // becomes 1. A missing choice gives the same as 3.
  const struct {
    int32_t choice;  // -1: no value
    int32_t output;
  } outputs[] = {{1, 0}, {2, 2}, {3, 1}, {-1, 1}};
  store.SetInts(ht_param::kWhitePrint, {1});
  for (const auto& o : outputs) {
    SCOPED_TRACE(o.choice);
    BindFake(true, Setup::kStandard);
    if (o.choice < 0)
      store.Unset(ht_param::kWhitePrintOutput);
    else
      store.SetInts(ht_param::kWhitePrintOutput, {o.choice});
    ASSERT_EQ(Initialize(*page), KOLO_OK);
    // Without reduction settings in the store only the output value is set; the other two kinds
    // are left out, not sent as zeros.
    EXPECT_EQ(Engine().set_value_kinds, std::vector<int32_t>{QCE_LUT_ADJUST_W_PRINT_OUTPUT});
    EXPECT_EQ(Engine().w_print_output, o.output);
    EXPECT_EQ(HTIF_Terminate(handle, 0), KOLO_OK);
    handle = nullptr;
  }

  // The reduction settings of both kinds; values beyond their room are cut.
  BindFake(true, Setup::kStandard);
  // Fourteen rates meet room for kQceInkMax. Likewise the fifth target colour is dropped, while
  // three range colours leave the fourth place at 0.
  store.SetInts(ht_param::kReductionRate, std::vector<int32_t>(14, 7));
  store.SetInts(ht_param::kReductionWMin, {3});
  store.SetInts(ht_param::kReductionWMaxAll, {4});
  store.SetInts(ht_param::kReductionWMinAll, {5});
  store.SetInts(ht_param::kReductionRateAll, {6});
  store.SetInts(ht_param::kReductionDimension, {3});
  store.SetInts(ht_param::kReductionTargetColor, {1, 2, 3, 4, 5});
  store.SetInts(ht_param::kReductionRangeColor, {6, 7, 8});
  store.SetInts(ht_param::kReductionColorIdx, {1});
  store.SetInts(ht_param::kReductionWhiteIdx, {2});
  WriteReductionTable({10, 20, 30});
  ASSERT_EQ(Initialize(*page), KOLO_OK);
  // The last case above unset the output choice, yet its value still comes first. The order of the
  // three calls is part of the check.
  EXPECT_EQ(Engine().set_value_kinds,
            (std::vector<int32_t>{QCE_LUT_ADJUST_W_PRINT_OUTPUT, QCE_LUT_ADJUST_W_PRINT_CALC_W,
                                  QCE_LUT_ADJUST_W_PRINT_REDUCTION_INK}));
  const QCE_W_PRINT_CALC_W& calc = Engine().calc_w;
  EXPECT_EQ(std::vector<int32_t>(calc.reduction_rate, calc.reduction_rate + kQceInkMax),
            std::vector<int32_t>(kQceInkMax, 7));
  EXPECT_EQ(calc.reduction_w_min[0], 3);
  EXPECT_EQ(calc.reduction_w_min[1], 0);
  EXPECT_EQ(calc.w_max, 4);
  EXPECT_EQ(calc.w_min, 5);
  EXPECT_EQ(calc.rate, 6);
  const QCE_W_PRINT_REDUCTION_INK& reduction = Engine().reduction;
  EXPECT_EQ(reduction.dimension, 3);
  EXPECT_EQ(std::vector<int32_t>(reduction.target_color, reduction.target_color + 4),
            (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(std::vector<int32_t>(reduction.range_color, reduction.range_color + 4),
            (std::vector<int32_t>{6, 7, 8, 0}));
  EXPECT_EQ(reduction.reduction_color_idx, 1);
  EXPECT_EQ(reduction.reduction_white_idx, 2);
  int32_t size = 0;
  const uint8_t* table = Ht()->ReductionTable(&size);
  ASSERT_NE(table, nullptr);
  // The engine is given the address of the table the instance holds, not a copy, so the table must
  // stay in place for as long as the engine may read it.
  EXPECT_EQ(reduction.reduction_table, table);
  EXPECT_EQ(std::vector<uint8_t>(table, table + size), (std::vector<uint8_t>{10, 20, 30}));
}

TEST_F(HtSetup, WhitePrintFailures) {
  store.SetInts(ht_param::kWhitePrint, {1});
  auto page = InkPage();

  // The engine refuses a value.
  ErrorLog log;
  Engine().set_value_result = 20105;
  // The result joins the general error, the halftone category and the engine's own code, so a
  // caller can still read 20105 from it. The log adds the engine's last error behind the colon.
  EXPECT_EQ(Initialize(*page, &log), KOLO_ERR_INTERNAL | KOLO_CAT_HALFTONE | 20105u);
  EXPECT_EQ(log.Text(), "HT: Halftone Module SetValue(1024) Error(20105:20106)\n");
  handle = nullptr;

  // The reduction needs its table in the halftone resource.
  BindFake(true, Setup::kStandard);
  // Target and range colours are enough to ask for the reduction. A resource file that isn't there
  // and a table with no bytes must then both fail the set-up.
  store.SetInts(ht_param::kReductionTargetColor, {1});
  store.SetInts(ht_param::kReductionRangeColor, {2});
  store.SetText(ht_param::kResourcePath, folder.File("missing.jar"));
  EXPECT_EQ(Initialize(*page), KOLO_ERR_INTERNAL);
  handle = nullptr;
  WriteReductionTable({});
  EXPECT_EQ(Initialize(*page), KOLO_ERR_INTERNAL);
  handle = nullptr;
  // The counts started over at the BindFake above, so they cover the two table failures: whatever
  // engine was made before the table was found missing must have been deleted again.
  EXPECT_EQ(Engine().creates, Engine().deletes);
}

TEST_F(HtSetup, ReinitializationCheckFindsEachChange) {
  // Each case changes one thing after the engine is made. A parameter that merely lost its value
  // doesn't ask for a new engine, as brightness and duty show, but a shorter list does: three
  // duties in place of four count as a change.
  const struct {
    const char* name;
    std::function<void(Store&, Page&)> change;
    int32_t need;
  } cases[] = {
      {"nothing", [](Store&, Page&) {}, 0},
      {"bits per colour", [](Store& s, Page&) { s.SetInts(ht_param::kBitPerColor, {1}); }, 1},
      {"halftone type", [](Store& s, Page&) { s.SetInts(ht_param::kHtType, {5}); }, 1},
      {"printer resolution", [](Store& s, Page&) { s.SetInts(ht_param::kHResolution, {1440}); }, 1},
      {"colour reproduction", [](Store&, Page& p) { p.conv.color_reproduction = 1; }, 1},
      {"layer value", [](Store&, Page& p) { p.init.cmm_subtype_proper = 1; }, 1},
      {"image resolution", [](Store&, Page& p) { p.images[0].image_res_x = 360; }, 1},
      {"image width", [](Store&, Page& p) { p.images[0].image_size_x = 50; }, 1},
      {"input type", [](Store& s, Page&) { s.SetInts(ht_param::kInputTypeOther, {105}); }, 1},
      {"overlay folder", [](Store& s, Page&) { s.SetText(ht_param::kOverlayFolder, "/x"); }, 1},
      {"brightness", [](Store& s, Page&) { s.SetInts(ht_param::kColorAdjust[1], {5}); }, 1},
      {"brightness without value", [](Store& s, Page&) { s.Unset(ht_param::kColorAdjust[1]); }, 0},
      {"duty", [](Store& s, Page&) { s.SetInts(ht_param::kMultiDuty, {1024, 1024, 1024, 512}); }, 1},
      {"duty count", [](Store& s, Page&) { s.SetInts(ht_param::kMultiDuty, {1024, 1024, 1024}); }, 1},
      {"duty without value", [](Store& s, Page&) { s.Unset(ht_param::kMultiDuty); }, 0},
      {"printer id", [](Store& s, Page&) { s.SetBytes(ht_param::kPrinterId, {0x20, 1, 'y'}); }, 1},
      {"interchange intent", [](Store& s, Page&) { s.SetInts(ht_param::kIntchgIntentType, {1}); }, 1},
      {"spot colours", [](Store& s, Page&) { s.SetBytes(ht_param::kSpotColorTable, {1, 0, 1, 0, 6}); }, 1},
      {"colour-convert channel", [](Store&, Page& p) { p.AddColorConvertChannel({0}, {1}); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BindFake(true, Setup::kStandard);
    Store fresh;
    Fill(&fresh);
    fresh.SetInts(ht_param::kMultiDuty, {1024, 1024, 1024, 1024});
    fresh.SetBytes(ht_param::kPrinterId, {0x20, 1, 'x'});
    // This is an ink page, whose engine gets no spot colours, and still a change in the table asks
    // for a new engine.
    fresh.SetBytes(ht_param::kSpotColorTable, {1, 0, 1, 0, 5});
    Page page(&fresh, KOLO_DATA_TYPE_INK_DIRECT, kInks, 4, 100, kInks);
    ErrorLog log;
    ASSERT_EQ(Initialize(page, &log), KOLO_OK);
    c.change(fresh, page);
    // The starting value is neither answer, so a check that returns KOLO_OK without writing its
    // result is noticed.
    int32_t need = -1;
    HTIF_INIT_PARAM& init = page.Init();
    ASSERT_EQ(HTIF_ReInitCheck(handle, &init, &need), KOLO_OK);
    EXPECT_EQ(need, c.need);
    // The next initialisation keeps or makes the engine by the same answer.
    ASSERT_EQ(HTIF_Initialize(&handle, &init), KOLO_OK) << log.Text();
    // The first set-up made one engine, and a second is expected only where the answer was 1. The
    // sum also shows that the check itself makes none.
    EXPECT_EQ(Engine().creates, 1 + c.need);
    EXPECT_EQ(HTIF_Terminate(handle, 0), KOLO_OK);
    handle = nullptr;
  }
}

}  // namespace
