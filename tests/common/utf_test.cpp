#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/utf.h"

namespace {

struct Case {
  const char* name;
  std::string bytes;
  int result;
  std::vector<char16_t> units;
};

}  // namespace

TEST(Utf8ToUtf16, ConvertsValidAndMalformedText) {
  const Case cases[] = {
      {"empty", "", 1, {}},
      {"ascii and euro sign", "A\xE2\x82\xAC", 1, {0x0041, 0x20AC}},
      {"two-byte", "\xC3\xA9", 1, {0x00E9}},
      {"four-byte pair", "\xF0\x9F\x98\x80", 1, {0xD83D, 0xDE00}},
      {"highest code point", "\xF4\x8F\xBF\xBF", 1, {0xDBFF, 0xDFFF}},
      // Above 0x10FFFF: one replacement, not the low 16 bits.
      {"just above the range", "\xF4\x90\x80\x80", 1, {0xFFFD}},
      {"five-byte", "\xF8\x88\x80\x80\x80", 1, {0xFFFD}},
      {"six-byte", "\xFD\xBF\xBF\xBF\xBF\xBF" "a", 1, {0xFFFD, 0x0061}},
      {"byte FE", "a\xFE" "b", 1, {0x0061, 0xFFFD, 0x0062}},
      {"byte FF", "\xFF", 1, {0xFFFD}},
      // A non-continuation byte ends a sequence early and is consumed.
      {"cut by ascii", "\xE2\x82" "A" "B", 1, {0x0082, 0x0042}},
      // The end of the text ends a sequence.
      {"cut by the end", "\xE2\x82", 1, {0x0082}},
      // Stray continuation bytes are skipped, the byte after them is taken.
      {"stray continuation", "\x80" "AB", 1, {0x0041, 0x0042}},
      {"stray continuation then one byte", "\x80" "A", 0, {}},
      {"stray continuation at the end", "A\x80", 0, {0x0041}},
  };
  for (const Case& c : cases) {
    std::vector<char16_t> out;
    EXPECT_EQ(Utf8ToUtf16(c.bytes, out), c.result) << c.name;
    EXPECT_EQ(out, c.units) << c.name;
  }
}

TEST(Utf8ToUtf16, AppendsToWhatIsThere) {
  std::vector<char16_t> out = {0x0031};
  EXPECT_EQ(Utf8ToUtf16("2", out), 1);
  EXPECT_EQ(out, (std::vector<char16_t>{0x0031, 0x0032}));
}
