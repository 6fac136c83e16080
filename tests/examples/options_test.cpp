// kolo-print's command line: good lines fill the options, bad ones name
// what is wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kolo-print/options.h"

namespace {

using kolo_print::Options;
using kolo_print::ParseOptions;
using kolo_print::ParseResult;

// Puts the program name in front, as in a real argv, so the cases list just the options. `args` is
// taken by value because the insertion changes it.
ParseResult Parse(std::vector<const char*> args, Options* options, std::string* error) {
  args.insert(args.begin(), "kolo-print");
  return ParseOptions(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(OptionsTest, FillsEveryOption) {
  Options o;
  std::string error;
  // Several values sit on the edge of what is accepted: 16 threads pass here while RefusesBadLines
  // has 17 refused, and spool 3 passes while 2 and 8 do not. The page comes from --chart, so --in
  // must be absent.
  ASSERT_EQ(Parse({"--ini", "a.ini", "--mode", "draft", "--threads", "16", "--spool", "3", "--ring", "0",
                   "--band", "7", "--bits", "16", "--cmyk", "--chart", "5953x8419", "--pages", "2", "--log", "logs",
                   "-o", "out"},
                  &o, &error),
            ParseResult::kRun)
      << error;
  EXPECT_EQ(o.ini, "a.ini");
  EXPECT_EQ(o.mode, "draft");
  EXPECT_EQ(o.threads, 16);
  EXPECT_EQ(o.spool, 3);
  EXPECT_EQ(o.ring_mb, 0);
  EXPECT_EQ(o.band_lines, 7);
  EXPECT_EQ(o.bits, 16);
  EXPECT_TRUE(o.cmyk);
  EXPECT_EQ(o.chart_width, 5953);
  EXPECT_EQ(o.chart_height, 8419);
  EXPECT_EQ(o.pages, 2);
  EXPECT_EQ(o.out, "out");
  EXPECT_EQ(o.log_dir, "logs");
  // A ring of 0 MB is asked for, so the INI file must carry it.
  EXPECT_TRUE(o.NeedsHostIni());
  // So must a log folder alone.
  ASSERT_EQ(Parse({"--ini", "a.ini", "--in", "-", "--log", "logs", "-o", "out"}, &o, &error), ParseResult::kRun)
      << error;
  // `o` was filled by the chart line before, yet this line with --in has to pass: a chart left
  // from an earlier parse must not count as a second source of the page.
  EXPECT_EQ(o.image, "-");
  EXPECT_TRUE(o.NeedsHostIni());
}

TEST(OptionsTest, DefaultsLeaveTheIniFileAsItIs) {
  Options o;
  std::string error;
  ASSERT_EQ(Parse({"--ini", "a.ini", "--in", "page.ppm", "-o", "out"}, &o, &error), ParseResult::kRun) << error;
  EXPECT_EQ(o.image, "page.ppm");
  // A width of 0 means that no chart was asked for.
  EXPECT_EQ(o.chart_width, 0);
  EXPECT_EQ(o.spool, 0);
  EXPECT_EQ(o.band_lines, 128);
  EXPECT_EQ(o.pages, 1);
  EXPECT_TRUE(o.mode.empty());
  EXPECT_FALSE(o.cmyk);
  EXPECT_FALSE(o.gray);
  EXPECT_TRUE(o.calib.empty());
  EXPECT_TRUE(o.media.empty());
  EXPECT_TRUE(o.log_dir.empty());
  // With none of the host settings on the line, no INI file has to be written for the run; the two
  // checks in FillsEveryOption are the opposite case.
  EXPECT_FALSE(o.NeedsHostIni());
}

// --cmyk and --gray are switches: they take no value, wherever they stand.
TEST(OptionsTest, SwitchesTakeNoValue) {
  // Each switch is tried last, where a parser expecting a value would report it missing, and
  // first, where it would swallow --ini as its value. The checks on image and output show that the
  // neighbouring options kept their own values.
  for (const char* name : {"--cmyk", "--gray"})
    for (const std::vector<const char*>& args :
         {std::vector<const char*>{"--ini", "a.ini", "--in", "page.pam", "-o", "out", name},
          std::vector<const char*>{name, "--ini", "a.ini", "--in", "page.pam", "-o", "out"}}) {
      Options o;
      std::string error;
      ASSERT_EQ(Parse(args, &o, &error), ParseResult::kRun) << error;
      // Comparing with the name checks both flags in each round: the given switch must be set and
      // the other one must stay clear.
      EXPECT_EQ(o.cmyk, std::string(name) == "--cmyk");
      EXPECT_EQ(o.gray, std::string(name) == "--gray");
      EXPECT_EQ(o.image, "page.pam");
      EXPECT_EQ(o.out, "out");
    }
}

TEST(OptionsTest, TakesCalibrationDataWithItsMediaProfile) {
  Options o;
  std::string error;
  // The two options are valid just as a pair; RefusesBadLines covers each of them standing alone.
  ASSERT_EQ(Parse({"--ini", "a.ini", "--mode", "photo-edit", "--chart", "8x8", "--calib", "c.kecc", "--media", "m.icc",
                   "-o", "out"},
                  &o, &error),
            ParseResult::kRun)
      << error;
  EXPECT_EQ(o.calib, "c.kecc");
  EXPECT_EQ(o.media, "m.icc");
}

TEST(OptionsTest, HelpIsNoError) {
  Options o;
  std::string error;
  // Help wins over the checks for required options: this line lacks -o and a page source, the next
  // one lacks --ini as well, and neither may come back as kError.
  EXPECT_EQ(Parse({"--ini", "a.ini", "--help"}, &o, &error), ParseResult::kHelp);
  EXPECT_EQ(Parse({"-h"}, &o, &error), ParseResult::kHelp);
}

// Every option the usage line names has a line of its own in the help,
// and every option the parser knows is in the usage line.
TEST(OptionsTest, TheHelpHasALinePerOption) {
  const std::string usage = kolo_print::kUsage;
  const std::string help = kolo_print::kHelp;
  // `name` as a word of the usage, not the start of a longer one.
  const auto in_usage = [&](const std::string& name) {
    // Goes on after a hit inside a longer name: looking for "--in" may first find "--ini", whose
    // next character is 'i', so the search resumes one character further on.
    for (size_t at = usage.find(name); at != std::string::npos; at = usage.find(name, at + 1)) {
      // If the name ends the usage text, the index equals size(), where a std::string yields '\0';
      // that counts as the end of the word.
      const char next = usage[at + name.size()];
      if (next != '-' && (next < 'a' || next > 'z')) return true;
    }
    return false;
  };
  for (const char* name : {"--ini", "-o", "--in", "--chart", "--mode", "--cmyk", "--gray", "--bits", "--pages",
                           "--band", "--threads", "--ring", "--spool", "--calib", "--log", "--help"}) {
    EXPECT_TRUE(in_usage(name)) << name;
    // An option's line is recognised by a line break, two spaces, the name and one more space. The
    // last space keeps the line of "--ini" from passing for "--in"; the leading break means that
    // the help text cannot open with an option line.
    EXPECT_NE(help.find("\n  " + std::string(name) + " "), std::string::npos) << name;
    Options o;
    std::string error;
    // Known to the parser: at most a missing value, never unknown.
    Parse({name}, &o, &error);
    // The parse result is ignored on purpose, since a lone option may be refused for other reasons
    // or, as with --help, not refused at all. The text of the error alone tells whether the name
    // is known.
    EXPECT_EQ(error.find("unknown option"), std::string::npos) << name << ": " << error;
  }
  EXPECT_NE(help.find("(default"), std::string::npos);
  EXPECT_NE(help.find("Examples:\n"), std::string::npos);
}

// Besides single bad values, the table fixes which complaint wins. A closing "-o" is reported as
// lacking a value, not as a missing option, and an unknown option at the end is called unknown,
// not short of a value. An empty string is a bad value, while an absent one is a missing value.
// "-1" after --spool is read as its value despite the dash, and 2147483648 is one more than a
// signed 32-bit integer holds.
TEST(OptionsTest, RefusesBadLines) {
  const struct {
    std::vector<const char*> args;
    // The start of the expected message, not all of it; the parser may add details behind it.
    const char* error;
  } cases[] = {
      {{"--in", "p.ppm", "-o", "x"}, "--ini is required"},
      {{"--ini", "a", "--in", "p.ppm"}, "-o is required"},
      {{"--ini", "a", "-o", "x"}, "give one of --in and --chart"},
      {{"--ini", "a", "--in", "p.ppm", "--chart", "2x2", "-o", "x"}, "give one of --in and --chart"},
      {{"--ini", "a", "--in", "p.ppm", "--bits", "16", "-o", "x"}, "--bits applies to --chart"},
      {{"--ini", "a", "--cmyk", "--in", "p.pam", "--bits", "16", "-o", "x"}, "--bits applies to --chart"},
      {{"--ini", "a", "--gray", "--cmyk", "--chart", "2x2", "-o", "x"}, "--gray prints RGB input"},
      {{"--ini", "a", "--chart", "2x2", "-o"}, "-o needs a value"},
      {{"--ini", "a", "--chart", "2x2", "-o", "x", "stray"}, "unexpected argument stray"},
      {{"--ini", "a", "--chart", "2x2", "--colour", "x", "-o", "x"}, "unknown option --colour"},
      {{"--ini", "a", "--chart", "2x2", "-o", "x", "--colour"}, "unknown option --colour"},
      {{"--ini", "a", "--chart", "2x2", "-o", "x", "--log"}, "--log needs a value"},
      {{"--ini", "a", "--in", "-", "--pages", "2", "-o", "x"}, "--pages needs a file"},
      {{"--ini", "a", "--chart", "2x2", "--log", "", "-o", "x"}, "bad value for --log"},
      {{"--ini", "", "--chart", "2x2", "-o", "x"}, "bad value for --ini"},
      {{"--ini", "a", "--chart", "2x2", "--mode", "", "-o", "x"}, "bad value for --mode"},
      {{"--ini", "a", "--chart", "0x2", "-o", "x"}, "bad value for --chart"},
      {{"--ini", "a", "--chart", "2x", "-o", "x"}, "bad value for --chart"},
      {{"--ini", "a", "--chart", "2", "-o", "x"}, "bad value for --chart"},
      {{"--ini", "a", "--chart", "2x2x2", "-o", "x"}, "bad value for --chart"},
      {{"--ini", "a", "--chart", "2147483648x2", "-o", "x"}, "bad value for --chart"},
      {{"--ini", "a", "--chart", "2x2", "--spool", "2", "-o", "x"}, "bad value for --spool"},
      {{"--ini", "a", "--chart", "2x2", "--spool", "8", "-o", "x"}, "bad value for --spool"},
      {{"--ini", "a", "--chart", "2x2", "--spool", "-1", "-o", "x"}, "bad value for --spool"},
      {{"--ini", "a", "--chart", "2x2", "--threads", "0", "-o", "x"}, "bad value for --threads"},
      {{"--ini", "a", "--chart", "2x2", "--threads", "17", "-o", "x"}, "bad value for --threads"},
      {{"--ini", "a", "--chart", "2x2", "--threads", "+4", "-o", "x"}, "bad value for --threads"},
      {{"--ini", "a", "--chart", "2x2", "--ring", "2048", "-o", "x"}, "bad value for --ring"},
      {{"--ini", "a", "--chart", "2x2", "--band", "0", "-o", "x"}, "bad value for --band"},
      {{"--ini", "a", "--chart", "2x2", "--band", "12a", "-o", "x"}, "bad value for --band"},
      {{"--ini", "a", "--chart", "2x2", "--bits", "12", "-o", "x"}, "bad value for --bits"},
      {{"--ini", "a", "--chart", "2x2", "--pages", "0", "-o", "x"}, "bad value for --pages"},
      {{"--ini", "a", "--chart", "2x2", "--calib", "c", "-o", "x"}, "--calib and --media go together"},
      {{"--ini", "a", "--chart", "2x2", "--media", "m", "-o", "x"}, "--calib and --media go together"},
      {{"--ini", "a", "--chart", "2x2", "--calib", "", "--media", "m", "-o", "x"}, "bad value for --calib"},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so nothing set by one bad line can influence the next.
    Options o;
    std::string error;
    EXPECT_EQ(Parse(c.args, &o, &error), ParseResult::kError) << c.error;
    // With a start position of 0, rfind can match at the very beginning or not at all, which makes
    // this a prefix test. An empty error text fails it too.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error;
  }
}

}  // namespace
