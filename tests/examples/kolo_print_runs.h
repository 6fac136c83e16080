// Helpers of the tests that run kolo-print whole: the run itself, in this
// process, a fixture that runs it on a kolo.ini of the sample printer in a
// temporary folder, and the planes of spool type 3 read back from its PGM
// files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/ini_writer.h"
#include "tests/support/temp_dir.h"

namespace kolo_print_test {

// The public ink codes of cyan, magenta, yellow and black.
inline constexpr int32_t kInks[4] = {200, 201, 202, 203};
// The band record of s4.mwr: the page's halftone ink codes and the nozzle
// rows that print them.
inline const std::vector<uint8_t> kRecordInputCodes = {1, 2, 3, 0};
inline const std::vector<uint8_t> kRecordOutputCodes = {2, 1, 0, 3};

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// kolo-print's main with argv[1..] = args; what it printed on each stream.
RunResult RunKoloPrint(const std::vector<std::string>& args);

// The keys of a kolo.ini naming the sample printer's resources in `s4_dir`
// and the two libraries; more keys may follow before it is saved.
kolo_test::IniWriter S4Ini(const std::string& s4_dir, const std::string& tone_library,
                           const std::string& weave_library);

// Runs kolo-print on File("kolo.ini"), which the test's SetUp writes.
class KoloPrintTest : public kolo_test::TempDirTest {
 protected:
  virtual RunResult Run(std::vector<std::string> args);
  // The printer stream a run with these options writes to File("page.prn");
  // the run must succeed.
  std::string Stream(std::vector<std::string> args);
};

// A plane kolo-print wrote as a PGM file (a pixel is the dot code taken
// from white), packed back into rows of `width` pixels of `bits` each,
// (width x bits + 7) / 8 bytes a row. Checks the header with EXPECT.
std::vector<uint8_t> PlaneOfPgm(const std::string& path, int32_t width, int32_t bits, int32_t lines);

// A plane of rows of `width` pixels with the bits past the last pixel
// cleared: the stream carries whatever the halftoning left there, a PGM
// file has no room for them.
std::vector<uint8_t> WithoutPadding(std::vector<uint8_t> plane, int32_t width, int32_t bits);

}  // namespace kolo_print_test
