// The command line of kolo-print:
//
//   kolo-print --ini FILE [--mode NAME] [--gray] [--threads N] [--spool 0|1|3|6|7]
//              [--ring MB] [--band LINES] [--bits 8|16] [--cmyk]
//              [--in IMAGE | --chart WxH] [--pages N]
//              [--calib FILE --media FILE] -o OUT
//
// --cmyk prints CMYK input through the printer's CMYK colour reproduction:
// the chart in CMYK, or an image that is a CMYK PAM file instead of a PPM.
#pragma once

#include <cstdint>
#include <string>

namespace kolo_print {

struct Options {
  std::string ini;
  std::string mode;          // empty: the print mode the printer selects by default
  bool gray = false;         // print the RGB input in gray (colour reproduction 7)
  int32_t threads = 0;       // 0: as the INI file says
  int32_t spool = 0;         // spool type given at creation
  int32_t ring_mb = -1;      // -1: as the INI file says; 0 no ring
  int32_t band_lines = 128;  // lines sent per band
  int32_t bits = 8;          // sample depth of the chart
  bool bits_given = false;
  bool cmyk = false;         // CMYK input instead of RGB
  std::string image;         // binary PPM (P6), or with cmyk a CMYK PAM (P7), to print
  int32_t chart_width = 0;   // test chart instead of an image when > 0
  int32_t chart_height = 0;
  int32_t pages = 1;
  std::string out;           // printer stream, or the folder of the PGM planes (spool 3)
  std::string calib;         // calibration data (set as parameter 1612) ...
  std::string media;         // ... and the media profile it was made for (1622)

  // The INI keys a host cannot set through KOLO_SetValue: kolo-print then
  // writes an INI file of its own.
  bool NeedsHostIni() const { return threads > 0 || ring_mb >= 0; }
};

constexpr char kUsage[] =
    "usage: kolo-print --ini FILE [--mode NAME] [--gray] [--threads N] [--spool 0|1|3|6|7] [--ring MB]\n"
    "                  [--band LINES] [--bits 8|16] [--cmyk] [--in IMAGE | --chart WxH] [--pages N]\n"
    "                  [--calib FILE --media FILE] -o OUT\n";

enum class ParseResult { kRun, kHelp, kError };

// Fills `options` from argv[1..]; on kError `error` says what is wrong.
ParseResult ParseOptions(int argc, const char* const* argv, Options* options, std::string* error);

}  // namespace kolo_print
