/*
 * Parses the text header of a PAM file and hands its numbers to StartPixels. Both ways of opening
 * consume the "P7" line and then share ReadHeader, which takes one line at a time up to ENDHDR and
 * stops at the first fault with its reason. Reading byte by byte leaves the stream right behind
 * ENDHDR's newline, where the pixels begin.
 */
#include "kolo-print/pam_reader.h"

#include <charconv>
#include <cstdio>
#include <system_error>

namespace kolo_print {
namespace {

// No field of a header this reader takes comes near this; a longer line is
// not one.
constexpr size_t kMaxLine = 256;

// "\r" counts as a blank, so field lines may end in "\r\n"; the "P7" line is compared whole and
// may not.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// One header line without its "\n"; false at the end of the file or for a
// line too long (then `line` holds kMaxLine bytes).
bool ReadLine(std::FILE* f, std::string* line) {
  line->clear();
  for (int c = std::fgetc(f); c != '\n'; c = std::fgetc(f)) {
    // A last line without its newline is refused too, so a file that stops right after "ENDHDR" is
    // reported as having no ENDHDR line.
    if (c == EOF || line->size() >= kMaxLine) return false;
    line->push_back(static_cast<char>(c));
  }
  return true;
}

// Splits "KEY value" around its blanks; the value may be empty.
void SplitField(const std::string& line, std::string* key, std::string* value) {
  size_t begin = 0;
  while (begin < line.size() && IsBlank(line[begin])) ++begin;
  size_t end = begin;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  *key = line.substr(begin, end - begin);
  size_t value_begin = end;
  while (value_begin < line.size() && IsBlank(line[value_begin])) ++value_begin;
  // Trims the end but keeps blanks inside: "WIDTH 10 20" gives the value "10 20", which
  // ParseNumber then refuses.
  size_t value_end = line.size();
  while (value_end > value_begin && IsBlank(line[value_end - 1])) --value_end;
  *value = line.substr(value_begin, value_end - value_begin);
}

// Decimal digits of a value from 1 to `high`.
bool ParseNumber(const std::string& text, int32_t high, int32_t* value) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  int32_t v = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  // `from_chars` stops at the first character that is no digit, so "12x" fails on `ptr`, while
  // 2147483648 does not fit and fails on `ec`.
  if (ec != std::errc() || ptr != end || v < 1 || v > high) return false;
  *value = v;
  return true;
}

}  // namespace

bool PamReader::Open(const std::string& path, std::string* error) {
  if (!OpenFile(path, error)) return false;
  std::string line;
  if (!ReadLine(File(), &line) || line != "P7") {
    *error = path + " is not a PAM (P7) file";
    return false;
  }
  return ReadHeader(error);
}

bool PamReader::Open(std::FILE* file, const std::string& name, bool owned, std::string* error) {
  Adopt(file, name, owned);
  std::string line;
  // The rest of the magic number's line.
  if (!ReadLine(file, &line) || !line.empty()) {
    *error = name + " is not a PAM (P7) file";
    return false;
  }
  return ReadHeader(error);
}

// Needs the stream just past the "P7" line.
bool PamReader::ReadHeader(std::string* error) {
  std::FILE* f = File();
  const std::string& path = Path();
  std::string line;
  auto broken = [&](const std::string& why) {
    *error = path + ": broken PAM header: " + why;
    return false;
  };
  // A `value` of 0 means the field has not been seen; ParseNumber never yields 0, so this finds
  // both repeated and absent fields.
  struct Number {
    const char* key;
    int32_t high;
    int32_t value;
  } numbers[] = {{"WIDTH", INT32_MAX, 0}, {"HEIGHT", INT32_MAX, 0}, {"DEPTH", INT32_MAX, 0}, {"MAXVAL", 65535, 0}};
  std::string tuple_type;
  for (;;) {
    if (!ReadLine(f, &line))
      return broken(line.size() >= kMaxLine ? "a line longer than " + std::to_string(kMaxLine) + " bytes"
                                            : std::string("no ENDHDR line"));
    std::string key, value;
    SplitField(line, &key, &value);
    if (key.empty() || key[0] == '#') continue;
    if (key == "ENDHDR") {
      if (!value.empty()) return broken("ENDHDR takes no value");
      break;
    }
    if (key == "TUPLTYPE") {
      if (!tuple_type.empty()) return broken("TUPLTYPE given twice");
      // An empty value would look like a field not yet given and let a second TUPLTYPE through.
      if (value.empty()) return broken("TUPLTYPE without a value");
      tuple_type = value;
      continue;
    }
    Number* field = nullptr;
    for (Number& n : numbers)
      if (key == n.key) field = &n;
    if (field == nullptr) return broken("unknown field " + key);
    if (field->value != 0) return broken(key + " given twice");
    if (!ParseNumber(value, field->high, &field->value))
      return broken(key + " '" + value + "' is not a number from 1 to " + std::to_string(field->high));
  }
  for (const Number& n : numbers)
    if (n.value == 0) return broken("no " + std::string(n.key));
  if (tuple_type.empty()) return broken("no TUPLTYPE");
  // `numbers` is read by position from here on, so its order must stay width, height, depth,
  // maximum value.
  if (tuple_type != "CMYK" || numbers[2].value != 4) {
    *error = path + ": TUPLTYPE " + tuple_type + " of DEPTH " + std::to_string(numbers[2].value) +
             ": kolo-print reads CMYK PAM files (TUPLTYPE CMYK, DEPTH 4)";
    return false;
  }
  return StartPixels(numbers[0].value, numbers[1].value, 4, numbers[3].value, error);
}

}  // namespace kolo_print
