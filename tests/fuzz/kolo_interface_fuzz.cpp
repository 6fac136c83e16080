// The libraries from outside, through the KOLO_ calls alone: the input's
// first byte chooses what the rest stands for in the sample printer s4 (its
// value mod 3 - 0: the microweave resource, 1: the halftone resource, 2: the
// calibration data) and how the page is printed; the rest is that file. The
// resource is written in place of the sample's in a private copy of the
// printer, the calibration data is handed over as kolo-print hands over a
// calibration file; then an instance is created, a small page printed and
// the instance deleted. Any status is fine; a crash, a hang or a sanitizer
// report is a finding.
//
// The page is the cheapest the printer allows: one band of a few lines in
// draft (photo-edit for the calibration data), printed in gray, whose table
// is built in a fraction of the time of the colour table. One first byte in
// four (byte / 3 mod 4 = 3) prints the halftone resource or the calibration
// data in colour instead, through the print mode's first colour
// reproduction.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kolo/kolocore.h"
#include "platform/dynlib.h"
#include "tests/support/page_records.h"
#include "tools/resgen/resgen.h"
#include "tools/resgen/s4_print_modes.h"

#if !defined(KOLO_S4_INI) || !defined(KOLO_TONE_LIBRARY) || !defined(KOLO_WEAVE_LIBRARY)
#error "the sample printer's INI file and the libraries' paths come from the build"
#endif

namespace {

namespace fs = std::filesystem;

constexpr int32_t kIdPrintMode = 102;
constexpr int32_t kIdColorReproductions = 622;
constexpr int32_t kIdCalibData = 2612;
constexpr int32_t kIdMediaProfile = 2622;
constexpr int32_t kGrayReproduction = 7;
constexpr int32_t kWidth = 24;
constexpr int32_t kHeight = 6;

enum Kind : uint8_t { kWeave, kHalftone, kCalibration, kKinds };

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) std::abort();
}

// A copy of the sample printer in a folder of its own: an INI file that
// names the sample's files by absolute path, but its microweave and
// halftone resources in the folder.
class Printer {
 public:
  Printer() {
    std::random_device random;
    folder_ = fs::temp_directory_path() / ("kolo_interface_fuzz." + std::to_string(random()));
    fs::create_directories(folder_);
    const fs::path sample = fs::path(KOLO_S4_INI).parent_path();
    weave_ = ReadAll(sample / resgen::kS4MicroweaveResourceName);
    halftone_ = ReadAll(sample / resgen::kS4HalftoneResourceName);
    media_ = ReadAll(sample / resgen::kS4MediaProfileName);
    if (weave_.empty() || halftone_.empty() || media_.empty()) std::abort();
    Restore(kWeave);
    Restore(kHalftone);
    std::ifstream in(KOLO_S4_INI);
    std::ostringstream ini;
    for (std::string line; std::getline(in, line);) {
      const size_t eq = line.find('=');
      if (eq == std::string::npos || line.compare(0, 2, "//") == 0) {
        ini << line << "\n";
        continue;
      }
      const std::string key = line.substr(0, eq);
      std::string value = line.substr(eq + 1);
      if (key == "MR") {
        value = Path(kWeave).string();
      } else if (key == "HR") {
        value = Path(kHalftone).string();
      } else if (!value.empty() && value[0] == '.') {
        value = fs::weakly_canonical(sample / value).string();
      }
      ini << key << "=" << value << "\n";
    }
    ini_ = (folder_ / "kolo.ini").string();
    const std::string text = ini.str();
    WriteAll(ini_, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    // Held open for the whole run, so that the libraries stay loaded (and
    // their coverage counters registered once) while instances come and go.
    std::string error;
    if (!tone_.Open(KOLO_TONE_LIBRARY, &error) || !weave_library_.Open(KOLO_WEAVE_LIBRARY, &error)) std::abort();
  }
  ~Printer() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  const std::string& Ini() const { return ini_; }
  const std::vector<uint8_t>& Media() const { return media_; }
  fs::path Path(Kind kind) const {
    return folder_ / (kind == kWeave ? resgen::kS4MicroweaveResourceName : resgen::kS4HalftoneResourceName);
  }
  void Restore(Kind kind) const {
    const std::vector<uint8_t>& bytes = kind == kWeave ? weave_ : halftone_;
    WriteAll(Path(kind), bytes.data(), bytes.size());
  }

 private:
  fs::path folder_;
  std::string ini_;
  std::vector<uint8_t> weave_, halftone_, media_;
  platform::DynLib tone_, weave_library_;
};

int32_t TakeBytes(void*, const unsigned char*, int32_t) { return 1; }

// The job on a created instance, up to the first call that fails.
void PrintPage(KOLOHANDLE h, int32_t mode, bool colour, const uint8_t* calibration, size_t calibration_size,
               const std::vector<uint8_t>& media) {
  int32_t reproductions[8] = {};
  int32_t count = 8;
  if (KOLO_SetValue(h, kIdPrintMode, &mode, 1) != 0 ||
      KOLO_GetPmInfoValue(h, mode, kIdColorReproductions, reproductions, &count) != 0)
    return;
  if (calibration) {
    // Refused data leaves the job without calibration; it prints on.
    KOLO_SetValue(h, kIdCalibData, calibration, static_cast<int32_t>(calibration_size));
    KOLO_SetValue(h, kIdMediaProfile, media.data(), static_cast<int32_t>(media.size()));
  }
  kolo_test::PageRecords records(kWidth, kHeight, KOLO_DATA_TYPE_RGB, KOLO_CH_RGB, 3,
                                 colour ? reproductions[0] : kGrayReproduction);
  std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37);
  if (KOLO_StartJob(h) != 0) return;
  if (KOLO_StartPage(h, &records.base, 1, &records.image, 1, &records.conv) == 0) {
    const AREA_INFO area{RECT_INFO{0, 0, kWidth, kHeight}, RECT_INFO{-1, -1, -1, -1}};
    const BANDBMP_INFO bitmap{pixels.data(), kWidth * 3, 0};
    if (KOLO_BandOut(h, 1, &area, 1, &bitmap) == 0) KOLO_EndPage(h, 0);
  }
  KOLO_EndJob(h);
}

const Printer& ThePrinter() {
  static const Printer printer;
  return printer;
}

}  // namespace

// The printer is made, and the libraries loaded, before fuzzing starts.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ThePrinter();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Printer& printer = ThePrinter();
  if (size < 1 || size > (8u << 20)) return 0;
  const auto kind = static_cast<Kind>(data[0] % kKinds);
  const bool colour = kind != kWeave && data[0] / kKinds % 4 == 3;
  const uint8_t* file = data + 1;
  const size_t file_size = size - 1;
  if (kind != kCalibration) WriteAll(printer.Path(kind), file, file_size);
  KOLOHANDLE h = nullptr;
  if (KOLO_CreateInstance2(&h, printer.Ini().c_str(), KOLO_SPOOL_PLAIN, reinterpret_cast<KOLO_SPOOL_PROC>(&TakeBytes),
                           nullptr) == 0) {
    if (kind == kCalibration) {
      PrintPage(h, kS4PrintModePhotoEdit, colour, file, file_size, printer.Media());
    } else {
      PrintPage(h, kS4PrintModeDraft, colour, nullptr, 0, printer.Media());
    }
  }
  if (h) KOLO_DeleteInstance(h);
  if (kind != kCalibration) printer.Restore(kind);
  return 0;
}
