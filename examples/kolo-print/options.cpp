/*
 * Turns the argument list into Options in one pass, then checks that the options fit together. An
 * option with a value uses up the next argument, and when an option is repeated the last value
 * wins. The work is done on a local copy that reaches the caller only when every check holds, so
 * after an error or a help request the caller's options are unchanged.
 */
#include "kolo-print/options.h"

#include <charconv>
#include <cstring>
#include <system_error>

namespace kolo_print {
namespace {

constexpr int32_t kMaxThreads = 16;  // the most halftone workers the core runs
// The ring is that many megabytes of one allocation; 2047 MB keeps its byte
// count within 31 bits.
constexpr int32_t kMaxRingMb = 2047;

// A decimal number without sign in [low, high].
bool ParseNumber(const std::string& text, int32_t low, int32_t high, int32_t* value) {
  // from_chars would take a minus sign, and "-0" would then pass a range that starts at 0; testing
  // the first character refuses it.
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  int32_t v = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  // `ptr != end` refuses trailing text such as "8x", and `ec` reports numbers beyond 32 bits.
  if (ec != std::errc() || ptr != end || v < low || v > high) return false;
  *value = v;
  return true;
}

bool ParseSize(const std::string& text, int32_t* width, int32_t* height) {
  // "5953x8419" splits into 5953 and 8419, while "1x2x3" fails because "2x3" is no number. Both
  // sides are at least 1, which leaves a width of 0 to mean that no chart was asked for.
  const size_t x = text.find('x');
  return x != std::string::npos && ParseNumber(text.substr(0, x), 1, INT32_MAX, width) &&
         ParseNumber(text.substr(x + 1), 1, INT32_MAX, height);
}

}  // namespace

ParseResult ParseOptions(int argc, const char* const* argv, Options* options, std::string* error) {
  static const char* const kWithValue[] = {"--ini",  "--mode", "--threads", "--spool", "--ring",  "--band", "--bits",
                                           "--in",   "--chart", "--pages",  "--calib", "--media", "--log",  "-o"};
  Options o;
  bool have_out = false;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    // Help ends the parsing at once, so mistakes further along the line are not reported.
    if (name == "-h" || name == "--help") return ParseResult::kHelp;
    if (name == "--cmyk") {  // a switch, without a value
      o.cmyk = true;
      continue;
    }
    if (name == "--gray") {
      o.gray = true;
      continue;
    }
    bool known = false;
    for (const char* option : kWithValue) known = known || name == option;
    if (!known) {
      *error = name.rfind("-", 0) == 0 ? "unknown option " + name : "unexpected argument " + name;
      return ParseResult::kError;
    }
    if (i + 1 >= argc) {
      *error = name + " needs a value";
      return ParseResult::kError;
    }
    // Taken even when it starts with a dash, which lets "--in -" name standard input.
    const std::string value = argv[++i];
    bool ok = true;
    if (name == "--ini") {
      o.ini = value;
    } else if (name == "--mode") {
      o.mode = value;
    } else if (name == "--threads") {
      ok = ParseNumber(value, 1, kMaxThreads, &o.threads);
    } else if (name == "--spool") {
      // The range admits 0 to 7 and the rest takes out 2, 4 and 5.
      ok = ParseNumber(value, 0, 7, &o.spool) && (o.spool <= 1 || o.spool == 3 || o.spool >= 6);
    } else if (name == "--ring") {
      ok = ParseNumber(value, 0, kMaxRingMb, &o.ring_mb);
    } else if (name == "--band") {
      ok = ParseNumber(value, 1, INT32_MAX, &o.band_lines);
    } else if (name == "--bits") {
      ok = ParseNumber(value, 8, 16, &o.bits) && (o.bits == 8 || o.bits == 16);
      // The default depth is also 8, so the value alone cannot show whether --bits was given; the
      // check against --in needs to know.
      o.bits_given = true;
    } else if (name == "--in") {
      o.image = value;
    } else if (name == "--chart") {
      ok = ParseSize(value, &o.chart_width, &o.chart_height);
    } else if (name == "--pages") {
      ok = ParseNumber(value, 1, INT32_MAX, &o.pages);
    } else if (name == "--calib") {
      o.calib = value;
    } else if (name == "--media") {
      o.media = value;
    } else if (name == "--log") {
      o.log_dir = value;
    } else {
      o.out = value;
      have_out = true;
    }
    // Empty values are refused for text options too, so an empty string in Options can mean "not
    // given".
    if (!ok || value.empty()) {
      *error = "bad value for " + name + ": '" + value + "'";
      return ParseResult::kError;
    }
  }
  // Only the first problem found is reported. The test of --in against --chart compares two
  // "absent" flags: they are equal when both or neither were given, and both cases are errors.
  if (o.ini.empty()) {
    *error = "--ini is required";
  } else if (!have_out) {
    *error = "-o is required";
  } else if (o.image.empty() == (o.chart_width == 0)) {
    *error = "give one of --in and --chart";
  } else if (o.gray && o.cmyk) {
    *error = "--gray prints RGB input; it does not go with --cmyk";
  } else if (o.bits_given && !o.image.empty()) {
    *error = "--bits applies to --chart; an image has its own depth";
  } else if (o.image == "-" && o.pages > 1) {
    *error = "--pages needs a file: standard input is read once";
  } else if (o.calib.empty() != o.media.empty()) {
    // The core checks the data against the profile; either alone is never used.
    *error = "--calib and --media go together";
  } else {
    *options = o;
    return ParseResult::kRun;
  }
  return ParseResult::kError;
}

}  // namespace kolo_print
