// The output stages over the s4 parameter table with a koloweave stand-in
// that writes its own marks through the raster-output function: the command
// groups and writer phases of every banner mode and repeat mode, the raster
// callbacks of spool types 2 and 3, dot counting and the ink estimate, the
// stage's failures, and the byte stream through the spool ring across page
// and job ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/output/output_stage_factory.h"
#include "core/output/output_stage_microweave.h"
#include "core/output/output_stage_raster_packet.h"
#include "core/params/param_ids.h"
#include "core/trace/api_trace_log.h"
#include "tests/core/s4_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/writers/comres_builder.h"

namespace {

// ---------------------------------------------------------------------------
// What the host receives.

struct Piece {
  std::string bytes;
  int32_t phase;
};

struct Host {
  std::vector<Piece> pieces;
  int32_t fail_at = -1;      // the call number (from 0) that answers 0
  int32_t slow_every = 0;    // every n-th call sleeps 1 ms
  int32_t calls = 0;
  struct Raster {
    int32_t ink_num;
    std::vector<int32_t> codes;
    RECT_INFO rect;
    int32_t bits;
    int32_t bytes_per_line;
    int32_t layer;
    std::vector<const unsigned char*> planes;
  };
  std::vector<Raster> rasters;

  // Every byte with its phase, joined.
  std::string Stream() const {
    std::string s;
    for (const Piece& p : pieces) s += p.bytes;
    return s;
  }
  std::vector<int32_t> Phases() const {
    std::vector<int32_t> v;
    for (const Piece& p : pieces) v.insert(v.end(), p.bytes.size(), p.phase);
    return v;
  }
};

int32_t Take(Host* host, const unsigned char* data, int32_t size, int32_t phase) {
  const int32_t n = host->calls++;
  if (host->slow_every > 0 && n % host->slow_every == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (n == host->fail_at) return 0;
  host->pieces.push_back({std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(size)), phase});
  return 1;
}

int32_t SpoolEx(void* user, const unsigned char* data, int32_t size, int32_t phase) {
  return Take(static_cast<Host*>(user), data, size, phase);
}

int32_t Spool(void* user, const unsigned char* data, int32_t size) {
  return Take(static_cast<Host*>(user), data, size, -1);
}

int32_t Raster(void* user, unsigned char** planes, int32_t ink_num, const int32_t* codes, const RECT_INFO* rect,
               int32_t bits, int32_t bytes_per_line, int32_t layer) {
  Host* host = static_cast<Host*>(user);
  host->rasters.push_back({ink_num, std::vector<int32_t>(codes, codes + ink_num), *rect, bits, bytes_per_line, layer,
                           std::vector<const unsigned char*>(planes, planes + ink_num)});
  return 1;
}

// ---------------------------------------------------------------------------
// koloweave's stand-in: marks for its calls, through the raster-output
// function, and a record of what it was handed.

struct Weave {
  std::vector<std::string> calls;
  MWIF_RASTER_OUT_FUNC out = nullptr;
  void* out_param = nullptr;
  KOLO_RESULT init_result = 0;
  int32_t band_bytes = 0;  // extra bytes per band, to fill a ring
  std::vector<MWIF_DO_PARAM> bands;
  int32_t repeat_flag = -1;
  int32_t ink_num = -1;
};
Weave* g_weave = nullptr;

KOLO_RESULT Emit(const std::string& text) {
  const int32_t ok = g_weave->out(g_weave->out_param, reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int32_t>(text.size()));
  return (ok & 0xFF) != 0 ? 0 : 0x7F20012D;
}

KOLO_RESULT WeaveInitialize(MWHANDLE* handle, const MWIF_INIT_PARAM* init) {
  g_weave->calls.push_back(*handle == nullptr ? "Initialize new" : "Initialize again");
  g_weave->out = init->rasterOut;
  g_weave->out_param = init->rasterOutParam;
  g_weave->repeat_flag = init->m_repeatModeFlg;
  g_weave->ink_num = init->inkNum;
  if (g_weave->init_result != 0) {
    *handle = nullptr;
    return g_weave->init_result;
  }
  *handle = g_weave;
  return Emit("<I>");
}

KOLO_RESULT WeaveDo(MWHANDLE handle, const MWIF_DO_PARAM* p) {
  if (handle == nullptr) return 0x0A000000;
  if (p->bPageEnd != 0) {
    g_weave->calls.push_back("PageEnd");
    return Emit("<E>");
  }
  g_weave->calls.push_back("Band " + std::to_string(p->rasterLine));
  g_weave->bands.push_back(*p);
  std::string text = "<B" + std::to_string(p->rasterLine) + ">";
  for (int32_t i = 0; i < g_weave->band_bytes; ++i) text += static_cast<char>('a' + (p->rasterLine + i) % 26);
  return Emit(text);
}

KOLO_RESULT WeaveMoveDown(MWHANDLE, int32_t, int32_t) { return 0; }

KOLO_RESULT WeaveTerminate(MWHANDLE handle, int32_t flag) {
  if (handle == nullptr) return 0x0A000000;
  g_weave->calls.push_back("Terminate " + std::to_string(flag));
  return Emit("<T>");
}

class WeaveLibrary final : public MicroweaveLibrary {
 public:
  int32_t Bind() override { return kBindOk; }
  const char* LoaderText() const override { return ""; }
  const MWIF_FUNCTIONS& Functions() const override { return functions_; }

 private:
  MWIF_FUNCTIONS functions_ = {WeaveInitialize, WeaveDo, WeaveMoveDown, WeaveTerminate};
};

KOLO_RESULT LoadWeave(const CParamStore*, CApiTraceLog*, std::unique_ptr<MicroweaveLibrary>* binding) {
  binding->reset(new WeaveLibrary);
  return 0;
}

// ---------------------------------------------------------------------------

constexpr int32_t kLines = 6;
constexpr int32_t kBytesPerLine = 8;

class OutputStageTest : public kolo_test::TempDirTest {
 protected:
  void SetUp() override {
    g_weave = &weave_;
    auto folder = Dir().PathBuffer();
    ASSERT_EQ(log_.SetTraceFolder(folder.data()), 1);
    // Every group the stages emit renders its own mark.
    ASSERT_TRUE(comres::WriteMarkCommandResource(File("s.comres")));
    SetPath(File("s.comres"));
    page_ = kolo_test::TestPage::Rgb(64, 32);
  }
  void TearDown() override {
    stage_.reset();
    g_weave = nullptr;
  }

  void SetPath(const std::string& path) {
    ASSERT_EQ(s4_.table.SetValue(param_id::kIniPathCR, path.c_str(), static_cast<int32_t>(path.size() + 1), 0),
              KOLO_OK);
  }

  // A stage of the spool type over the page, initialised.
  KOLO_RESULT Make(int32_t spool_type) {
    s4_.Wire(&info_, spool_type);
    EXPECT_EQ(page_.SetInto(info_), KOLO_OK) << info_.Message();
    stage_ = std::make_unique<MicroweaveOutputStage>(LoadWeave);
    stage_->SetParamTable(&s4_.table, &s4_.store);
    stage_->SetLogger(&log_);
    stage_->SetJobInfo(&info_);
    void* function = spool_type == 1   ? reinterpret_cast<void*>(SpoolEx)
                     : spool_type >= 2 && spool_type <= 3 ? reinterpret_cast<void*>(Raster)
                                                          : reinterpret_cast<void*>(Spool);
    return stage_->Initialize(spool_type, reinterpret_cast<KOLO_SPOOL_PROC>(function), &host_);
  }

  KOLO_RESULT StartPage(int32_t banner) {
    return stage_->StartPage(&info_, 4, codes_, order_, 0, banner);
  }

  // One band of kLines lines from `start`, 4 inks of kBytesPerLine bytes.
  KOLO_RESULT Band(int32_t start, uint8_t fill = 0x5A) {
    raster_.assign(4 * kLines * kBytesPerLine, fill);
    RECT_INFO rects[2] = {{0, start, 64, start + kLines}, {0, 0, 64, kLines}};
    INK_RASTER_INFO ink = {};
    for (int32_t p = 0; p < 4; ++p) ink.planes[p] = raster_.data() + p * kLines * kBytesPerLine;
    ink.bytes_per_line = kBytesPerLine;
    HEAD_RASTER_INFO head = {};
    head.bytes_per_line = kBytesPerLine;
    head.ink_num = 4;
    std::copy(codes_, codes_ + 4, head.ink_code);
    head.bits_code = kHeadRaster2Bit;
    return stage_->WriteBand(2, rects, 1, &ink, 1, &head, 0);
  }

  std::string TakeErrors() {
    const std::string path = log_.GetLogger()->ErrorLogPath();
    const std::string text = kolo_test::Exists(path) ? kolo_test::ReadFile(path) : "";
    kolo_test::WriteFile(path, "");
    return text;
  }

  kolo_test::S4Params s4_;
  CPRTInfoSet info_;
  kolo_test::TestPage page_;
  CApiTraceLog log_;
  Host host_;
  Weave weave_;
  std::unique_ptr<MicroweaveOutputStage> stage_;
  int32_t codes_[4] = {200, 201, 202, 203};
  uint8_t order_[4] = {1, 2, 3, 0};
  std::vector<uint8_t> raster_;
};

// Group marks are three characters, weave marks end at '>'.
std::vector<std::string> Split(const std::vector<Piece>& pieces) {
  std::vector<std::string> out;
  for (const Piece& p : pieces) {
    const size_t end = p.bytes[0] == '<' ? p.bytes.find('>') + 1 : 3;
    out.push_back(p.bytes.substr(0, end) + "@" + std::to_string(p.phase));
  }
  return out;
}

struct ScheduleCase {
  const char* name;
  int32_t banner;
  bool repeat;
  std::vector<std::string> expected;
};

void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.name; }

class CommandSchedule : public OutputStageTest, public ::testing::WithParamInterface<ScheduleCase> {};

// Two pages of one band each, then the job end and the stage's end.
TEST_P(CommandSchedule, GroupsAndPhases) {
  const ScheduleCase& c = GetParam();
  s4_.Set(param_id::kBannerMode, {c.banner});
  ASSERT_EQ(Make(1), KOLO_OK);
  ASSERT_EQ(stage_->StartJob(), KOLO_OK);
  if (c.repeat) {
    ASSERT_EQ(stage_->StartRepeatMode(), KOLO_OK);
  }
  for (int32_t page = 0; page < 2; ++page) {
    if (c.repeat && page == 1) {
      ASSERT_EQ(stage_->DoRepeat(), KOLO_OK);
    }
    ASSERT_EQ(StartPage(c.banner), KOLO_OK);
    ASSERT_EQ(Band(0), KOLO_OK);
    ASSERT_EQ(stage_->EndPage(0, c.banner), KOLO_OK);
  }
  if (c.repeat) {
    ASSERT_EQ(stage_->EndRepeatMode(), KOLO_OK);
  }
  ASSERT_EQ(stage_->EndJob(), KOLO_OK);
  ASSERT_EQ(stage_->Terminate(), KOLO_OK);
  EXPECT_EQ(Split(host_.pieces), c.expected);
  EXPECT_EQ(weave_.calls.front(), "Initialize new");
}

INSTANTIATE_TEST_SUITE_P(
    BannerModes, CommandSchedule,
    ::testing::Values(
        ScheduleCase{"Banner0", 0, false,
                     {"G00@100", "G02@100", "<I>@100", "G03@210", "G04@220", "<B0>@221", "<E>@221", "G06@220",
                      "G07@220", "G08@220", "<I>@220", "G04@220", "<B0>@221", "<E>@221", "G06@220", "G07@220",
                      "G08@220", "<T>@220", "G09@100", "G10@100"}},
        // Pages run on: only group 6 between them, koloweave flushed when
        // its job ends.
        ScheduleCase{"Banner1", 1, false,
                     {"G00@100", "G02@100", "<I>@100", "G03@210", "G04@220", "<B0>@221", "G06@220", "<I>@220",
                      "<B0>@221", "G06@220", "<T>@220", "G07@220", "G08@220", "G09@100", "G10@100"}},
        ScheduleCase{"Banner2", 2, false,
                     {"G00@100", "G02@100", "<I>@100", "G03@210", "G04@220", "<B0>@221", "G06@220", "G08@220",
                      "<I>@220", "G04@220", "<B0>@221", "G06@220", "G08@220", "<T>@220", "G09@100", "G10@100"}},
        // In repeat mode every page ends as in banner mode 0, and the job
        // end emits group 9 only.
        ScheduleCase{"RepeatInBanner1", 1, true,
                     {"G00@100", "G02@100", "G11@200", "<I>@200", "G03@210", "G04@220", "<B0>@221", "<E>@221",
                      "G06@220", "G07@220", "G08@220", "G12@200", "<I>@200", "G04@220", "<B0>@221", "<E>@221",
                      "G06@220", "G07@220", "G08@220", "G13@200", "<T>@200", "G09@100", "G10@100"}}),
    [](const ::testing::TestParamInfo<ScheduleCase>& info) { return std::string(info.param.name); });

TEST_F(OutputStageTest, PageSetupAgainAfterValueChange) {
  s4_.Set(param_id::kBannerMode, {1});
  ASSERT_EQ(Make(1), KOLO_OK);
  ASSERT_EQ(stage_->StartJob(), KOLO_OK);
  ASSERT_EQ(StartPage(1), KOLO_OK);
  ASSERT_EQ(stage_->EndPage(0, 1), KOLO_OK);
  host_.pieces.clear();
  stage_->SetPageSetupFlag(1);
  ASSERT_EQ(StartPage(1), KOLO_OK);
  EXPECT_EQ(Split(host_.pieces), (std::vector<std::string>{"<I>@220", "G08@220", "G03@210", "G04@220"}));
  EXPECT_EQ(weave_.calls.back(), "Initialize again");
}

TEST_F(OutputStageTest, UnknownBannerModeBeforeAnyCommand) {
  ASSERT_EQ(Make(1), KOLO_OK);
  ASSERT_EQ(stage_->StartJob(), KOLO_OK);
  host_.pieces.clear();
  TakeErrors();
  EXPECT_EQ(StartPage(3), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(TakeErrors(), "Unkown Banner print mode [3]\n");
  for (const Piece& p : host_.pieces) EXPECT_EQ(p.bytes[0], '<') << p.bytes;  // only koloweave's own start
}

// The band as koloweave receives it: every group's inks as one raster line.
TEST_F(OutputStageTest, BandRecordForKoloweave) {
  ASSERT_EQ(Make(0), KOLO_OK);
  ASSERT_EQ(stage_->StartJob(), KOLO_OK);
  ASSERT_EQ(StartPage(0), KOLO_OK);
  ASSERT_EQ(Band(12), KOLO_OK);
  ASSERT_EQ(weave_.bands.size(), 1u);
  const MWIF_DO_PARAM& p = weave_.bands[0];
  EXPECT_EQ(p.inkNum, 4);
  EXPECT_EQ(p.inkOffset, kLines * kBytesPerLine);
  EXPECT_EQ(p.data, raster_.data());
  EXPECT_EQ(p.size, 4 * kBytesPerLine);
  EXPECT_EQ(p.htLineNum, kLines);
  EXPECT_EQ(p.rasterLine, 12);
  EXPECT_EQ(p.bPageEnd, 0);
  EXPECT_EQ(weave_.ink_num, 4);
  EXPECT_EQ(weave_.repeat_flag, 0);
}

// Spool type 3 with the command stream selected: no commands, no dot
// counts, the halftoned planes to the raster callback for every band.
TEST_F(OutputStageTest, HalftonePlanesToTheRasterCallback) {
  ASSERT_EQ(Make(3), KOLO_OK);
  ASSERT_EQ(stage_->StartJob(), KOLO_OK);
  ASSERT_EQ(StartPage(0), KOLO_OK);
  ASSERT_EQ(Band(0), KOLO_OK);
  ASSERT_EQ(Band(kLines), KOLO_OK);
  ASSERT_EQ(stage_->EndPage(0, 0), KOLO_OK);
  ASSERT_EQ(stage_->EndJob(), KOLO_OK);
  ASSERT_EQ(stage_->Terminate(), KOLO_OK);
  EXPECT_TRUE(host_.pieces.empty());
  EXPECT_TRUE(weave_.calls.empty());
  ASSERT_EQ(host_.rasters.size(), 2u);
  const Host::Raster& r = host_.rasters[1];
  EXPECT_EQ(r.ink_num, 4);
  EXPECT_EQ(r.codes, (std::vector<int32_t>{200, 201, 202, 203}));
  EXPECT_EQ(r.rect.top, kLines);
  EXPECT_EQ(r.rect.bottom, 2 * kLines);
  EXPECT_EQ(r.rect.right, 64);  // 64 pixels at 720 dpi on a 720 dpi printer
  EXPECT_EQ(r.bits, 2);         // photo
  EXPECT_EQ(r.bytes_per_line, kBytesPerLine);
  EXPECT_EQ(r.layer, 0);
  for (int32_t p = 0; p < 4; ++p) EXPECT_EQ(r.planes[p], raster_.data() + p * kLines * kBytesPerLine);
  std::vector<uint8_t> counts(96, 0xEE);
  int32_t n = 96;
  EXPECT_EQ(s4_.table.GetValue(IDU08_J_DOT_COUNT_VALUE, counts.data(), &n, 0), KOLO_OK);
  EXPECT_EQ(n, 0);  // never counted
}

// Every raster callback is traced (level bit 1) and its planes dumped line
// by line (level bit 2), one file per layer and ink.
TEST_F(OutputStageTest, RasterCallbacksAreTracedAndDumped) {
  log_.AddLogLevel(CApiTraceLog::kDumpBit);
  const struct Case {
    int32_t spool_type;
    CApiTraceLog::TracePath trace, dump;
    const char* name;
    int32_t bits;
  } cases[] = {
      {3, CApiTraceLog::kPathHalftoneLog, CApiTraceLog::kPathHalftoneDump, "CallBack_Halftone", 2},
      {2, CApiTraceLog::kPathInkAmountLog, CApiTraceLog::kPathInkAmountDump, "CallBack_InkAmount", 8},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Make(c.spool_type), KOLO_OK);
    ASSERT_EQ(stage_->StartJob(), KOLO_OK);
    ASSERT_EQ(StartPage(0), KOLO_OK);
    ASSERT_EQ(Band(kLines, 0x3C), KOLO_OK);
    std::string trace = kolo_test::ReadFile(log_.Path(c.trace));
    for (size_t at = trace.find("] = "); at != std::string::npos; at = trace.find("] = ", at + 1))
      trace.replace(at + 4, trace.find('\n', at) - at - 4, "PTR");
    EXPECT_EQ(trace, std::string(c.name) +
                         "\n\t pp_data[0] = PTR\n\t pp_data[1] = PTR\n\t pp_data[2] = PTR\n\t pp_data[3] = PTR\n"
                         "\t ink_num = 4\n\t p_ink_order = 200 201 202 203 \n"
                         "\t p_data_rect = {left = 0, top = 6, right = 64, bottom = 12}\n"
                         "\t bit_per_pixel = " + std::to_string(c.bits) +
                         "\n\t bytes_for_next_line = 8\n\t layer_number = 0\n\n");
    for (int32_t ink = 0; ink < 4; ++ink)
      EXPECT_EQ(kolo_test::ReadFile(std::string(log_.Path(c.dump)) + "_p0_g0_c" + std::to_string(ink) + ".dat"),
                std::string(kLines * kBytesPerLine, '\x3C'));
    stage_.reset();
  }
}

// Spool type 2: the ink-amount planes at 8 bits, the image's own width.
TEST_F(OutputStageTest, InkAmountPlanesToTheRasterCallback) {
  page_ = kolo_test::TestPage::Rgb(50, 32);
  ASSERT_EQ(Make(2), KOLO_OK);
  ASSERT_EQ(stage_->StartJob(), KOLO_OK);
  ASSERT_EQ(StartPage(0), KOLO_OK);
  ASSERT_EQ(Band(4), KOLO_OK);
  ASSERT_EQ(host_.rasters.size(), 1u);
  EXPECT_EQ(host_.rasters[0].bits, 8);
  EXPECT_EQ(host_.rasters[0].rect.right, 50);
  EXPECT_TRUE(host_.pieces.empty());
}

// Output selector 1 with the ink estimate on: the counts of every band of a
// page, and an amount for each ink that printed.
TEST_F(OutputStageTest, DotCountsAndInkAmount) {
  s4_.Set(KRIDS32_J_INKAMOUNT_CALC_MODE, {1});
  s4_.Set(param_id::kInkAmountModeCopy, {1});
  ASSERT_EQ(Make(0), KOLO_OK);
  ASSERT_EQ(stage_->StartJob(), KOLO_OK);
  ASSERT_EQ(StartPage(0), KOLO_OK);
  ASSERT_EQ(Band(0, 0xE4), KOLO_OK);  // fields 3, 2, 1, 0 in every byte
  ASSERT_EQ(Band(kLines, 0xFF), KOLO_OK);
  ASSERT_EQ(stage_->EndPage(0, 0), KOLO_OK);
  uint8_t counts[96] = {};
  int32_t n = 96;
  ASSERT_EQ(s4_.table.GetValue(IDU08_J_DOT_COUNT_VALUE, counts, &n, 0), KOLO_OK);
  ASSERT_EQ(n, 96);
  const uint64_t bytes = kLines * kBytesPerLine;
  for (int32_t ink = 0; ink < 4; ++ink) {
    uint64_t c[3];
    std::memcpy(c, counts + 24 * ink, sizeof(c));
    EXPECT_EQ(c[0], bytes) << ink;         // value 1 once per 0xE4
    EXPECT_EQ(c[1], bytes) << ink;         // value 2
    EXPECT_EQ(c[2], bytes + 4 * bytes) << ink;  // value 3: once per 0xE4, four times per 0xFF
  }
  int32_t amounts[4] = {};
  n = 4;
  ASSERT_EQ(s4_.table.GetValue(KRIDS32_J_INKAMOUNT_DATA, amounts, &n, 0), KOLO_OK);
  ASSERT_EQ(n, 4);
  for (int32_t a : amounts) EXPECT_GE(a, 1);
}

TEST_F(OutputStageTest, InitializeFailures) {
  struct Case {
    std::string path;
    KOLO_RESULT code;
    std::string message;
  };
  kolo_test::WriteFile(File("bad.comres"), "NOTRES_101");
  const std::vector<Case> cases = {
      {File("none.comres"), 0x06400000, "Command resource path wrong [" + File("none.comres") + "]\n"},
      {File("bad.comres"), 0x07400000, "Command resource file wrong [" + File("bad.comres") + "]\n"},
  };
  for (const Case& c : cases) {
    SetPath(c.path);
    TakeErrors();
    EXPECT_EQ(Make(0), c.code) << c.path;
    EXPECT_EQ(TakeErrors(), c.message);
    EXPECT_EQ(stage_->Resource(), nullptr);
  }
}

TEST_F(OutputStageTest, KoloweaveInitializeFailure) {
  weave_.init_result = 0x7F200155;
  ASSERT_EQ(Make(0), KOLO_OK);
  ASSERT_EQ(stage_->StartJob(), KOLO_OK);
  TakeErrors();
  EXPECT_EQ(StartPage(0), 0x7F200155u);
  EXPECT_EQ(TakeErrors(), "Microweave Initialize fail\n");
  EXPECT_EQ(stage_->Handle(), nullptr);
}

// A spool function that fails once is reported at the next group's wait
// for the ring as an output failure; the queued bytes are dropped and the
// job goes on without hanging.
TEST_F(OutputStageTest, SpoolFailureThroughTheRing) {
  s4_.Set(param_id::kSpoolBufferSize, {1});
  ASSERT_EQ(Make(1), KOLO_OK);
  stage_->Writer()->SetRingMemory({64 * 1024, [](size_t n, void*) { return std::malloc(n); },
                                   [](void* p, void*) { std::free(p); }, nullptr});
  ASSERT_EQ(stage_->StartJob(), KOLO_OK);
  ASSERT_TRUE(stage_->Writer()->IsCallbackThreadRunning());
  host_.fail_at = host_.calls;  // koloweave's page start
  EXPECT_EQ(StartPage(0), KOLO_ERR_OUTPUT);
  EXPECT_EQ(StartPage(0), KOLO_OK);
  EXPECT_EQ(Band(0), KOLO_OK);
  EXPECT_EQ(stage_->EndPage(0, 0), KOLO_OK);
  EXPECT_EQ(stage_->EndJob(), KOLO_OK);
  EXPECT_FALSE(stage_->Writer()->IsCallbackThreadRunning());
}

// The same job through the ring (smaller than one band, with a slow host)
// and directly: the same bytes with the same phases, across page and job
// ends.
TEST_F(OutputStageTest, RingKeepsBytesAndPhases) {
  auto run = [this](int32_t ring_mb) {
    host_ = Host{};
    weave_ = Weave{};
    weave_.band_bytes = 3000;  // a band is larger than the ring below
    host_.slow_every = ring_mb > 0 ? 7 : 0;
    s4_.Set(param_id::kSpoolBufferSize, {ring_mb});
    EXPECT_EQ(Make(1), KOLO_OK);
    stage_->Writer()->SetRingMemory({1024, [](size_t n, void*) { return std::malloc(n); },
                                     [](void* p, void*) { std::free(p); }, nullptr});
    for (int32_t job = 0; job < 2; ++job) {
      EXPECT_EQ(stage_->StartJob(), KOLO_OK);
      EXPECT_EQ(stage_->Writer()->IsCallbackThreadRunning(), ring_mb > 0);
      for (int32_t page = 0; page < 2; ++page) {
        EXPECT_EQ(StartPage(0), KOLO_OK);
        for (int32_t band = 0; band < 5; ++band) EXPECT_EQ(Band(band * kLines), KOLO_OK);
        EXPECT_EQ(stage_->EndPage(0, 0), KOLO_OK);
      }
      EXPECT_EQ(stage_->EndJob(), KOLO_OK);
    }
    EXPECT_EQ(stage_->Terminate(), KOLO_OK);
    stage_.reset();
    return std::make_pair(host_.Stream(), host_.Phases());
  };
  const auto direct = run(0);
  const auto ring = run(2);  // 2 KB
  EXPECT_GT(direct.first.size(), 60000u);
  EXPECT_TRUE(ring.first == direct.first);
  EXPECT_TRUE(ring.second == direct.second);
}

TEST(OutputStageFactory, StagesBySpoolType) {
  for (int32_t type : {0, 1, 2, 3, 4, 8}) {
    std::unique_ptr<OutputStage> stage = CreateOutputStage(type);
    EXPECT_NE(dynamic_cast<MicroweaveOutputStage*>(stage.get()), nullptr) << type;
  }
  EXPECT_EQ(CreateOutputStage(5), nullptr);
  EXPECT_NE(dynamic_cast<RasterPacketOutputStage*>(CreateOutputStage(6).get()), nullptr);
  EXPECT_NE(dynamic_cast<AlignedRasterPacketOutputStage*>(CreateOutputStage(7).get()), nullptr);
}

}  // namespace
