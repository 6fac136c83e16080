// The MW_ operations' dispatch by engine kind, with a stand-in for the
// interleaving parts: the full engine's operations and, under flag 0x10,
// the pass logic that the simple engine asks; and the status mapping.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/logger.h"
#include "tests/support/temp_dir.h"
#include "tests/weave/weave_fixture.h"
#include "weave/mw_engine.h"
#include "weave/mw_status.h"
#include "weave/mw_weave_parts.h"
#include "weave/simple_engine.h"

namespace {

using namespace mw_status;

const uint8_t kZeroShift[32] = {};

// What the stand-in was asked, and what it answers.
struct FakeParts {
  // Order log that the tests compare in full. Queries that only read a value, such as head_blocks
  // or start_raster, do not write to it, so they are absent from the expected lists.
  std::vector<std::string> calls;
  // Returned through Note. The logic's page start is logged too but answers page_status, so a test
  // can fail the page start alone while set_inks still succeeds.
  int32_t status = 0;  // of the operations that have one
  int32_t page_status = 0;  // of the pass logic's page start
  int32_t zero_start_allowed = 1;
  int32_t lower_is_fixed = 0;
  int32_t lower_position = 0;  // second value of the corrected lower position
  int32_t minimum = 40;        // source value 3
  int32_t query_status = 0;    // of the start raster and the corrected lower position
  uint8_t head_bytes[3] = {1, 0, 1};
  MW_USE_HEAD head = {3, head_bytes};
  // The fake's start_job hands out this address without writing to it. Its first byte is the
  // engine kind that later calls dispatch on.
  uint8_t context[16] = {};  // the full engine's context
};
// Lambdas without captures turn into plain function pointers and cannot hold the fixture, so they
// reach the fake through this global. It must be set before an operation runs and stay set until
// the last MW_EndJob, because the end and destroy operations log as well.
FakeParts* g_fake = nullptr;

int32_t Note(const char* call) {
  g_fake->calls.push_back(call);
  return g_fake->status;
}

MW_WEAVE_PARTS MakeParts() {
  MW_WEAVE_PARTS p = {};
  // The handle is stored even when the status is a failure. The check of failing starts relies on
  // this: engine_ must stay null although the operation has already written a context.
  p.engine.start_job = [](void** c, const MW_IDENTIFIER*, const MW_PRINTDATA_INFO*, const MW_OPTION*, MW_VALUE*,
                          const MW_SERVICES*) {
    *c = g_fake->context;
    return Note("start_job");
  };
  p.engine.end_job = [](void*) { Note("end_job"); };
  p.engine.start_page = [](void*, int32_t, const uint8_t*) { return Note("start_page"); };
  p.engine.end_page = [](void*) { return Note("end_page"); };
  p.engine.draw_data = [](void*, const MW_RASTERDATA*) { return Note("draw_data"); };
  p.engine.get_value = [](void*, int32_t kind, void*) { return Note(kind == 9 ? "get 9" : "get"); };
  p.engine.set_value = [](void*, int32_t, const void*) { return Note("set"); };
  p.logic.resource_create = [](void** r, const MW_IDENTIFIER*, const MW_SERVICES*, int32_t) {
    *r = g_fake;
    return Note("resource_create");
  };
  p.logic.resource_destroy = [](void*) { Note("resource_destroy"); };
  p.logic.head_blocks = [](void*) -> const MW_USE_HEAD* { return &g_fake->head; };
  p.logic.head_source_value_1 = [](void*) { return 77; };
  p.logic.logic_create = [](void** l, const MW_OPTION*, const MW_SERVICES*, void*) {
    *l = g_fake;
    return Note("logic_create");
  };
  p.logic.logic_destroy = [](void*) { Note("logic_destroy"); };
  p.logic.set_inks = [](void*, int32_t, int32_t, const uint8_t*, int32_t*) { return Note("set_inks"); };
  p.logic.start_page = [](void*, int32_t, int32_t* position) {
    *position = 5;
    Note("logic_start_page");
    return g_fake->page_status;
  };
  p.logic.release_plan = [](void*) { Note("release_plan"); };
  p.logic.set_page_length = [](void*, int32_t) { return Note("set_page_length"); };
  p.logic.zero_start_allowed = [](void*) { return g_fake->zero_start_allowed; };
  // Upper and auto-lower say yes and lower says no, so a Lower of 1 in the job query can only come
  // from AutoLower.
  p.logic.upper_available = [](void*) { return 1; };
  p.logic.lower_available = [](void*) { return 0; };
  p.logic.auto_lower_available = [](void*) { return 1; };
  p.logic.lower_is_fixed = [](void*) { return g_fake->lower_is_fixed; };
  p.logic.start_raster = [](void*, int32_t* v) {
    *v = 33;
    return g_fake->query_status;
  };
  p.logic.positioning_gap = [](void*, int32_t* v) {
    *v = 4;
    return 0;
  };
  p.logic.source_value_3 = [](void*, int32_t* v) {
    *v = g_fake->minimum;
    return 0;
  };
  p.logic.correct_lower_position = [](void*, int32_t* a, int32_t* b) {
    *a = 13;
    *b = g_fake->lower_position;
    return g_fake->query_status;
  };
  return p;
}

class DispatchTest : public kolo_test::TempDirTest {
 protected:
  void SetUp() override {
    g_fake = &fake_;
    parts_ = MakeParts();
    record_path_ = weave_test::SaveRecord(File("weave.mwr"), weave_test::Record(8, 2, {1}));
    services_ = std::make_unique<weave_test::Services>(&recorder_, record_path_);
  }
  // Ending the job comes first, while the parts and g_fake are still in place, because the end and
  // destroy operations go through both. A null engine_ is accepted, so a test that ended its own
  // job only has to reset the handle.
  void TearDown() override {
    MW_EndJob(engine_);
    MwSetWeaveParts(nullptr);
    g_fake = nullptr;
  }
  // Returns the status unchecked, so refusals can be tested as well. The identifier and the option
  // are members, so they stay valid for as long as the job runs.
  int32_t Start(int32_t instruction, int32_t paper_source = 0) {
    identifier_.paper_source = paper_source;
    option_ = MW_OPTION{0, kZeroShift, instruction};
    return MW_StartJob(&engine_, &identifier_, &info_, &option_, &value_, services_->Table());
  }
  // ASSERT_EQ needs a void function, and a failure returns from this helper only, so the calling
  // test would go on with whatever engine_ holds.
  void StartSimplePage(int32_t instruction, int32_t paper_source = 0) {
    MwSetWeaveParts(&parts_);
    ASSERT_EQ(Start(instruction, paper_source), 0);
    const int32_t bits = 1;
    ASSERT_EQ(MW_SetValue(engine_, MW_VALUE_BITLEN, &bits), 0);
    const uint8_t ink = 1;
    ASSERT_EQ(MW_StartPage(engine_, 0, &ink), 0);
  }

  FakeParts fake_;
  MW_WEAVE_PARTS parts_;
  std::string record_path_;
  weave_test::Recorder recorder_;
  std::unique_ptr<weave_test::Services> services_;
  MW_IDENTIFIER identifier_ = {0, 0};
  MW_PRINTDATA_INFO info_ = {2, 100, 1};
  MW_OPTION option_ = {};
  MW_VALUE value_ = {};
  void* engine_ = nullptr;
};

TEST_F(DispatchTest, TheInstructionPicksTheEngine) {
  // A non-null handle that is no engine, to show that a refused start does not write to it. It has
  // to be null again before TearDown could give it to MW_EndJob.
  void* untouched = reinterpret_cast<void*>(this);
  engine_ = untouched;
  EXPECT_EQ(Start(12), kApiBadStart);
  // 0x18 is 0x10 plus 8. The flag alone is refused at once, while with the 8 the start gets as far
  // as looking for the resource.
  EXPECT_EQ(Start(0x10), kApiBadStart);
  // The built-in engine and pass logic need the weave resource, which this
  // file lacks.
  EXPECT_EQ(Start(0), kResMissing);
  EXPECT_EQ(Start(0x18), kResMissing);
  EXPECT_EQ(engine_, untouched);
  EXPECT_EQ(MW_StartJob(nullptr, &identifier_, &info_, &option_, &value_, services_->Table()), kApiBadStart);
  EXPECT_EQ(MW_StartJob(&engine_, &identifier_, &info_, nullptr, &value_, services_->Table()), kApiBadStart);
  engine_ = nullptr;

  MwSetWeaveParts(&parts_);
  ASSERT_EQ(Start(0), 0);
  EXPECT_EQ(engine_, fake_.context);
  EXPECT_EQ(fake_.context[0], MW_KIND_MICROWEAVE);
  MW_EndJob(engine_);
  engine_ = nullptr;
  ASSERT_EQ(Start(0x18), 0);
  EXPECT_EQ(static_cast<SIMPLE_ENGINE*>(engine_)->kind, MW_KIND_SIMPLE);
  EXPECT_EQ(fake_.calls, (std::vector<std::string>{"start_job", "end_job", "resource_create", "logic_create"}));
  // A failing start leaves the handle as it was.
  MW_EndJob(engine_);
  engine_ = nullptr;
  // From here on the first logged operation of either start fails: start_job for 0,
  // resource_create for 0x18.
  fake_.status = 250;
  EXPECT_EQ(Start(0), 250);
  EXPECT_EQ(Start(0x18), 250);
  EXPECT_EQ(engine_, nullptr);
}

TEST_F(DispatchTest, TheFullEngineGetsItsOperations) {
  MwSetWeaveParts(&parts_);
  ASSERT_EQ(Start(0), 0);
  const uint8_t ink = 1;
  int32_t value = 5;
  const MW_RASTERDATA data = {};
  EXPECT_EQ(MW_StartPage(engine_, 0, &ink), 0);
  EXPECT_EQ(MW_DrawData(engine_, &data), 0);
  EXPECT_EQ(MW_EndPage(engine_), 0);
  EXPECT_EQ(MW_GetValue(engine_, 9, &value), 0);
  EXPECT_EQ(MW_GetValue(engine_, MW_VALUE_LAYERS_INK_CODE, &value), kApiLayersOnFullEngine);
  EXPECT_EQ(MW_GetValue(engine_, 10, &value), kNullGetValue);
  EXPECT_EQ(MW_SetValue(engine_, MW_VALUE_UNITRASTER, &value), 0);
  EXPECT_EQ(MW_SetValue(engine_, MW_VALUE_BITLEN, &value), kApiSimpleEngineOnly);
  EXPECT_EQ(MW_SetValue(engine_, MW_VALUE_ESCI_FORM, &value), kApiSimpleEngineOnly);
  EXPECT_EQ(MW_SetValue(engine_, MW_VALUE_MINIMUM_LENGTH, &value), kNullSetValue);
  // Eleven calls were made and six are logged; the five refused ones never reach the engine's
  // operations.
  EXPECT_EQ(fake_.calls,
            (std::vector<std::string>{"start_job", "start_page", "draw_data", "end_page", "get 9", "set"}));
}

TEST_F(DispatchTest, NullHandlesAndUnknownKinds) {
  int32_t value = 0;
  EXPECT_EQ(MW_StartPage(nullptr, 0, nullptr), kNullStartPage);
  EXPECT_EQ(MW_EndPage(nullptr), kNullEndPage);
  EXPECT_EQ(MW_DrawData(nullptr, nullptr), kNullDrawData);
  EXPECT_EQ(MW_GetValue(nullptr, 0, &value), kNullGetValue);
  EXPECT_EQ(MW_SetValue(nullptr, 0, &value), kNullSetValue);
  MW_EndJob(nullptr);

  uint8_t context[8] = {2};
  EXPECT_EQ(MW_StartPage(context, 0, nullptr), kApiUnknownKind);
  EXPECT_EQ(MW_EndPage(context), kApiUnknownKind);
  EXPECT_EQ(MW_DrawData(context, nullptr), kApiUnknownKind);
  EXPECT_EQ(MW_GetValue(context, 0, &value), kApiUnknownKind);
  EXPECT_EQ(MW_SetValue(context, 0, &value), kApiUnknownKind);
  MW_EndJob(context);
  // A full-engine context while the installed parts have no full engine.
  MW_WEAVE_PARTS no_engine = MakeParts();
  // Empties every engine operation and leaves the pass logic in place. A full-engine handle then
  // counts as unknown, and instruction 0 is a bad start instead of falling back to the built-in
  // engine.
  no_engine.engine = MW_FULL_ENGINE_OPS{};
  MwSetWeaveParts(&no_engine);
  context[0] = MW_KIND_MICROWEAVE;
  EXPECT_EQ(MW_EndPage(context), kApiUnknownKind);
  EXPECT_EQ(Start(0), kApiBadStart);
  // no_engine ends with the test body while TearDown still calls MW_EndJob, so it is uninstalled
  // here.
  MwSetWeaveParts(nullptr);
}

TEST_F(DispatchTest, TheSimpleEngineRunsThePassLogicUnderFlag0x10) {
  StartSimplePage(0x18);
  const uint8_t line[2] = {0, 1};
  const uint8_t* lines[1] = {line};
  const MW_RASTERDATA data = {lines, 0, 1, 0};
  ASSERT_EQ(MW_DrawData(engine_, &data), 0);
  ASSERT_EQ(MW_EndPage(engine_), 0);
  EXPECT_FALSE(recorder_.stream.empty());
  // Ended by hand so that the destroy calls are in the list. They run in reverse order of
  // creation: the logic goes before the resource.
  MW_EndJob(engine_);
  engine_ = nullptr;
  EXPECT_EQ(fake_.calls, (std::vector<std::string>{"resource_create", "logic_create", "set_inks", "logic_start_page",
                                                   "release_plan", "logic_destroy", "resource_destroy"}));
}

TEST_F(DispatchTest, AFailingLogicPageStartReleasesItsPlan) {
  MwSetWeaveParts(&parts_);
  ASSERT_EQ(Start(0x18), 0);
  const int32_t bits = 1;
  ASSERT_EQ(MW_SetValue(engine_, MW_VALUE_BITLEN, &bits), 0);
  // Set after the job start and the bit length, so that the logic's page start is the first thing
  // to fail. The plan is released although the page never began, and the engine is marked failed.
  fake_.page_status = 225;
  const uint8_t ink = 1;
  EXPECT_EQ(MW_StartPage(engine_, 0, &ink), 225);
  EXPECT_EQ(static_cast<SIMPLE_ENGINE*>(engine_)->state, kSimpleStateFailed);
  EXPECT_EQ(fake_.calls, (std::vector<std::string>{"resource_create", "logic_create", "set_inks", "logic_start_page",
                                                   "release_plan"}));
}

TEST_F(DispatchTest, ZeroStartQueries) {
  StartSimplePage(0x18, 2);
  // The -1 fill shows what the job query leaves alone: the corrected position and the gap keep it.
  MW_ZERO_START z = {-1, -1, -1, -1, -1, -1};
  ASSERT_EQ(MW_GetValue(engine_, MW_VALUE_ZERO_STARTJOB, &z), 0);
  EXPECT_EQ(z.Upper, 1);
  EXPECT_EQ(z.Lower, 1);  // raised by AutoLower
  EXPECT_EQ(z.AutoLower, 1);
  EXPECT_EQ(z.StartRaster, 77);
  EXPECT_EQ(z.CorrectLowerPosition, -1);
  EXPECT_EQ(z.PositioningGap, -1);

  // Page start values: the corrected position rounded to the unit raster,
  // or raised to even without one; the "no value" mark stays.
  struct Case {
    int32_t unit;
    int32_t fixed;
    int32_t position;
    int32_t expected;
    int32_t gap;
  } cases[] = {
      {0, 0, 7, 8, 0},       {0, 0, 8, 8, 0},   {0, 0, 2147483647, 2147483647, 0}, {0, 1, 0, 34, 4},
      {0, 0, 2147483646, 2147483646, 0},
  };
  // When the lower position is fixed, start_raster's 33 is raised to 34 and the gap of 4 is
  // reported. Otherwise the second corrected value is used, 7 becoming 8, and the gap is 0.
  for (const Case& c : cases) {
    fake_.lower_is_fixed = c.fixed;
    fake_.lower_position = c.position;
    z = MW_ZERO_START{};
    ASSERT_EQ(MW_GetValue(engine_, MW_VALUE_ZERO_STARTPAGE, &z), 0);
    EXPECT_EQ(z.CorrectLowerPosition, c.expected) << c.position;
    EXPECT_EQ(z.PositioningGap, c.gap) << c.position;
  }
  const int32_t unit = 6;
  ASSERT_EQ(MW_SetValue(engine_, MW_VALUE_UNITRASTER, &unit), 0);
  fake_.lower_is_fixed = 0;
  // Rounds to the nearest multiple of 6, with the middle going up: 8 gives 6, 9 gives 12 and 2
  // gives 0.
  for (const auto& [position, expected] : std::vector<std::pair<int32_t, int32_t>>{{8, 6}, {9, 12}, {2, 0}}) {
    fake_.lower_position = position;
    ASSERT_EQ(MW_GetValue(engine_, MW_VALUE_ZERO_STARTPAGE, &z), 0);
    EXPECT_EQ(z.CorrectLowerPosition, expected) << position;
  }
  // A failing query of the pass logic is the query's failure.
  for (const int32_t fixed : {0, 1}) {
    fake_.lower_is_fixed = fixed;
    fake_.query_status = 284;
    EXPECT_EQ(MW_GetValue(engine_, MW_VALUE_ZERO_STARTPAGE, &z), 284);
    fake_.query_status = 0;
  }
  fake_.zero_start_allowed = 0;
  EXPECT_EQ(MW_GetValue(engine_, MW_VALUE_ZERO_STARTJOB, &z), kZeroStartRefused);
  EXPECT_EQ(MW_GetValue(engine_, MW_VALUE_ZERO_STARTPAGE, &z), kZeroStartRefused);
}

TEST_F(DispatchTest, SwitchingPositionsHeadAndMinimumLength) {
  StartSimplePage(0x18);
  // Without a unit raster only the second value is raised to even, 9 to 10; the first stays 13.
  // With a unit of 4, 13 goes to 12, and the "no value" mark passes through unrounded.
  fake_.lower_position = 9;
  MW_SWITCHING_POSITION s = {};
  ASSERT_EQ(MW_GetValue(engine_, MW_VALUE_SWITCHING_POSITION, &s), 0);
  ASSERT_EQ(s.num, 2);
  EXPECT_EQ(s.p_switching_position[0], 13);
  EXPECT_EQ(s.p_switching_position[1], 10);
  const int32_t unit = 4;
  ASSERT_EQ(MW_SetValue(engine_, MW_VALUE_UNITRASTER, &unit), 0);
  fake_.lower_position = 2147483647;
  ASSERT_EQ(MW_GetValue(engine_, MW_VALUE_SWITCHING_POSITION, &s), 0);
  EXPECT_EQ(s.p_switching_position[0], 12);
  EXPECT_EQ(s.p_switching_position[1], 2147483647);

  const MW_USE_HEAD* head = nullptr;
  ASSERT_EQ(MW_GetValue(engine_, MW_VALUE_USE_HEAD, &head), 0);
  EXPECT_EQ(head, &fake_.head);
  fake_.head.num = 0;
  EXPECT_EQ(MW_GetValue(engine_, MW_VALUE_USE_HEAD, &head), kSimpleNoHead);

  int32_t minimum = 0;
  ASSERT_EQ(MW_GetValue(engine_, MW_VALUE_MINIMUM_LENGTH, &minimum), 0);
  EXPECT_EQ(minimum, 40);
  // One below the minimum of 40. The fake's set_page_length would answer 0, so the refusal comes
  // from the comparison with the minimum.
  const int32_t short_page = 39;
  EXPECT_EQ(MW_SetValue(engine_, MW_VALUE_PAGE_LENGTH, &short_page), kPageLengthShort);
  const int32_t page = 40;
  ASSERT_EQ(MW_SetValue(engine_, MW_VALUE_PAGE_LENGTH, &page), 0);
  EXPECT_EQ(fake_.calls.back(), "set_page_length");
  // The operation's failure is passed on and leaves the engine in kSimpleStateDrawFailed, where a
  // failed page start leaves kSimpleStateFailed.
  fake_.status = 262;
  EXPECT_EQ(MW_SetValue(engine_, MW_VALUE_PAGE_LENGTH, &page), 262);
  EXPECT_EQ(static_cast<SIMPLE_ENGINE*>(engine_)->state, kSimpleStateDrawFailed);
}

TEST_F(DispatchTest, StatusesMapToModulesAndTheErrorLog) {
  auto folder = Dir().PathBuffer();
  CLogger logger;
  ASSERT_EQ(logger.Open(folder.data()), 1);
  EXPECT_EQ(MwStatusToModule(&logger, 0), 0u);
  // The status is added to 0x7F200000: 616 is 0x268. Success stays plain 0 and logs nothing.
  EXPECT_EQ(MwStatusToModule(&logger, 616), 0x7F200268u);
  EXPECT_EQ(MwStatusToModule(&logger, 950), 0x7F2003B6u);
  // A null logger is accepted: the module value is built the same way but no line is written,
  // which is why 301 is missing from the log below.
  EXPECT_EQ(MwStatusToModule(nullptr, 301), 0x7F20012Du);
  EXPECT_EQ(kolo_test::ReadFile(logger.ErrorLogPath()),
            "MW : Simple Trandform Module Error(616)\nMW : Unknown Error(950)\n");
  // The pairs 100 and 101, and 900 and 901, sit on both sides of a limit between two texts.
  struct Case {
    int32_t status;
    const char* text;
  } cases[] = {
      {1, "Core Module Error"},           {100, "Core Module Error"},
      {101, "Resource Module Error"},     {250, "Logic Engine Module Error"},
      {301, "RPL Command Module Error"},  {401, "Raster data Buffering Module Error"},
      {520, "Decompress Module Error"},   {636, "Simple Trandform Module Error"},
      {705, "Simple Trandform Resource Module Error"},
      {801, "API Error"},                 {900, "API Error"},
      {901, "Unknown Error"},             {-3, "Unknown Error"},
  };
  for (const Case& c : cases) EXPECT_STREQ(MwModuleText(c.status), c.text) << c.status;
}

}  // namespace
