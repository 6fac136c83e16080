/*
 * Drives the KOLO library through whole print jobs and gathers the result in a Host. Print writes
 * an INI file, creates an instance with the callback that suits the spool type, lets RunJob feed
 * the page in bands and deletes the instance. Meanwhile TakeBytes or TakePlanes fills the Host,
 * which therefore has to outlive the handle. Decode turns a byte stream into planes under the same
 * keys that TakePlanes uses, so the output of both spool types can be compared.
 */
#include "tests/examples/page_e2e_fixture.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>

#include "kolo-print/host_ini.h"
#include "kolo-print/test_chart.h"
#include "tests/support/print_stream_decoder.h"

#if !defined(KOLO_S4_INI)
#error "the path of the sample printer's INI file comes from the build"
#endif

namespace kolo_page {

// Indexed by ink, counted from kHostInkBase; the value is the key of that ink's plane in Planes.
// Ink 0 is stored under 1 and ink 3 under 0.
const std::vector<uint8_t> kHalftoneCodes = {1, 2, 3, 0};
// Matches kHalftoneCodes position by position; Decode hands both lists to the decoder.
const std::vector<uint8_t> kRowCodes = {2, 1, 0, 3};

namespace {

namespace fs = std::filesystem;

// Public parameter ids.
constexpr int32_t kIdPrintMode = 102;
constexpr int32_t kIdColorReproductions = 622;

// Keeps the bytes twice, joined in `stream` and split as delivered in `blocks`, so tests can look
// at the content or at the division into calls. The thread is noted before the failure check, so a
// refused call counts there too. Returns 0 to refuse a block and 1 once it is stored.
int32_t TakeBytes(void* user, const unsigned char* data, int32_t size) {
  Host* host = static_cast<Host*>(user);
  host->threads.insert(std::this_thread::get_id());
  if (host->Fails()) return 0;
  host->stream.append(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
  host->blocks.emplace_back(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
  return 1;
}

int32_t TakePlanes(void* user, unsigned char** planes, int32_t ink_num, const int32_t* codes, const RECT_INFO* rect,
                   int32_t bits, int32_t bytes_for_next_line, int32_t) {
  Host* host = static_cast<Host*>(user);
  if (host->Fails()) return 0;
  EXPECT_EQ(bits, host->bits);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->right, kWidth);
  EXPECT_GE(bytes_for_next_line, RowBytes(bits));
  // RunJob opens a page before each KOLO_StartPage; this covers callers that drive the handle
  // themselves and opened none.
  if (host->pages.empty()) host->pages.emplace_back();
  Planes& page = host->pages.back();
  for (int32_t i = 0; i < ink_num; ++i) {
    const int32_t ink = codes[i] - kHostInkBase;
    EXPECT_TRUE(ink >= 0 && ink < 4) << codes[i];
    // A failed EXPECT does not stop the function, so a bad ink, like a bad row below, must be
    // skipped before it is used as an index.
    if (ink < 0 || ink >= 4) continue;
    Plane& plane = page[kHalftoneCodes[static_cast<size_t>(ink)]];
    // The first band of a page allocates the full plane with zeros and later calls change nothing,
    // so rows that never arrive stay blank.
    plane.resize(static_cast<size_t>(RowBytes(bits)) * kHeight);
    for (int32_t y = rect->top; y < rect->bottom; ++y) {
      EXPECT_TRUE(y >= 0 && y < kHeight) << y;
      if (y < 0 || y >= kHeight) continue;
      // Source rows count from the top of the band and destination rows from the top of the page:
      // with rect->top at 128, y = 130 copies band row 2 to page row 130. The source stride may be
      // wider than a packed row, so each row is copied by itself.
      std::memcpy(plane.data() + static_cast<size_t>(y) * RowBytes(bits),
                  planes[i] + static_cast<ptrdiff_t>(y - rect->top) * bytes_for_next_line,
                  static_cast<size_t>(RowBytes(bits)));
    }
  }
  return 1;
}

// The page's pixels, band by band: the test chart, or one colour (8-bit
// values, times 257 at 16 bits).
class Picture {
 public:
  Picture(int32_t bits, const std::optional<std::array<uint8_t, 3>>& flat) : bits_(bits), flat_(flat) {}

  int32_t RowBytes() const { return kWidth * 3 * bits_ / 8; }
  // Has to run before the first Rows of a page: it creates the chart, which is null until then,
  // and a new chart starts at the top row again. A flat colour has no position to reset.
  void Rewind() {
    if (!flat_) chart_ = std::make_unique<kolo_print::TestChart>(kWidth, kHeight, bits_);
  }
  void Rows(int32_t lines, uint8_t* out) {
    std::string error;
    if (!flat_) {
      EXPECT_TRUE(chart_->ReadRows(lines, out, static_cast<size_t>(RowBytes()), &error)) << error;
      return;
    }
    for (int32_t s = 0; s < lines * kWidth * 3; ++s) {
      const uint8_t v = (*flat_)[static_cast<size_t>(s % 3)];
      if (bits_ == 8) {
        out[s] = v;
      } else {
        // Repeats the byte in both halves, so 0xAB becomes 0xABAB and 255 becomes 65535, full
        // scale. The memcpy stores it in the machine's byte order without needing `out` to be
        // aligned.
        const uint16_t wide = static_cast<uint16_t>(v * 257);
        std::memcpy(out + 2 * s, &wide, 2);
      }
    }
  }

 private:
  int32_t bits_;
  std::optional<std::array<uint8_t, 3>> flat_;
  std::unique_ptr<kolo_print::TestChart> chart_;
};

}  // namespace

PageRecords::PageRecords(int32_t bits, int32_t color_reproduction)
    : kolo_test::PageRecords(kWidth, kHeight, bits == 16 ? KOLO_DATA_TYPE_RGB16 : KOLO_DATA_TYPE_RGB, KOLO_CH_RGB,
                             3 * bits / 8, color_reproduction) {}

std::string Describe(const Job& job) {
  std::string bands;
  for (int32_t b : job.bands) bands += (bands.empty() ? "" : ",") + std::to_string(b);
  return "mode " + std::to_string(job.mode) + ", " + std::to_string(job.bits) + " bits, spool " +
         std::to_string(job.spool) + ", " + std::to_string(job.threads) + " workers, ring " +
         std::to_string(job.ring_mb) + ", bands " + bands;
}

std::string Why(KOLOHANDLE h) {
  int32_t category = 0, detail = 0;
  const char* message = nullptr;
  if (KOLO_GetErrDetails(h, &category, &detail, &message) != kOk) return "(no details)";
  return "category " + std::to_string(category) + ", detail " + std::to_string(detail) + ": " +
         (message ? message : "");
}

// Counts set bits, not pixels: in a plane of 2 bits per pixel, a pixel of code 3 adds 2.
int64_t Dots(const Plane& plane) {
  int64_t n = 0;
  for (uint8_t b : plane) n += __builtin_popcount(b);
  return n;
}

// Writes to one fixed path, so a second call in the same test replaces the earlier settings.
std::string PageTest::Ini(int32_t threads, int32_t ring_mb, bool log) {
  std::string error;
  const std::string ini = File("kolo.ini");
  kolo_print::HostSettings settings;
  settings.threads = threads;
  settings.ring_mb = ring_mb;
  if (log) {
    fs::create_directories(File("log"));
    settings.log_dir = File("log");
  }
  EXPECT_TRUE(kolo_print::WriteHostIni(KOLO_S4_INI, ini, settings, &error)) << error;
  return ini;
}

KOLOHANDLE PageTest::Create(const std::string& ini, int32_t spool, Host* host) {
  KOLOHANDLE h = nullptr;
  // The two callbacks differ in signature, so the function has to be chosen by the same spool type
  // that is passed to the library.
  const auto function = spool == KOLO_SPOOL_HALFTONE ? reinterpret_cast<KOLO_SPOOL_PROC>(&TakePlanes)
                                                     : reinterpret_cast<KOLO_SPOOL_PROC>(&TakeBytes);
  EXPECT_EQ(KOLO_CreateInstance2(&h, ini.c_str(), spool, function, host), kOk);
  return h;
}

// Returns the first colour reproduction of the mode, or 0 if the query leaves the zeroed array
// untouched. `count` goes in as the array's capacity.
int32_t PageTest::SelectMode(KOLOHANDLE h, int32_t mode) {
  EXPECT_EQ(KOLO_SetValue(h, kIdPrintMode, &mode, 1), kOk) << Why(h);
  int32_t reproductions[8] = {};
  int32_t count = 8;
  EXPECT_EQ(KOLO_GetPmInfoValue(h, mode, kIdColorReproductions, reproductions, &count), kOk) << Why(h);
  return reproductions[0];
}

Outcome PageTest::RunJob(KOLOHANDLE h, const Job& job, Host* host) {
  Outcome outcome;
  // Records just the first failure, since later calls may fail as a consequence of it. With
  // keep_going it still returns true, so the remaining calls are made and the outcome names the
  // call that failed first.
  auto step = [&outcome, &job](const char* call, KOLO_RESULT status) {
    if (status != kOk && outcome.status == kOk) outcome = Outcome{status, call};
    return status == kOk || job.keep_going;
  };
  int32_t mode = job.mode;
  int32_t reproductions[8] = {};
  int32_t count = 8;
  if (!step("KOLO_SetValue", KOLO_SetValue(h, kIdPrintMode, &mode, 1)) ||
      !step("KOLO_GetPmInfoValue", KOLO_GetPmInfoValue(h, mode, kIdColorReproductions, reproductions, &count)))
    return outcome;
  // The first colour reproduction the print mode takes, as kolo-print does.
  PageRecords records(job.bits, reproductions[0]);
  Picture picture(job.bits, job.flat);
  if (!step("KOLO_StartJob", KOLO_StartJob(h))) return outcome;
  if (job.repeat && !step("KOLO_StartRepeatMode", KOLO_StartRepeatMode(h))) return outcome;
  std::vector<uint8_t> pixels;
  for (int32_t page = 0; page < job.pages; ++page) {
    if (job.repeat && page > 0 && !step("KOLO_DoRepeat", KOLO_DoRepeat(h))) return outcome;
    // Must come before KOLO_StartPage, as TakePlanes writes to the last page in the list.
    if (job.spool == KOLO_SPOOL_HALFTONE) host->pages.emplace_back();
    if (!step("KOLO_StartPage", KOLO_StartPage(h, &records.base, 1, &records.image, 1, &records.conv)))
      return outcome;
    picture.Rewind();
    size_t next = 0;
    for (int32_t top = 0; top < kHeight;) {
      // Cycles through the band heights and cuts the last one to fit: heights {100, 50} on a page
      // of 280 lines give 100, 50, 100 and 30. The list must not be empty and its heights must be
      // positive, or the loop cannot advance.
      const int32_t lines = std::min(job.bands[next++ % job.bands.size()], kHeight - top);
      pixels.resize(static_cast<size_t>(picture.RowBytes()) * static_cast<size_t>(lines));
      picture.Rows(lines, pixels.data());
      const AREA_INFO area{RECT_INFO{0, top, kWidth, top + lines}, RECT_INFO{-1, -1, -1, -1}};
      const BANDBMP_INFO bitmap{pixels.data(), picture.RowBytes(), 0};
      if (!step("KOLO_BandOut", KOLO_BandOut(h, 1, &area, 1, &bitmap))) return outcome;
      top += lines;
    }
    if (!step("KOLO_EndPage", KOLO_EndPage(h, 0))) return outcome;
  }
  if (job.repeat && !step("KOLO_EndRepeatMode", KOLO_EndRepeatMode(h))) return outcome;
  step("KOLO_EndJob", KOLO_EndJob(h));
  return outcome;
}

std::unique_ptr<Host> PageTest::Print(const Job& job) {
  SCOPED_TRACE(Describe(job));
  auto host = std::make_unique<Host>();
  // Bits per dot in the printed planes, which follow from the print mode; job.bits is the depth of
  // the input samples.
  host->bits = BitsOfMode(job.mode);
  KOLOHANDLE h = Create(Ini(job.threads, job.ring_mb, false), job.spool, host.get());
  if (!h) return host;
  const Outcome outcome = RunJob(h, job, host.get());
  // The error details are read through the handle, so this check has to stay ahead of
  // KOLO_DeleteInstance, which runs even after a failed job.
  EXPECT_EQ(outcome.status, kOk) << outcome.call << ": " << Why(h);
  EXPECT_EQ(KOLO_DeleteInstance(h), kOk);
  return host;
}

std::vector<Planes> PageTest::Decode(const std::string& stream, int32_t bits, std::vector<std::string>* commands) {
  kolo_test::PrintStreamDecoder d({bits, RowBytes(bits), kHeight, kHalftoneCodes, kRowCodes});
  std::vector<Planes> pages;
  try {
    d.Decode(std::vector<uint8_t>(stream.begin(), stream.end()));
  } catch (const std::exception& e) {
    // A malformed stream becomes a test failure with an empty result instead of an escaping
    // exception; `commands` is then left as it was.
    ADD_FAILURE() << e.what();
    return pages;
  }
  for (size_t p = 0; p < d.PageCount(); ++p) {
    pages.emplace_back();
    for (uint8_t code : kHalftoneCodes) pages.back()[code] = d.Plane(p, code);
  }
  if (commands) *commands = d.Commands();
  return pages;
}

// A log folder that does not exist gives an empty list, so this works after ClearLog or a run
// without logging.
std::vector<std::string> PageTest::LogLines() const {
  std::vector<std::string> lines;
  if (!kolo_test::Exists(File("log"))) return lines;
  for (const std::string& name : kolo_test::ListDir(File("log"))) {
    if (name.find("ErrStrInfo.log") == std::string::npos) continue;
    std::istringstream text(kolo_test::ReadFile(File("log/" + name)));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
  }
  return lines;
}

void PageTest::ClearLog() const {
  std::error_code ec;
  // The error_code overload does not throw on file system errors, and a folder that is already
  // gone is no error.
  fs::remove_all(File("log"), ec);
}

}  // namespace kolo_page
