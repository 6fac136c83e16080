// The INI file kolo-print writes for --threads, --ring and --log: the
// settings first, the sample's settings they replace gone, relative paths
// made absolute from the sample's folder, everything else as it was; and
// the private folder it goes into.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kolo-print/host_ini.h"
#include "tests/support/temp_dir.h"

namespace {

using kolo_print::HostSettings;
using kolo_test::TempDirTest;

// The tests rely on two values that ask for nothing: 0 threads and a ring of -1 leave the sample's
// own lines alone. A ring of 0 is a real setting and is written out. An empty log folder adds no
// OR line.
HostSettings Settings(int32_t threads, int32_t ring_mb, const std::string& log_dir = "") {
  HostSettings s;
  s.threads = threads;
  s.ring_mb = ring_mb;
  s.log_dir = log_dir;
  return s;
}

class HostIniTest : public TempDirTest {};

TEST_F(HostIniTest, ResolvesPathsAndReplacesTheSettings) {
  std::filesystem::create_directories(File("res/s4"));
  // The sample lies two folders below the output, so a path resolved from the wrong folder would
  // show. It also mixes line shapes: a carriage return, a comment after a value, spaces round the
  // equals sign, a quoted part and a section.
  kolo_test::WriteFile(File("res/s4/kolo.ini"),
                       "// sample\n"
                       "PM=./s4.pmi\r\n"
                       "HT_ThreadNum=2\n"
                       "HT=../../lib/libkolotone.so   // the library\n"
                       "CR = \"./my \"commands.comres\n"
                       "MW=/abs/libkoloweave.so\n"
                       "LogLevel=3\n"
                       "MW_SpoolBufferSize=64\n"
                       "OR=./logs\n"
                       "[opt]\n"
                       "MR=./other.mwr\n");
  std::string error;
  ASSERT_TRUE(
      kolo_print::WriteHostIni(File("res/s4/kolo.ini"), File("out.prn.ini"), Settings(8, 0, File("log")), &error))
      << error;
  const std::string& d = Dir().Path();
  // Comparing the whole file pins the order as well as the values. For the CR line, the quotes go
  // but the space inside them stays, so "./my "commands.comres becomes my commands.comres under
  // res/s4. The path below [opt] is resolved like those above it.
  EXPECT_EQ(kolo_test::ReadFile(File("out.prn.ini")),
            "// Written by kolo-print from " + File("res/s4/kolo.ini") + "\n"
            "HT_ThreadNum=8\n"
            "MW_SpoolBufferSize=0\n"
            "OR=" + d + "/log\n"
            "// sample\n"
            "PM=" + d + "/res/s4/s4.pmi\n"
            "HT=" + d + "/lib/libkolotone.so\n"
            "CR=" + d + "/res/s4/my commands.comres\n"
            "MW=/abs/libkoloweave.so\n"
            "LogLevel=3\n"
            "[opt]\n"
            "MR=" + d + "/res/s4/other.mwr\n");
}

TEST_F(HostIniTest, KeepsTheSettingsNotAskedFor) {
  kolo_test::WriteFile(File("kolo.ini"), "HT_ThreadNum=2\nMW_SpoolBufferSize=64\n");
  std::string error;
  ASSERT_TRUE(kolo_print::WriteHostIni(File("kolo.ini"), File("host.ini"), Settings(0, 16), &error)) << error;
  // With 0 threads HT_ThreadNum=2 survives, but it now follows the new ring line, since the
  // settings asked for come first.
  EXPECT_EQ(kolo_test::ReadFile(File("host.ini")), "// Written by kolo-print from " + File("kolo.ini") +
                                                       "\nMW_SpoolBufferSize=16\nHT_ThreadNum=2\n");
  // A relative log folder is taken from the current folder.
  kolo_test::WriteFile(File("kolo.ini"), "OR=/var/old\n");
  ASSERT_TRUE(kolo_print::WriteHostIni(File("kolo.ini"), File("host.ini"), Settings(0, -1, "logs/a"), &error))
      << error;
  EXPECT_EQ(kolo_test::ReadFile(File("host.ini")), "// Written by kolo-print from " + File("kolo.ini") + "\nOR=" +
                                                       (std::filesystem::current_path() / "logs/a").string() + "\n");
}

TEST_F(HostIniTest, RefusesWhatTheCoreCouldNotRead) {
  std::string error;
  EXPECT_FALSE(kolo_print::WriteHostIni(File("none.ini"), File("host.ini"), Settings(4, -1), &error));
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
  // A path the core would cut at 259 characters.
  kolo_test::WriteFile(File("kolo.ini"), "PM=./" + std::string(260, 'a') + "\n");
  EXPECT_FALSE(kolo_print::WriteHostIni(File("kolo.ini"), File("host.ini"), Settings(4, -1), &error));
  EXPECT_NE(error.find("longer than 259"), std::string::npos) << error;
  // The sample is readable again, so only the missing output folder can make this call fail;
  // WriteHostIni does not create it.
  kolo_test::WriteFile(File("kolo.ini"), "PM=./s4.pmi\n");
  EXPECT_FALSE(kolo_print::WriteHostIni(File("kolo.ini"), File("no/such/folder/host.ini"), Settings(4, -1), &error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

// The folder is made in $TMPDIR for this user alone, and goes with what it
// holds.
TEST_F(HostIniTest, ThePrivateFolderIsRemovedWithItsFiles) {
  namespace fs = std::filesystem;
  fs::create_directories(File("tmp"));
  const char* old = std::getenv("TMPDIR");
  // Copied before setenv, which may invalidate the pointer getenv returned; afterwards the pointer
  // is only tested for null.
  const std::string saved = old != nullptr ? old : "";
  setenv("TMPDIR", File("tmp").c_str(), 1);
  std::string path;
  {
    // The inner block ends the folder's lifetime before the checks below, so its path is copied
    // out first.
    kolo_print::PrivateFolder folder;
    std::string error;
    ASSERT_TRUE(folder.Make(&error)) << error;
    path = folder.Path();
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(File("tmp")));
    // An exact match with owner_all (0700) also proves that group and others have no rights.
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_all);
    // With a file inside, removing the folder has to take its contents too.
    kolo_test::WriteFile(path + "/kolo.ini", "PM=./s4.pmi\n");
  }
  // An unset TMPDIR is unset again rather than left empty, because the environment is shared by
  // the whole process.
  if (old != nullptr)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::is_empty(File("tmp")));
}

}  // namespace
