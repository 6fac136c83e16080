#include "kolo-print/ppm_reader.h"

#include <cstdio>

namespace kolo_print {
namespace {

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Blanks and "#" comments between two header fields; at least one blank.
bool SkipSeparator(std::FILE* f) {
  int c = std::fgetc(f);
  if (!IsBlank(c)) return false;
  while (IsBlank(c) || c == '#') {
    if (c == '#')
      while (c != '\n' && c != '\r' && c != EOF) c = std::fgetc(f);
    c = std::fgetc(f);
  }
  return std::ungetc(c, f) == c;
}

// A header field: decimal digits of a value from 1 to `high`.
bool ReadNumber(std::FILE* f, int32_t high, int32_t* value) {
  int c = std::fgetc(f);
  int64_t v = 0;
  int32_t digits = 0;
  for (; c >= '0' && c <= '9'; c = std::fgetc(f), ++digits) {
    v = v * 10 + (c - '0');
    if (v > high) return false;
  }
  if (digits == 0 || v < 1 || std::ungetc(c, f) != c) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

}  // namespace

bool PpmReader::Open(const std::string& path, std::string* error) {
  if (!OpenFile(path, error)) return false;
  char magic[2] = {};
  if (std::fread(magic, 1, 2, File()) != 2 || magic[0] != 'P' || magic[1] != '6') {
    *error = path + " is not a binary PPM (P6) file";
    return false;
  }
  return ReadHeader(error);
}

bool PpmReader::Open(std::FILE* file, const std::string& name, bool owned, std::string* error) {
  Adopt(file, name, owned);
  return ReadHeader(error);
}

bool PpmReader::ReadHeader(std::string* error) {
  std::FILE* f = File();
  int32_t width = 0, height = 0, max_value = 0;
  // The maximum value ends with exactly one blank; the pixels follow it.
  if (!SkipSeparator(f) || !ReadNumber(f, INT32_MAX, &width) || !SkipSeparator(f) ||
      !ReadNumber(f, INT32_MAX, &height) || !SkipSeparator(f) || !ReadNumber(f, 65535, &max_value) ||
      !IsBlank(std::fgetc(f))) {
    *error = Path() + ": broken PPM header (width, height and maximum value 1 to 65535)";
    return false;
  }
  return StartPixels(width, height, 3, max_value, error);
}

}  // namespace kolo_print
