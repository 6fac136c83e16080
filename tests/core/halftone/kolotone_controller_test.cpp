// The halftone controller over a recording kolotone double and over the real
// kolotone: instances per conversion and worker slot from page to page and
// job to job, the initialisation records, the thread count, layer values,
// the output ink list and ink order, page continuation, the codes of
// kolotone's failures, and teardown.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "core/halftone/kolotone_controller.h"
#include "core/params/param_ids.h"
#include "core/pmi/pmi_layout.h"
#include "core/trace/api_trace_log.h"
#include "platform/dynlib.h"
#include "tests/core/s4_fixture.h"
#include "tests/doubles/htif_double.h"
#include "tests/support/temp_dir.h"
#include "tools/writers/tdff_builder.h"

#if !defined(KOLO_TONE_LIBRARY) || !defined(KOLO_HTIF_DOUBLE) || !defined(KOLO_HTIF_DOUBLE_NO_DOUBLE_GAMMA)
#error "the library paths come from the build"
#endif

namespace {

using kolo_test::S4Params;
using kolo_test::TestPage;

// These four parameter ids steer the layer value the controller hands to kolotone. The tests work
// it out as ((number % modulus) << shift) | base, with the running number kept in the store under
// kLayerOffset.
constexpr int32_t kLayerBase = 0x618;
constexpr int32_t kLayerModulus = 0x623;
constexpr int32_t kLayerShift = 0x62F;
constexpr int32_t kLayerOffset = 0x630;
// A parameter id, not a limit: SetUp stores 4 under it. The number of conversion slots the class
// itself has is KolotoneController::kConvMax, used in the ink dump test.
constexpr int32_t kConvMax = 0x117;
// Ink codes are consecutive: the full set C, M, Y, K is 200 to 203, so black is the fourth ink, at
// index 3.
constexpr int32_t kCyan = 200;
constexpr int32_t kBlack = 203;

// Gives each test a controller wired to a parameter store, a page and a log, with the recording
// double as its kolotone. The test and the controller open the same library path, so they share
// one loaded copy, and ht_ shows the calls the controller makes through its own handle.
class KolotoneControllerTest : public kolo_test::TempDirTest {
 protected:
  void SetUp() override {
    auto folder = Dir().PathBuffer();
    ASSERT_EQ(log_.SetTraceFolder(folder.data()), 1);
    TdffBuilder jar;
    jar.Text(pmi_tag::kKindText, "JAR");
    jar.SaveFile(File("halftone.tdf"));
    SetText(param_id::kIniPathHT, KOLO_HTIF_DOUBLE);
    SetText(param_id::kIniPathHR, File("halftone.tdf"));
    // Allows four conversions; the tests here use one or two.
    s4_.Set(kConvMax, {4});

    std::string error;
    ASSERT_TRUE(double_.Open(KOLO_HTIF_DOUBLE, &error)) << error;
    auto state = reinterpret_cast<HT_DOUBLE_STATE* (*)()>(double_.Symbol("HtDouble_State", &error));
    reset_ = reinterpret_cast<void (*)()>(double_.Symbol("HtDouble_Reset", &error));
    ASSERT_TRUE(state && reset_) << error;
    // The double keeps its state in the library, not in an object of the test, so counts and an
    // armed failure could carry over from earlier use. The pointer taken from state() stays in use
    // across later resets.
    reset_();
    ht_ = state();
    s4_.Wire(&page_);
    ctl_ = Make();
  }

  // Builds a controller without loading or starting anything; Start() does that. In "ctl_ =
  // Make()" the new controller exists before the old one is destroyed, so the old one's terminate
  // calls are recorded during the assignment.
  std::unique_ptr<KolotoneController> Make() {
    auto ctl = std::make_unique<KolotoneController>();
    ctl->SetParamTable(&s4_.table, &s4_.store);
    ctl->SetLogger(&log_);
    ctl->SetJobInfo(&page_);
    return ctl;
  }
  void SetText(int32_t id, const std::string& text) {
    // The size passed counts the terminating zero. A failing ASSERT leaves just this helper, not
    // the calling test.
    ASSERT_EQ(s4_.table.SetValue(id, text.c_str(), static_cast<int32_t>(text.size() + 1), 0), KOLO_OK);
  }
  // Loads the double and starts a job.
  void Start() {
    // The library path is read here, so a test that wants another library sets kIniPathHT before
    // this call.
    ASSERT_EQ(ctl_->LoadModule(), KOLO_OK);
    ASSERT_EQ(ctl_->StartJob(), KOLO_OK);
  }
  KOLO_RESULT Page(int32_t banner = 0) {
    // The records go into page_ again for each page, so a test changes the next page by editing
    // records_ first. EXPECT is used because ASSERT cannot stand in a function that returns a
    // value.
    EXPECT_EQ(records_.SetInto(page_), KOLO_OK) << page_.Message();
    return ctl_->SetupPage(&page_, banner);
  }
  int32_t Count(HT_DOUBLE_FUNCTION f) const { return ht_->call_count[f]; }
  // The values of the recorded calls of f, from call `from` on.
  std::vector<int32_t> Values(HT_DOUBLE_FUNCTION f, int32_t from = 0) const {
    // Walks the common call list, which mixes the functions in the order they were called. Passing
    // an earlier calls_num as `from` restricts the result to what happened since.
    std::vector<int32_t> values;
    for (int32_t i = from; i < ht_->calls_num; ++i)
      if (ht_->calls[i].function == f) values.push_back(ht_->calls[i].value);
    return values;
  }
  // Arms one failure, replacing any armed before. `call` is counted from 1 per function since the
  // last reset_, so Count(f) + 1 means the next call of f.
  void FailAt(HT_DOUBLE_FUNCTION f, int32_t call, KOLO_RESULT result) {
    ht_->fail_function = f;
    ht_->fail_at = call;
    ht_->fail_result = result;
  }
  int32_t LayerOffset() {
    // Starts at a value no test expects, so a read that fails cannot pass for an offset of 0.
    int32_t value = -99;
    EXPECT_TRUE(s4_.table.ReadFirstInt(kLayerOffset, &value));
    return value;
  }
  std::string ErrorLog() {
    const std::string path = log_.GetLogger()->ErrorLogPath();
    // No log file gives an empty string, in which a search simply finds nothing.
    return kolo_test::Exists(path) ? kolo_test::ReadFile(path) : "";
  }

  S4Params s4_;
  CPRTInfoSet page_;
  TestPage records_ = TestPage::Rgb(100, 50);
  CApiTraceLog log_;
  // Holding the library open here keeps it loaded after the controller's Teardown has released its
  // own handle, so ht_ can still be read then.
  platform::DynLib double_;
  HT_DOUBLE_STATE* ht_ = nullptr;
  void (*reset_)() = nullptr;
  // Declared last and therefore destroyed first: the controller's destructor still ends instances
  // through the library and needs the store, page and log it was given.
  std::unique_ptr<KolotoneController> ctl_;
};

TEST_F(KolotoneControllerTest, LoadModuleBindsTheLibraryOfTheIniPath) {
  EXPECT_EQ(ctl_->Functions(), nullptr);
  EXPECT_EQ(ctl_->SetupPage(&page_, 0), KOLO_ERR_INTERNAL);  // nothing bound yet
  SetText(param_id::kIniPathHT, KOLO_HTIF_DOUBLE_NO_DOUBLE_GAMMA);
  EXPECT_EQ(ctl_->LoadModule(), 0x07100000u);
  EXPECT_EQ(ctl_->Functions(), nullptr);
  ASSERT_EQ(records_.SetInto(page_), KOLO_OK);
  // The page now has valid records, so this failure comes from the unbound library and not from an
  // empty page.
  EXPECT_EQ(ctl_->SetupPage(&page_, 0), KOLO_ERR_INTERNAL);
  EXPECT_NE(ErrorLog().find("Halftone module wrong ["), std::string::npos);

  SetText(param_id::kIniPathHT, KOLO_HTIF_DOUBLE);
  ASSERT_EQ(ctl_->LoadModule(), KOLO_OK);
  ASSERT_NE(ctl_->Functions(), nullptr);
  // Loading binds functions and makes no instance; those wait for the first page.
  EXPECT_EQ(Count(kHtInitialize), 0);
}

TEST_F(KolotoneControllerTest, InstancesLiveFromTheirFirstPageToTheEndOfTheJob) {
  s4_.Set(param_id::kThreadNum, {3});
  // The page then has two conversions, and with three worker slots that makes 2 * 3 = 6 instances.
  records_.AddConv(0, {KOLO_CH_SRC_ALL_INKS});
  Start();
  ASSERT_EQ(Page(), KOLO_OK);
  EXPECT_EQ(ctl_->ThreadCount(), 3);
  EXPECT_EQ(ctl_->LinesPerStep(), 2);
  ASSERT_EQ(ht_->inits_num, 6);
  // The first instance is set up alone, the others in any order.
  std::set<std::pair<int32_t, int32_t>> initialised;
  for (int32_t k = 0; k < 6; ++k) {
    const HT_DOUBLE_INIT& init = ht_->inits[k];
    // An instance is recognised by its record: the conversion index is written in it, and the slot
    // is the one whose message buffer it points to. If no slot matches, j ends at 3 and the check
    // below fails.
    const int32_t c = init.record.ht_conv_index;
    int32_t j = 0;
    while (j < 3 && init.record.p_message_buffer != ctl_->SlotMessageBuffer(j)) ++j;
    EXPECT_TRUE(c >= 0 && c < 2 && j < 3) << k;
    if (k == 0) {
      EXPECT_EQ(std::make_pair(c, j), std::make_pair(0, 0));
    }
    EXPECT_EQ(init.again, 0) << k;
    EXPECT_EQ(init.record.ht_mode, kHtModeHalftone) << k;
    initialised.insert({c, j});
  }
  // The set drops repeated pairs, so a size of 6 after six calls proves that each conversion and
  // slot pair was set up exactly once.
  EXPECT_EQ(initialised.size(), 6u);
  std::set<void*> handles;
  for (int32_t c = 0; c < 2; ++c)
    for (int32_t j = 0; j < 3; ++j) {
      ASSERT_NE(ctl_->Instance(c, j), nullptr);
      handles.insert(ctl_->Instance(c, j));
    }
  EXPECT_EQ(handles.size(), 6u);
  EXPECT_EQ(ctl_->Instance(0, 3), nullptr);
  EXPECT_TRUE(ctl_->HasFirstInstance());
  EXPECT_EQ(Count(kHtStartPage), 6);
  // One query answers for the page, however many instances it has.
  EXPECT_EQ(Count(kHtGetProcessLine), 1);
  EXPECT_EQ(Values(kHtSetVPosition), std::vector<int32_t>(6, 0));
  EXPECT_EQ(ctl_->InstancesStarted(), 1);
  // The instances after the first were set up on the workers' threads,
  // which stay for the job: two beside the host's.
  EXPECT_EQ(ctl_->Pool().ThreadCount(), 2);

  ASSERT_EQ(ctl_->EndPage(), KOLO_OK);
  // Six positions were set at the page start and six more at the page end, which makes 12.
  EXPECT_EQ(Count(kHtSetVPosition), 12);
  EXPECT_EQ(Count(kHtEndPage), 6);

  // The next page initialises the same instances again.
  const int32_t calls = ht_->calls_num;
  ASSERT_EQ(Page(), KOLO_OK);
  EXPECT_EQ(ht_->created, 6);
  for (int32_t k = 6; k < 12; ++k) EXPECT_EQ(ht_->inits[k].again, 1) << k;
  // For kHtInitialize the recorded value is the `again` flag, so six ones mean that six existing
  // instances were initialised anew.
  EXPECT_EQ(Values(kHtInitialize, calls), std::vector<int32_t>(6, 1));

  // ThreadsStarted adds up over the controller's life while ThreadCount is the present number. It
  // stays at 2 because the second page reuses the threads; the next job brings it to 2 + 2 = 4.
  EXPECT_EQ(ctl_->Pool().ThreadsStarted(), 2);

  // Ending the instances also stops the pool's threads but leaves the library bound, so StartJob
  // alone is enough to begin the next job.
  ASSERT_EQ(ctl_->TerminateInstances(), KOLO_OK);
  EXPECT_EQ(Count(kHtTerminate), 6);
  EXPECT_EQ(ht_->live, 0);
  EXPECT_FALSE(ctl_->HasFirstInstance());
  EXPECT_EQ(ctl_->Pool().ThreadCount(), 0);

  // A new job makes new instances, and threads of its own.
  ASSERT_EQ(ctl_->StartJob(), KOLO_OK);
  ASSERT_EQ(Page(), KOLO_OK);
  EXPECT_EQ(ht_->created, 12);
  EXPECT_EQ(ht_->live, 6);
  EXPECT_EQ(ctl_->Pool().ThreadsStarted(), 4);
  ASSERT_EQ(ctl_->Teardown(), KOLO_OK);
  EXPECT_EQ(ctl_->Pool().ThreadCount(), 0);
}

TEST_F(KolotoneControllerTest, AConversionFirstUsedOnALaterPageGetsItsInstancesThen) {
  s4_.Set(param_id::kThreadNum, {2});
  Start();
  ASSERT_EQ(Page(), KOLO_OK);
  ASSERT_EQ(ctl_->EndPage(), KOLO_OK);
  EXPECT_EQ(ctl_->Instance(1, 0), nullptr);
  records_.AddConv(0, {kCyan});
  ASSERT_EQ(Page(), KOLO_OK);
  // Two initialisations come from the first page, one per slot of conversion 0. The second page
  // adds four, for two conversions with two slots each.
  ASSERT_EQ(ht_->inits_num, 6);
  const int32_t again[] = {1, 1, 0, 0};  // conversion 0 again, conversion 1 new
  for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(ht_->inits[2 + k].again, again[k]) << k;
  EXPECT_EQ(ht_->created, 4);
  EXPECT_NE(ctl_->Instance(1, 1), nullptr);
}

TEST_F(KolotoneControllerTest, TheInitialisationRecordCarriesThePageTheStoreAndTheMode) {
  // A 16-bit image: kolotone receives the 8-bit interleaved form of it.
  records_.images[0].data_type = KOLO_DATA_TYPE_RGB16;
  records_.images[0].bytes_for_next_pixel = 6;
  s4_.Wire(&page_, 2);
  Start();
  ASSERT_EQ(Page(), KOLO_OK);
  ASSERT_EQ(ht_->inits_num, 1);
  const HTIF_INIT_PARAM& r = ht_->inits[0].record;
  EXPECT_EQ(r.m_getValueParam, &s4_.store);
  EXPECT_EQ(r.m_getValueFunc, &ParamGetValueFunc);
  EXPECT_EQ(r.m_setValueParam, &s4_.store);
  EXPECT_EQ(r.m_setValueFunc, &ParamSetValueFunc);
  EXPECT_EQ(r.reserved0, 0);
  for (int32_t word : r.reserved1) EXPECT_EQ(word, -1);
  EXPECT_EQ(r.reserved2, 0);
  for (int32_t word : r.reserved3) EXPECT_EQ(word, 0);
  EXPECT_EQ(r.ht_image_info_num, 1);
  EXPECT_EQ(r.ht_conv_info_num, 1);
  EXPECT_EQ(r.p_base_info, page_.BaseInfo());
  // The images are the controller's own converted copies, while the base information and the
  // conversions point straight into the page, which therefore has to outlive their use.
  EXPECT_EQ(r.p_image_info, ctl_->Images());
  EXPECT_EQ(r.p_conv_info, page_.Convs());
  EXPECT_EQ(r.color_conv_ch_info_num, 0);
  EXPECT_EQ(r.p_color_conv_ch_info, nullptr);
  EXPECT_EQ(r.ht_input_img_is_white, 0);
  EXPECT_EQ(r.cmm_subtype_proper, 0);  // s4: base 0, modulus 1
  EXPECT_EQ(r.p_logger, log_.GetLogger());
  // The instance test above, with the fixture's default wiring and 8-bit images, expects
  // kHtModeHalftone instead.
  EXPECT_EQ(r.ht_mode, kHtModeConvertOnly);

  const IMAGE_INFO& seen = ht_->inits[0].image;
  EXPECT_EQ(seen.data_type, KOLO_DATA_TYPE_RGB);
  EXPECT_EQ(seen.data_ch_num, page_.Images()[0].data_ch_num);
  // One byte per channel: a pixel step of 3 for RGB where the page's 16-bit image has 6.
  EXPECT_EQ(seen.bytes_for_next_pixel, seen.data_ch_num);
  // The converted copy no longer tells that the source was 16-bit, so the controller keeps that
  // fact and the original pixel step beside it.
  EXPECT_TRUE(ctl_->Is16Bit(0));
  EXPECT_EQ(ctl_->Bytes16(0), 6);
  // The copy keeps the channel codes in arrays of its own.
  EXPECT_NE(ctl_->Images()[0].p_data_ch_code, page_.Images()[0].p_data_ch_code);
  EXPECT_EQ(ctl_->Images()[0].p_data_ch_code[0], page_.Images()[0].p_data_ch_code[0]);
}

// "HT_ThreadNum" indexes arrays of 16 worker slots: more is reduced to 16,
// none is refused before any instance is made.
TEST_F(KolotoneControllerTest, TheThreadCountIsLimitedTo16AndMustBePositive) {
  Start();
  const struct Case {
    int32_t threads;
    KOLO_RESULT result;
    int32_t slots;
  } cases[] = {{1, KOLO_OK, 1}, {4, KOLO_OK, 4}, {16, KOLO_OK, 16}, {17, KOLO_OK, 16},
               {1000, KOLO_OK, 16}, {0, KOLO_ERR_PARAM, 0}, {-3, KOLO_ERR_PARAM, 0}};
  for (const Case& c : cases) {
    s4_.Set(param_id::kThreadNum, {c.threads});
    const int32_t before = Count(kHtInitialize);
    EXPECT_EQ(Page(), c.result) << c.threads;
    // With one conversion, the number of Initialize calls equals the number of slots: 17 threads
    // asked for give 16 calls, and a refused count gives none.
    EXPECT_EQ(Count(kHtInitialize) - before, c.slots) << c.threads;
    if (c.result == KOLO_OK) {
      EXPECT_EQ(ctl_->ThreadCount(), c.slots);
    }
    // Ends the instances so the next case starts from none. After a refused page there is nothing
    // to end, and the call must still succeed.
    ASSERT_EQ(ctl_->TerminateInstances(), KOLO_OK);
  }
  EXPECT_NE(ErrorLog().find(" Thread num <= 0\n"), std::string::npos);
  EXPECT_EQ(ht_->live, 0);
}

TEST_F(KolotoneControllerTest, LayerValuesFollowTheOffsetAndRepeatModeContinuesIt) {
  s4_.Set(kLayerBase, {1});
  s4_.Set(kLayerModulus, {2});
  s4_.Set(kLayerShift, {3});
  Start();
  ASSERT_EQ(Page(), KOLO_OK);
  EXPECT_EQ(ht_->inits[0].record.cmm_subtype_proper, 1);  // number 0: (0 << 3) | 1
  EXPECT_EQ(LayerOffset(), 0);                             // reset without repeat mode

  ASSERT_EQ(ctl_->StartRepeatMode(), KOLO_OK);
  // The running numbers are 0, 1 and 2. Modulo 2 they become 0, 1, 0; shifted by 3 and joined with
  // base 1 they give 1, 9, 1.
  const int32_t expected[] = {1, 9, 1};
  for (int32_t p = 0; p < 3; ++p) {
    ASSERT_EQ(Page(), KOLO_OK);
    EXPECT_EQ(ht_->inits[ht_->inits_num - 1].record.cmm_subtype_proper, expected[p]) << p;
    EXPECT_EQ(ctl_->LayerValue(0), expected[p]) << p;
    // The stored offset moves on by one per page and is not reduced by the modulus, so it reads 3
    // after the third page although the layer value has gone round.
    EXPECT_EQ(LayerOffset(), p + 1) << p;
  }
  ctl_->EndRepeatMode();
  EXPECT_EQ(ctl_->InstancesStarted(), 0);
}

// A modulus of 0 would divide by zero and a shift outside 0..31 is not
// defined: such a print mode fails the page before any instance is made.
TEST_F(KolotoneControllerTest, LayerSettingsThatCannotBeAppliedFailThePage) {
  Start();
  // Any number modulo 1 is 0, so the last case has nothing to shift and its shift of 40 does no
  // harm. The same shift range matters as soon as the modulus is 2.
  const struct Case {
    const char* what;
    int32_t modulus;
    int32_t shift;
    KOLO_RESULT result;
  } cases[] = {
      {"modulus 0", 0, 0, KOLO_ERR_PARAM_OUTRANGE},
      {"shift 32", 2, 32, KOLO_ERR_PARAM_OUTRANGE},
      {"negative shift", 2, -1, KOLO_ERR_PARAM_OUTRANGE},
      {"modulus 1 uses no shift", 1, 40, KOLO_OK},
  };
  for (const Case& c : cases) {
    s4_.Poke(kLayerModulus, c.modulus);
    s4_.Poke(kLayerShift, c.shift);
    const int32_t before = Count(kHtInitialize);
    EXPECT_EQ(Page(), c.result) << c.what;
    EXPECT_EQ(Count(kHtInitialize) - before, c.result == KOLO_OK ? 1 : 0) << c.what;
  }
}

TEST_F(KolotoneControllerTest, TheOutputInksAreTheGroupsInksInPrintModeOrder) {
  int32_t ink_num = -1;
  int32_t codes[KOLO_INK_NUM_MAX] = {};
  uint8_t order[KOLO_INK_NUM_MAX] = {};
  Start();
  EXPECT_EQ(ctl_->GetInkOrder(&ink_num, codes, order), KOLO_ERR_INTERNAL);  // no page yet

  // One output group with black and cyan.
  std::vector<int32_t> group_inks = {kBlack, kCyan};
  std::vector<int32_t> group_convs = {0};
  OUTGROUP group{};
  group.out_ink_num = 2;
  group.p_out_ink_code = group_inks.data();
  group.use_conv_num = 1;
  group.p_use_conv_index = group_convs.data();
  records_.base.out_group_info_num = 1;
  records_.base.p_out_group_info = &group;
  ASSERT_EQ(Page(), KOLO_OK);
  ASSERT_EQ(ctl_->OutputInkCount(), 2);
  EXPECT_EQ(ctl_->OutputInks()[0], kCyan);
  EXPECT_EQ(ctl_->OutputInks()[1], kBlack);
  // The first index is the output group and the second the position in the ink list. With one
  // group of two inks, both (0, 2) and (1, 0) lie outside and give false.
  EXPECT_TRUE(ctl_->HeadInk(0, 0));
  EXPECT_TRUE(ctl_->HeadInk(0, 1));
  EXPECT_FALSE(ctl_->HeadInk(0, 2));
  EXPECT_FALSE(ctl_->HeadInk(1, 0));

  // kolotone gives one byte per ink of the full set C, M, Y, K.
  EXPECT_EQ(ctl_->GetInkOrder(nullptr, codes, order), KOLO_ERR_PARAM);
  EXPECT_EQ(ctl_->GetInkOrder(&ink_num, codes, nullptr), KOLO_ERR_PARAM);
  ht_->ink_order_num = 4;
  const uint8_t bytes[] = {10, 11, 12, 13};
  std::memcpy(ht_->ink_order, bytes, sizeof(bytes));
  ASSERT_EQ(ctl_->GetInkOrder(&ink_num, codes, order), KOLO_OK);
  EXPECT_EQ(ink_num, 2);
  EXPECT_EQ(codes[0], kCyan);
  EXPECT_EQ(codes[1], kBlack);
  // Each output ink picks its byte by its place in the full set: cyan at index 0 gets 10 and black
  // at index 3 gets 13. The bytes for magenta and yellow, 11 and 12, are passed over.
  EXPECT_EQ(order[0], 10);
  EXPECT_EQ(order[1], 13);

  // An ink kolotone gives no byte for keeps the byte it had.
  ht_->ink_order_num = 2;
  order[0] = order[1] = 0xEE;
  ASSERT_EQ(ctl_->GetInkOrder(&ink_num, codes, order), KOLO_OK);
  EXPECT_EQ(order[0], 10);
  EXPECT_EQ(order[1], 0xEE);

  FailAt(kHtGetInkOrder, Count(kHtGetInkOrder) + 1, KOLO_ERR_PARAM);
  EXPECT_EQ(ctl_->GetInkOrder(&ink_num, codes, order), KOLO_ERR_PARAM);
  EXPECT_NE(ErrorLog().find("Can't get ink order\n"), std::string::npos);
}

TEST_F(KolotoneControllerTest, KolotoneFailuresComeBackWithTheirCategoryWhereItIsAdded) {
  s4_.Set(param_id::kThreadNum, {2});
  // Failures of StartPage and SetVPosition come back with KOLO_CAT_HALFTONE added; those of
  // Initialize and GetProcessLine pass through unchanged. A caller comparing codes has to know
  // which kind it gets.
  const struct Case {
    const char* what;
    HT_DOUBLE_FUNCTION function;
    int32_t call;
    KOLO_RESULT answer;
    KOLO_RESULT result;  // of SetupPage
  } cases[] = {
      {"HTIF_Initialize of slot 1", kHtInitialize, 2, KOLO_ERR_MEMORY, KOLO_ERR_MEMORY},
      {"HTIF_StartPage", kHtStartPage, 2, KOLO_ERR_PARAM, KOLO_ERR_PARAM | KOLO_CAT_HALFTONE},
      {"HTIF_GetProcessLine", kHtGetProcessLine, 1, KOLO_ERR_PARAM, KOLO_ERR_PARAM},
      {"HTIF_SetVPosition", kHtSetVPosition, 1, KOLO_ERR_PARAM, KOLO_ERR_PARAM | KOLO_CAT_HALFTONE},
  };
  for (const Case& c : cases) {
    ctl_ = Make();  // the previous one ends its instances
    // Has to follow Make(): replacing the controller ends the old instances, and those calls would
    // otherwise count in the new case. FailAt then relies on counts that start at zero.
    reset_();
    Start();
    FailAt(c.function, c.call, c.answer);
    EXPECT_EQ(Page(), c.result) << c.what;
  }
  // kolotone drops an instance it failed to initialise.
  ctl_ = Make();
  reset_();
  Start();
  FailAt(kHtInitialize, 2, KOLO_ERR_MEMORY);
  ASSERT_EQ(Page(), KOLO_ERR_MEMORY);
  EXPECT_NE(ctl_->Instance(0, 0), nullptr);
  EXPECT_EQ(ctl_->Instance(0, 1), nullptr);

  // Page end reaches every instance and reports the first failure.
  ctl_ = Make();
  reset_();
  Start();
  ASSERT_EQ(Page(), KOLO_OK);
  FailAt(kHtEndPage, 1, KOLO_ERR_PARAM);
  EXPECT_EQ(ctl_->EndPage(), KOLO_ERR_PARAM | KOLO_CAT_HALFTONE);
  EXPECT_EQ(Count(kHtEndPage), 2);
  // Unlike EndPage, terminating stops at the first failure, so slot 1 has had no terminate call
  // yet when this returns.
  FailAt(kHtTerminate, 1, KOLO_ERR_PARAM);
  EXPECT_EQ(ctl_->TerminateInstances(), KOLO_ERR_PARAM | KOLO_CAT_HALFTONE);
  // The failed instance is gone all the same; the rest end at teardown.
  EXPECT_EQ(ctl_->Instance(0, 0), nullptr);
  EXPECT_NE(ctl_->Instance(0, 1), nullptr);
  EXPECT_EQ(ctl_->Teardown(), KOLO_OK);
  EXPECT_EQ(ht_->live, 0);
  // One call that failed for slot 0 and one from Teardown for slot 1; the failed instance is not
  // ended twice.
  EXPECT_EQ(Count(kHtTerminate), 2);
}

// The instances after the first are set up side by side: one that fails
// among them fails the page with its status, while the others are all set up.
TEST_F(KolotoneControllerTest, AFailureAmongInstancesSetUpTogetherFailsThePage) {
  s4_.Set(param_id::kThreadNum, {4});
  const struct Case {
    HT_DOUBLE_FUNCTION function;
    KOLO_RESULT answer;
    KOLO_RESULT result;
  } cases[] = {
      {kHtInitialize, KOLO_ERR_MEMORY, KOLO_ERR_MEMORY},
      {kHtStartPage, KOLO_ERR_PARAM, KOLO_ERR_PARAM | KOLO_CAT_HALFTONE},
  };
  for (const Case& c : cases) {
    ctl_ = Make();
    reset_();
    Start();
    // The first call belongs to slot 0, which is set up alone, so the third falls among those set
    // up together. Which slot it hits depends on the threads, and the checks therefore count
    // instances instead of naming one.
    FailAt(c.function, 3, c.answer);
    EXPECT_EQ(Page(), c.result) << c.function;
    EXPECT_EQ(Count(kHtInitialize), 4) << c.function;
    int32_t live = 0;
    for (int32_t j = 0; j < 4; ++j) live += ctl_->Instance(0, j) != nullptr ? 1 : 0;
    EXPECT_NE(ctl_->Instance(0, 0), nullptr) << c.function;
    // A failed Initialize loses its instance, leaving 4 - 1 = 3. A failed StartPage comes after
    // the instance exists, so all four remain to be ended later.
    EXPECT_EQ(live, c.function == kHtInitialize ? 3 : 4) << c.function;
    EXPECT_EQ(ht_->live, live) << c.function;
  }
}

TEST_F(KolotoneControllerTest, BannerPagesCarryTheVerticalPositionsOnExceptInRepeatMode) {
  Start();
  ASSERT_EQ(Page(1), KOLO_OK);
  EXPECT_EQ(ctl_->PageContinuation(), 1);
  // Page continuation leaves the vertical positions alone at both the start and the end of the
  // page, so the next page can go on from where this one stopped.
  EXPECT_EQ(Count(kHtSetVPosition), 0);
  ASSERT_EQ(ctl_->EndPage(), KOLO_OK);
  EXPECT_EQ(Count(kHtSetVPosition), 0);
  EXPECT_EQ(Count(kHtEndPage), 1);
  // With positions carried on, the job end resets them before terminating.
  ASSERT_EQ(ctl_->TerminateInstances(), KOLO_OK);
  ASSERT_GE(ht_->calls_num, 2);
  const HT_DOUBLE_CALL& reset = ht_->calls[ht_->calls_num - 2];
  const HT_DOUBLE_CALL& end = ht_->calls[ht_->calls_num - 1];
  EXPECT_EQ(reset.function, kHtSetVPosition);
  EXPECT_EQ(end.function, kHtTerminate);
  EXPECT_EQ(reset.instance, end.instance);
  EXPECT_EQ(ctl_->RepeatFlag(), 0);

  ASSERT_EQ(ctl_->StartJob(), KOLO_OK);
  ASSERT_EQ(ctl_->StartRepeatMode(), KOLO_OK);
  ASSERT_EQ(Page(1), KOLO_OK);
  EXPECT_EQ(ctl_->PageContinuation(), 0);
  // One call is the reset made at the end of the previous job, the other the start of this page,
  // which sets the position because repeat mode overrides the banner flag.
  EXPECT_EQ(Count(kHtSetVPosition), 2);
  ASSERT_EQ(ctl_->TerminateInstances(), KOLO_OK);
  // Ending the instances also leaves repeat mode, so a later job has to ask for it again.
  EXPECT_EQ(ctl_->RepeatFlag(), 0);
}

TEST_F(KolotoneControllerTest, TeardownEndsEveryInstanceAndUnloads) {
  s4_.Set(param_id::kThreadNum, {2});
  Start();
  ASSERT_EQ(Page(), KOLO_OK);
  EXPECT_EQ(ht_->live, 2);
  EXPECT_EQ(ctl_->Teardown(), KOLO_OK);
  EXPECT_EQ(ht_->live, 0);
  EXPECT_EQ(ctl_->Functions(), nullptr);
  EXPECT_FALSE(ctl_->HasFirstInstance());
  // A second Teardown finds nothing to do and still succeeds; the terminate count stays at 2.
  EXPECT_EQ(ctl_->Teardown(), KOLO_OK);
  EXPECT_EQ(Count(kHtTerminate), 2);

  // Destruction tears down what is still open.
  ctl_ = Make();
  Start();
  ASSERT_EQ(Page(), KOLO_OK);
  ctl_.reset();
  EXPECT_EQ(ht_->live, 0);
}

// Records what the controller asks of its "INK[%d]" dump writers.
struct DumpLog {
  std::vector<std::string> calls;
  KOLO_RESULT open_result = KOLO_OK;
};

// Writes into a log shared with the test, because the writers themselves belong to the controller.
// Several writers append to the same list, so it shows their calls in order.
class FakeInkDump final : public RasterDumpWriter {
 public:
  explicit FakeInkDump(std::shared_ptr<DumpLog> log) : log_(std::move(log)) {}
  void Enable(int32_t flag) override { log_->calls.push_back("Enable " + std::to_string(flag)); }
  KOLO_RESULT OpenHalftonePage(const char*, const char*, int32_t, int32_t, int32_t, int32_t, int32_t,
                               const int32_t*, int32_t, int32_t) override {
    // The halftone form of opening a page is answered with an error and leaves no entry in the
    // log.
    return KOLO_ERR_INTERNAL;
  }
  KOLO_RESULT OpenInkPage(const char* prefix, const char* name, int32_t h_res, int32_t v_res, int32_t width,
                          int32_t height, int32_t ink_num, const int32_t* ink_codes, int32_t conv,
                          int32_t bits) override {
    // Notes just whether a prefix was given, not its text, so that the expected strings do not
    // depend on it.
    std::string call = std::string("Open ") + (prefix != nullptr ? "prefix " : "null ") + name + " " +
                       std::to_string(h_res) + "x" + std::to_string(v_res) + " " + std::to_string(width) + "x" +
                       std::to_string(height) + " " + std::to_string(bits) + "bit conv " + std::to_string(conv) +
                       " inks";
    for (int32_t k = 0; k < ink_num; ++k) call += " " + std::to_string(ink_codes[k]);
    log_->calls.push_back(call);
    // The call is logged before the result is returned, so a refused opening can be seen as well.
    return log_->open_result;
  }
  KOLO_RESULT WriteInkLines(const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t) override {
    return KOLO_OK;
  }
  KOLO_RESULT ClosePage() override { return KOLO_OK; }

 private:
  std::shared_ptr<DumpLog> log_;
};

TEST_F(KolotoneControllerTest, InkDumpsOpenAPagePerConversionWhenTheJobAsksForThem) {
  auto dumps = std::make_shared<DumpLog>();
  ctl_ = std::make_unique<KolotoneController>(
      [dumps]() -> std::unique_ptr<RasterDumpWriter> { return std::make_unique<FakeInkDump>(dumps); });
  ctl_->SetParamTable(&s4_.table, &s4_.store);
  ctl_->SetLogger(&log_);
  records_.AddConv(0, {kCyan});
  Start();
  ASSERT_EQ(Page(), KOLO_OK);
  EXPECT_TRUE(dumps->calls.empty());  // no image-dump folder: no writer made

  SetText(param_id::kIniPathIB, Dir().Path());
  ASSERT_EQ(ctl_->StartJob(), KOLO_OK);
  // Starting the job makes and enables one writer per possible conversion, more than the page
  // uses; pages are then opened for the two conversions it has.
  ASSERT_EQ(dumps->calls.size(), static_cast<size_t>(KolotoneController::kConvMax));
  EXPECT_EQ(dumps->calls[0], "Enable 1");
  dumps->calls.clear();
  ASSERT_EQ(Page(), KOLO_OK);
  // Both conversions list the four output inks, although the second was added with cyan alone: the
  // dump follows the output ink list and not the conversion's own channels.
  EXPECT_EQ(dumps->calls, (std::vector<std::string>{
                              "Open prefix INK[0] 720x720 100x50 8bit conv 0 inks 200 201 202 203",
                              "Open prefix INK[1] 720x720 100x50 8bit conv 1 inks 200 201 202 203",
                          }));
  dumps->open_result = KOLO_ERR_OUTPUT;
  EXPECT_EQ(Page(), KOLO_ERR_OUTPUT);
  EXPECT_NE(ErrorLog().find("Fail [Debug] file open()\n"), std::string::npos);
}

// The real kolotone runs on its colour engine, whose job start stops at the
// resources, which the empty halftone resource file lacks (20205): each page
// start reports that, and the job's instances still end and go away.
TEST_F(KolotoneControllerTest, TheRealKolotoneRunsAJobOfInstances) {
  SetText(param_id::kIniPathHT, KOLO_TONE_LIBRARY);
  SetText(param_id::kIniPathHR, KOLO_S4_JAR);
  s4_.Set(param_id::kThreadNum, {2});
  records_.AddConv(0, {kCyan, kBlack});
  ASSERT_EQ(ctl_->LoadModule(), KOLO_OK);
  ASSERT_EQ(ctl_->StartJob(), KOLO_OK);
  for (int32_t p = 0; p < 2; ++p) {
    ASSERT_EQ(Page(), KOLO_OK) << ErrorLog();
    EXPECT_EQ(ctl_->LinesPerStep(), 2);
    for (int32_t c = 0; c < 2; ++c)
      for (int32_t j = 0; j < 2; ++j) EXPECT_NE(ctl_->Instance(c, j), nullptr);
    int32_t ink_num = 0;
    int32_t codes[KOLO_INK_NUM_MAX] = {};
    // Filled with 7, which is not an expected value, so an entry left unwritten would show.
    uint8_t order[KOLO_INK_NUM_MAX] = {7, 7, 7, 7};
    ASSERT_EQ(ctl_->GetInkOrder(&ink_num, codes, order), KOLO_OK);
    EXPECT_EQ(ink_num, 4);
    // The colour engine's output colour order, by ink code.
    EXPECT_EQ(std::vector<int32_t>(order, order + 4), (std::vector<int32_t>{1, 2, 3, 0}));
    ASSERT_EQ(ctl_->EndPage(), KOLO_OK);
  }
  ASSERT_EQ(ctl_->TerminateInstances(), KOLO_OK);
  EXPECT_FALSE(ctl_->HasFirstInstance());
  EXPECT_EQ(ctl_->Teardown(), KOLO_OK);
  // The path was changed before loading, so the controller bound the other library, and the double
  // the fixture still holds open recorded no call.
  EXPECT_EQ(Count(kHtInitialize), 0);  // the double was not involved
}

}  // namespace
