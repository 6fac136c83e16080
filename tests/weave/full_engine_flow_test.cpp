// The full engine's job, page and line flow: refused records and calls in
// the wrong state, value queries, positioning-only jobs, growing pages,
// the trigger line and feed correction, and that every way out of a job
// frees everything it took.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/weave/full_engine_fixture.h"
#include "tools/writers/even_weave.h"
#include "weave/mw_full_engine.h"
#include "weave/mw_status.h"

namespace {

using namespace mw_status;
using weave_test::FullRig;
using weave_test::Page;
using weave_test::RandomPage;
using weave_writer::Resource;

const std::vector<uint8_t>& kInks = weave_test::kS4Inks;

// Blocks the engine holds through the services.
int32_t g_live = 0;
// Only successful allocations count, so a start that fails halfway must bring the count back to 0
// by freeing exactly what it got.
void* LiveAlloc(int32_t size) {
  void* p = weave_test::CountedAlloc(size);
  if (p) ++g_live;
  return p;
}
// A null pointer leaves the count alone, since no allocation was counted for it, but is still
// passed on.
int32_t LiveFree(void* p) {
  if (p) --g_live;
  return MwSvcFree(p);
}

// The base of the tests that drive a whole rig. The live count and the allocation failure setting
// are globals shared by all tests, so both are reset before each one, and the failure setting
// again afterwards, so that a test which stops early can't make the next one run out of memory.
class FlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_live = 0;
    weave_test::FailAllocationFrom(0);
  }
  void TearDown() override { weave_test::FailAllocationFrom(0); }

  // A rig whose memory is counted.
  std::unique_ptr<FullRig> Rig(const Resource& r = weave_writer::S4Weave()) {
    auto rig = std::make_unique<FullRig>(r);
    // Both hooks go in before any job starts. Swapped during a job, the free hook would count
    // blocks the alloc hook never saw, and the balance would go below 0.
    rig->services()->alloc = LiveAlloc;
    rig->services()->free = LiveFree;
    return rig;
  }
  // Gives the tests a look at the engine's inner state. The pointer holds only between a
  // successful StartJob and EndJob, which clears it, so it is fetched anew at each use.
  MwWeaveEngine* Engine(FullRig& rig) { return static_cast<MwWeaveEngine*>(rig.engine()); }
};

// Each case starts from records that are accepted as they stand and changes as little as it can,
// so the status answers for that change alone. Cases expecting 0 mark the near side of a limit:
// shift -16 passes where -17 is refused, and a width of 0 passes once the job only positions.
TEST_F(FlowTest, RefusedJobRecords) {
  struct Case {
    const char* name;
    std::function<void(MW_IDENTIFIER&, MW_PRINTDATA_INFO&, MW_OPTION&, uint8_t*)> change;
    int32_t status;
  };
  const std::vector<Case> cases = {
      {"shift 17", [](auto&, auto&, auto&, uint8_t* s) { s[2] = 17; }, kCoreBadShift},
      {"shift -17", [](auto&, auto&, auto&, uint8_t* s) { s[0] = static_cast<uint8_t>(-17); }, kCoreBadShift},
      {"shift -16", [](auto&, auto&, auto&, uint8_t* s) { s[0] = static_cast<uint8_t>(-16); }, 0},
      {"correction -129", [](auto&, auto&, MW_OPTION& o, uint8_t*) { o.correction = -129; }, kCoreBadRecord},
      {"correction 128", [](auto&, auto&, MW_OPTION& o, uint8_t*) { o.correction = 128; }, kCoreBadRecord},
      {"paper source 5", [](MW_IDENTIFIER& id, auto&, auto&, uint8_t*) { id.paper_source = 5; }, kCoreBadRecord},
      {"length 0", [](auto&, MW_PRINTDATA_INFO& i, auto&, uint8_t*) { i.length = 0; }, kCoreBadRecord},
      {"33 inks", [](auto&, MW_PRINTDATA_INFO& i, auto&, uint8_t*) { i.ink_num = 33; }, kCoreBadRecord},
      {"no width", [](auto&, MW_PRINTDATA_INFO& i, auto&, uint8_t*) { i.h_size = 0; }, kCoreBadRecord},
      {"no width, positioning only",
       [](auto&, MW_PRINTDATA_INFO& i, MW_OPTION& o, uint8_t*) {
         i.h_size = 0;
         o.instruction = MW_INSTRUCTION_SKIP;
       },
       0},
      {"no shifts", [](auto&, auto&, MW_OPTION& o, uint8_t*) { o.p_shift = nullptr; }, kCoreNullRecord},
  };
  // A job of 10 x 300 bytes of four inks, no shifts.
  struct Records {
    // The option points at the shift array of its own object. A copy of the struct would still
    // point at the original's shifts, so each case builds a new one.
    MW_IDENTIFIER id = {0, 0};
    MW_PRINTDATA_INFO info = {10, 300, 4};
    uint8_t shift[4] = {};
    MW_OPTION option = {0, shift, 0};
    MW_VALUE value = {};
  };
  for (const Case& c : cases) {
    auto rig = Rig();
    Records r;
    c.change(r.id, r.info, r.option, r.shift);
    // Starts as null so that MW_EndJob below gets a defined value even when the job start was
    // refused.
    void* engine = nullptr;
    EXPECT_EQ(MW_StartJob(&engine, &r.id, &r.info, &r.option, &r.value, rig->services()), c.status) << c.name;
    MW_EndJob(engine);
    EXPECT_EQ(g_live, 0) << c.name;
  }
  auto rig = Rig();
  Records r;
  void* engine = nullptr;
  EXPECT_EQ(MW_StartJob(&engine, &r.id, &r.info, &r.option, nullptr, rig->services()), kCoreNullRecord);
  EXPECT_EQ(MW_StartJob(&engine, &r.id, &r.info, &r.option, &r.value, nullptr), kCoreNullServices);
  // A copy of the table, so the rig's own services stay complete while one entry is taken out.
  MW_SERVICES missing = *rig->services();
  missing.count_trailing_zero_bytes = nullptr;
  EXPECT_EQ(MW_StartJob(&engine, &r.id, &r.info, &r.option, &r.value, &missing), kCoreMissingService);
  // Positioning needs no zero counters.
  r.option.instruction = MW_INSTRUCTION_SKIP;
  // The table still lacks the counter that made the previous start fail; only the instruction has
  // changed.
  ASSERT_EQ(MW_StartJob(&engine, &r.id, &r.info, &r.option, &r.value, &missing), 0);
  MW_EndJob(engine);
  EXPECT_EQ(g_live, 0);
}

// Every allocation of a job start may fail: each answers a status and
// leaves nothing behind.
TEST_F(FlowTest, EveryAllocationOfAJobStartMayFail) {
  // Lets the start fail from allocation n on, raising n until the start succeeds. If it took 12
  // blocks, n = 1 to 12 would have to fail cleanly and n = 13 would get through and leave the
  // loop.
  int32_t n = 1;
  for (; n < 200; ++n) {
    auto rig = Rig();
    weave_test::FailAllocationFrom(n);
    const int32_t r = rig->StartJob(10, 300, 4);
    // Failing is switched off before the outcome is looked at, so the page start and the job end
    // below run with working memory.
    weave_test::FailAllocationFrom(0);
    if (r == 0) {
      ASSERT_EQ(rig->StartPage(kInks), 0);
      rig->EndJob();
      EXPECT_EQ(g_live, 0);
      break;
    }
    EXPECT_EQ(rig->engine(), nullptr) << n;
    EXPECT_EQ(g_live, 0) << "allocation " << n << " failed: " << r;
  }
  // Reaching 200 means no start ever succeeded, and the loop would have proved nothing about a
  // complete set of allocations.
  EXPECT_LT(n, 200);
}

TEST_F(FlowTest, CallsInTheWrongStateAndRefusedLines) {
  const Page page = RandomPage(2, 4, 10, 300, 2);
  // The dots don't matter here, only that enough bytes can be read: a line takes 4 inks x 10 = 40
  // bytes and plane 0 holds 3000.
  const uint8_t* lines[2] = {page.planes[0].data(), page.planes[0].data()};
  struct Case {
    const char* name;
    std::function<int32_t(FullRig&)> call;
    int32_t status;
    int32_t state;  // after the call
  };
  // Makes a call with fixed arguments. The inner lambda copies the pointer to the buffer list, not
  // the list, so the array above has to outlive every case.
  auto draw = [&](int16_t v_size, int32_t v_position, const uint8_t* const* buffers) {
    return [=](FullRig& rig) {
      const MW_RASTERDATA d = {buffers, 10, v_size, v_position};
      return MW_DrawData(rig.engine(), &d);
    };
  };
  const std::vector<Case> cases = {
      {"second page start", [](FullRig& rig) { return rig.StartPage(kInks); }, kCorePageStartState, kMwStateFailed},
      {"no record", [](FullRig& rig) { return MW_DrawData(rig.engine(), nullptr); }, kCoreNullDraw, kMwStatePageFailed},
      {"no buffers", draw(1, 0, nullptr), kCoreBadDraw, kMwStatePageFailed},
      {"three lines", draw(3, 0, lines), kCoreBadDraw, kMwStatePageFailed},
      {"no lines", draw(0, 0, lines), kCoreBadDraw, kMwStatePageFailed},
      {"two lines", draw(2, 0, lines), 0, kMwStatePage},
  };
  for (const Case& c : cases) {
    auto rig = Rig();
    ASSERT_EQ(rig->StartJob(10, 300, 4), 0);
    ASSERT_EQ(rig->StartPage(kInks), 0);
    EXPECT_EQ(c.call(*rig), c.status) << c.name;
    if (c.status == kCorePageStartState) {
      EXPECT_EQ(Engine(*rig)->state, kMwStatePage) << c.name;
      continue;
    }
    EXPECT_EQ(Engine(*rig)->state, c.state) << c.name;
    // A failed page can still be ended, and that succeeds, but it moves the job to kMwStateFailed.
    // From there neither a page start nor another page end is accepted, and ending the job is what
    // remains.
    if (c.state == kMwStatePageFailed) {
      EXPECT_EQ(MW_EndPage(rig->engine()), 0) << c.name;
      EXPECT_EQ(Engine(*rig)->state, kMwStateFailed) << c.name;
      EXPECT_EQ(rig->StartPage(kInks), kCorePageStartState) << c.name;
      EXPECT_EQ(MW_EndPage(rig->engine()), kCorePageEndState) << c.name;
    }
    rig->EndJob();
    EXPECT_EQ(g_live, 0) << c.name;
  }

  // Lines may not go back; page ends and draws need an open page.
  auto rig = Rig();
  // With a job but no page open, both page calls are refused, and the refusals do no harm: the
  // page start after them still succeeds.
  ASSERT_EQ(rig->StartJob(10, 300, 4), 0);
  EXPECT_EQ(MW_EndPage(rig->engine()), kCorePageEndState);
  EXPECT_EQ(draw(1, 0, lines)(*rig), kCoreDrawState);
  ASSERT_EQ(rig->StartPage(kInks), 0);
  // These two lines fill positions 10 and 11, so the next draw may start at 12 at the earliest;
  // the one at 11 overlaps and is refused.
  ASSERT_EQ(draw(2, 10, lines)(*rig), 0);
  EXPECT_EQ(draw(1, 11, lines)(*rig), kCoreBadDraw);
  rig->EndJob();
  // A bad page start fails the page.
  for (const auto& [left, inks, status] : {std::tuple{-1, kInks, kCoreBadPageStart},
                                           std::tuple{0, std::vector<uint8_t>{1, 2, 3, 9}, kCoreUnknownInk}}) {
    // Unlike a refused job start, a refused page start leaves an engine behind, in kMwStateFailed,
    // and EndJob has to free it.
    auto bad = Rig();
    ASSERT_EQ(bad->StartJob(10, 300, 4), 0);
    EXPECT_EQ(bad->StartPage(inks, left), status);
    EXPECT_EQ(Engine(*bad)->state, kMwStateFailed);
    bad->EndJob();
    EXPECT_EQ(g_live, 0);
  }
}

// Skipped lines before a jump are stored blank, each running the pass
// loop: the page comes out as if they had been sent white.
TEST_F(FlowTest, AJumpStoresBlankLines) {
  Page page = RandomPage(4, 4, 12, 300, 2);
  for (auto& plane : page.planes)
    std::fill(plane.begin() + 10 * 12, plane.begin() + 30 * 12, 0);
  auto whole = Rig();
  ASSERT_EQ(whole->Print(page, kInks), 0);
  auto jumping = Rig();
  ASSERT_EQ(jumping->StartJob(12, 300, 4), 0);
  ASSERT_EQ(jumping->StartPage(kInks), 0);
  // Only the line count shrinks; Draw stops at it and never touches the planes' remaining lines.
  // The job itself was started with the full 300 lines, as Print does for the other rig.
  Page head = page;
  head.lines = 10;
  ASSERT_EQ(jumping->Draw(head), 0);
  ASSERT_EQ(jumping->Draw(page, 1, 30), 0);
  ASSERT_EQ(MW_EndPage(jumping->engine()), 0);
  jumping->EndJob();
  EXPECT_EQ(jumping->recorder().stream, whole->recorder().stream);
}

// A host that ends the job with a page open, or after a failed line, gets
// every block back.
TEST_F(FlowTest, EndingTheJobInAnyStateFreesEverything) {
  const Page page = RandomPage(5, 4, 10, 300, 2);
  // Each round walks the engine into one state, each later state passing through the earlier
  // steps. The comparison with >= below relies on both failed states having higher values than the
  // job and page states.
  for (int32_t state : {kMwStateJob, kMwStatePage, kMwStatePageFailed, kMwStateFailed}) {
    auto rig = Rig();
    ASSERT_EQ(rig->StartJob(10, 300, 4), 0);
    Page half = page;
    // Half of the job's 300 lines, so the job ends with the page unfinished.
    half.lines = 150;
    if (state != kMwStateJob) {
      ASSERT_EQ(rig->StartPage(kInks), 0);
      ASSERT_EQ(rig->Draw(half), 0);
    }
    if (state >= kMwStatePageFailed) {
      // A null record is the simplest way to fail an open page without sending anything more.
      EXPECT_EQ(MW_DrawData(rig->engine(), nullptr), kCoreNullDraw);
    }
    if (state == kMwStateFailed) {
      ASSERT_EQ(MW_EndPage(rig->engine()), 0);
    }
    EXPECT_EQ(Engine(*rig)->state, state);
    rig->EndJob();
    EXPECT_EQ(g_live, 0) << "state " << state;
    // Memory is not all a job takes: the resource server's own count must return to 0 too.
    EXPECT_EQ(rig->server().Outstanding(), 0) << "state " << state;
  }
}

// A printer that stops taking bytes in the middle of a pass fails the line
// with the command's status; the page and the job still end cleanly.
TEST_F(FlowTest, ARasterOutThatFailsMidPass) {
  const Page page = RandomPage(6, 4, 10, 300, 2);
  auto whole = Rig();
  ASSERT_EQ(whole->Print(page, kInks), 0);
  // The undisturbed run gives the total number of output calls, from which the later limits are
  // worked out.
  const int32_t calls = static_cast<int32_t>(whole->recorder().calls.size());
  // The small limits stop the output close to the start of the page, and calls - 1 refuses just
  // the last call of a complete run.
  for (int32_t accept : {0, 3, 4, 5, 6, 7, 40, calls / 2, calls - 1}) {
    auto rig = Rig();
    rig->recorder().accept = accept;
    const int32_t r = rig->Print(page, kInks);
    // Which command is cut off depends on the limit, so the check accepts a range, 301 to 346,
    // instead of one exact status.
    EXPECT_GT(r, 300) << accept;
    EXPECT_LT(r, 347) << accept;
    // The recorder must hold exactly the calls it was told to accept, which shows that the failure
    // came at the intended point.
    EXPECT_EQ(static_cast<int32_t>(rig->recorder().calls.size()), accept);
    EXPECT_EQ(g_live, 0) << accept;
  }
}

TEST_F(FlowTest, PositioningOnly) {
  auto rig = Rig();
  ASSERT_EQ(rig->StartJob(10, 300, 4, MW_INSTRUCTION_SKIP), 0);
  EXPECT_EQ(Engine(*rig)->raster, nullptr);
  ASSERT_EQ(rig->StartPage(kInks), 0);
  // Only the position is noted: nothing is sent.
  EXPECT_TRUE(rig->recorder().stream.empty());
  EXPECT_EQ(Engine(*rig)->command->last_line, Engine(*rig)->pass_position);
  // One well-formed line, 4 inks x 10 bytes, so the refusal below comes from the job's kind and
  // not from a bad record.
  const uint8_t line[40] = {};
  const uint8_t* lines[1] = {line};
  const MW_RASTERDATA d = {lines, 10, 1, 0};
  EXPECT_EQ(MW_DrawData(rig->engine(), &d), kCorePositioningOnly);
  // The refused draw doesn't stop the page from ending with status 0.
  EXPECT_EQ(MW_EndPage(rig->engine()), 0);
  rig->EndJob();
  EXPECT_EQ(g_live, 0);
}

TEST_F(FlowTest, ThePageStartSendsThePageCommands) {
  Resource r = weave_writer::S4Weave();
  // Values that are easy to find again in the stream. The resource has to be changed before the
  // rig is built, because the rig's constructor serves its bytes.
  r.commands[0].command_string = {0x41, 0x42};
  r.commands[0].command_e = 7;
  r.commands[0].command_m = 9;
  auto rig = Rig(r);
  ASSERT_EQ(rig->StartJob(10, 300, 4), 0);
  ASSERT_EQ(rig->StartPage(kInks), 0);
  // The values set above come out as command_m (9), then command_string (0x41, 0x42), then
  // command_e (7). The comparison covers the whole stream, so a page start that adds, drops or
  // reorders a command fails here.
  const std::vector<uint8_t> expected = {0x1B, 0x28, 0x44, 4, 0, 0x40, 0x0B, 4,  4,    0x1B, 0x28, 0x6D, 1, 0,
                                         9,    0x1B, 0x28, 0x66, 3, 0, 1,    0x41, 0x42, 0x1B, 0x28, 0x65, 2, 0,
                                         0,    7};
  EXPECT_EQ(rig->recorder().stream, expected);
  rig->EndJob();
}

TEST_F(FlowTest, ValueQueries) {
  auto rig = Rig();
  ASSERT_EQ(rig->StartJob(10, 300, 4), 0);
  int32_t v = 0;
  MW_ZERO_START z = {};
  // Page values can't be read or set before a page is open, while the job's start values can.
  EXPECT_EQ(MW_GetValue(rig->engine(), MW_VALUE_ZERO_STARTPAGE, &z), kQueryState);
  EXPECT_EQ(MW_GetValue(rig->engine(), MW_VALUE_MINIMUM_LENGTH, &v), kQueryState);
  EXPECT_EQ(MW_SetValue(rig->engine(), MW_VALUE_PAGE_LENGTH, &v), kSettingState);
  ASSERT_EQ(MW_GetValue(rig->engine(), MW_VALUE_ZERO_STARTJOB, &z), 0);
  EXPECT_EQ(z.Upper, 1);
  EXPECT_EQ(z.Lower, 1);
  const int32_t zero = 0;
  EXPECT_EQ(MW_SetValue(rig->engine(), MW_VALUE_UNITRASTER, &zero), kUnitRasterZero);
  // Stands in for the record that value 4 fills. It travels as an untyped pointer, so the order
  // and types of its fields must match what the engine writes: the count, then the caller's
  // buffer.
  struct Codes {
    int32_t count;
    uint8_t* codes;
  } codes = {0, nullptr};
  EXPECT_EQ(MW_GetValue(rig->engine(), 4, &codes), kNullGetValue);
  uint8_t buffer[32] = {};
  codes.codes = buffer;
  ASSERT_EQ(MW_GetValue(rig->engine(), 4, &codes), 0);
  EXPECT_EQ(codes.count, 4);
  const MW_USE_HEAD* head = nullptr;
  ASSERT_EQ(MW_GetValue(rig->engine(), MW_VALUE_USE_HEAD, &head), 0);
  EXPECT_EQ(head->num, 1);

  ASSERT_EQ(rig->StartPage(kInks), 0);
  ASSERT_EQ(MW_GetValue(rig->engine(), MW_VALUE_MINIMUM_LENGTH, &v), 0);
  EXPECT_EQ(v, 133);
  // One line below the minimum of 133, and a length beyond the job's 300 lines, which is accepted.
  const int32_t short_page = 132, long_page = 400;
  EXPECT_EQ(MW_SetValue(rig->engine(), MW_VALUE_PAGE_LENGTH, &short_page), kPageLengthShort);
  ASSERT_EQ(MW_SetValue(rig->engine(), MW_VALUE_PAGE_LENGTH, &long_page), 0);
  EXPECT_EQ(Engine(*rig)->page_lines, 400);

  // The page's start raster, raised to even or rounded to the unit raster.
  int32_t raw = 0;
  ASSERT_EQ(MwLogicStartRaster(Engine(*rig)->logic, &raw), 0);
  ASSERT_EQ(MW_GetValue(rig->engine(), MW_VALUE_ZERO_STARTPAGE, &z), 0);
  // Adds 1 to an odd raster and nothing to an even one: 7 gives 8, and 8 stays 8.
  EXPECT_EQ(z.CorrectLowerPosition, raw + (raw & 1));
  const int32_t unit = 4;
  ASSERT_EQ(MW_SetValue(rig->engine(), MW_VALUE_UNITRASTER, &unit), 0);
  ASSERT_EQ(MW_GetValue(rig->engine(), MW_VALUE_ZERO_STARTPAGE, &z), 0);
  // Rounds to the nearest multiple of 4, halves upwards: 5 gives 7 / 4 * 4 = 4, and 6 gives 8 / 4
  // * 4 = 8.
  EXPECT_EQ(z.CorrectLowerPosition, (raw + 2) / 4 * 4);

  int32_t five[5] = {};
  ASSERT_EQ(MW_GetValue(rig->engine(), 2, five), 0);
  // After the first pass the plan's values are gone.
  const Page page = RandomPage(7, 4, 10, 300, 2);
  // Drawing runs the passes, which closes the window for value 2 and for the page length, although
  // the page is still open.
  ASSERT_EQ(rig->Draw(page), 0);
  EXPECT_EQ(MW_GetValue(rig->engine(), 2, five), kCorePassesDone);
  EXPECT_EQ(MW_SetValue(rig->engine(), MW_VALUE_PAGE_LENGTH, &long_page), kSettingState);
  ASSERT_EQ(MW_EndPage(rig->engine()), 0);
  rig->EndJob();
  EXPECT_EQ(g_live, 0);
}

// ---------------------------------------------------------------------------
// Scheduling on a hand-made engine

TEST(Schedule, TheTriggerLine) {
  // No job is started here: the engine is put together from zeroed structs holding just the fields
  // that matter. The first trigger is 100 + 64 - 8 = 156; with a page of 150 lines it is capped at
  // 150.
  MwHeadTable head = {};
  head.band_height = 64;
  MwLogicContext logic = {};
  logic.ink_offset[0] = -8;
  MwWeaveEngine e = {};
  e.head = &head;
  e.logic = &logic;
  e.pass_position = 100;
  e.page_lines = 1000;
  e.state = kMwStatePage;
  MwEngineNextTrigger(&e);
  EXPECT_EQ(e.trigger, 156);
  e.page_lines = 150;
  MwEngineNextTrigger(&e);
  EXPECT_EQ(e.trigger, 150);
  // A page that may still grow keeps its trigger while open.
  e.identifier.paper_source = 3;
  // Now the sum is 1944 + 64 - 8 = 2000, beyond the page's 1500 lines. The open page keeps 2000,
  // and once the state is no longer kMwStatePage the cap applies again.
  e.pass_position = 1944;
  e.page_lines = 1500;
  MwEngineNextTrigger(&e);
  EXPECT_EQ(e.trigger, 2000);
  e.state = kMwStateJob;
  MwEngineNextTrigger(&e);
  EXPECT_EQ(e.trigger, 1500);
}

TEST(Schedule, FeedCorrectionMovesInItsOwnUnit) {
  int16_t corrections[2] = {1, 0};
  // The table counts in 1440ths while the head counts in 720ths, so each line is two units of
  // movement. Ten lines are 20 units, and the first call adds one more, giving 21.
  MwTable100 table = {1440, 2, corrections};
  MwHeadTable head = {};
  head.vertical_resolution = 720;
  head.table_100 = &table;
  MwFeedCorrection record = {};
  RPL_CMD_CONTEXT command = {};
  MwWeaveEngine e = {};
  e.head = &head;
  e.feed_correction = &record;
  e.command = &command;
  record.last_position = 0;
  ASSERT_EQ(MwEngineFeedCorrection(&e, 10), 0);
  EXPECT_EQ(command.pending_move, 21);
  // Cleared so that the next check sees the second call's move alone. That call goes from 10 to 20
  // and yields 20, not 40, so the distance runs from the last corrected position.
  command.pending_move = 0;
  ASSERT_EQ(MwEngineFeedCorrection(&e, 20), 0);
  EXPECT_EQ(command.pending_move, 20);
  // The first correction of a page rounds up, later ones down.
  record = MwFeedCorrection{};
  command.pending_move = 0;
  ASSERT_EQ(MwEngineFeedCorrection(&e, 3), 0);  // 4320 / 720 = 6, + 1
  EXPECT_EQ(command.pending_move, 7);
}

// ---------------------------------------------------------------------------
// Growing pages

// The sample weave for paper sources 0 and 3.
Resource TwoSources() {
  Resource r = weave_writer::S4Weave();
  weave_writer::LogicEntry& e = r.logic[0];
  // Bits 0 and 3, one for each source. The arrays below run parallel to the set bits, so each
  // needs a second entry for source 3; a copy of the first makes both sources behave alike. An
  // array added to the entry per source would have to be extended here too.
  e.source_mask = 0x9;
  for (auto* v : {&e.start_offset, &e.source_value_1, &e.source_value_2, &e.source_value_3, &e.source_value_4,
                  &e.source_value_5, &e.source_value_6, &e.source_value_7})
    v->push_back(v->front());
  e.start_mode.push_back(e.start_mode.front());
  e.logic_flags.push_back(e.logic_flags.front());
  e.pattern_ids.push_back(e.pattern_ids.front());
  // The command's band height is kept per source as well, outside the logic entry.
  r.commands[0].band_height.push_back(r.commands[0].band_height.front());
  return r;
}

TEST_F(FlowTest, APageOfPaperSource3Grows) {
  const Resource r = TwoSources();
  const Page page = RandomPage(8, 4, 10, 1600, 2);
  auto rig = Rig(r);
  ASSERT_EQ(rig->StartJob(10, 1000, 4, 0, 3), 0);
  ASSERT_EQ(rig->StartPage(kInks), 0);
  Page first = page;
  first.lines = 1000;
  ASSERT_EQ(rig->Draw(first), 0);
  const uint8_t* line[1] = {page.planes[0].data()};
  const MW_RASTERDATA d = {line, 10, 1, 1500};
  ASSERT_EQ(MW_DrawData(rig->engine(), &d), 0);
  EXPECT_EQ(Engine(*rig)->page_lines, 2000);
  ASSERT_EQ(MW_EndPage(rig->engine()), 0);
  rig->EndJob();
  EXPECT_EQ(g_live, 0);
  // Other paper sources end at the page's length.
  auto fixed = Rig(r);
  // Same resource, same lines and same late draw, with the default source 0, so the paper source
  // alone explains the refusal.
  ASSERT_EQ(fixed->StartJob(10, 1000, 4), 0);
  ASSERT_EQ(fixed->StartPage(kInks), 0);
  ASSERT_EQ(fixed->Draw(first), 0);
  EXPECT_EQ(MW_DrawData(fixed->engine(), &d), kCoreBadDraw);
  fixed->EndJob();
}

}  // namespace
