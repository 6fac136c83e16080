// Whole jobs through libkolocore.so with the real kolotone and koloweave on
// the generated sample printer s4, created from its own kolo.ini with the
// worker count, the ring and the log folder added the way kolo-print adds
// them. A small page (157 x 181: a partial last byte, an odd line count,
// more than one weave band) of kolo-print's test chart or of one colour,
// sent in bands of any cut; what the host receives, the stream decoded
// into dot planes, and the lines of the error log.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kolo/kolocore.h"
#include "tests/support/page_records.h"
#include "tests/support/temp_dir.h"
#include "tools/resgen/s4_print_modes.h"

namespace kolo_page {

constexpr int32_t kWidth = 157;
constexpr int32_t kHeight = 181;

// The band record of s4.mwr: the halftone ink codes of cyan, magenta,
// yellow and black, and the nozzle rows that print them.
extern const std::vector<uint8_t> kHalftoneCodes;
extern const std::vector<uint8_t> kRowCodes;
// The host sees the inks in the same order, as ink codes 200 to 203.
constexpr int32_t kHostInkBase = 200;

constexpr KOLO_RESULT kOk = 0;

inline int32_t BitsOfMode(int32_t mode) { return mode == kS4PrintModePhoto ? 2 : 1; }
inline int32_t RowBytes(int32_t bits) { return (kWidth * bits + 7) / 8; }

using Plane = std::vector<uint8_t>;       // kHeight rows of RowBytes(bits)
using Planes = std::map<int32_t, Plane>;  // by halftone ink code

// What the host receives. The callbacks may run on the ring's thread; the
// test reads the results after KOLO_EndJob has stopped it (or deletion).
struct Host {
  int32_t bits = 2;
  std::string stream;
  std::vector<Planes> pages;  // spool type 3, one entry a page
  std::atomic<int32_t> calls{0};
  // The callbacks fail from this call on (counted from 1); 0 never.
  int32_t fail_from_call = 0;
  bool fail_once = false;  // only that call fails
  // Spool types 0 and 1: the bytes of each call taken, and the threads that
  // called.
  std::vector<std::string> blocks;
  std::set<std::thread::id> threads;

  bool Fails() {
    const int32_t call = ++calls;
    return fail_from_call > 0 && (fail_once ? call == fail_from_call : call >= fail_from_call);
  }
};

// One job: its instance settings, print mode, pages and the band cut.
struct Job {
  int32_t mode = kS4PrintModePhoto;
  int32_t bits = 8;
  int32_t spool = KOLO_SPOOL_PLAIN;
  int32_t threads = 0;   // HT_ThreadNum, 0: no key (one worker)
  int32_t ring_mb = -1;  // MW_SpoolBufferSize, -1: no key
  // Lines of the bands the host sends, taken in turn until the page ends;
  // the last band is cut at the page's end.
  std::vector<int32_t> bands = {128};
  int32_t pages = 1;
  bool repeat = false;  // the pages after the first through KOLO_DoRepeat
  bool keep_going = false;  // every call is made, also after one failed
  std::optional<std::array<uint8_t, 3>> flat;  // one colour, else the test chart
};

std::string Describe(const Job& job);

// The page records of kolo-print: one RGB image of the page's size and one
// conversion of it to every ink.
struct PageRecords : kolo_test::PageRecords {
  PageRecords(int32_t bits, int32_t color_reproduction);
};

// The category, detail and message the instance reports of its last call.
std::string Why(KOLOHANDLE h);

// The first call of a job that failed, or status 0.
struct Outcome {
  KOLO_RESULT status = kOk;
  std::string call;
};

int64_t Dots(const Plane& plane);

class PageTest : public kolo_test::TempDirTest {
 protected:
  // The sample INI file with the keys of a job (see Job) and, when asked
  // for, the log folder "log" beside it (key OR).
  std::string Ini(int32_t threads, int32_t ring_mb, bool log);
  // An instance of the spool type whose callback fills the host.
  KOLOHANDLE Create(const std::string& ini, int32_t spool, Host* host);
  // Selects the print mode and answers its first colour reproduction, as
  // kolo-print does.
  static int32_t SelectMode(KOLOHANDLE h, int32_t mode);
  // The job's calls on an instance, from selecting the print mode to
  // KOLO_EndJob, stopping at the first that fails.
  Outcome RunJob(KOLOHANDLE h, const Job& job, Host* host);
  // A whole job from creation to deletion; every call must succeed.
  std::unique_ptr<Host> Print(const Job& job);
  std::string Stream(const Job& job) { return Print(job)->stream; }

  // The planes a stream decodes into, page by page, every ink present.
  static std::vector<Planes> Decode(const std::string& stream, int32_t bits,
                                    std::vector<std::string>* commands = nullptr);
  // The lines of the error log in the log folder, and its removal.
  std::vector<std::string> LogLines() const;
  void ClearLog() const;
};

}  // namespace kolo_page
