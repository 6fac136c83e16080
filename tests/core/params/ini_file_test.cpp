/*
 * Tests how CIniFile splits an INI file into sections and keys and hands out their values as
 * strings, integers or paths. Most tests write a small file into a temporary folder and look
 * values up through the static getters, which take the file's path; others parse once and inspect
 * the object itself. The local GetString and GetPath helpers prefill the output buffer, so a value
 * that was never written can be told from an empty one. Path tests also depend on where the INI
 * file lies, because "./" and "../" are resolved against its folder.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/params/ini_file.h"
#include "tests/support/ini_writer.h"
#include "tests/support/temp_dir.h"

using kolo_test::IniWriter;

namespace {

constexpr int32_t kPathSizeUsed = 259;  // what instance creation passes

// Returns "#" when the getter leaves the buffer alone, which differs from a copied empty string.
// The length is compared only after a copy, so a value that itself starts with '#' would skip that
// check.
std::string GetString(const std::string& ini, const char* section, const char* key,
                      int32_t size = kPathSizeUsed, const char* fallback = "") {
  char out[1100] = "#";  // stays when nothing is copied
  const int32_t length = CIniFile::GetString(ini.c_str(), section, key, out, size, fallback);
  if (out[0] != '#') {
    EXPECT_EQ(static_cast<size_t>(length), std::strlen(out));
  }
  return out;
}

std::string GetPath(const std::string& ini, const char* key, int32_t size = kPathSizeUsed) {
  char out[1100];
  // Unlike GetString, GetPath is expected to empty the buffer when it fails. Leftover "stale" text
  // would have length 5 against a returned 0 and fail the comparison below.
  std::strcpy(out, "stale");
  const int32_t length = CIniFile::GetPath(ini.c_str(), "", key, out, size, "");
  EXPECT_EQ(static_cast<size_t>(length), std::strlen(out)) << key;
  return out;
}

// Runs a test body with the current directory set to a folder.
class CurrentDir {
 public:
  // The old directory is saved in the initialiser list, before the change, and the destructor
  // restores it even if the test body returns early. Otherwise later tests would run in the wrong
  // folder.
  explicit CurrentDir(const std::string& path) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~CurrentDir() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

}  // namespace

class IniFileTest : public kolo_test::TempDirTest {};

TEST_F(IniFileTest, ParseReportsMissingFiles) {
  CIniFile ini;
  EXPECT_EQ(ini.Parse(nullptr), KOLO_ERR_PARAM_NOT_SUPPORT);
  EXPECT_EQ(ini.Parse(File("missing.ini").c_str()), KOLO_ERR_FILE_OPEN);
  // A folder must be refused like a missing file, although some platforms let fopen open one for
  // reading.
  EXPECT_EQ(ini.Parse(Dir().Path().c_str()), KOLO_ERR_FILE_OPEN);
  EXPECT_EQ(CIniFile::GetInt(File("missing.ini").c_str(), "", "LogLevel", -1), -1);
  EXPECT_EQ(GetString(File("missing.ini"), "", "PM"), "#");  // nothing copied
  EXPECT_EQ(CIniFile::GetString(nullptr, "", "PM", nullptr, 10, ""), 0);
}

TEST_F(IniFileTest, ParseReportsUnreadableFiles) {
  CIniFile ini;
  const std::string locked = IniWriter().Key("PM", "/x.pmi").Save(File("locked.ini"));
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  // Some users, such as root, can read a file whatever its mode. If the probe opens it, the
  // failure under test cannot be produced, so the test is skipped.
  std::FILE* probe = std::fopen(locked.c_str(), "rb");
  if (probe) {
    std::fclose(probe);
    GTEST_SKIP() << "file permissions do not apply to this user";
  }
  EXPECT_EQ(ini.Parse(locked.c_str()), KOLO_ERR_FILE_OPEN);
  EXPECT_EQ(GetPath(locked, "PM"), "");
}

TEST_F(IniFileTest, LinesBecomeSectionsAndKeys) {
  const std::string path = IniWriter()
                               .Line("LogLevel=3 // three bits")
                               .Line("PM = \t\"/Program Files/a.pmi\"  ")
                               .Key("HT", "first")
                               .Key("HT", "second")
                               .Line("a=b=c")
                               .Line("x")                 // one character
                               .Line("// only a comment")
                               .Line("=no key")
                               .Line("empty=")
                               .Line("Case=upper")
                               .Line("\t padded key \t=\t padded value \t")
                               .Line("no equals sign")
                               .Section("opt")
                               .Key("OnlyInOpt", "1")
                               .Line("path=[x]")          // a section line, not a key
                               .Key("InX", "2")
                               .Line("[]")
                               .Key("Later", "3")
                               .Key("HT", "not the first")
                               .Line("[a[b]")
                               .Key("InB", "4")
                               .Line("]a[c]")
                               .Line("[ spaced ]")
                               .Key("InSpaced", "5")
                               .Save(File("x.ini"));
  CIniFile ini;
  ASSERT_EQ(ini.Parse(path.c_str()), KOLO_OK);
  // The first section has no name and holds the keys ahead of any header. "path=[x]" opens x, "[]"
  // opens a second unnamed one, and "[a[b]" takes its name from the last opening bracket. "]a[c]"
  // opens none, which leaves six.
  ASSERT_EQ(ini.Sections().size(), 6u);
  const char* names[] = {"", "opt", "x", "", "b", " spaced "};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(ini.Sections()[i]->name, names[i]);
    EXPECT_EQ(ini.Sections()[i]->index, static_cast<int32_t>(i));
    EXPECT_EQ(ini.Sections()[i]->valid, 1);
  }

  EXPECT_EQ(GetString(path, "", "LogLevel"), "3");
  EXPECT_EQ(CIniFile::GetInt(path.c_str(), "", "LogLevel", -1), 3);
  EXPECT_EQ(GetPath(path, "PM"), "/Program Files/a.pmi");
  // Both HT lines are kept as keys, but the lookup returns the earlier one. A null section name
  // means the unnamed section.
  EXPECT_EQ(GetString(path, "", "HT"), "first");
  EXPECT_EQ(GetString(path, nullptr, "HT"), "first");
  EXPECT_EQ(GetString(path, "", "a"), "b=c");
  // A key that is present but empty yields its empty value; the fallback is for keys that are not
  // found. Key names are case-sensitive, so "case" misses "Case".
  EXPECT_EQ(GetString(path, "", "empty", kPathSizeUsed, "fallback"), "");
  EXPECT_EQ(GetString(path, "", "case", kPathSizeUsed, "fallback"), "fallback");
  EXPECT_EQ(GetString(path, "", "padded key"), "padded value");
  EXPECT_EQ(GetString(path, "", "OnlyInOpt", kPathSizeUsed, "none"), "none");
  EXPECT_EQ(GetString(path, "opt", "OnlyInOpt"), "1");
  EXPECT_EQ(GetString(path, "opt", "path", kPathSizeUsed, "none"), "none");
  EXPECT_EQ(GetString(path, "x", "InX"), "2");
  // The second section with the empty name is searched after the first.
  EXPECT_EQ(GetString(path, "", "Later"), "3");
  EXPECT_EQ(GetString(path, "b", "InB"), "4");
  EXPECT_EQ(GetString(path, " spaced ", "InSpaced"), "5");
  EXPECT_EQ(GetString(path, "spaced", "InSpaced", kPathSizeUsed, "none"), "none");
  // "=no key", "x", the comment and "no equals sign" made no key.
  for (const auto& key : ini.Keys()) {
    EXPECT_NE(key->key, "");
    EXPECT_NE(key->key, "x");
  }
  // Eight keys come from the first section, counting HT twice, then one from opt, one from x, two
  // from the second unnamed section, and one each from b and " spaced ".
  EXPECT_EQ(ini.Keys().size(), 14u);
}

TEST_F(IniFileTest, LineEndsAndTheLastLine) {
  const std::string crlf = IniWriter().LineEnd("\r\n").Key("A", "1").Key("B", "2").Save(File("crlf.ini"));
  EXPECT_EQ(GetString(crlf, "", "A"), "1");
  EXPECT_EQ(GetString(crlf, "", "B"), "2");
  // A lone carriage return ends a line too, and the last line counts without any line end.
  kolo_test::WriteFile(File("cr.ini"), "A=1\rB=2\rC=3");  // last line without line end
  EXPECT_EQ(GetString(File("cr.ini"), "", "B"), "2");
  EXPECT_EQ(GetString(File("cr.ini"), "", "C"), "3");
  kolo_test::WriteFile(File("empty.ini"), "");
  CIniFile ini;
  EXPECT_EQ(ini.Parse(File("empty.ini").c_str()), KOLO_OK);
  // Even an empty file has the unnamed first section.
  EXPECT_EQ(ini.Sections().size(), 1u);
  EXPECT_TRUE(ini.Keys().empty());
}

// A line holds at most 1024 bytes with its line end; a longer one ends the
// parsing there.
TEST_F(IniFileTest, OverLongLineStopsTheParsing) {
  const std::string longest = "K=" + std::string(1021, 'v');  // 1023 bytes + line end
  const std::string ok = IniWriter().Key("A", "1").Line(longest).Key("B", "2").Save(File("ok.ini"));
  EXPECT_EQ(GetString(ok, "", "B"), "2");
  // The size of 1100 keeps the getter from shortening the value, so the whole parsed line is
  // compared.
  EXPECT_EQ(GetString(ok, "", "K", 1100), std::string(1021, 'v'));

  const std::string too_long = "K=" + std::string(1022, 'v');  // 1024 bytes before the line end
  // With its line end this line takes 1025 bytes. It yields no key itself and B after it is lost,
  // while A, read earlier, stays.
  const std::string cut = IniWriter().Key("A", "1").Line(too_long).Key("B", "2").Save(File("cut.ini"));
  EXPECT_EQ(GetString(cut, "", "A"), "1");
  EXPECT_EQ(GetString(cut, "", "B", kPathSizeUsed, "gone"), "gone");
  EXPECT_EQ(GetString(cut, "", "K", kPathSizeUsed, "gone"), "gone");
  kolo_test::WriteFile(File("tail.ini"), "A=1\n" + too_long);  // also without a line end
  EXPECT_EQ(GetString(File("tail.ini"), "", "K", kPathSizeUsed, "gone"), "gone");
}

TEST_F(IniFileTest, CopyValueCutsToSize) {
  const std::string path = IniWriter().Key("V", "abcdef").Save(File("x.ini"));
  CIniFile ini;
  ASSERT_EQ(ini.Parse(path.c_str()), KOLO_OK);
  char out[8];
  // The size counts characters without the terminator, so the buffer needs one byte more: size 4
  // writes "abcd" and a NUL. That is why 7 is the largest size used with out[8].
  EXPECT_EQ(ini.CopyValue("", "V", out, 4, ""), 4);
  EXPECT_STREQ(out, "abcd");
  EXPECT_EQ(ini.CopyValue("", "W", out, 7, "dflt"), 4);
  EXPECT_STREQ(out, "dflt");
  EXPECT_EQ(ini.CopyValue("", nullptr, out, 7, ""), 0);
  EXPECT_EQ(ini.CopyValue("", "V", nullptr, 7, ""), 0);
  // The default must not be null even when the key exists and the default would not be used.
  EXPECT_EQ(ini.CopyValue("", "V", out, 7, nullptr), 0);
  EXPECT_EQ(ini.CopyValue("", "V", out, 0, ""), 0);
  EXPECT_EQ(ini.CopyValue("", "V", out, -5, ""), 0);
  EXPECT_EQ(ini.FindKey(nullptr, "V")->value, "abcdef");
  EXPECT_EQ(ini.FindKey("", nullptr), nullptr);
  // A default without a terminator within 1025 characters counts as empty.
  const std::string huge(2000, 'd');
  EXPECT_EQ(ini.CopyValue("", "W", out, 7, huge.c_str()), 0);
}

TEST_F(IniFileTest, IntegerValues) {
  const std::string path = IniWriter()
                               .Key("A", "12abc")
                               .Key("B", "abc")
                               .Key("C", "-1")
                               .Key("D", "")
                               .Save(File("x.ini"));
  EXPECT_EQ(CIniFile::GetInt(path.c_str(), "", "A", -1), 12);
  // Text without a leading number reads as 0, not as the default. The default is returned just for
  // an empty value or a missing key.
  EXPECT_EQ(CIniFile::GetInt(path.c_str(), "", "B", -1), 0);
  EXPECT_EQ(CIniFile::GetInt(path.c_str(), "", "C", 7), -1);
  EXPECT_EQ(CIniFile::GetInt(path.c_str(), "", "D", 7), 7);
  EXPECT_EQ(CIniFile::GetInt(path.c_str(), "", "E", 7), 7);
}

TEST_F(IniFileTest, PathsRelativeToTheIniFolder) {
  std::filesystem::create_directories(File("drv/cfg"));
  const std::string base = Dir().Path();
  const std::string ini = IniWriter()
                              .Key("HT", "../ht.so")
                              .Key("UP2", "../../x.ini")
                              .Key("HERE", "./libkolotone.so")
                              .Key("QUOTED", "\"./my lib.so\"")
                              .Key("INNER", "\"/a\"b\"")
                              .Key("DOT", ".hidden")
                              .Key("LONE", ".")
                              .Key("ABS", "/opt/kolo/x.pmi")
                              .Key("PLAIN", "lib.so")
                              .Key("ROOT", "../../../../../../../../x")
                              .Key("FOLDER", "./")
                              .Save(File("drv/cfg/x.ini"));
  EXPECT_EQ(GetPath(ini, "HT"), base + "/drv/ht.so");
  EXPECT_EQ(GetPath(ini, "UP2"), base + "/x.ini");
  EXPECT_EQ(GetPath(ini, "HERE"), base + "/drv/cfg/libkolotone.so");
  EXPECT_EQ(GetPath(ini, "QUOTED"), base + "/drv/cfg/my lib.so");
  // The quote in the middle is removed as well as the outer pair.
  EXPECT_EQ(GetPath(ini, "INNER"), "/ab");
  // A dot with no slash after it is dropped and no folder is put in front, so ".hidden" becomes
  // "hidden" and "." becomes empty.
  EXPECT_EQ(GetPath(ini, "DOT"), "hidden");
  EXPECT_EQ(GetPath(ini, "LONE"), "");
  EXPECT_EQ(GetPath(ini, "ABS"), "/opt/kolo/x.pmi");
  EXPECT_EQ(GetPath(ini, "PLAIN"), "lib.so");
  // Eight steps up must pass the root from drv/cfg, so this holds while the temporary folder lies
  // at most six levels deep.
  EXPECT_EQ(GetPath(ini, "ROOT"), "/x");  // the root stays
  EXPECT_EQ(GetPath(ini, "FOLDER"), base + "/drv/cfg/");
  EXPECT_EQ(GetPath(ini, "MISSING"), "");
}

// An INI path given relative to the current directory: "./" when it names
// no folder, and levels above its start stay for the file system to walk.
TEST_F(IniFileTest, PathsRelativeToARelativeIniPath) {
  std::filesystem::create_directories(File("a/b"));
  std::filesystem::create_directories(File("cfg"));
  const IniWriter writer = IniWriter()
                               .Key("HERE", "./lib.so")
                               .Key("UP", "../lib.so")
                               .Key("UP2", "../../lib.so");
  writer.Save(File("x.ini"));
  writer.Save(File("cfg/x.ini"));
  writer.Save(File("a/b/x.ini"));
  // The INI files are saved under full paths first. From here on, the relative paths in the cases
  // are looked up from the temporary folder.
  CurrentDir cwd(Dir().Path());
  struct Case {
    const char* ini;
    const char* key;
    const char* path;
  } cases[] = {
      {"x.ini", "HERE", "./lib.so"},
      {"x.ini", "UP", "./../lib.so"},
      {"cfg/x.ini", "HERE", "cfg/lib.so"},
      {"cfg/x.ini", "UP", "./lib.so"},
      {"cfg/x.ini", "UP2", "cfg/../../lib.so"},
      {"a/b/x.ini", "UP", "a/lib.so"},
      {"a/b/x.ini", "UP2", "./lib.so"},
      {"./cfg/x.ini", "UP", "./lib.so"},
      {"./cfg/x.ini", "UP2", "./cfg/../../lib.so"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetPath(c.ini, c.key), c.path) << c.ini << " " << c.key;
}

// Values are cut to 259 characters; only a resolved relative path longer
// than that counts as missing.
TEST_F(IniFileTest, PathLengthLimits) {
  const std::string folder = Dir().Path() + "/";
  const std::string at_limit = "/" + std::string(258, 'a');
  const std::string over = "/" + std::string(299, 'b');
  // The value's "./" is replaced by the folder, so this many characters after it make exactly 259.
  // One more gives 260, which must come back empty rather than cut, as a shortened path could name
  // another file.
  const size_t room = 259 - folder.size();
  const std::string relative_fits = "./" + std::string(room, 'r');
  const std::string relative_over = "./" + std::string(room + 1, 'r');
  const std::string ini = IniWriter()
                              .Key("AT", at_limit)
                              .Key("OVER", over)
                              .Key("RFIT", relative_fits)
                              .Key("ROVER", relative_over)
                              .Save(File("x.ini"));
  EXPECT_EQ(GetPath(ini, "AT"), at_limit);
  EXPECT_EQ(GetPath(ini, "OVER"), over.substr(0, 259));
  EXPECT_EQ(GetPath(ini, "RFIT"), folder + std::string(room, 'r'));
  EXPECT_EQ(GetPath(ini, "RFIT").size(), 259u);
  EXPECT_EQ(GetPath(ini, "ROVER"), "");
  EXPECT_EQ(GetString(ini, "", "OVER", 10), over.substr(0, 10));
  EXPECT_EQ(CIniFile::GetInt(ini.c_str(), "", "AT", 5), 0);

  // The INI path itself must end within the size.
  char out[260];
  std::strcpy(out, "stale");
  // A size equal to the path's length leaves its terminator just outside, so the INI path is
  // refused and the buffer is cleared.
  EXPECT_EQ(CIniFile::GetPath(ini.c_str(), "", "AT", out, static_cast<int32_t>(ini.size()), ""), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(CIniFile::GetPath(nullptr, "", "AT", out, 259, ""), 0);
  EXPECT_EQ(CIniFile::GetPath(ini.c_str(), "", "AT", nullptr, 259, ""), 0);
  EXPECT_EQ(CIniFile::GetPath(ini.c_str(), "", "AT", out, 0, ""), 0);
}
