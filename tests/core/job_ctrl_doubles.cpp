/*
 * Plays the parts that the job controller drives and records what it asks of them. The doubles
 * made by one FakeDependencies call share a PartsScript: the test puts results and output counts
 * in, and the doubles put calls and arguments back. A logged call goes into the script first and
 * then looks up its result by name, such as "stage.WriteBand", so failed calls are recorded as
 * well. A raster made by the halftone double carries a running number that the stage double notes,
 * which lets a test follow it across threads.
 */
#include "tests/core/job_ctrl_doubles.h"

#include <cstring>

#include "common/strings.h"

namespace kolo_test {

// A name without a scripted result succeeds. The lock is needed because the stage may be called on
// the output thread while the halftone double is in use on the caller's.
KOLO_RESULT PartsScript::Result(const std::string& call) const {
  std::lock_guard<std::mutex> guard(lock);
  auto it = results.find(call);
  return it == results.end() ? KOLO_OK : it->second;
}

// Matches by prefix, so "stage." selects that double's calls, and "dump0.Open" would also select
// "dump0.OpenInk". It reads the list without the lock, so call it when no other thread is logging.
std::vector<std::string> PartsScript::Calls(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& c : calls)
    if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
  return out;
}

namespace {

class FakeHalftone final : public HalftoneController {
 public:
  explicit FakeHalftone(std::shared_ptr<PartsScript> s) : s_(std::move(s)) {}
  void SetParamTable(CParamTable*, CParamStore*) override {}
  void SetLogger(CApiTraceLog*) override {}
  void SetJobInfo(CPRTInfoSet*) override {}
  KOLO_RESULT LoadModule() override { return Call("LoadModule"); }
  KOLO_RESULT StartJob() override { return Call("StartJob"); }
  KOLO_RESULT SetupPage(CPRTInfoSet*, int32_t) override { return Call("SetupPage"); }
  KOLO_RESULT GetInkOrder(int32_t* ink_num, int32_t* codes, uint8_t* order) override {
    *ink_num = s_->ink_num;
    // Copies the script's whole arrays whatever the ink count is, so the caller's buffers must be
    // at least that long.
    std::memcpy(codes, s_->ink_codes, sizeof(s_->ink_codes));
    std::memcpy(order, s_->order, sizeof(s_->order));
    return Call("GetInkOrder");
  }
  bool HasFirstInstance() const override { return s_->has_first_instance; }
  KOLO_RESULT EndPage() override { return Call("EndPage"); }
  KOLO_RESULT TerminateInstances() override { return Call("TerminateInstances"); }
  KOLO_RESULT Teardown() override { return Call("Teardown"); }
  KOLO_RESULT StartRepeatMode() override { return Call("StartRepeatMode"); }
  void EndRepeatMode() override { Call("EndRepeatMode"); }
  KOLO_RESULT SubmitBand(const BAND_AREA* areas, int32_t area_num, BANDBMP_INFO2* bitmaps,
                         int32_t bitmap_num, const IMAGE_INFO*, int32_t image_num,
                         int32_t conv_num) override {
    // Keeps copies, so a test can still look at the arguments after the call has returned.
    s_->areas.assign(areas, areas + area_num);
    s_->bitmaps.assign(bitmaps, bitmaps + bitmap_num);
    // Reads KOLO_INK_NUM_MAX pointers from each bitmap. The controller must therefore pass tables
    // of full length, even where the host's array is shorter.
    s_->planes.clear();
    for (int32_t j = 0; j < bitmap_num; ++j)
      s_->planes.emplace_back(bitmaps[j].pp_bits, bitmaps[j].pp_bits + KOLO_INK_NUM_MAX);
    s_->submitted_images = image_num;
    s_->submitted_convs = conv_num;
    return Call("SubmitBand");
  }
  KOLO_RESULT RunThreads() override { return Call("RunThreads"); }
  KOLO_RESULT GetOutput(BAND_OUTPUT_COUNTS* counts, RECT_INFO* rects, HEAD_RASTER_INFO* heads,
                        INK_RASTER_INFO* inks) override {
    if (s_->always_output) s_->pending = BAND_OUTPUT_COUNTS{2, 1, 1};
    // A reference, not a copy: the counts may be reset only after the loops below have used them.
    const BAND_OUTPUT_COUNTS& p = s_->pending;
    if (p.rects == 0) {
      *counts = BAND_OUTPUT_COUNTS{0, 0, 0};
      return KOLO_OK;
    }
    // With missing or small buffers the caller gets the sizes it needs and the raster stays
    // pending. For example, room for 0, 0, 0 against a pending 2, 1, 1 returns 2, 1, 1 and
    // KOLO_ERR_BUFFER.
    if (!rects || !heads || !inks || counts->rects < p.rects || counts->heads < p.heads ||
        counts->inks < p.inks) {
      *counts = p;
      return KOLO_ERR_BUFFER;
    }
    for (int32_t i = 0; i < p.rects; ++i) rects[i] = RECT_INFO{0, 0, 8, 2};
    // Numbers the raster in a field that reaches the stage, where WriteBand stores it in
    // written_tops.
    rects[0].top = s_->outputs++;
    for (int32_t i = 0; i < p.heads; ++i) heads[i] = HEAD_RASTER_INFO{};
    for (int32_t i = 0; i < p.inks; ++i) inks[i].planes[0] = s_->raster;
    s_->pending = BAND_OUTPUT_COUNTS{0, 0, 0};
    return Call("GetOutput");
  }
  KOLO_RESULT Remaind() override { return Call("Remaind"); }
  // Counted but not logged, so it doesn't show up in the exact call lists that tests compare.
  void ReturnOutput() override { ++s_->returned; }

 private:
  KOLO_RESULT Call(const std::string& name) {
    s_->Log("halftone." + name);
    return s_->Result("halftone." + name);
  }
  std::shared_ptr<PartsScript> s_;
};

class FakeStage final : public OutputStage {
 public:
  FakeStage(std::shared_ptr<PartsScript> s, int32_t type) : s_(std::move(s)) {
    // Recorded on construction, which shows the type the factory was given and not the one passed
    // to Initialize.
    s_->spool_type = type;
  }
  void SetParamTable(CParamTable* table, CParamStore*) override {
    s_->stage_has_table = table != nullptr;
  }
  void SetLogger(CApiTraceLog* log) override { s_->stage_has_logger = log != nullptr; }
  void SetJobInfo(CPRTInfoSet* job) override { s_->stage_has_job_info = job != nullptr; }
  KOLO_RESULT Initialize(int32_t, KOLO_SPOOL_PROC, void*) override { return Call("Initialize"); }
  KOLO_RESULT StartJob() override { return Call("StartJob"); }
  KOLO_RESULT StartPage(CPRTInfoSet*, int32_t ink_num, const int32_t* codes, const uint8_t* order,
                        int32_t, int32_t banner) override {
    s_->stage_page_inks.assign(codes, codes + ink_num);
    s_->stage_page_order.assign(order, order + ink_num);
    s_->stage_banner = banner;
    return Call("StartPage");
  }
  KOLO_RESULT EndPage(int32_t, int32_t) override { return Call("EndPage"); }
  KOLO_RESULT EndJob() override { return Call("EndJob"); }
  KOLO_RESULT Terminate() override { return Call("Terminate"); }
  KOLO_RESULT StartRepeatMode() override { return Call("StartRepeatMode"); }
  KOLO_RESULT DoRepeat() override { return Call("DoRepeat"); }
  KOLO_RESULT EndRepeatMode() override { return Call("EndRepeatMode"); }
  void SetPageSetupFlag(int32_t flag) override { s_->page_setup_flags.push_back(flag); }
  bool WritesBandsBeside() const override { return s_->beside; }
  // Logged without a result lookup, so a script can't make it fail.
  void HoldOutput(bool on) override { s_->Log(on ? "stage.Hold" : "stage.Release"); }
  KOLO_RESULT DeliverHeldOutput() override { return Call("DeliverHeld"); }
  KOLO_RESULT WriteBand(int32_t rect_num, const RECT_INFO* rects, int32_t ink_num,
                        const INK_RASTER_INFO* inks, int32_t head_num, const HEAD_RASTER_INFO*,
                        int32_t) override {
    // Reads the first rectangle and the first ink without checking the counts, so a band must come
    // with at least one of both.
    s_->written_tops.push_back(rects[0].top);
    s_->write_threads.push_back(std::this_thread::get_id());
    s_->written_rects = rect_num;
    s_->written_inks = ink_num;
    s_->written_heads = head_num;
    s_->written_plane = inks[0].planes[0];
    return Call("WriteBand");
  }

 private:
  KOLO_RESULT Call(const std::string& name) {
    s_->Log("stage." + name);
    return s_->Result("stage." + name);
  }
  std::shared_ptr<PartsScript> s_;
};

class FakeDump final : public RasterDumpWriter {
 public:
  FakeDump(std::shared_ptr<PartsScript> s, int32_t n) : s_(std::move(s)), n_(n) {}
  void Enable(int32_t flag) override { s_->dump_enabled.push_back(flag); }
  KOLO_RESULT OpenHalftonePage(const char* prefix, const char* name, int32_t h_res, int32_t v_res,
                               int32_t width, int32_t height, int32_t ink_num, const int32_t*,
                               int32_t head_num, int32_t bits) override {
    char text[256];
    // Puts the arguments into one line that a test can compare whole. A null prefix shows up as a
    // suffix.
    Format(text, sizeof(text), "%s %dx%d %dx%d %d inks %d head %d bits%s", name, h_res, v_res,
           width, height, ink_num, head_num, bits, prefix ? "" : " (no prefix)");
    s_->dump_pages.push_back(text);
    return Call("Open");
  }
  KOLO_RESULT OpenInkPage(const char*, const char*, int32_t, int32_t, int32_t, int32_t, int32_t,
                          const int32_t*, int32_t, int32_t) override {
    return Call("OpenInk");
  }
  KOLO_RESULT WriteInkLines(const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t) override {
    return Call("WriteInkLines");
  }
  KOLO_RESULT ClosePage() override { return Call("Close"); }

 private:
  KOLO_RESULT Call(const std::string& name) {
    const std::string call = "dump" + std::to_string(n_) + "." + name;
    s_->Log(call);
    return s_->Result(call);
  }
  std::shared_ptr<PartsScript> s_;
  int32_t n_;
};

}  // namespace

// The factories hold the script by shared pointer, so it lives as long as they or a double need
// it, even after the test has switched to another script.
JobCtrlDependencies FakeDependencies(const std::shared_ptr<PartsScript>& script) {
  JobCtrlDependencies parts;
  parts.make_halftone = [script]() -> std::unique_ptr<HalftoneController> {
    return std::make_unique<FakeHalftone>(script);
  };
  parts.make_output_stage = [script](int32_t type) -> std::unique_ptr<OutputStage> {
    if (!script->make_stage) return nullptr;
    return std::make_unique<FakeStage>(script, type);
  };
  // The number lies behind a shared pointer so that copies of the factory go on counting together.
  // It starts at 0 for each set of dependencies, which makes the first writer "dump0".
  auto dumps = std::make_shared<int32_t>(0);
  parts.make_raster_dump = [script, dumps]() -> std::unique_ptr<RasterDumpWriter> {
    return std::make_unique<FakeDump>(script, (*dumps)++);
  };
  return parts;
}

}  // namespace kolo_test
