// The INI file kolo-print writes for --threads and --ring: the settings
// first, the sample's settings they replace gone, relative paths made
// absolute from the sample's folder, everything else as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kolo-print/host_ini.h"
#include "tests/support/temp_dir.h"

namespace {

using kolo_test::TempDirTest;

class HostIniTest : public TempDirTest {};

TEST_F(HostIniTest, ResolvesPathsAndReplacesTheSettings) {
  std::filesystem::create_directories(File("res/s4"));
  kolo_test::WriteFile(File("res/s4/kolo.ini"),
                       "// sample\n"
                       "PM=./s4.pmi\r\n"
                       "HT_ThreadNum=2\n"
                       "HT=../../lib/libkolotone.so   // the library\n"
                       "CR = \"./my \"commands.comres\n"
                       "MW=/abs/libkoloweave.so\n"
                       "LogLevel=3\n"
                       "MW_SpoolBufferSize=64\n"
                       "[opt]\n"
                       "MR=./other.mwr\n");
  std::string error;
  ASSERT_TRUE(kolo_print::WriteHostIni(File("res/s4/kolo.ini"), File("out.prn.ini"), 8, 0, &error)) << error;
  const std::string& d = Dir().Path();
  EXPECT_EQ(kolo_test::ReadFile(File("out.prn.ini")),
            "// Written by kolo-print from " + File("res/s4/kolo.ini") + "\n"
            "HT_ThreadNum=8\n"
            "MW_SpoolBufferSize=0\n"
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
  ASSERT_TRUE(kolo_print::WriteHostIni(File("kolo.ini"), File("host.ini"), 0, 16, &error)) << error;
  EXPECT_EQ(kolo_test::ReadFile(File("host.ini")), "// Written by kolo-print from " + File("kolo.ini") +
                                                       "\nMW_SpoolBufferSize=16\nHT_ThreadNum=2\n");
}

TEST_F(HostIniTest, RefusesWhatTheCoreCouldNotRead) {
  std::string error;
  EXPECT_FALSE(kolo_print::WriteHostIni(File("none.ini"), File("host.ini"), 4, -1, &error));
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
  // A path the core would cut at 259 characters.
  kolo_test::WriteFile(File("kolo.ini"), "PM=./" + std::string(260, 'a') + "\n");
  EXPECT_FALSE(kolo_print::WriteHostIni(File("kolo.ini"), File("host.ini"), 4, -1, &error));
  EXPECT_NE(error.find("longer than 259"), std::string::npos) << error;
  kolo_test::WriteFile(File("kolo.ini"), "PM=./s4.pmi\n");
  EXPECT_FALSE(kolo_print::WriteHostIni(File("kolo.ini"), File("no/such/folder/host.ini"), 4, -1, &error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

}  // namespace
