/*
 * Checks the bounded string helpers: copying, appending and formatting give an empty text instead
 * of a cut one, and length, comparison and number parsing have fixed answers for odd input.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "common/strings.h"

TEST(Strings, CopyAndAppendLeaveTheTargetEmptyWhenTheTextDoesNotFit) {
  // Six bytes hold five characters and the terminator, so "hello" fits and "hello!" does not.
  char buffer[6];
  EXPECT_STREQ(StrCopy(buffer, sizeof(buffer), "hello"), "hello");
  EXPECT_STREQ(StrCopy(buffer, sizeof(buffer), "hello!"), "");
  EXPECT_STREQ(StrCopy(buffer, sizeof(buffer), nullptr), "");
  StrCopy(buffer, sizeof(buffer), "ab");
  EXPECT_STREQ(StrCat(buffer, sizeof(buffer), "cde"), "abcde");
  // The overflow also discards the "abcde" already there, so a caller never sees a partly built
  // text.
  EXPECT_STREQ(StrCat(buffer, sizeof(buffer), "f"), "");
  std::memset(buffer, 'x', sizeof(buffer));  // no terminator within size
  EXPECT_STREQ(StrCat(buffer, sizeof(buffer), "a"), "");
  EXPECT_EQ(StrCopy(nullptr, 6, "a"), nullptr);
}

TEST(Strings, FormatReportsOverflowWithAnEmptyText) {
  char buffer[8];
  EXPECT_EQ(Format(buffer, sizeof(buffer), "%d-%s", 12, "ab"), 5);
  EXPECT_STREQ(buffer, "12-ab");
  // Eight characters need nine bytes; seven are the most this buffer can take.
  EXPECT_EQ(Format(buffer, sizeof(buffer), "%s", "12345678"), -1);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(Format(buffer, sizeof(buffer), "%s", "1234567"), 7);
  EXPECT_EQ(Format(buffer, 0, "x"), -1);
}

TEST(Strings, LengthNeedsATerminatorWithinTheLimit) {
  char path[260];
  std::memset(path, 'a', sizeof(path));
  // Starting at 99 shows that a failed call resets the length to 0 instead of leaving it as it
  // was.
  int32_t length = 99;
  EXPECT_EQ(StrLength(path, &length, 260), -1);
  EXPECT_EQ(length, 0);
  path[259] = '\0';
  EXPECT_EQ(StrLength(path, &length, 260), 0);
  EXPECT_EQ(length, 259);
  EXPECT_EQ(StrLength(nullptr, &length, 260), -1);
  // The limit counts the terminator, so an empty text needs a limit of 1.
  EXPECT_EQ(StrLength("", &length, 1), 0);
  EXPECT_EQ(length, 0);
}

TEST(Strings, CompareAndDecimalConversion) {
  EXPECT_EQ(StrCompare("abc", "abc"), 0);
  EXPECT_EQ(StrCompare("abc", "abd"), -1);
  EXPECT_EQ(StrCompare("b", "B"), 1);            // case matters
  EXPECT_EQ(StrCompare("\x80", "\x7F"), 1);      // bytes compare unsigned
  EXPECT_EQ(StrCompare("ab", "abc"), -1);
  // Parsing skips leading white space and stops at the first character that is no digit. Values
  // out of range are clamped: 99999999999 gives INT_MAX rather than its low 32 bits.
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"12abc", 12}, {"abc", 0},         {"  -7", -7},        {"+3", 3},  {"", 0},
      {"\t42 ", 42}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
      {"123456789012345678901234567890", INT_MAX},  // beyond any wider integer too
  };
  for (const Case& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
  EXPECT_EQ(StrToInt(nullptr), 0);
}
