#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/trace/api_trace_log.h"
#include "tests/support/temp_dir.h"

class ApiTraceLogTest : public kolo_test::TempDirTest {};

TEST_F(ApiTraceLogTest, NamesItsFilesAfterTheLoggerPrefix) {
  CApiTraceLog trace;
  for (int i = 0; i < CApiTraceLog::kPathCount; ++i)
    EXPECT_STREQ(trace.Path(static_cast<CApiTraceLog::TracePath>(i)), "");
  char missing[260] = {};
  std::strncpy(missing, File("missing").c_str(), sizeof(missing) - 1);
  EXPECT_EQ(trace.SetTraceFolder(missing), 0);
  EXPECT_STREQ(trace.Path(CApiTraceLog::kPathApiLog), "");

  auto folder = Dir().PathBuffer();
  ASSERT_EQ(trace.SetTraceFolder(folder.data()), 1);
  const std::string prefix = trace.GetLogger()->FilePrefix();
  EXPECT_EQ(prefix.rfind(Dir().Path() + "/KOLO_", 0), 0u) << prefix;
  const struct {
    CApiTraceLog::TracePath path;
    const char* suffix;
  } names[] = {
      {CApiTraceLog::kPathApiLog, "API.log"},          {CApiTraceLog::kPathHalftoneLog, "HTO.log"},
      {CApiTraceLog::kPathInkAmountLog, "IKO.log"},    {CApiTraceLog::kPathTableInfoLog, "TableInfo.log"},
      {CApiTraceLog::kPathBandDump, "IMG"},            {CApiTraceLog::kPathInkAmountDump, "IKO"},
      {CApiTraceLog::kPathHalftoneDump, "HTO"},
  };
  for (const auto& n : names) EXPECT_EQ(trace.Path(n.path), prefix + n.suffix);
  EXPECT_EQ(std::string(trace.GetLogger()->ErrorLogPath()), prefix + "ErrStrInfo.log");
  EXPECT_EQ(trace.IsLogLevel(1), 1);
  EXPECT_EQ(trace.IsLogLevel(2), 0);
  trace.AddLogLevel(2);
  EXPECT_EQ(trace.IsLogLevel(2), 1);

  trace.WriteError("failure\n");
  EXPECT_STREQ(trace.GetLastErrorText(), "failure\n");
  trace.ClearLastError();
  EXPECT_STREQ(trace.GetLastErrorText(), "");
  EXPECT_EQ(kolo_test::ReadFile(trace.GetLogger()->ErrorLogPath()), "failure\n");

  auto images = Dir().PathBuffer();
  EXPECT_EQ(trace.SetImageFolder(images.data()), 1);
  EXPECT_EQ(std::string(trace.GetImageDumpPrefix()).rfind(Dir().Path() + "//KOLO_", 0), 0u);
}
