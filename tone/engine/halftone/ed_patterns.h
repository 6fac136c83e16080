// The weight patterns of the error-diffusion kernels: per pattern (A to E)
// six rows, one per tone class of a pixel, each the 32nds of the pixel's
// error given to the columns of the next raster line (x - 15 .. x + 1) and
// of the current one (x + 1 .. x + 15). The rows are written as the lists
// they are designed as ("d:n" puts n/32 on column x + d, "a..b:n" on each
// column from x + a to x + b) and expanded at compile time; a malformed list
// does not compile.
#pragma once

#include <cstdint>

constexpr int32_t kEdReach = 15;           // columns either side a pixel gives error to
constexpr int32_t kEdNextCount = kEdReach + 2;  // next line: x - 15 .. x + 1
constexpr int32_t kEdThisCount = kEdReach;      // current line: x + 1 .. x + 15
constexpr int32_t kEdToneClasses = 6;

// The tone classes a pixel's error is spread by, in the order they are
// tried: no tone (tau = 0), tau above 576, a majority pixel at 576 or below,
// then minority pixels at 321..576, 129..320 and 1..128.
enum EdToneClass { kEdToneNone, kEdToneMid, kEdToneMajority, kEdToneMinority576, kEdToneMinority320, kEdToneMinority128 };

struct ED_PATTERN_ROW {
  int8_t next[kEdNextCount];  // [d + 15]: d = -15 .. +1
  int8_t cur[kEdThisCount];   // [d - 1]: d = +1 .. +15
};

struct ED_PATTERN {
  ED_PATTERN_ROW rows[kEdToneClasses];
};

enum EdPatternLetter { kEdPatternA, kEdPatternB, kEdPatternC, kEdPatternD, kEdPatternE, kEdPatternCount };

namespace ed_pattern_detail {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr int32_t Number(const char* s, int32_t& i) {
  int32_t sign = 1;
  if (s[i] == '+' || s[i] == '-') sign = s[i++] == '-' ? -1 : 1;
  if (!IsDigit(s[i])) throw "a number is expected";
  int32_t v = 0;
  while (IsDigit(s[i])) v = v * 10 + (s[i++] - '0');
  return sign * v;
}

// "d:n, a..b:n, ..." into out[d - lowest] for d in lowest .. highest.
constexpr void Fill(const char* s, int8_t* out, int32_t lowest, int32_t highest) {
  int32_t i = 0;
  while (s[i]) {
    while (s[i] == ' ' || s[i] == ',') ++i;
    if (!s[i]) break;
    const int32_t from = Number(s, i);
    int32_t to = from;
    if (s[i] == '.') {
      if (s[i + 1] != '.') throw "a range is written a..b";
      i += 2;
      to = Number(s, i);
    }
    if (s[i++] != ':') throw "a weight follows its column";
    const int32_t n = Number(s, i);
    if (from > to || from < lowest || to > highest || n < 0 || n > 15) throw "a column or weight out of range";
    for (int32_t d = from; d <= to; ++d) out[d - lowest] = static_cast<int8_t>(n);
  }
}

}  // namespace ed_pattern_detail

constexpr ED_PATTERN_ROW EdRow(const char* next, const char* cur) {
  ED_PATTERN_ROW row{};
  ed_pattern_detail::Fill(next, row.next, -kEdReach, 1);
  ed_pattern_detail::Fill(cur, row.cur, 1, kEdReach);
  return row;
}

// Rows in EdToneClass order. Pattern B gives its majority pixels at 576 or
// below the row of tau above 576.
constexpr ED_PATTERN kEdPatterns[kEdPatternCount] = {
    // A: equal resolutions.
    {{EdRow("-2:4, -1:6, 0:8, +1:0", "+1:8, +2:3"),
      EdRow("-3:1, -2:2, -1:4, 0:8, +1:4", "+1:8, +2:4, +3:1"),
      EdRow("-2:3, -1:4, 0:8, +1:0", "+1:8, +2:4, +3:4, +4:1"),
      EdRow("-4:1, -3:1, -2:2, -1:4, 0:6, +1:4", "+1:6, +2:5, +3:2, +4:1"),
      EdRow("-6..-4:1, -3:2, -2:2, -1:3, 0:6, +1:2", "+1:6, +2:2, +3:2, +4:2, +5:1, +6:1"),
      EdRow("-9..-5:1, -4:2, -3:2, -2:2, -1:2, 0:3, +1:2", "+1:3, +2:2, +3:2, +4..+9:1")}},
    // B: equal resolutions, halftone type 6.
    {{EdRow("-2:4, -1:6, 0:8, +1:0", "+1:8, +2:3"),
      EdRow("-3:1, -2:2, -1:3, 0:6, +1:2", "+1:8, +2:4, +3:3, +4:3"),
      EdRow("-3:1, -2:2, -1:3, 0:6, +1:2", "+1:8, +2:4, +3:3, +4:3"),
      EdRow("-6..-3:1, -2:2, -1:4, 0:4, +1:4", "+1:4, +2:4, +3:2, +4:2, +5:1, +6:1"),
      EdRow("-7..-5:1, -4:2, -3:2, -2:2, -1:2, 0:4, +1:1", "+1:4, +2:3, +3:3, +4:2, +5:2, +6:1, +7:1"),
      EdRow("-10..-2:1, -1:2, 0:2, +1:0", "+1..+8:2, +9:1, +10:1")}},
    // C: horizontal resolution twice the vertical.
    {{EdRow("-4:2, -3:2, -2:3, -1:4, 0:4, +1:3", "+1:4, +2:3, +3:2, +4:2"),
      EdRow("-4:3, -3:3, -2:3, -1:3, 0:4, +1:3", "+1:4, +2:3, +3:3, +4:3"),
      EdRow("-4:2, -3:2, -2:4, -1:4, 0:4, +1:2", "+1:4, +2:4, +3:4, +4:2"),
      EdRow("-10..-5:1, -4..+1:2", "+1..+4:2, +5..+10:1"),
      EdRow("-12..-3:1, -2..+1:2", "+1:2, +2:2, +3..+12:1"),
      EdRow("-15..0:1, +1:0", "+1..+15:1")}},
    // D: horizontal resolution four times the vertical.
    {{EdRow("-2:1, -1:2, 0:4, +1:2", "+1:8, +2:4, +3:4, +4:4"),
      EdRow("-4:1, -3:1, -2:1, -1:4, 0:7, +1:2", "+1:6, +2:4, +3:4, +4:2"),
      EdRow("-2:2, -1:2, 0:6, +1:2", "+1:8, +2:4, +3:4, +4:4"),
      EdRow("-10..-2:1, -1:2, 0:4, +1:3", "+1:4, +2:2, +3..+10:1"),
      EdRow("-11..-2:1, -1:2, 0:3, +1:2", "+1:3, +2:2, +3..+12:1"),
      EdRow("-15..0:1, +1:0", "+1..+15:1")}},
    // E: vertical resolution twice the horizontal.
    {{EdRow("-2:4, -1:4, 0:8, +1:4", "+1:5, +2:4"),
      EdRow("-3:1, -2:2, -1:4, 0:8, +1:4", "+1:8, +2:4, +3:1"),
      EdRow("-2:1, -1:8, 0:8, +1:2", "+1:8, +2:4, +3:1"),
      EdRow("-3:2, -2:2, -1:4, 0:8, +1:4", "+1:8, +2:2, +3:1, +4:1"),
      EdRow("-4:1, -3:1, -2:2, -1:2, 0:8, +1:2", "+1:8, +2:4, +3:2, +4:1, +5:1"),
      EdRow("-8..-4:1, -3:2, -2:2, -1:3, 0:3, +1:3", "+1:3, +2:3, +3:2, +4..+8:1")}},
};
