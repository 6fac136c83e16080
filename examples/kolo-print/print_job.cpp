#include "kolo-print/print_job.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "kolo-print/band_reader.h"
#include "kolo-print/host_ini.h"
#include "kolo-print/options.h"
#include "kolo-print/output_sink.h"
#include "kolo-print/page_source.h"
#include "kolo-print/test_chart.h"
#include "kolo/kolocore.h"

namespace kolo_print {
namespace {

constexpr KOLO_RESULT kOk = 0;

// Public parameter ids. The first three are the core's own; the bits per
// pixel of the halftone output is the sample printer's id for it.
constexpr int32_t kIdPrintMode = 102;           // the selected print-mode index
constexpr int32_t kIdHalftoneType = 600;        // 3 ordered dither, 5 error diffusion
constexpr int32_t kIdColorReproductions = 622;  // the colour reproductions a print mode takes
constexpr int32_t kIdBitsPerPixel = 2568;
constexpr int32_t kIdInkLimit = 636;            // total-ink limit in percent; none in most print modes
constexpr int32_t kIdCalibData = 2612;          // calibration data ...
constexpr int32_t kIdMediaProfile = 2622;       // ... and the media profile it was made for
constexpr int32_t kIdCalibMatch = 2623;         // 1 when the core found they belong together
constexpr int32_t kIdResolutionX = 302;         // the print mode's resolution, dots per inch
constexpr int32_t kIdResolutionY = 303;

// The sample printer's colour reproduction of CMYK input, among those its
// print modes list; RGB input takes the first one listed.
constexpr int32_t kCmykReproduction = 3;

// No calibration data or media profile comes near this size; a larger
// file is not one (and a device is not read without end).
constexpr int64_t kMaxSideFileBytes = int64_t{64} << 20;

// The main codes' names, as kolo_result.h gives them.
struct StatusName {
  KOLO_RESULT code;
  const char* name;
};
constexpr StatusName kStatusNames[] = {
    {KOLO_ERR_SEQUENCE, "KOLO_ERR_SEQUENCE"},
    {KOLO_ERR_BUFFER, "KOLO_ERR_BUFFER"},
    {KOLO_ERR_PARAM_OUTRANGE, "KOLO_ERR_PARAM_OUTRANGE"},
    {KOLO_ERR_PARAM_NOT_SUPPORT, "KOLO_ERR_PARAM_NOT_SUPPORT"},
    {KOLO_ERR_PMI, "KOLO_ERR_PMI"},
    {KOLO_ERR_FILE_OPEN, "KOLO_ERR_FILE_OPEN"},
    {KOLO_ERR_FILE_READ, "KOLO_ERR_FILE_READ"},
    {KOLO_ERR_FILE_WRITE, "KOLO_ERR_FILE_WRITE"},
    {KOLO_ERR_MEMORY, "KOLO_ERR_MEMORY"},
    {KOLO_ERR_PARAM, "KOLO_ERR_PARAM"},
    {KOLO_ERR_RESOURCE, "KOLO_ERR_RESOURCE"},
    {KOLO_ERR_OUTPUT, "KOLO_ERR_OUTPUT"},
    {KOLO_ERR_INTERNAL, "KOLO_ERR_INTERNAL"},
};

// "0x06000000 (KOLO_ERR_FILE_OPEN)".
std::string StatusText(KOLO_RESULT r) {
  char hex[16];
  std::snprintf(hex, sizeof(hex), "0x%08X", r);
  const char* name = "an unknown main code";
  for (const StatusName& s : kStatusNames)
    if ((r & KOLO_MAIN_MASK) == s.code) name = s.name;
  return std::string(hex) + " (" + name + ")";
}

// What is wrong with the INI file creation refused.
std::string IniProblem(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (!fs::exists(status)) return "the INI file " + path + " does not exist";
  if (!fs::is_regular_file(status)) return "the INI file " + path + " is not a file";
  return "the core refused the INI file " + path;
}

// A whole file of at most `max_bytes`; false with the reason.
bool ReadSideFile(const std::string& path, int64_t max_bytes, std::vector<char>* bytes, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  bytes->clear();
  char chunk[1 << 16];
  while (in) {
    in.read(chunk, sizeof(chunk));
    bytes->insert(bytes->end(), chunk, chunk + in.gcount());
    if (static_cast<int64_t>(bytes->size()) > max_bytes) {
      *error = path + " is larger than " + std::to_string(max_bytes >> 20) + " MiB: not a file of that kind";
      return false;
    }
  }
  if (bytes->empty() || in.bad()) {
    *error = "cannot read " + path;
    return false;
  }
  return true;
}

// The print modes kolo-print knows by name, by what the print-mode
// information says of them.
struct ModeByName {
  const char* name;
  int32_t bits_per_pixel;
  int32_t halftone_type;
  bool ink_limit = false;  // the print mode limits the total ink (and edits its colour tables)
};
constexpr ModeByName kModes[] = {{"photo", 2, 3}, {"draft", 1, 3}, {"diffuse", 2, 5}, {"photo-edit", 2, 3, true}};

// The colour reproduction that prints RGB input in gray.
constexpr int32_t kGrayReproduction = 7;

class Job {
 public:
  Job(const Options& options, std::FILE* err) : options_(options), err_(err), sink_(options.spool) {}
  ~Job() {
    if (handle_ != nullptr) DeleteInstance();
  }

  bool Run();
  int32_t Pages() const { return pages_; }
  int64_t Pixels() const { return pixels_; }
  int64_t Bytes() const { return sink_.Bytes(); }
  // Time spent in the job's calls, from KOLO_StartJob to KOLO_EndJob,
  // without the time spent reading or making the image.
  double Seconds() const { return seconds_; }

 private:
  bool Fail(const std::string& what) {
    std::fprintf(err_, "kolo-print: %s\n", what.c_str());
    return false;
  }
  // Reports a failed call with what the instance tells of it.
  bool Check(const char* call, KOLO_RESULT r);
  // A job call, timed.
  template <typename F>
  bool Timed(const char* call, F f) {
    const auto start = std::chrono::steady_clock::now();
    const KOLO_RESULT r = f();
    seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return Check(call, r);
  }
  bool OpenSource();
  bool CreateInstance();
  bool SelectPrintMode(int32_t* mode);
  bool SetCalibration();
  bool ReadPmInfo(int32_t mode, int32_t id, std::vector<int32_t>* values, bool report);
  bool ReadResolution(int32_t mode);
  bool CheckPage(const PageFormat& page);
  bool PrintPage(BandReader* reader, const PageFormat& page, int32_t reproduction);
  bool DeleteInstance();

  const Options& options_;
  std::FILE* err_;
  OutputSink sink_;
  std::unique_ptr<PageSource> source_;
  // Holds the INI file kolo-print writes; removed after the instance.
  PrivateFolder ini_folder_;
  KOLOHANDLE handle_ = nullptr;
  int32_t res_x_ = 0;  // the print mode's resolution
  int32_t res_y_ = 0;
  int32_t pages_ = 0;
  int64_t pixels_ = 0;
  double seconds_ = 0;
};

bool Job::Check(const char* call, KOLO_RESULT r) {
  if (r == kOk) return true;
  int32_t category = 0;
  int32_t detail = 0;
  const char* message = nullptr;
  std::fprintf(err_, "kolo-print: %s failed with status %s", call, StatusText(r).c_str());
  if (handle_ != nullptr && KOLO_GetErrDetails(handle_, &category, &detail, &message) == kOk) {
    std::string line = message != nullptr ? message : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::fprintf(err_, ", category 0x%08X, detail %d\n", static_cast<unsigned>(category), detail);
    std::fprintf(err_, "kolo-print: error log: %s\n",
                 line.empty() ? "(no line: the INI file names no log folder; --log DIR names one)" : line.c_str());
  } else {
    std::fprintf(err_, "\n");
  }
  if (!sink_.Error().empty()) Fail(sink_.Error());
  return false;
}

bool Job::OpenSource() {
  std::string error;
  if (!options_.image.empty()) {
    source_ = OpenPages(options_.image, options_.pages, &error);
    return source_ != nullptr || Fail(error);
  }
  // The chart's size against what a page can be, before anything is made:
  // the core takes a row's size as a 32-bit count.
  const int64_t row_bytes =
      static_cast<int64_t>(options_.chart_width) * (options_.cmyk ? 4 : 3) * (options_.bits / 8);
  if (row_bytes > INT32_MAX)
    return Fail("a chart " + std::to_string(options_.chart_width) + " pixels wide has rows of " +
                std::to_string(row_bytes) + " bytes; the core takes rows of at most " + std::to_string(INT32_MAX));
  source_ = std::make_unique<RepeatedImage>(
      std::make_unique<TestChart>(options_.chart_width, options_.chart_height, options_.bits, options_.cmyk),
      options_.pages);
  return true;
}

bool Job::CreateInstance() {
  std::string error;
  std::string ini = options_.ini;
  if (options_.NeedsHostIni()) {
    if (!options_.log_dir.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(options_.log_dir, ec);
      if (!std::filesystem::is_directory(options_.log_dir, ec))
        return Fail("cannot make the log folder " + options_.log_dir);
    }
    if (!std::filesystem::is_regular_file(options_.ini)) return Fail(IniProblem(options_.ini));
    if (!ini_folder_.Make(&error)) return Fail(error);
    ini = ini_folder_.Path() + "/kolo.ini";
    HostSettings settings;
    settings.threads = options_.threads;
    settings.ring_mb = options_.ring_mb;
    settings.log_dir = options_.log_dir;
    if (!WriteHostIni(options_.ini, ini, settings, &error)) return Fail(error);
  }
  const KOLO_RESULT r =
      KOLO_CreateInstance2(&handle_, ini.c_str(), options_.spool, sink_.Callback(), sink_.UserData());
  if (r == kOk) return true;
  // No instance to ask for details: say what the file is.
  handle_ = nullptr;
  return Fail("KOLO_CreateInstance2 failed with status " + StatusText(r) + ": " + IniProblem(options_.ini));
}

bool Job::ReadPmInfo(int32_t mode, int32_t id, std::vector<int32_t>* values, bool report) {
  values->assign(KOLO_INK_NUM_MAX, 0);
  int32_t count = static_cast<int32_t>(values->size());
  const KOLO_RESULT r = KOLO_GetPmInfoValue(handle_, mode, id, values->data(), &count);
  if (r != kOk) return report ? Check("KOLO_GetPmInfoValue", r) : false;
  values->resize(static_cast<size_t>(std::max(count, 0)));
  return true;
}

bool Job::SelectPrintMode(int32_t* mode) {
  int32_t count = 1;
  if (options_.mode.empty())
    return Check("KOLO_GetValue (print mode)", KOLO_GetValue(handle_, kIdPrintMode, mode, &count));
  const ModeByName* wanted = nullptr;
  std::string names;
  for (const ModeByName& m : kModes) {
    if (options_.mode == m.name) wanted = &m;
    names += names.empty() ? m.name : std::string(", ") + m.name;
  }
  if (wanted == nullptr) return Fail("unknown print mode '" + options_.mode + "' (known: " + names + ")");
  // The print modes by index: a size query first.
  count = 0;
  const KOLO_RESULT r = KOLO_EnumPmIndex(handle_, nullptr, &count);
  std::vector<int32_t> indexes;
  if (r == KOLO_ERR_BUFFER && count > 0) {
    indexes.resize(static_cast<size_t>(count));
    if (!Check("KOLO_EnumPmIndex", KOLO_EnumPmIndex(handle_, indexes.data(), &count))) return false;
    indexes.resize(static_cast<size_t>(std::clamp(count, 0, static_cast<int32_t>(indexes.size()))));
  } else if (!Check("KOLO_EnumPmIndex", r)) {
    return false;
  }
  std::vector<int32_t> bits, type, limit;
  for (int32_t index : indexes) {
    // A print mode that lacks a value does not match.
    if (ReadPmInfo(index, kIdBitsPerPixel, &bits, false) && ReadPmInfo(index, kIdHalftoneType, &type, false) &&
        bits.size() == 1 && type.size() == 1 && bits[0] == wanted->bits_per_pixel &&
        type[0] == wanted->halftone_type &&
        (ReadPmInfo(index, kIdInkLimit, &limit, false) && !limit.empty()) == wanted->ink_limit) {
      *mode = index;
      return Check("KOLO_SetValue (print mode)", KOLO_SetValue(handle_, kIdPrintMode, mode, 1));
    }
  }
  return Fail("the printer has no print mode '" + options_.mode + "'");
}

bool Job::SetCalibration() {
  if (options_.calib.empty()) return true;
  std::vector<char> calib, media;
  std::string error;
  if (!ReadSideFile(options_.calib, kMaxSideFileBytes, &calib, &error) ||
      !ReadSideFile(options_.media, kMaxSideFileBytes, &media, &error))
    return Fail(error);
  if (!Check("KOLO_SetValue (calibration data)",
             KOLO_SetValue(handle_, kIdCalibData, calib.data(), static_cast<int32_t>(calib.size()))) ||
      !Check("KOLO_SetValue (media profile)",
             KOLO_SetValue(handle_, kIdMediaProfile, media.data(), static_cast<int32_t>(media.size())))) {
    return false;
  }
  int32_t match = 0;
  int32_t count = 1;
  if (!Check("KOLO_GetValue (calibration match)", KOLO_GetValue(handle_, kIdCalibMatch, &match, &count))) return false;
  if (match != 1) std::fprintf(err_, "kolo-print: the calibration data was not made for this media profile\n");
  return true;
}

bool Job::ReadResolution(int32_t mode) {
  std::vector<int32_t> x, y;
  if (!ReadPmInfo(mode, kIdResolutionX, &x, true) || !ReadPmInfo(mode, kIdResolutionY, &y, true)) return false;
  if (x.size() != 1 || y.size() != 1 || x[0] < 1 || y[0] < 1)
    return Fail("print mode " + std::to_string(mode) + " states no resolution");
  res_x_ = x[0];
  res_y_ = y[0];
  return true;
}

// A page of the input against the job: its colour space against the
// colour reproduction, and the resolution it states against the print
// mode's.
bool Job::CheckPage(const PageFormat& page) {
  const std::string which =
      "page " + std::to_string(pages_ + 1) + " of " + (options_.image == "-" ? "standard input" : options_.image);
  const char* space = page.channels == 4 ? "CMYK" : page.gray ? "gray (W)" : "RGB";
  if (options_.cmyk && page.channels != 4) return Fail(which + " is " + space + ", not the CMYK --cmyk prints");
  if (!options_.cmyk && page.channels == 4) return Fail(which + " is CMYK: print it with --cmyk");
  if (page.gray && !options_.gray) return Fail(which + " is gray (W): print it with --gray");
  if (page.res_x != 0 && (page.res_x != res_x_ || page.res_y != res_y_))
    return Fail(which + " is at " + std::to_string(page.res_x) + "x" + std::to_string(page.res_y) +
                " dpi; the print mode prints at " + std::to_string(res_x_) + "x" + std::to_string(res_y_) + " dpi");
  return true;
}

bool Job::PrintPage(BandReader* reader, const PageFormat& page, int32_t reproduction) {
  const bool wide = page.bits == 16;
  int32_t channel = options_.cmyk ? KOLO_CH_CMYK : KOLO_CH_RGB;
  IMAGE_INFO image{};
  image.image_res_x = res_x_;
  image.image_res_y = res_y_;
  image.image_size_x = page.width;
  image.image_size_y = page.height;
  if (options_.cmyk)
    image.data_type = wide ? KOLO_DATA_TYPE_CMYK16 : KOLO_DATA_TYPE_CMYK;
  else
    image.data_type = wide ? KOLO_DATA_TYPE_RGB16 : KOLO_DATA_TYPE_RGB;
  image.data_ch_num = 1;
  image.p_data_ch_code = &channel;
  image.bytes_for_next_pixel = page.channels * page.bits / 8;
  int32_t all_inks = KOLO_CH_SRC_ALL_INKS;
  CONV_INFO conv{};
  conv.image_index = 0;
  conv.out_ink_num = 1;
  conv.p_out_ink_code = &all_inks;
  conv.color_reproduction = reproduction;
  BASE_INFO base{};
  base.paper_size_x = page.width;
  base.paper_size_y = page.height;

  if (!Timed("KOLO_StartPage", [&] { return KOLO_StartPage(handle_, &base, 1, &image, 1, &conv); })) return false;
  std::string error;
  for (int32_t top = 0; top < page.height;) {
    // The reader has this band ready, or brings it while the core is still
    // on the one before; it reads the next while the core takes this one.
    BandReader::Band band;
    if (!reader->NextBand(&band, &error)) return Fail(error);
    const AREA_INFO area{RECT_INFO{0, band.top, page.width, band.top + band.lines}, RECT_INFO{-1, -1, -1, -1}};
    // KOLO_BandOut reads the rows only until it returns.
    const BANDBMP_INFO bitmap{const_cast<uint8_t*>(band.rows), static_cast<int32_t>(band.stride), 0};
    if (!Timed("KOLO_BandOut", [&] { return KOLO_BandOut(handle_, 1, &area, 1, &bitmap); })) return false;
    top = band.top + band.lines;
  }
  if (!Timed("KOLO_EndPage", [&] { return KOLO_EndPage(handle_, 0); })) return false;
  ++pages_;
  pixels_ += static_cast<int64_t>(page.width) * page.height;
  return sink_.EndPage(&error) || Fail(error);
}

bool Job::Run() {
  std::string error;
  if (!OpenSource()) return false;
  // From here the input is read or made on a thread of its own, while the
  // instance is created and the job set up, and then one band ahead of the
  // core.
  BandReader reader(source_.get(), options_.band_lines);
  if (!reader.Start(&error)) return Fail(error);
  if (!sink_.Open(options_.out, &error)) return Fail(error);
  if (!CreateInstance()) return false;
  int32_t mode = 0;
  if (!SelectPrintMode(&mode) || !SetCalibration() || !ReadResolution(mode)) return false;
  // The first colour reproduction the print mode takes, or the CMYK or the
  // gray one.
  std::vector<int32_t> reproductions;
  if (!ReadPmInfo(mode, kIdColorReproductions, &reproductions, true)) return false;
  if (reproductions.empty()) return Fail("print mode " + std::to_string(mode) + " lists no colour reproduction");
  int32_t reproduction = reproductions[0];
  if (options_.cmyk) {
    if (std::find(reproductions.begin(), reproductions.end(), kCmykReproduction) == reproductions.end())
      return Fail("print mode " + std::to_string(mode) + " takes no CMYK input (colour reproduction " +
                  std::to_string(kCmykReproduction) + ")");
    reproduction = kCmykReproduction;
  } else if (options_.gray) {
    if (std::find(reproductions.begin(), reproductions.end(), kGrayReproduction) == reproductions.end())
      return Fail("print mode " + std::to_string(mode) + " does not print in gray");
    reproduction = kGrayReproduction;
  }

  if (!Timed("KOLO_StartJob", [&] { return KOLO_StartJob(handle_); })) return false;
  PageFormat page;
  while (reader.NextPage(&page, &error))
    if (!CheckPage(page) || !PrintPage(&reader, page, reproduction)) return false;
  if (!error.empty()) return Fail(error);
  if (pages_ == 0) return Fail((options_.image == "-" ? "standard input" : options_.image) + " holds no page");
  if (!Timed("KOLO_EndJob", [&] { return KOLO_EndJob(handle_); })) return false;
  if (!DeleteInstance()) return false;
  return sink_.Close(&error) || Fail(error);
}

bool Job::DeleteInstance() {
  const KOLO_RESULT r = KOLO_DeleteInstance(handle_);
  const bool ok = Check("KOLO_DeleteInstance", r);
  // A failed deletion leaves the instance without its job controller; the
  // second one destroys it.
  if (r != kOk) KOLO_DeleteInstance(handle_);
  handle_ = nullptr;
  return ok;
}

int RunPrintJob(const Options& options, std::FILE* out, std::FILE* err) {
  Job job(options, err);
  if (!job.Run()) return 1;
  const double seconds = job.Seconds();
  std::fprintf(out, "kolo-print: %d page%s, %lld bytes, %.3f seconds, %.2f megapixels per second\n", job.Pages(),
               job.Pages() == 1 ? "" : "s", static_cast<long long>(job.Bytes()), seconds,
               seconds > 0 ? static_cast<double>(job.Pixels()) / seconds / 1e6 : 0.0);
  return 0;
}

}  // namespace

int KoloPrintMain(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  Options options;
  std::string error;
  switch (ParseOptions(argc, argv, &options, &error)) {
    case ParseResult::kHelp:
      std::fputs(kUsage, out);
      std::fputs(kHelp, out);
      return 0;
    case ParseResult::kError:
      std::fprintf(err, "kolo-print: %s\n%s", error.c_str(), kUsage);
      return 2;
    case ParseResult::kRun:
      break;
  }
  try {
    return RunPrintJob(options, out, err);
  } catch (const std::bad_alloc&) {
    std::fprintf(err, "kolo-print: out of memory\n");
    return 1;
  }
}

}  // namespace kolo_print
