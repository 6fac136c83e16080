// The HTIF_ exports: null and wrong arguments, the instance's life cycle with
// and without a colour engine, and the failures of initialisation.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/tone/front/htif_test_support.h"
#include "tone/front/ht_interface.h"
#include "tone/front/ht_param_ids.h"
#include "tone/front/htif_exports.h"

namespace {

using htif_test::BindFake;
using htif_test::Engine;
using htif_test::ErrorLog;
using htif_test::Page;
using htif_test::Store;

// The same four codes serve as printer ink set, source ink set, channel codes and output codes, so
// a default page passes the ink lookups and a test breaks just the one it is about.
const std::vector<int32_t> kInks = {200, 201, 202, 203};

// The fixture's handle is terminated after each test, so a test that terminates it itself must set
// it back to null. Tests start with no engine bound and with the three settings an ink-direct page
// needs: take one away and initialisation fails.
class HtifExports : public ::testing::Test {
 protected:
  void SetUp() override {
    BindFake(false);
    store.SetInts(ht_param::kPrintMode, {1});
    store.SetInts(ht_param::kPrtInkSetAll, kInks);
    store.SetInts(ht_param::kSrcInkSetAll, kInks);
  }
  void TearDown() override {
    // Terminate accepts null, so tests that never made an instance pass here too. It runs before
    // BindFake(false), while whatever the test bound is still in place.
    EXPECT_EQ(HTIF_Terminate(handle, 0), KOLO_OK);
    BindFake(false);
  }
  // An ink-direct page: four channels of one byte each, 100 pixels.
  std::unique_ptr<Page> InkPage() {
    // The page keeps a pointer to the fixture's store, and its record points into the page's own
    // vectors, so the page must live through each call that takes the record.
    return std::make_unique<Page>(&store, KOLO_DATA_TYPE_INK_DIRECT, kInks, 4, 100, kInks);
  }
  // The opaque handle is the CHtInterface itself. Use this after a successful initialisation, to
  // check state that the exports do not return.
  CHtInterface* Ht() { return static_cast<CHtInterface*>(handle); }

  Store store;
  void* handle = nullptr;
};

// Two rows differ from the usual KOLO_ERR_PARAM: EndPage answers KOLO_ERR_MEMORY and Terminate
// answers KOLO_OK. Callers may tell these codes apart, so the table pins each export on its own.
TEST_F(HtifExports, NullHandleIsRefused) {
  int32_t value = 0;
  unsigned char* order = nullptr;
  HTIF_DO_PARAM param = {};
  HTIF_DO_OUTPUT output = {};
  HTIF_INIT_PARAM init = {};
  const struct {
    const char* name;
    std::function<KOLO_RESULT()> call;
    KOLO_RESULT expected;
  } cases[] = {
      {"GetInkBufferSize", [&] { return HTIF_GetInkBufferSize(nullptr, &value, 2, 0); }, KOLO_ERR_PARAM},
      {"GetOutputBufferSize", [&] { return HTIF_GetOutputBufferSize(nullptr, &value, 2, 0); }, KOLO_ERR_PARAM},
      {"StartPage", [&] { return HTIF_StartPage(nullptr, nullptr); }, KOLO_ERR_PARAM},
      {"GetVPosition", [&] { return HTIF_GetVPosition(nullptr, &value); }, KOLO_ERR_PARAM},
      {"SetVPosition", [&] { return HTIF_SetVPosition(nullptr, 0); }, KOLO_ERR_PARAM},
      {"GetUnprocessedLineNum", [&] { return HTIF_GetUnprocessedLineNum(nullptr, &value); }, KOLO_ERR_PARAM},
      {"DoConvertColor", [&] { return HTIF_DoConvertColor(nullptr, &param, &output); }, KOLO_ERR_PARAM},
      {"DoHalftone", [&] { return HTIF_DoHalftone(nullptr, &param, &output); }, KOLO_ERR_PARAM},
      {"Remaind", [&] { return HTIF_Remaind(nullptr, &output); }, KOLO_ERR_PARAM},
      {"EndPage", [&] { return HTIF_EndPage(nullptr); }, KOLO_ERR_MEMORY},
      {"Terminate", [&] { return HTIF_Terminate(nullptr, 0); }, KOLO_OK},
      {"ReInitCheck", [&] { return HTIF_ReInitCheck(nullptr, &init, &value); }, KOLO_ERR_PARAM},
      {"GetOutBufSizeInHtBuf", [&] { return HTIF_GetOutBufSizeInHtBuf(nullptr, &value, &value); }, KOLO_ERR_PARAM},
      {"GetDoubleGamma", [&] { return HTIF_GetDoubleGamma(nullptr, 0, &value, &value); }, KOLO_ERR_PARAM},
      {"GetProcessLine", [&] { return HTIF_GetProcessLine(nullptr, &value); }, KOLO_ERR_PARAM},
      {"GetInkOrder", [&] { return HTIF_GetInkOrder(nullptr, &value, &order); }, KOLO_ERR_PARAM},
      {"GetMsshtInfo", [&] { return HTIF_GetMsshtInfo(nullptr, &value, &value); }, KOLO_ERR_PARAM},
  };
  for (const auto& c : cases) EXPECT_EQ(c.call(), c.expected) << c.name;
}

TEST_F(HtifExports, InitializeRefusesMissingArguments) {
  auto page = InkPage();
  EXPECT_EQ(HTIF_Initialize(nullptr, &page->Init()), KOLO_ERR_PARAM);

  // A null record leaves the handle as it was.
  int32_t marker = 0;
  // The address of a local is a non-null handle that is no instance, which makes any write to the
  // handle visible. It has to be cleared again before the next Initialize or TearDown, which would
  // take it for a real instance.
  handle = &marker;
  EXPECT_EQ(HTIF_Initialize(&handle, nullptr), KOLO_ERR_PARAM);
  EXPECT_EQ(handle, &marker);
  handle = nullptr;

  // Without the read callback the instance goes, also one that existed.
  HTIF_INIT_PARAM init = page->Init();
  // The callback is removed from a copy, so the page's own record still works for the successful
  // call below.
  init.m_getValueFunc = nullptr;
  EXPECT_EQ(HTIF_Initialize(&handle, &init), KOLO_ERR_PARAM);
  EXPECT_EQ(handle, nullptr);
  ASSERT_EQ(HTIF_Initialize(&handle, &page->Init()), KOLO_OK);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(HTIF_Initialize(&handle, &init), KOLO_ERR_PARAM);
  EXPECT_EQ(handle, nullptr);
}

// Built without an engine, an instance answers its queries and every band
// call does nothing.
TEST_F(HtifExports, LifecycleWithoutEngine) {
  auto page = InkPage();
  ASSERT_EQ(HTIF_Initialize(&handle, &page->Init()), KOLO_OK);
  void* first = handle;
  // A second call with a live handle initialises the same object again: the address must not
  // change, as callers may have stored it.
  ASSERT_EQ(HTIF_Initialize(&handle, &page->Init()), KOLO_OK);
  EXPECT_EQ(handle, first);

  int32_t value = -1;
  int32_t other = -1;
  EXPECT_EQ(HTIF_GetProcessLine(handle, &value), KOLO_OK);
  EXPECT_EQ(value, 2);
  // Sizes are rounded up to whole units of the two process lines: 5 lines become 6, 0 becomes 2
  // and 3 becomes 4. Each is multiplied by 100 pixels and by four channels, or by one channel when
  // the last argument is 1, so the results are 2400, 800 and 400.
  EXPECT_EQ(HTIF_GetInkBufferSize(handle, &value, 5, 0), KOLO_OK);
  EXPECT_EQ(value, 6 * 100 * 4);
  EXPECT_EQ(HTIF_GetInkBufferSize(handle, &value, 0, 0), KOLO_OK);
  EXPECT_EQ(value, 2 * 100 * 4);
  EXPECT_EQ(HTIF_GetInkBufferSize(handle, &value, 3, 1), KOLO_OK);
  EXPECT_EQ(value, 4 * 100 * 1);
  EXPECT_EQ(HTIF_GetInkBufferSize(handle, nullptr, 3, 1), KOLO_ERR_PARAM);
  EXPECT_EQ(HTIF_GetOutBufSizeInHtBuf(handle, &value, &other), KOLO_OK);
  EXPECT_EQ(other, 2);
  EXPECT_EQ(HTIF_GetOutBufSizeInHtBuf(handle, nullptr, &other), KOLO_ERR_PARAM);
  EXPECT_EQ(HTIF_GetMsshtInfo(handle, &value, &other), KOLO_OK);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(other, 1);
  EXPECT_EQ(HTIF_GetMsshtInfo(handle, nullptr, &other), KOLO_ERR_PARAM);

  EXPECT_EQ(HTIF_SetVPosition(handle, 7), KOLO_OK);
  // The refused negative position must not overwrite the stored one, so the read below still gives
  // 7.
  EXPECT_EQ(HTIF_SetVPosition(handle, -1), KOLO_ERR_PARAM);
  EXPECT_EQ(HTIF_GetVPosition(handle, &value), KOLO_OK);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(HTIF_GetVPosition(handle, nullptr), KOLO_ERR_PARAM);

  HTIF_DO_OUTPUT output = {};
  EXPECT_EQ(HTIF_StartPage(handle, nullptr), KOLO_OK);
  // With no engine, null records are accepted as well, since there is no band work that would read
  // them.
  EXPECT_EQ(HTIF_DoHalftone(handle, nullptr, nullptr), KOLO_OK);
  EXPECT_EQ(HTIF_DoConvertColor(handle, nullptr, nullptr), KOLO_OK);
  EXPECT_EQ(HTIF_Remaind(handle, &output), KOLO_OK);
  EXPECT_EQ(output.outputLineNum, 0);
  EXPECT_EQ(HTIF_GetUnprocessedLineNum(handle, &value), KOLO_OK);
  EXPECT_EQ(value, 0);

  unsigned char* order = nullptr;
  // The colour order comes from the engine, so without one the count is 0. The same empty order
  // makes the request for four double gamma pairs below out of range.
  EXPECT_EQ(HTIF_GetInkOrder(handle, &value, &order), KOLO_OK);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(HTIF_GetInkOrder(handle, &value, nullptr), KOLO_ERR_PARAM);
  int32_t dg0[4] = {};
  int32_t dg255[4] = {};
  EXPECT_EQ(HTIF_GetDoubleGamma(handle, 4, dg0, dg255), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(HTIF_ReInitCheck(handle, &page->Init(), &value), KOLO_OK);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(HTIF_ReInitCheck(handle, &page->Init(), nullptr), KOLO_ERR_PARAM);
  EXPECT_EQ(HTIF_EndPage(handle), KOLO_OK);
}

// Each row changes one thing in an otherwise valid setup and then checks three results: the error
// code, a handle that stays null, and the exact log text. An empty message means that nothing may
// be logged.
TEST_F(HtifExports, InitializeFailuresLeaveNoInstance) {
  const struct {
    const char* name;
    std::function<void(Store&, Page&)> change;
    KOLO_RESULT expected;
    std::string message;
    int32_t conv_index = 0;
  } cases[] = {
      {"no INKSET_ALL(prt)", [](Store& s, Page&) { s.Unset(ht_param::kPrtInkSetAll); }, KOLO_ERR_PMI,
       "HT: GetValue(INKSET_ALL(prt)) inkcode can't get\n"},
      {"no INKSET_ALL(src)", [](Store& s, Page&) { s.Unset(ht_param::kSrcInkSetAll); }, KOLO_ERR_PMI,
       "HT: GetValue(INKSET_ALL(src)) inkcode can't get\n"},
      {"RGB without RGBSET_ALL",
       [](Store&, Page& p) {
         // The page becomes a consistent three-channel RGB page, so the only thing lacking is the
         // RGB set, which the row's store never receives.
         p.images[0].data_type = KOLO_DATA_TYPE_RGB;
         p.channel_codes = {0, 1, 2};
         p.images[0].bytes_for_next_pixel = 3;
       },
       KOLO_ERR_PMI, "HT: GetValue(RGBSET_ALL) inkcode can't get\n"},
      {"CMYK without CMYKSET_ALL", [](Store&, Page& p) { p.images[0].data_type = KOLO_DATA_TYPE_CMYK; },
       KOLO_ERR_PMI, "HT: GetValue(CMYKSET_ALL) inkcode can't get\n"},
      {"no print mode", [](Store& s, Page&) { s.Unset(ht_param::kPrintMode); }, KOLO_ERR_PARAM, ""},
      {"output ink not in INKSET_ALL(prt)", [](Store&, Page& p) { p.out_codes = {200, 299}; }, KOLO_ERR_PARAM, ""},
      {"conversion index outside the page", [](Store&, Page&) {}, KOLO_ERR_INTERNAL, "", 1},
      {"more than 20 image channels",
       [](Store&, Page& p) {
         // 21 is one above the limit. Every channel uses the known code 200 and the pixel step
         // matches, so only the count can cause the refusal.
         p.channel_codes.assign(21, 200);
         p.images[0].bytes_for_next_pixel = 21;
       },
       KOLO_ERR_PARAM, "HT: conversion record error\n"},
      {"colour-convert channel scratch beyond memory",
       [](Store& s, Page& p) {
         // Scaling 2^30 pixels from resolution 1 to INT32_MAX gives about 2^61, more than can be
         // allocated. The channel is added before images[1] is altered, because adding it
         // overwrites that record with a copy of images[0].
         s.SetInts(ht_param::kPrtResX, {INT32_MAX});
         p.AddColorConvertChannel({0}, {7});
         p.images[1].image_res_x = 1;
         p.images[1].image_size_x = 1 << 30;
       },
       KOLO_ERR_MEMORY | KOLO_CAT_HALFTONE, "HT: color convert channel memory alloc error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Log, store and page are made anew for each row, so neither a removed setting nor a logged
    // line carries over to the next one.
    ErrorLog log;
    Store fresh;
    fresh.SetInts(ht_param::kPrintMode, {1});
    fresh.SetInts(ht_param::kPrtInkSetAll, kInks);
    fresh.SetInts(ht_param::kSrcInkSetAll, kInks);
    Page page(&fresh, KOLO_DATA_TYPE_INK_DIRECT, kInks, 4, 100, kInks);
    // The change must come before Init(), which takes counts and pointers from the vectors as they
    // are then. Replacing a vector afterwards would leave the record pointing to freed memory.
    c.change(fresh, page);
    HTIF_INIT_PARAM init = page.Init();
    init.p_logger = log.Logger();
    // Set on the copy, since every call of Init() puts the index back to 0. With one conversion in
    // the page, index 1 is already outside.
    init.ht_conv_index = c.conv_index;
    void* h = nullptr;
    EXPECT_EQ(HTIF_Initialize(&h, &init), c.expected);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(log.Text(), c.message);
  }
}

TEST_F(HtifExports, DataType8ConversionBypassesTheEngine) {
  BindFake(true);
  auto page = InkPage();
  page->images[0].data_type = KOLO_HALFTONE_DIRECT;
  page->images[0].bytes_for_next_pixel = KOLO_HALFTONE_2BIT_PER_PIXEL;
  ASSERT_EQ(HTIF_Initialize(&handle, &page->Init()), KOLO_OK);
  // Initialisation still creates an engine, then deletes it before returning. The instance ends up
  // with none, so StartPage and DoHalftone succeed without the fake seeing a page.
  EXPECT_EQ(Engine().creates, 1);
  EXPECT_EQ(Engine().deletes, 1);
  EXPECT_EQ(Ht()->Engine(), nullptr);
  HTIF_DO_OUTPUT output = {};
  EXPECT_EQ(HTIF_StartPage(handle, nullptr), KOLO_OK);
  EXPECT_EQ(HTIF_DoHalftone(handle, nullptr, &output), KOLO_OK);
  EXPECT_EQ(Engine().start_pages, 0);
}

TEST_F(HtifExports, ReinitializationKeepsOrRebuildsTheEngine) {
  BindFake(true);
  auto page = InkPage();
  ASSERT_EQ(HTIF_Initialize(&handle, &page->Init()), KOLO_OK);
  ASSERT_EQ(HTIF_Initialize(&handle, &page->Init()), KOLO_OK);
  // While the setup reports no need, the second call keeps the running job: one create and one
  // start for two initialisations.
  EXPECT_EQ(Engine().creates, 1);
  EXPECT_EQ(Engine().start_jobs, 1);

  // A reported need makes the next call end and delete the old job and create another, so creates
  // goes from 1 to 2.
  Engine().reinit_need = 1;
  ASSERT_EQ(HTIF_Initialize(&handle, &page->Init()), KOLO_OK);
  EXPECT_EQ(Engine().creates, 2);
  EXPECT_EQ(Engine().end_jobs, 1);
  EXPECT_EQ(Engine().deletes, 1);

  int32_t need = 0;
  // The check passes on the need and changes nothing itself; the counts further down include no
  // third engine.
  EXPECT_EQ(HTIF_ReInitCheck(handle, &page->Init(), &need), KOLO_OK);
  EXPECT_EQ(need, 1);

  EXPECT_EQ(HTIF_Terminate(handle, 0), KOLO_OK);
  handle = nullptr;
  EXPECT_EQ(Engine().deletes, 2);
  EXPECT_EQ(Engine().end_jobs, 2);
}

TEST_F(HtifExports, ColorOrderIsWrittenBackAndReported) {
  BindFake(true);
  // Set after BindFake, which resets the fake's settings. The order is neither ascending nor the
  // fake's default, so a fixed answer would not pass.
  Engine().color_order = {3, 1, 2, 0};
  auto page = InkPage();
  ASSERT_EQ(HTIF_Initialize(&handle, &page->Init()), KOLO_OK);

  int32_t count = 0;
  unsigned char* order = nullptr;
  ASSERT_EQ(HTIF_GetInkOrder(handle, &count, &order), KOLO_OK);
  EXPECT_EQ(std::vector<uint8_t>(order, order + count), Engine().color_order);

  int32_t dg0[4] = {};
  int32_t dg255[4] = {};
  // The number asked for must equal the number of inks in the colour order: 3 against 4 is
  // refused, 4 is served.
  EXPECT_EQ(HTIF_GetDoubleGamma(handle, 3, dg0, dg255), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(HTIF_GetDoubleGamma(handle, 4, nullptr, dg255), KOLO_ERR_PARAM);
  EXPECT_EQ(HTIF_GetDoubleGamma(handle, 4, dg0, dg255), KOLO_OK);
  EXPECT_EQ(dg0[3], 100);

  // An ink set with more inks than output codes: the engine writes six
  // pairs, the caller's arrays of four get four.
  Engine().double_gamma_inks = 6;
  // The arrays are longer than the four entries announced, and the -7 in the rest shows any write
  // past them.
  std::vector<int32_t> guarded0(8, -7);
  std::vector<int32_t> guarded255(8, -7);
  EXPECT_EQ(HTIF_GetDoubleGamma(handle, 4, guarded0.data(), guarded255.data()), KOLO_OK);
  EXPECT_EQ(guarded0, (std::vector<int32_t>{100, 100, 100, 100, -7, -7, -7, -7}));
  EXPECT_EQ(guarded255, guarded0);
}

TEST_F(HtifExports, ColorOrderReachesTheStore) {
  BindFake(true);
  CParamStore* raw = store.Get();
  // The entry has to exist as a writable byte array before initialisation, which hands the order
  // to the store through the record's set callback. The bytes expected below are the fake's
  // default order.
  ASSERT_EQ(raw->RegisterEntry(ht_param::kOutputColorOrder, -1, kParamTypeByteArray, kParamAccessReadWrite, "order"),
            KOLO_OK);
  auto page = InkPage();
  ASSERT_EQ(HTIF_Initialize(&handle, &page->Init()), KOLO_OK);
  EXPECT_EQ(store.Bytes(ht_param::kOutputColorOrder), (std::vector<uint8_t>{1, 2, 3, 0}));
}

TEST_F(HtifExports, DualInitializationForRgbWithInkLimit) {
  BindFake(true);
  // An RGB page cannot initialise without this set, limit or no limit.
  store.SetInts(ht_param::kRgbSetAll, {0, 1, 2, 3});
  auto make = [this] {
    auto page = std::make_unique<Page>(&store, KOLO_DATA_TYPE_RGB, std::vector<int32_t>{0, 1, 2}, 3, 100, kInks);
    return page;
  };
  auto plain = make();
  ASSERT_EQ(HTIF_Initialize(&handle, &plain->Init()), KOLO_OK);
  EXPECT_EQ(Engine().creates, 1);
  EXPECT_FALSE(Ht()->HasInkLimiter());
  EXPECT_EQ(HTIF_Terminate(handle, 0), KOLO_OK);
  handle = nullptr;

  // Binding again zeroes the counters, so the numbers below belong to the limited page alone.
  BindFake(true);
  store.SetInts(ht_param::kTotalInkLimit, {200});
  auto limited = make();
  ASSERT_EQ(HTIF_Initialize(&handle, &limited->Init()), KOLO_OK);
  // A first engine learns the colour order, double gamma and ink limit.
  EXPECT_EQ(Engine().creates, 2);
  // Both engines are started, but only the first is ended and deleted; the second stays as the
  // instance's working engine.
  EXPECT_EQ(Engine().start_jobs, 2);
  EXPECT_EQ(Engine().end_jobs, 1);
  EXPECT_EQ(Engine().deletes, 1);
  ASSERT_TRUE(Ht()->HasInkLimiter());
  EXPECT_EQ(Ht()->InkLimiter()->GetLimit(), 200);
  EXPECT_EQ(Ht()->ColorOrderNum(), 4);
  EXPECT_EQ(Ht()->Resources()->Mode(), CResourceManager::kModeEdit);

  // Once made, the limiter stays whatever a later initialisation asks.
  store.SetInts(ht_param::kTotalInkLimit, {300});
  ASSERT_EQ(HTIF_Initialize(&handle, &limited->Init()), KOLO_OK);
  EXPECT_EQ(Ht()->InkLimiter()->GetLimit(), 200);
}

TEST_F(HtifExports, EngineFailuresAreMappedAndLogged) {
  // The logged pair is the engine's result and its last error. The fake sets 9021 when create
  // fails and sets nothing when the job start fails, hence 20205:0.
  const struct {
    const char* name;
    int32_t create_result;
    int32_t start_result;
    std::string message;
  } cases[] = {
      {"create", 20005, 0, "HT: Halftone Module Initialize Error(20005:9021)\n"},
      {"start job", 0, 20205, "HT: Halftone Module StartJob Error(20205:0)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BindFake(true);
    Engine().create_result = c.create_result;
    Engine().start_job_result = c.start_result;
    ErrorLog log;
    auto page = InkPage();
    // Init() returns a reference to the page's own record and does not write p_logger, so the
    // logger survives the second Init() call below.
    page->Init().p_logger = log.Logger();
    void* h = nullptr;
    // One of the two results is zero in each row, so their sum is the code that failed, and it is
    // OR-ed into the error.
    EXPECT_EQ(HTIF_Initialize(&h, &page->Init()),
              KOLO_ERR_INTERNAL | KOLO_CAT_HALFTONE | static_cast<KOLO_RESULT>(c.create_result + c.start_result));
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(log.Text(), c.message);
    // A failed create leaves both counters at 0 and a failed start leaves both at 1: an engine
    // that was made must also be deleted.
    EXPECT_EQ(Engine().creates, Engine().deletes);
  }
}

}  // namespace
