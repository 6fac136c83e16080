// The command line of kolo-print: see kHelp below for each option.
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
  std::string image;         // PPM (P6), CMYK PAM (P7) or CUPS raster file to print; "-" standard input
  int32_t chart_width = 0;   // test chart instead of an image when > 0
  int32_t chart_height = 0;
  int32_t pages = 1;
  std::string out;           // printer stream, or the folder of the PGM planes (spool 3)
  std::string calib;         // calibration data (set as parameter 1612) ...
  std::string media;         // ... and the media profile it was made for (1622)
  std::string log_dir;       // the log folder the core writes its error log into

  // The INI keys a host cannot set through KOLO_SetValue: kolo-print then
  // writes an INI file of its own.
  bool NeedsHostIni() const { return threads > 0 || ring_mb >= 0 || !log_dir.empty(); }
};

constexpr char kUsage[] =
    "usage: kolo-print --ini FILE [--mode NAME] [--gray | --cmyk] [--threads N] [--spool 0|1|3|6|7] [--ring MB]\n"
    "                  [--band LINES] [--bits 8|16] [--in FILE | --chart WxH] [--pages N]\n"
    "                  [--calib FILE --media FILE] [--log DIR] -o OUT\n"
    "       kolo-print --help\n";

// What --help prints after the usage: one line per option.
constexpr char kHelp[] =
    "Prints an image or a test chart on the printer an INI file describes.\n"
    "  --ini FILE        the printer's INI file (required)\n"
    "  -o OUT            the printer stream, or with --spool 3 a folder of PGM planes (required)\n"
    "  --in FILE         PPM (P6), CMYK PAM (P7) or CUPS raster, told by the first bytes; - reads stdin\n"
    "  --chart WxH       a test chart of W x H pixels instead of --in\n"
    "  --mode NAME       print mode photo, draft, diffuse or photo-edit (default: the printer's own)\n"
    "  --cmyk            CMYK input through the CMYK colour reproduction (default: RGB input)\n"
    "  --gray            RGB or gray (W) input printed in gray (default: in colour)\n"
    "  --bits 8|16       sample depth of the chart (default 8; a file has its own)\n"
    "  --pages N         the chart or image N times (default 1; CUPS raster brings its own pages)\n"
    "  --band LINES      lines handed to the core a band (default 128)\n"
    "  --threads N       halftone workers, 1 to 16 (default: the INI file's)\n"
    "  --ring MB         spool ring in megabytes, 0 for none (default: the INI file's)\n"
    "  --spool 0|1|3|6|7 stream, stream with phases, PGM planes, raster packets (default 0)\n"
    "  --calib FILE      calibration data, with --media FILE its media profile (default: none)\n"
    "  --log DIR         the core's log folder, so a failure shows its log line (default: the INI file's)\n"
    "  --help            this text (also -h)\n"
    "Examples:\n"
    "  kolo-print --ini build/res/s4/kolo.ini --chart 5953x8419 -o chart.prn\n"
    "  gs -sDEVICE=cups -dcupsColorSpace=1 -dcupsBitsPerColor=8 -r720 -o - page.pdf |\n"
    "    kolo-print --ini build/res/s4/kolo.ini --threads 8 --in - -o page.prn\n";

enum class ParseResult { kRun, kHelp, kError };

// Fills `options` from argv[1..]; on kError `error` says what is wrong.
ParseResult ParseOptions(int argc, const char* const* argv, Options* options, std::string* error);

}  // namespace kolo_print
