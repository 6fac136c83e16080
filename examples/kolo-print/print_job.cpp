#include "kolo-print/print_job.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "kolo-print/host_ini.h"
#include "kolo-print/options.h"
#include "kolo-print/output_sink.h"
#include "kolo-print/pam_reader.h"
#include "kolo-print/ppm_reader.h"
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

// The sample printer's colour reproduction of CMYK input, among those its
// print modes list; RGB input takes the first one listed.
constexpr int32_t kCmykReproduction = 3;

// The host's images are at the printer's resolution; paper sizes count in
// the same unit.
constexpr int32_t kResolution = 720;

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
  int32_t Pages() const { return options_.pages; }
  int64_t Pixels() const { return static_cast<int64_t>(source_->Width()) * source_->Height() * options_.pages; }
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
  bool SelectPrintMode(int32_t* mode);
  bool SetCalibration();
  bool ReadPmInfo(int32_t mode, int32_t id, std::vector<int32_t>* values, bool report);
  bool PrintPage(const IMAGE_INFO& image, const CONV_INFO& conv);
  bool DeleteInstance();

  const Options& options_;
  std::FILE* err_;
  OutputSink sink_;
  std::unique_ptr<ImageSource> source_;
  KOLOHANDLE handle_ = nullptr;
  double seconds_ = 0;
};

bool Job::Check(const char* call, KOLO_RESULT r) {
  if (r == kOk) return true;
  int32_t category = 0;
  int32_t detail = 0;
  const char* message = nullptr;
  std::fprintf(err_, "kolo-print: %s failed with status 0x%08X", call, r);
  if (handle_ != nullptr && KOLO_GetErrDetails(handle_, &category, &detail, &message) == kOk) {
    std::string line = message != nullptr ? message : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::fprintf(err_, " (category 0x%08X, detail %d)\n", static_cast<unsigned>(category), detail);
    std::fprintf(err_, "kolo-print: error log: %s\n",
                 line.empty() ? "(no line: the INI file names no log folder, key OR)" : line.c_str());
  } else {
    std::fprintf(err_, "\n");
  }
  if (!sink_.Error().empty()) Fail(sink_.Error());
  return false;
}

bool Job::OpenSource() {
  std::string error;
  if (options_.image.empty()) {
    source_ = std::make_unique<TestChart>(options_.chart_width, options_.chart_height, options_.bits, options_.cmyk);
  } else if (options_.cmyk) {
    auto pam = std::make_unique<PamReader>();
    if (!pam->Open(options_.image, &error)) return Fail(error);
    source_ = std::move(pam);
  } else {
    auto ppm = std::make_unique<PpmReader>();
    if (!ppm->Open(options_.image, &error)) return Fail(error);
    source_ = std::move(ppm);
  }
  // The core takes a row's size as a 32-bit count.
  if (source_->RowBytes() > INT32_MAX) return Fail("the image is too wide");
  return true;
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
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::vector<char> calib = read(options_.calib);
  const std::vector<char> media = read(options_.media);
  if (calib.empty()) return Fail("cannot read " + options_.calib);
  if (media.empty()) return Fail("cannot read " + options_.media);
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

bool Job::PrintPage(const IMAGE_INFO& image, const CONV_INFO& conv) {
  BASE_INFO base{};
  base.paper_size_x = image.image_size_x;
  base.paper_size_y = image.image_size_y;
  std::string error;
  if (!source_->Rewind(&error)) return Fail(error);
  if (!Timed("KOLO_StartPage", [&] { return KOLO_StartPage(handle_, &base, 1, &image, 1, &conv); })) return false;
  const int32_t height = source_->Height();
  const int32_t band = std::min(options_.band_lines, height);
  const size_t stride = static_cast<size_t>(source_->RowBytes());
  std::vector<uint8_t> pixels(stride * static_cast<size_t>(band));
  for (int32_t top = 0; top < height; top += band) {
    const int32_t lines = std::min(band, height - top);
    if (!source_->ReadRows(lines, pixels.data(), stride, &error)) return Fail(error);
    const AREA_INFO area{RECT_INFO{0, top, image.image_size_x, top + lines}, RECT_INFO{-1, -1, -1, -1}};
    const BANDBMP_INFO bitmap{pixels.data(), static_cast<int32_t>(stride), 0};
    if (!Timed("KOLO_BandOut", [&] { return KOLO_BandOut(handle_, 1, &area, 1, &bitmap); })) return false;
  }
  if (!Timed("KOLO_EndPage", [&] { return KOLO_EndPage(handle_, 0); })) return false;
  return sink_.EndPage(&error) || Fail(error);
}

bool Job::Run() {
  std::string error;
  if (!OpenSource()) return false;
  std::string ini = options_.ini;
  if (options_.NeedsHostIni()) {
    // Beside the output, so it stays there to show what the run used.
    ini = options_.out + ".ini";
    if (!WriteHostIni(options_.ini, ini, options_.threads, options_.ring_mb, &error)) return Fail(error);
  }
  if (!sink_.Open(options_.out, &error)) return Fail(error);
  if (!Check("KOLO_CreateInstance2", KOLO_CreateInstance2(&handle_, ini.c_str(), options_.spool, sink_.Callback(),
                                                          sink_.UserData())))
    return false;
  int32_t mode = 0;
  if (!SelectPrintMode(&mode) || !SetCalibration()) return false;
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

  const bool wide = source_->Bits() == 16;
  int32_t channel = options_.cmyk ? KOLO_CH_CMYK : KOLO_CH_RGB;
  IMAGE_INFO image{};
  image.image_res_x = kResolution;
  image.image_res_y = kResolution;
  image.image_size_x = source_->Width();
  image.image_size_y = source_->Height();
  if (options_.cmyk)
    image.data_type = wide ? KOLO_DATA_TYPE_CMYK16 : KOLO_DATA_TYPE_CMYK;
  else
    image.data_type = wide ? KOLO_DATA_TYPE_RGB16 : KOLO_DATA_TYPE_RGB;
  image.data_ch_num = 1;
  image.p_data_ch_code = &channel;
  image.bytes_for_next_pixel = source_->Channels() * source_->Bits() / 8;
  int32_t all_inks = KOLO_CH_SRC_ALL_INKS;
  CONV_INFO conv{};
  conv.image_index = 0;
  conv.out_ink_num = 1;
  conv.p_out_ink_code = &all_inks;
  conv.color_reproduction = reproduction;

  if (!Timed("KOLO_StartJob", [&] { return KOLO_StartJob(handle_); })) return false;
  for (int32_t page = 0; page < options_.pages; ++page)
    if (!PrintPage(image, conv)) return false;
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
