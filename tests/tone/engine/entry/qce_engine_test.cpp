/*
 * Drives the public engine calls through a whole job: create, set values, start, pages and bands,
 * queries and delete. The fixture keeps the input records, a host with a small consistent resource
 * set and the list of created jobs; a test changes one input, creates a job from it and checks the
 * code returned. Converter and pipeline steps are answered by the fakes, so their results can be
 * chosen per case. The last-error word and the fakes outlive a single job, which is why they are
 * cleared between tests and between some steps. Teardown deletes the recorded jobs and then checks
 * that no block is left over.
 */
#include "tone/engine/base/qce_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/tone/engine/engine_fakes.h"
#include "tests/tone/engine/engine_host.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/base/qce_job.h"
#include "tone/engine/entry/qce_engine_ops.h"
#include "tools/writers/color_res_builder.h"
#include "tools/writers/halftone_res_builder.h"

namespace {

using engine_test::EngineHost;
using engine_test::Fakes;
using engine_test::IndexText;
using Bytes = std::vector<uint8_t>;

// With this h_expansion the half-width kinds accept their values; the same values are refused when
// it is 1 or 2.
constexpr int32_t kHalfWidth = 0x20001;

// The marker text as four little-endian words, then a factor.
std::vector<int32_t> DutyRecord(int32_t factor) {
  // The words after the factor must stay -1: DutyFactorRecords sets the last one to 0 and the
  // record is no longer recognised.
  std::vector<int32_t> v(12, -1);
  std::memcpy(v.data(), kDutyFactorMarker, 16);
  v[4] = factor;
  return v;
}

// Every ink's pair is (dg0, dg255) but that of ink `code`, which is
// (code_dg0, code_dg255), or which is missing when code_dg0 is -1.
Bytes DotResource(int32_t dg0, int32_t dg255, int32_t code = -1, int32_t code_dg0 = 0, int32_t code_dg255 = 0) {
  // The default code of -1 matches no ink, so every ink then keeps the common pair given to
  // EmptySmb.
  htres::Smb smb = htres::EmptySmb({1, 2, 3, 0}, 3, dg0, dg255);
  std::vector<htres::SmbInk> inks;
  for (htres::SmbInk& ink : smb.inks) {
    if (ink.code == code) {
      // Skipping the ink leaves it out of the resource altogether, which is a different case from
      // an ink with a differing pair: QCE_GetDoubleGamma answers 1505 for the first and 1506 for
      // the second.
      if (code_dg0 == -1) continue;
      ink.dg0 = code_dg0;
      ink.dg255 = code_dg255;
    }
    inks.push_back(ink);
  }
  smb.inks = inks;
  return htres::SmbResource(smb);
}

// Only the "cdbg" pair varies. "mdbg" stays at 100, 100, so a colour pair that disagrees with the
// index can be combined with a good monochrome one.
Bytes ColorResource(int32_t dg0 = 100, int32_t dg255 = 100) {
  return colorres::Builder()
      .Add(colorres::GamaChunk(100))
      .Add(colorres::PairChunk("cdbg", dg0, dg255))
      .Add(colorres::PairChunk("mdbg", 100, 100))
      .Build();
}

// Tests change image_, halftone_ and option_ directly, and Create() uses whatever they hold at
// that moment. A change made after Create() is meant for the next job.
class EngineTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The live count covers all hosts, so the test compares against the count at its start and not
    // against zero.
    live_ = EngineHost::LiveBlocks();
    Reset();
  }
  // Fresh records, resources and fakes.
  void Reset() {
    // Assigning an empty initialiser brings back the member defaults, so the results succeed again
    // and the call counters return to 0.
    Fakes() = {};
    // The last-error word keeps its first code until it is set to 0; without this, a code from an
    // earlier step would hide the one a test expects.
    QCE_SetError(0);
    image_ = {3, 1, 3, 0, 100};
    halftone_ = {1, 0, 0, 0, 1, 720, 720, 2, 0, 1, 1};
    QCE_GetDefaultValue(&option_);
    // Adding under an existing id replaces the bytes, so a Reset() in the middle of a test also
    // undoes removed or altered resources at the ids set here.
    host_.AddResource(0, IndexText());
    host_.AddResource(100, ColorResource());
    for (auto& r : htres::SmallHalftoneSet({1, 2, 3, 0}, 3, 200, 300, 320, 310)) host_.AddResource(r.first, r.second);
  }
  // The allocation limit is process-wide and is lifted first, so it cannot reach into the next
  // test. Jobs are deleted before the count is compared, because their pools still hold blocks,
  // and before host_, whose services they use, is destroyed.
  void TearDown() override {
    EngineHost::FailAllocationsAfter(-1);
    for (QCE_HANDLE j : jobs_) QCE_DeleteInstance(j);
    EXPECT_EQ(EngineHost::LiveBlocks(), live_);
    QCE_SetError(0);
  }

  // A created job (deleted at the end of the test); null when refused.
  QCE_HANDLE Create(int32_t mode = QCE_CREATE_MODE_HALFTONE, int32_t* result = nullptr) {
    QCE_HANDLE job = nullptr;
    int32_t r = QCE_CreateInstanceEx(&job, &image_, &halftone_, &option_, &host_.Services(), mode);
    if (result) *result = r;
    // A job is recorded even if a later start is refused, so a test can drop the handle and
    // teardown still frees it.
    if (job) jobs_.push_back(job);
    return job;
  }
  // A refused start is reported but does not stop the test: the fatal ASSERT macros need a void
  // function, and this one returns the handle.
  QCE_HANDLE Started(int32_t mode = QCE_CREATE_MODE_HALFTONE) {
    QCE_HANDLE job = Create(mode);
    EXPECT_EQ(QCE_StartJob(job), 0);
    return job;
  }

  EngineHost host_;
  QCE_IMAGE image_;
  QCE_HALFTONE halftone_;
  QCE_OPTION option_;
  std::vector<QCE_HANDLE> jobs_;
  int64_t live_ = 0;
};

TEST_F(EngineTest, DefaultsAndANullOption) {
  QCE_OPTION o;
  // The fill pattern makes a field that QCE_GetDefaultValue leaves unset show up, as it would hold
  // 0x55 bytes and not the expected default.
  std::memset(&o, 0x55, sizeof o);
  ASSERT_EQ(QCE_GetDefaultValue(&o), 0);
  EXPECT_EQ(o.color_adj.gamma, -1);
  EXPECT_EQ(o.color_adj.brightness, 0);
  EXPECT_EQ(o.abwp_adj.mono_gamma, 220);
  EXPECT_EQ(o.abwp_adj.max_od, 0);
  for (int32_t d : o.multi_duty) EXPECT_EQ(d, 1024);
  EXPECT_EQ(o.printer_id, nullptr);
  EXPECT_EQ(o.clear_flag, 0);
  EXPECT_EQ(o.intchg_intent_type, -1);
  EXPECT_EQ(o.intchg_clear_flag, -1);
  EXPECT_EQ(QCE_GetDefaultValue(nullptr), 101);

  // One job gets the defaults through option_, the other gets a null option. Comparing the bytes
  // of both the option copy and the derived parameters shows that null means the same as the
  // defaults.
  QCE_HANDLE with_defaults = Create();
  QCE_HANDLE job = nullptr;
  ASSERT_EQ(QCE_CreateInstanceEx(&job, &image_, &halftone_, nullptr, &host_.Services(), 1), 0);
  jobs_.push_back(job);
  EXPECT_EQ(std::memcmp(&job->option, &with_defaults->option, sizeof(QCE_OPTION)), 0);
  EXPECT_EQ(std::memcmp(&job->params, &with_defaults->params, sizeof(QCE_JOB_PARAMS)), 0);
}

// One multi_duty entry has to arrive in both calibration slots, while the intents come from two
// places: plane 0 takes the halftone's intent_type, and plane 1 takes the option's
// intchg_intent_type. The values 2 and 4 differ, so a swap would show.
TEST_F(EngineTest, CreationInitialisesTheJob) {
  option_.multi_duty[2] = 900;
  option_.intchg_intent_type = 4;
  halftone_.intent_type = 2;
  QCE_HANDLE job = Create(5);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->pool != nullptr, true);
  EXPECT_EQ(job->mode, 5);
  EXPECT_EQ(job->state, kQceStateCreated);
  EXPECT_EQ(job->params.calib[0][2], 900);
  EXPECT_EQ(job->params.calib[1][2], 900);
  EXPECT_EQ(job->params.plane_intent[0], 2);
  EXPECT_EQ(job->params.plane_intent[1], 4);
  EXPECT_EQ(job->params.half_h_average, -1);
  EXPECT_EQ(job->params.half_h_edge, 0);
  const W_PRINT_PARAMS& w = job->params.w_print;
  EXPECT_EQ(w.output_mode, -1);
  EXPECT_EQ(w.flags, 0);
  EXPECT_EQ(w.reduction_rate[0], UINT32_MAX);
  EXPECT_EQ(w.w_min, UINT32_MAX);
  EXPECT_EQ(w.white_hi, 0u);
  EXPECT_EQ(w.rate, UINT32_MAX);
  EXPECT_EQ(w.range_max, -1);
  EXPECT_EQ(w.color_scale, nullptr);
  EXPECT_EQ(job->lut_dg[0], -1);
  EXPECT_EQ(job->ink_dg[11][1], -1);
}

// Each block carries its own length, and the trailing 0xEE must stay outside the copy. The first
// id is 2 header bytes plus 3, the second 3 header bytes plus 2, both 5. The calibration block
// states its whole size, 6, in its first word, and the colour block is 4 + 2 * 3 = 10.
TEST_F(EngineTest, OptionBlocksAreCopiedBySizeRule) {
  const uint8_t id20[] = {0x20, 3, 'a', 'b', 'c', 0xEE};
  const uint8_t id30[] = {0x30, 2, 0, 'x', 'y', 0xEE};
  const uint8_t calib[] = {6, 0, 0, 0, 9, 8, 0xEE};
  const uint8_t user[] = {2, 0, 3, 0, 1, 2, 3, 4, 5, 6, 0xEE};
  struct Case {
    const uint8_t* printer_id;
    int32_t expected;
  } cases[] = {{id20, 5}, {id30, 5}};
  for (const Case& c : cases) {
    option_.printer_id = c.printer_id;
    option_.calib_table = calib;
    option_.user_spec_color = user;
    QCE_HANDLE job = Create();
    ASSERT_NE(job, nullptr);
    // The job must hold its own copy, so the pointer differs while the bytes agree.
    EXPECT_NE(job->option.printer_id, c.printer_id);
    EXPECT_EQ(Pool_GetSize(job->pool, job->option.printer_id), c.expected);
    EXPECT_EQ(std::memcmp(job->option.printer_id, c.printer_id, 5), 0);
    EXPECT_EQ(Pool_GetSize(job->pool, job->option.calib_table), 6);
    EXPECT_EQ(Pool_GetSize(job->pool, job->option.user_spec_color), 10);
  }
}

TEST_F(EngineTest, CreationRefusals) {
  // The handle starts as a non-null dummy, so the check for null after a refusal proves that the
  // call cleared it.
  QCE_HANDLE job = reinterpret_cast<QCE_HANDLE>(&option_);
  EXPECT_EQ(QCE_CreateInstanceEx(nullptr, &image_, &halftone_, nullptr, &host_.Services(), 1), 20001);
  EXPECT_EQ(QCE_CreateInstanceEx(&job, nullptr, &halftone_, nullptr, &host_.Services(), 1), 20001);
  EXPECT_EQ(QCE_CreateInstanceEx(&job, &image_, nullptr, nullptr, &host_.Services(), 1), 20001);
  EXPECT_EQ(QCE_CreateInstanceEx(&job, &image_, &halftone_, nullptr, nullptr, 1), 20001);

  QCE_SERVICES missing = host_.Services();
  missing.text_to_integer = nullptr;
  EXPECT_EQ(QCE_CreateInstanceEx(&job, &image_, &halftone_, nullptr, &missing, 1), 20002);
  EXPECT_EQ(job, nullptr);
  EXPECT_EQ(QCE_GetLastError(nullptr), 9021);
  // Without this the first code, 9021, would stay in place and 9022 could not be seen.
  QCE_SetError(0);
  QCE_SERVICES no_alloc = host_.Services();
  no_alloc.allocate = nullptr;
  no_alloc.get_resource = nullptr;  // entries 2 to 4 are not needed yet
  EXPECT_EQ(QCE_CreateInstanceEx(&job, &image_, &halftone_, nullptr, &no_alloc, 1), 20003);
  EXPECT_EQ(QCE_GetLastError(nullptr), 9022);

  EngineHost::FailAllocationsAfter(1);  // the pool record only
  int32_t r = 0;
  EXPECT_EQ(Create(1, &r), nullptr);
  EXPECT_EQ(r, 20004);
  EngineHost::FailAllocationsAfter(-1);

  // The first id starts with neither 0x20 nor 0x30. The small calibration block claims 3 bytes,
  // less than the 4-byte length word it begins with; it is paired with a valid empty id, so that
  // the calibration block is what causes the refusal.
  const uint8_t bad_id[] = {0x21, 1, 1};
  const uint8_t tiny_calib[] = {3, 0, 0, 0};
  const uint8_t good_id[] = {0x20, 0};
  struct Case {
    const uint8_t* printer_id;
    const uint8_t* calib_table;
  } cases[] = {{bad_id, nullptr}, {good_id, tiny_calib}};
  for (const Case& c : cases) {
    option_.printer_id = c.printer_id;
    option_.calib_table = c.calib_table;
    EXPECT_EQ(Create(1, &r), nullptr);
    EXPECT_EQ(r, 20005);
    EXPECT_EQ(EngineHost::LiveBlocks(), live_);  // no pool left behind
  }
  // Only the calibration block is dropped. option_ still carries the valid id, so creation has a
  // block to copy, and that copy is the third allocation, which the limit refuses.
  option_.calib_table = nullptr;
  EngineHost::FailAllocationsAfter(2);  // pool record and job, not the block copy
  EXPECT_EQ(Create(1, &r), nullptr);
  EXPECT_EQ(r, 20005);
}

// Each row names a kind, a value and the h_expansion the job is created with, and expects 0 or the
// code for that one refusal. Several kinds appear with an accepted value next to a refused one, so
// that both sides of a rule are covered.
TEST_F(EngineTest, SetValueKinds) {
  const int32_t zero = 0, one = 1, two = 2, three = 3, minus = -1;
  int32_t levels_ok[12] = {255, 10};
  // Entries not listed are 0. The first two levels belong to inks the job has, and the third, 3,
  // is the one refused.
  int32_t levels_other[12] = {1, 2, 3};
  int32_t levels_range[12] = {256};
  std::vector<int32_t> per_ink(12, 1000);
  std::vector<int32_t> duty = DutyRecord(2048);
  QCE_W_PRINT_CALC_W calc{};
  calc.w_max = 0x100;
  calc.w_min = 0x10;
  calc.rate = 2;
  QCE_W_PRINT_CALC_W calc_bad = calc;
  // 17 is the first rate beyond the range; WhitePrintBlock shows that 16 is still accepted.
  calc_bad.rate = 17;
  QCE_DEVICE_TABLE_VALUE device{4, reinterpret_cast<const uint8_t*>("abcd")};
  struct Case {
    const char* name;
    int32_t kind;
    const void* value;
    int32_t h_expansion;
    int32_t expected;
  } cases[] = {
      {"average 1", QCE_HALF_H_AVERAGE, &one, kHalfWidth, 0},
      {"average 2", QCE_HALF_H_AVERAGE, &two, kHalfWidth, 20123},
      {"average without half width", QCE_HALF_H_AVERAGE, &one, 1, 20124},
      {"edge 3", QCE_HALF_H_EDGE, &three, kHalfWidth, 0},
      {"edge 1", QCE_HALF_H_EDGE, &one, kHalfWidth, 20121},
      {"edge 3 without half width", QCE_HALF_H_EDGE, &three, 2, 20122},
      {"edge 0", QCE_HALF_H_EDGE, &zero, 2, 0},
      {"levels", QCE_PLANE_LEVEL, levels_ok, 1, 0},
      {"levels of the third ink", QCE_PLANE_LEVEL, levels_other, 1, 20117},
      {"levels over 255", QCE_PLANE_LEVEL, levels_range, 1, 20112},
      {"second-plane levels of the third ink", QCE_PLANE_LEVEL_OTHER_1, levels_other, 1, 20118},
      {"second-plane levels over 255", QCE_PLANE_LEVEL_OTHER_1, levels_range, 1, 20113},
      {"white clear 2", QCE_CMYK_WHITE_CLEAR, &two, 1, 20114},
      {"white clear of RGB", QCE_CMYK_WHITE_CLEAR, &one, 1, 20115},
      {"white clear 0", QCE_CMYK_WHITE_CLEAR, &zero, 1, 0},
      {"calibration per ink", QCE_CALIB_MDF, per_ink.data(), 1, 0},
      {"calibration duty factor", QCE_CALIB_OTHER_MDF_1, duty.data(), 1, 0},
      {"print output 2", QCE_LUT_ADJUST_W_PRINT_OUTPUT, &two, 1, 0},
      {"print output 3", QCE_LUT_ADJUST_W_PRINT_OUTPUT, &three, 1, 20109},
      {"print output -1", QCE_LUT_ADJUST_W_PRINT_OUTPUT, &minus, 1, 20109},
      {"calc w", QCE_LUT_ADJUST_W_PRINT_CALC_W, &calc, 1, 0},
      {"calc w rate 17", QCE_LUT_ADJUST_W_PRINT_CALC_W, &calc_bad, 1, 20110},
      {"device table without mode 4", QCE_DEVICE_TABLE, &device, 1, 20119},
      {"second device table without mode 4", QCE_DEVICE_TABLE_OTHER_1, &device, 1, 20120},
      {"unknown kind", 99, &one, 1, 20106},
  };
  // Every row gets a new job, because h_expansion is taken at creation and values stored by one
  // row could change the answer to the next.
  for (const Case& c : cases) {
    halftone_.h_expansion = c.h_expansion;
    QCE_HANDLE job = Create();
    EXPECT_EQ(QCE_SetValue(job, c.kind, c.value), c.expected) << c.name;
    // The value-set bit must follow success alone, so a refused call may not raise it.
    EXPECT_EQ((job->state & kQceStateValueSet) != 0, c.expected == 0) << c.name;
  }
  EXPECT_EQ(QCE_SetValue(nullptr, QCE_HALF_H_EDGE, &zero), 20101);
  QCE_HANDLE job = Create();
  EXPECT_EQ(QCE_SetValue(job, QCE_HALF_H_EDGE, nullptr), 20102);
  // No ink set can be made for output type 21, so the ink check refuses even a kind and value that
  // are otherwise fine.
  halftone_.output_type = 21;
  EXPECT_EQ(QCE_SetValue(Create(), QCE_HALF_H_EDGE, &zero), 20116);
  // This job was created before the output type changed; clearing its state by hand isolates the
  // state check, which answers 20104.
  job->state = 0;
  EXPECT_EQ(QCE_SetValue(job, QCE_HALF_H_EDGE, &zero), 20104);
  // The check's ink set is given back: repeated calls do not grow the pool.
  QCE_HANDLE fresh = jobs_.front();
  const int32_t blocks = engine_test::BlockCount(fresh->pool);
  for (int i = 0; i < 10; ++i) QCE_SetValue(fresh, QCE_LUT_ADJUST_W_PRINT_OUTPUT, &one);
  EXPECT_EQ(engine_test::BlockCount(fresh->pool), blocks);
}

// Values are stored one at a time up to the first refused one, so a refusal does not roll back.
// Levels 7 and 9 are kept, 5 for the third ink gives 20117, and its slot stays 0.
TEST_F(EngineTest, SetValueStoresValueByValue) {
  QCE_HANDLE job = Create();
  int32_t levels[12] = {7, 9, 5};
  EXPECT_EQ(QCE_SetValue(job, QCE_PLANE_LEVEL, levels), 20117);
  EXPECT_EQ(job->params.plane_level[0][0], 7);
  EXPECT_EQ(job->params.plane_level[0][1], 9);
  EXPECT_EQ(job->params.plane_level[0][2], 0);

  const int32_t one = 1;
  image_.input_type = 3;
  EXPECT_EQ(QCE_SetValue(job, QCE_CMYK_WHITE_CLEAR, &one), 20115);
  EXPECT_EQ(job->params.white_clear, 1);  // stored before the input check

  // Per-ink values may replace one another, and a duty-factor record may replace them. After that
  // the slot is locked, and the same per-ink values that were accepted before give 20107.
  std::vector<int32_t> per_ink(12, 2000);
  EXPECT_EQ(QCE_SetValue(job, QCE_CALIB_MDF, per_ink.data()), 0);
  per_ink[0] = 3000;
  EXPECT_EQ(QCE_SetValue(job, QCE_CALIB_MDF, per_ink.data()), 0);
  EXPECT_EQ(job->params.calib[0][0], 3000);
  std::vector<int32_t> duty = DutyRecord(512);
  EXPECT_EQ(QCE_SetValue(job, QCE_CALIB_MDF, duty.data()), 0);
  EXPECT_EQ(QCE_SetValue(job, QCE_CALIB_MDF, per_ink.data()), 20107);
  // A duty-factor record from creation locks the slots as well.
  std::memcpy(option_.multi_duty, duty.data(), sizeof option_.multi_duty);
  QCE_HANDLE locked = Create();
  // Creation copies multi_duty into both calibration slots, so the second slot is locked as well,
  // though nothing was set on it; it has its own code, 20108.
  EXPECT_EQ(QCE_SetValue(locked, QCE_CALIB_OTHER_MDF_1, per_ink.data()), 20108);
}

// A factor from 128 to 8192, both ends included, is valid. The check answers 2 for a proper record
// with a factor outside that range, as for 127 and 8193, and 1 for data that is not such a record:
// a changed tail word or no marker.
TEST_F(EngineTest, DutyFactorRecords) {
  EXPECT_EQ(DutyFactor_Check(DutyRecord(1024).data()), 0);
  EXPECT_EQ(DutyFactor_Check(DutyRecord(128).data()), 0);
  EXPECT_EQ(DutyFactor_Check(DutyRecord(8192).data()), 0);
  EXPECT_EQ(DutyFactor_Check(DutyRecord(127).data()), 2);
  EXPECT_EQ(DutyFactor_Check(DutyRecord(8193).data()), 2);
  std::vector<int32_t> tail = DutyRecord(1024);
  tail[11] = 0;
  EXPECT_EQ(DutyFactor_Check(tail.data()), 1);
  EXPECT_EQ(DutyFactor_Check(std::vector<int32_t>(12, 1024).data()), 1);
}

// The calculation values are kept with 8 more fraction bits, except the reduction rates and the
// rate, which are stored as given. The reduction-ink part is then added to the same block, so its
// flag joins the first one.
TEST_F(EngineTest, WhitePrintBlock) {
  QCE_HANDLE job = Create();
  QCE_W_PRINT_CALC_W calc{};
  for (int32_t i = 0; i < 12; ++i) {
    calc.reduction_rate[i] = 0x8000;
    calc.reduction_w_min[i] = i;
  }
  calc.w_max = 0xFF000;
  calc.w_min = 0x1000;
  calc.rate = 16;
  ASSERT_EQ(QCE_SetValue(job, QCE_LUT_ADJUST_W_PRINT_CALC_W, &calc), 0);
  const W_PRINT_PARAMS& w = job->params.w_print;
  EXPECT_EQ(w.flags, 1);
  EXPECT_EQ(w.reduction_rate[5], 0x8000u);
  EXPECT_EQ(w.reduction_w_min[5], 5u << 8);
  EXPECT_EQ(w.w_max, 0xFF000u << 8);
  EXPECT_EQ(w.w_min, 0x1000u << 8);
  // Uncapped this would be 0xFF00000 * 16 = 0xFF000000. The lower bound stays below the cap:
  // 0x100000 * 16 = 0x1000000.
  EXPECT_EQ(w.white_hi, 0xFF00000u);  // capped
  EXPECT_EQ(w.white_lo, (0x1000u << 8) * 16);
  EXPECT_EQ(w.rate, 16u);
  QCE_W_PRINT_CALC_W inverted = calc;
  // w_min becomes 0xFF001 while w_max drops to 0x1000, so the range is reversed and gets the same
  // code as a bad rate.
  inverted.w_min = inverted.w_max + 1;
  inverted.w_max = 0x1000;
  EXPECT_EQ(QCE_SetValue(job, QCE_LUT_ADJUST_W_PRINT_CALC_W, &inverted), 20110);

  // Reduction table: 3 columns of 256 values, columns 2 and 0 read.
  Bytes table = {3, 0, 1, 2, 12};
  // The header bytes 0 and 1 are the entry count 256, low byte first, and the 2 after them is the
  // entry size. Entries follow column by column.
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) {
      // Low byte first, an entry is column * 256 + column * 10 + i % 7. The column number is in
      // both bytes, so a value read from the wrong column or in the wrong byte order is noticed.
      table.push_back(static_cast<uint8_t>(c * 10 + i % 7));
      table.push_back(static_cast<uint8_t>(c));
    }
  // With dimension 3 the fourth target and range, 99, must be ignored: both are stored as 0, and
  // range_max is 60 and not 99.
  QCE_W_PRINT_REDUCTION_INK ink{3, {10, 20, 30, 99}, {5, 60, 7, 99}, 2, 0, table.data()};
  ASSERT_EQ(QCE_SetValue(job, QCE_LUT_ADJUST_W_PRINT_REDUCTION_INK, &ink), 0);
  // The flag of the earlier calculation values, 1, is kept and the reduction ink adds 2.
  EXPECT_EQ(w.flags, 3);
  EXPECT_EQ(w.target_color[2], 30);
  EXPECT_EQ(w.target_color[3], 0);
  EXPECT_EQ(w.range_color[3], 0);
  EXPECT_EQ(w.range_max, 60);
  ASSERT_NE(w.color_scale, nullptr);
  // Entry 3 of column 2 is 512 + 20 + 3 = 535, while the white scale reads column 0, where entry 3
  // is just 3.
  EXPECT_EQ(w.color_scale[3], 2 * 256 + 20 + 3);
  EXPECT_EQ(w.white_scale[3], 3);
  ASSERT_EQ(QCE_SetValue(job, QCE_LUT_ADJUST_W_PRINT_REDUCTION_INK, &ink), 0);  // replaces the columns

  struct Case {
    const char* name;
    void (*change)(QCE_W_PRINT_REDUCTION_INK&, Bytes&);
  } cases[] = {
      {"dimension", [](QCE_W_PRINT_REDUCTION_INK& v, Bytes&) { v.dimension = 4; }},
      {"target over 255", [](QCE_W_PRINT_REDUCTION_INK& v, Bytes&) { v.target_color[1] = 256; }},
      {"no table", [](QCE_W_PRINT_REDUCTION_INK& v, Bytes&) { v.reduction_table = nullptr; }},
      {"no columns", [](QCE_W_PRINT_REDUCTION_INK&, Bytes& t) { t[0] = 0; }},
      {"entries", [](QCE_W_PRINT_REDUCTION_INK&, Bytes& t) { t[2] = 2; }},
      {"entry size", [](QCE_W_PRINT_REDUCTION_INK&, Bytes& t) { t[3] = 1; }},
      {"byte 4", [](QCE_W_PRINT_REDUCTION_INK&, Bytes& t) { t[4] = 11; }},
      {"column index", [](QCE_W_PRINT_REDUCTION_INK& v, Bytes&) { v.reduction_white_idx = 3; }},
  };
  // Each case spoils one thing in a fresh copy of a valid value. The copy's table pointer is set
  // before the change runs, so a change can edit the table bytes or clear the pointer itself.
  for (const Case& c : cases) {
    Bytes t = table;
    QCE_W_PRINT_REDUCTION_INK v = ink;
    v.reduction_table = t.data();
    c.change(v, t);
    EXPECT_EQ(QCE_SetValue(job, QCE_LUT_ADJUST_W_PRINT_REDUCTION_INK, &v), 20111) << c.name;
  }
}

// Two conditions guard the device tables, and the last error tells which one was not met: 20402
// for no duty-factor record, 20401 for the wrong mode. The code returned only tells the first
// table, 20119, from the second, 20120.
TEST_F(EngineTest, DeviceTablesNeedModeFourAndADutyRecord) {
  QCE_DEVICE_TABLE_VALUE device{4, reinterpret_cast<const uint8_t*>("abcd")};
  QCE_HANDLE job = Create(QCE_CREATE_MODE_DEVICE);
  EXPECT_EQ(QCE_SetValue(job, QCE_DEVICE_TABLE, &device), 20119);
  EXPECT_EQ(QCE_GetLastError(nullptr), 20402);
  std::vector<int32_t> duty = DutyRecord(1024);
  // A record in the second calibration slot alone is enough to open both device tables.
  ASSERT_EQ(QCE_SetValue(job, QCE_CALIB_OTHER_MDF_1, duty.data()), 0);
  ASSERT_EQ(QCE_SetValue(job, QCE_DEVICE_TABLE, &device), 0);
  ASSERT_EQ(QCE_SetValue(job, QCE_DEVICE_TABLE_OTHER_1, &device), 0);
  EXPECT_EQ(job->params.device_table[1].length, 4);
  EXPECT_EQ(std::memcmp(job->params.device_table[1].data, "abcd", 4), 0);
  // The 20402 from the first refusal is still held, since successful calls do not clear it.
  QCE_SetError(0);
  EXPECT_EQ(QCE_SetValue(Create(QCE_CREATE_MODE_HALFTONE), QCE_DEVICE_TABLE_OTHER_1, &device), 20120);
  EXPECT_EQ(QCE_GetLastError(nullptr), 20401);
}

TEST_F(EngineTest, StartJobKeepsWhatItBuiltAndGivesTheResourcesBack) {
  const uint8_t id[] = {0x20, 1, 'x'};
  option_.printer_id = id;
  QCE_HANDLE job = Started();
  EXPECT_NE(job->state & kQceStateStarted, 0);
  EXPECT_NE(job->ink_set, nullptr);
  EXPECT_NE(job->converter, nullptr);
  EXPECT_NE(job->stages, nullptr);
  EXPECT_EQ(job->option.printer_id, nullptr);  // freed at the end of job start
  EXPECT_EQ(Fakes().attaches, 1);
  EXPECT_EQ(Fakes().error_diffusion_setups, 0);
  EXPECT_EQ(host_.HeldResources(), 0);
  uint8_t order[12] = {};
  EXPECT_EQ(QCE_GetOutputColorOrder(job, order), 4);
  EXPECT_EQ(std::vector<uint8_t>(order, order + 4), (std::vector<uint8_t>{1, 2, 3, 0}));
  // Starting is a one-time step: a second start is refused, and values can no longer be set
  // afterwards.
  EXPECT_EQ(QCE_StartJob(job), 20204);
  const int32_t one = 1;
  EXPECT_EQ(QCE_SetValue(job, QCE_LUT_ADJUST_W_PRINT_OUTPUT, &one), 20105);

  halftone_.ht_type = 5;
  QCE_HANDLE diffusion = Started();
  // The count had been 0 after the ordered job and the fakes were not reset, so this single setup
  // belongs to the diffusion job.
  EXPECT_EQ(Fakes().error_diffusion_setups, 1);
  EXPECT_NE(diffusion, nullptr);

  // Without the halftone mode the converter goes back to the pool.
  QCE_HANDLE export_only = Started(QCE_CREATE_MODE_EXPORT);
  EXPECT_EQ(export_only->converter, nullptr);
  EXPECT_EQ(export_only->stages, nullptr);
}

// The ink_set column of the index gives the code reported for ink 0. The default order is 1, 2, 3,
// 0; with "12" the last entry becomes 12, and with "255" the call returns 0.
TEST_F(EngineTest, OutputColorOrderUsesTheIndexInkZeroCode) {
  // Replacing the index works at this point because the resources are fetched at job start, which
  // has not happened yet.
  host_.AddResource(0, IndexText("12"));
  uint8_t order[12] = {};
  EXPECT_EQ(QCE_GetOutputColorOrder(Create(), order), 0);  // not started
  QCE_HANDLE job = Started();
  EXPECT_EQ(QCE_GetOutputColorOrder(job, order), 4);
  EXPECT_EQ(order[3], 12);
  EXPECT_EQ(QCE_GetOutputColorOrder(job, nullptr), 0);
  EXPECT_EQ(QCE_GetOutputColorOrder(nullptr, order), 0);
  host_.AddResource(0, IndexText("255"));
  EXPECT_EQ(QCE_GetOutputColorOrder(Started(), order), 0);
}

// Each case disturbs one step of job start and expects that step's own code; the fakes' results,
// such as 7151 or 8222, are not passed through. The export and device steps are reached with modes
// 3 and 5. Direct checks of state, calibration and white-print values follow the table.
TEST_F(EngineTest, StartJobRefusals) {
  const int32_t one = 1;
  std::vector<int32_t> per_ink(12, 900);
  QCE_W_PRINT_CALC_W calc{};
  calc.w_max = 1;
  struct Case {
    const char* name;
    int32_t mode;
    void (*prepare)(EngineTest&);
    int32_t expected;
  };
  const Case cases[] = {
      {"no index", 1, [](EngineTest& t) { t.host_.RemoveResource(0); }, 20205},
      {"no colour resource", 1, [](EngineTest& t) { t.host_.RemoveResource(100); }, 20205},
      {"no ink set", 1, [](EngineTest& t) { t.halftone_.output_type = 21; }, 20205},
      {"converter", 1, [](EngineTest&) { Fakes().converter_ok = false; }, 20206},
      {"pipeline", 1, [](EngineTest&) { Fakes().stages_ok = false; }, 20207},
      {"export blob", 3, [](EngineTest&) { Fakes().export_result = 7151; }, 20208},
      {"device block", 5, [](EngineTest&) { Fakes().device_result = 7201; }, 20209},
      {"attach", 1, [](EngineTest&) { Fakes().attach_result = 8222; }, 20210},
      {"error diffusion", 1,
       [](EngineTest& t) {
         t.halftone_.ht_type = 5;
         Fakes().error_diffusion_result = 8200;
       },
       20211},
      {"half width with a user table", 1,
       [](EngineTest& t) {
         // Half width is refused with 20218 in three combinations. The last row sets it alone and
         // starts, which shows that the combination is what counts.
         t.halftone_.h_expansion = kHalfWidth;
         Fakes().user_table = true;
       },
       20218},
      {"half width on a gray LUT", 1,
       [](EngineTest& t) {
         t.halftone_.h_expansion = kHalfWidth;
         Fakes().lut_type = 17;
       },
       20218},
      {"half width with N-channel input", 1,
       [](EngineTest& t) {
         t.halftone_.h_expansion = kHalfWidth;
         t.image_.input_type = 104;
       },
       20218},
      {"half width", 1, [](EngineTest& t) { t.halftone_.h_expansion = kHalfWidth; }, 0},
  };
  for (const Case& c : cases) {
    // Changes made by a case stay in the fixture and the fakes, so each case begins from a fresh
    // set.
    Reset();
    // The change comes before Create(), since the image and halftone records are used there, while
    // the fakes and resources matter at the start that follows.
    c.prepare(*this);
    QCE_HANDLE job = Create(c.mode);
    ASSERT_NE(job, nullptr) << c.name;
    EXPECT_EQ(QCE_StartJob(job), c.expected) << c.name;
  }
  // Clears the half width left by the last case and whatever error codes the table left behind.
  Reset();
  EXPECT_EQ(QCE_StartJob(nullptr), 20201);
  QCE_HANDLE job = Create();
  job->state = 0;
  EXPECT_EQ(QCE_StartJob(job), 20203);
  QCE_SetError(0);
  halftone_.output_type = 21;
  EXPECT_EQ(QCE_StartJob(Create()), 20205);
  EXPECT_EQ(QCE_GetLastError(nullptr), 9012);
  halftone_.output_type = 1;

  // A calibration slot changed for a plane without intent.
  job = Create();
  // The default intchg_intent_type is -1, so the second plane has no intent, and 900 differs from
  // the default 1024 in its slot.
  ASSERT_EQ(QCE_SetValue(job, QCE_CALIB_OTHER_MDF_1, per_ink.data()), 0);
  EXPECT_EQ(QCE_StartJob(job), 20220);
  // Kind-1025 values need a print-output type that uses them.
  job = Create();
  // Setting the values succeeds; the conflict is found only at start, because the output type may
  // be set before or after them.
  ASSERT_EQ(QCE_SetValue(job, QCE_LUT_ADJUST_W_PRINT_CALC_W, &calc), 0);
  EXPECT_EQ(QCE_StartJob(job), 20217);
  job = Create();
  ASSERT_EQ(QCE_SetValue(job, QCE_LUT_ADJUST_W_PRINT_CALC_W, &calc), 0);
  ASSERT_EQ(QCE_SetValue(job, QCE_LUT_ADJUST_W_PRINT_OUTPUT, &one), 0);
  EXPECT_EQ(QCE_StartJob(job), 0);
  // Output type 1 does not use the calculation values, so the start goes through and drops their
  // flag.
  EXPECT_EQ(job->params.w_print.flags, 0);
}

// Flag 1 stands for calculation values and flag 2 for the reduction ink. Type -1 starts only with
// no flags, type 0 needs flag 1, and type 1 drops flag 1 and keeps flag 2, so 3 becomes 2. Type 2
// keeps what is set. A refused start leaves the flags as they were.
TEST_F(EngineTest, WhitePrintConsistencyTable) {
  struct Case {
    int32_t flags, type;
    bool starts;
    int32_t flags_after;
  } cases[] = {{0, -1, true, 0}, {0, 1, true, 0},  {0, 0, false, 0}, {1, 0, true, 1},  {1, 2, true, 1},
               {1, 1, true, 0},  {1, -1, false, 1}, {2, 1, true, 2}, {2, 0, false, 2}, {3, 2, true, 3},
               {3, 1, true, 2},  {3, -1, false, 3}};
  for (const Case& c : cases) {
    QCE_HANDLE job = Create();
    // Flags and type are written straight into the job, so every combination can be tested without
    // building the values behind it.
    job->params.w_print.flags = c.flags;
    job->params.w_print.output_mode = c.type;
    EXPECT_EQ(QCE_StartJob(job), c.starts ? 0 : 20217) << c.flags << " " << c.type;
    EXPECT_EQ(job->params.w_print.flags, c.flags_after) << c.flags << " " << c.type;
  }
}

TEST_F(EngineTest, PageAndBandCalls) {
  QCE_HANDLE created = Create();
  QCE_HANDLE job = Started();
  EXPECT_EQ(QCE_StartPage(nullptr, nullptr), 601);
  EXPECT_EQ(QCE_StartPage(created, nullptr), 603);
  EXPECT_EQ(QCE_StartPage(job, nullptr), 0);
  // The fake's code is not handed on: a converter refusal of any kind becomes 602 here, and 702
  // and 802 for the two band calls.
  Fakes().page_result = 8242;
  EXPECT_EQ(QCE_StartPage(job, nullptr), 602);

  EXPECT_EQ(QCE_Halftone(nullptr, nullptr, nullptr, nullptr, nullptr, 1, 0, 1, 0), 701);
  EXPECT_EQ(QCE_Halftone(job, nullptr, nullptr, nullptr, nullptr, 10, 0, 1, 0), 0);
  // The range check sits in the fake, which answers 8252 for the negative h_size; the engine call
  // turns that into 702.
  EXPECT_EQ(QCE_Halftone(job, nullptr, nullptr, nullptr, nullptr, -1, 0, 1, 0), 702);
  // A job that was never started gets the same code as a refused band, whereas a page start has
  // its own code, 603, for it.
  EXPECT_EQ(QCE_Halftone(created, nullptr, nullptr, nullptr, nullptr, 10, 0, 1, 0), 702);
  int32_t start = 0, length = 0;
  EXPECT_EQ(QCE_ConvertColor(nullptr, nullptr, &start, &length, nullptr, nullptr, 1, 0, 1, 0), 801);
  EXPECT_EQ(QCE_ConvertColor(job, nullptr, &start, &length, nullptr, nullptr, 1, 0, 1, 0), 0);
  Fakes().convert_result = 8264;
  EXPECT_EQ(QCE_ConvertColor(job, nullptr, &start, &length, nullptr, nullptr, 1, 0, 1, 0), 802);

  EXPECT_EQ(QCE_EndPage(nullptr), 901);
  // Ending a page needs a handle but no started job.
  EXPECT_EQ(QCE_EndPage(created), 0);
  EXPECT_EQ(QCE_EndPage(job), 0);
  EXPECT_EQ(QCE_EndJob(nullptr), 20301);
  EXPECT_EQ(QCE_EndJob(job), 0);
  EXPECT_NE(job->state & kQceStateStarted, 0);  // ending changes nothing
}

// The pairs of the colour resource, the index and the inks have to agree before they are reported.
// The codes follow that comparison: 1504 for the colour pair, 1505 for an unknown ink, 1506 for
// inks that differ among themselves and 1507 for inks that agree with one another but not with the
// colour pair.
TEST_F(EngineTest, DoubleGamma) {
  int32_t lut0 = 0, lut255 = 0, ink0[12] = {}, ink255[12] = {};
  EXPECT_EQ(QCE_GetDoubleGamma(nullptr, &lut0, &lut255, ink0, ink255), 1501);
  EXPECT_EQ(QCE_GetDoubleGamma(Create(), &lut0, &lut255, ink0, ink255), 1508);
  QCE_HANDLE job = Started();
  EXPECT_EQ(QCE_GetDoubleGamma(job, nullptr, &lut255, ink0, ink255), 1502);
  EXPECT_EQ(QCE_GetDoubleGamma(job, &lut0, &lut255, ink0, ink255), 0);
  EXPECT_EQ(lut0, 100);
  EXPECT_EQ(ink255[3], 100);

  struct Case {
    const char* name;
    Bytes color;
    Bytes dot;
    int32_t output_type;
    int32_t expected;
  } cases[] = {
      {"no cdbg", colorres::Builder().Add(colorres::GamaChunk(100)).Build(), DotResource(100, 100),
       1, 1504},
      {"cdbg against the index", ColorResource(100, 90), DotResource(100, 100), 1, 1504},
      {"an ink unknown", ColorResource(), DotResource(100, 100, 3, -1, 100), 1, 1505},
      {"inks differ", ColorResource(), DotResource(100, 100, 3, 100, 90), 1, 1506},
      {"LUT differs from the inks", ColorResource(), DotResource(90, 90), 1, 1507},
      // Monochrome output reads "mdbg": the bad "cdbg" does not matter.
      {"monochrome", ColorResource(100, 90), DotResource(100, 100), 0, 0},
  };
  // Replaced resources act on the next job only, which fetches them in Started().
  for (const Case& c : cases) {
    host_.AddResource(100, c.color);
    host_.AddResource(200, c.dot);
    halftone_.output_type = c.output_type;
    if (c.output_type == 0) {
      Bytes index = IndexText();
      // The closing zero byte is left out, so that the text can be searched and edited as a
      // string.
      std::string text(index.begin(), index.end() - 1);
      // The 13 characters cover both document lists. The edit moves "std" from the colour list to
      // the monochrome one, so the index rows, which name "std", now serve output type 0.
      text.replace(text.find("std alt\r\nmono"), 13, "alt\r\nstd");
      host_.AddResource(0, Bytes(text.begin(), text.end()));
    }
    QCE_HANDLE j = Started();
    EXPECT_EQ(QCE_GetDoubleGamma(j, &lut0, &lut255, ink0, ink255), c.expected) << c.name;
  }
}

TEST_F(EngineTest, LastErrorKeepsTheFirstCode) {
  const char* message = nullptr;
  QCE_SetError(4451);
  // This second code has to be ignored while the first is still held; only the reset to 0 further
  // down lets 4452 in.
  QCE_SetError(4452);
  EXPECT_EQ(QCE_GetLastError(&message), 4451);
  ASSERT_NE(message, nullptr);
  EXPECT_STREQ(message, "");
  EXPECT_EQ(QCE_GetLastError(nullptr), 4451);  // reading does not reset
  QCE_SetError(0);
  QCE_SetError(4452);
  EXPECT_EQ(QCE_GetLastError(nullptr), 4452);
}

TEST_F(EngineTest, DeleteFreesTheWholeJobAndClearsTheSourceWord) {
  QCE_HANDLE job = Started();
  // The job is deleted by hand below, so it must leave the list or teardown would delete it a
  // second time.
  jobs_.clear();
  InkSet_SetSource(5);
  QCE_DeleteInstance(job);
  EXPECT_EQ(EngineHost::LiveBlocks(), live_);
  QCE_POOL* pool = Pool_Create(host_.Services().allocate, host_.Services().free);
  // The source word was set to 5 before the delete. That an ink set can be created from plain
  // arguments afterwards shows the delete cleared it.
  EXPECT_NE(InkSet_Create(1, 2, 0, pool), nullptr);
  Pool_Destroy(pool);
  QCE_DeleteInstance(nullptr);
}

TEST_F(EngineTest, OpsTableHoldsTheInterface) {
  const QCE_ENGINE_OPS* ops = QceEngineOps();
  EXPECT_EQ(ops->CreateInstanceEx, &QCE_CreateInstanceEx);
  EXPECT_EQ(ops->StartJob, &QCE_StartJob);
  EXPECT_EQ(ops->GetLastError, &QCE_GetLastError);
  EXPECT_EQ(ops->DeleteInstance, &QCE_DeleteInstance);
}

// Jobs on several workers share the last-error word and the ink-set source
// word; both stay consistent under concurrent use.
TEST_F(EngineTest, JobsOnSeveralThreads) {
  QCE_SetError(0);
  std::vector<std::thread> threads;
  // Sized before the threads start and written by one thread per element, so the counts need no
  // lock.
  std::vector<int32_t> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value because the loop variable moves on; the fixture is
    // shared, but its records are only read.
    threads.emplace_back([t, &failures, this] {
      // Each thread has its own host, as the resource map and request list have no lock; only the
      // block counters behind the hosts are shared.
      EngineHost host;
      for (int i = 0; i < 50; ++i) {
        QCE_HANDLE job = nullptr;
        const int32_t zero = 0;
        if (QCE_CreateInstanceEx(&job, &image_, &halftone_, nullptr, &host.Services(), 1) != 0 ||
            QCE_SetValue(job, QCE_HALF_H_EDGE, &zero) != 0)
          ++failures[static_cast<size_t>(t)];
        QCE_SetError(1000 + t);
        QCE_DeleteInstance(job);
      }
    });
  }
  // The counts and the last error are read only after all threads have finished.
  for (std::thread& th : threads) th.join();
  for (int32_t f : failures) EXPECT_EQ(f, 0);
  const int32_t code = QCE_GetLastError(nullptr);
  // Whichever thread set its code first wins, so any of 1000 to 1003 is right. A code outside that
  // range would mean that creating a job or setting a value had recorded an error.
  EXPECT_TRUE(code >= 1000 && code < 1004) << code;
  QCE_SetError(0);
}

}  // namespace
