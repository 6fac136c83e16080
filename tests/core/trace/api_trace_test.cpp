// The call trace and the band dumps of an instance of s4 whose job
// controller is built from test doubles: the trace of one job through every
// traced export, byte for byte with pointers masked; the values and null
// arrays of the entries; the page and repeat numbers in the dump names with
// and without the trace; and the band dumps of both band forms.
//
// Creation tries the default debug folders first, so these tests hold the
// resource lock kolo_default_dirs and skip when the folders exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <numeric>
#include <regex>
#include <string>
#include <vector>

#include "common/file.h"
#include "core/api/api_instance.h"
#include "core/job/job_ctrl_dependencies.h"
#include "kolo/kolocore.h"
#include "tests/core/job_ctrl_doubles.h"
#include "tests/core/s4_fixture.h"
#include "tests/support/ini_writer.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kolo_test::IniWriter;
using kolo_test::ReadFile;
using kolo_test::TestPage;

constexpr int32_t kBrightness = 601;   // public id of 0x601, a scalar from -50 to 50
constexpr int32_t kVersionText = 1302; // public id of 0x12E, the version text
constexpr int32_t kInkSetAll = 1786;   // public id of 0x312, a read-only list
constexpr int32_t kBits = 2568;        // public id of 0x620
constexpr int32_t kJobText = 2302;     // public id of 0x516, a text

int32_t SpoolBytes(void*, const unsigned char*, int32_t) { return 1; }
KOLO_SPOOL_PROC Spool() { return reinterpret_cast<KOLO_SPOOL_PROC>(&SpoolBytes); }

// Pointers differ from run to run: their hex digits become "PTR".
std::string Masked(const std::string& text) {
  static const std::regex pointer(R"(((p_bits|pp_bits\[\d+\]|pp_data\[\d+\]|\t\t\t\t \[\d+\]) = )[0-9A-F]+\n)");
  return std::regex_replace(text, pointer, "$1PTR\n");
}

class ApiTraceTest : public kolo_test::TempDirTest {
 protected:
  void SetUp() override {
    if (IsDirectory("/tmp/kololog") || IsDirectory("/tmp/koloimg")) GTEST_SKIP() << "the default debug folders exist";
    log_dir_ = File("log");
    fs::create_directory(log_dir_);
    const JobCtrlDependencies deps = kolo_test::FakeDependencies(script_);
    SetCreationJobCtrlDependencies(&deps);
  }
  void TearDown() override {
    if (handle_) KOLO_DeleteInstance(handle_);
    SetCreationJobCtrlDependencies(nullptr);
  }

  // An instance whose logger starts at `level` (a marker file of that name).
  void Create(int32_t level) {
    kolo_test::WriteFile(log_dir_ + "/" + std::to_string(level), "");
    ini_ = IniWriter().Key("PM", kolo_test::S4PmiPath()).Key("OR", log_dir_).Save(File("kolo.ini"));
    ASSERT_EQ(KOLO_CreateInstance2(&handle_, ini_.c_str(), 0, Spool(), nullptr), KOLO_OK);
  }
  CApiInstance& Api() { return *CApiInstance::FromHandle(handle_); }
  std::string Trace() const {
    const std::string path = CApiInstance::FromHandle(handle_)->TraceLog().Path(CApiTraceLog::kPathApiLog);
    return kolo_test::Exists(path) ? Masked(ReadFile(path)) : "";
  }
  // The trace written since the last call of this.
  std::string NewTrace() {
    const std::string all = Trace();
    const std::string added = all.substr(std::min(seen_, all.size()));
    seen_ = all.size();
    return added;
  }
  KOLO_RESULT StartPage(TestPage& page) {
    return KOLO_StartPage(handle_, &page.base, static_cast<int32_t>(page.images.size()), page.images.data(),
                          static_cast<int32_t>(page.convs.size()), page.convs.data());
  }
  // A band of `lines` lines of RGB, interleaved; the bytes sent are kept.
  KOLO_RESULT BandOut(int32_t top, int32_t lines, uint8_t seed) {
    std::vector<uint8_t> pixels(static_cast<size_t>(300 * lines));
    std::iota(pixels.begin(), pixels.end(), seed);
    sent_.insert(sent_.end(), pixels.begin(), pixels.end());
    const AREA_INFO area{RECT_INFO{0, top, 100, top + lines}, RECT_INFO{-1, -1, -1, -1}};
    const BANDBMP_INFO bitmap{pixels.data(), 300, 0};
    return KOLO_BandOut(handle_, 1, &area, 1, &bitmap);
  }
  std::string DumpPrefix() { return Api().TraceLog().Path(CApiTraceLog::kPathBandDump); }

  std::shared_ptr<kolo_test::PartsScript> script_ = std::make_shared<kolo_test::PartsScript>();
  std::string log_dir_;
  std::string ini_;
  KOLOHANDLE handle_ = nullptr;
  size_t seen_ = 0;
  std::vector<uint8_t> sent_;
};

// One job through every traced export: the entry texts and return codes
// (the whole status code, its data-file detail included).
TEST_F(ApiTraceTest, EveryExportOfAJob) {
  Create(1);
  EXPECT_EQ(NewTrace(), "[CreateInstance2]\n\t p_ini_filepath = " + ini_ + "\n\t spool_func_type = 0\n" +
                            "\t return_code = 0h(0)\n\n");
  int32_t count = 0;
  EXPECT_EQ(KOLO_EnumPmIndex(handle_, nullptr, &count), KOLO_ERR_BUFFER);
  int32_t indexes[8] = {};
  ASSERT_LE(count, 8);
  EXPECT_EQ(KOLO_EnumPmIndex(handle_, indexes, &count), KOLO_OK);
  int32_t ids[2] = {};
  count = 2;
  EXPECT_EQ(KOLO_EnumPmInfoID(handle_, ids, &count), KOLO_ERR_BUFFER);  // s4 lists more
  int32_t bits[1] = {};
  count = 1;
  EXPECT_EQ(KOLO_GetPmInfoValue(handle_, 2, kBits, bits, &count), KOLO_OK);
  EXPECT_EQ(NewTrace(),
            "[KOLO_EnumPmIndex]\n\t p_pm_index = NULL\n\t return_code = 2603100h(39858432)\n\n"
            "[KOLO_EnumPmIndex]\n\t p_data_num = 4\n\t p_pm_index[0] = 1\n\t p_pm_index[1] = 2\n"
            "\t p_pm_index[2] = 3\n\t p_pm_index[3] = 4\n\t return_code = 0h(0)\n\n"
            "[KOLO_EnumPmInfoID]\n\t p_data_num = 20\n\t return_code = 2603100h(39858432)\n\n"
            "[KOLO_GetPmInfoValue]\n\t pmindex = 2\n\t param_id = 2568\n\t p_data_num = 1\n"
            "\t p_value[0] = 1\n\t return_code = 0h(0)\n\n");

  const int32_t five = 5;
  EXPECT_EQ(KOLO_SetValue(handle_, kBrightness, &five, 1), KOLO_OK);
  int32_t value = 0;
  count = 1;
  EXPECT_EQ(KOLO_GetValue(handle_, kBrightness, &value, &count), KOLO_OK);
  char text[16] = {};
  count = sizeof(text);
  EXPECT_EQ(KOLO_GetValue(handle_, kVersionText, text, &count), KOLO_OK);
  EXPECT_EQ(NewTrace(),
            "[KOLO_SetValue]\n\t param_id = 601\n\t value_num = 1\n\t p_value = 5 \n\t return_code = 0h(0)\n\n"
            "[KOLO_GetValue]\n\t param_id = 601\n\t p_value_num = 1\n\t p_value = 5 \n\t return_code = 0h(0)\n\n"
            "[KOLO_GetValue]\n\t param_id = 1302\n\t p_value_num = 11\n\t p_value = 2.0.1.8444\n"
            "\t return_code = 0h(0)\n\n");

  ASSERT_EQ(KOLO_StartJob(handle_), KOLO_OK);
  ASSERT_EQ(KOLO_StartRepeatMode(handle_), KOLO_OK);
  TestPage page = TestPage::Rgb(100, 50);
  const int32_t levels[] = {50, 60};
  KOLO_CUSTOM_PARAM custom{624, 2, const_cast<int32_t*>(levels)};
  page.convs[0].custom_param_num = 1;
  page.convs[0].p_custom_param = &custom;
  ASSERT_EQ(StartPage(page), KOLO_OK) << Api().TraceLog().GetLastErrorText();
  EXPECT_EQ(NewTrace(),
            "[KOLO_StartJob]\n\t return_code = 0h(0)\n\n"
            "[KOLO_StartRepeatMode]\n\t return_code = 0h(0)\n\n"
            "[KOLO_StartPage]\n"
            "\t p_base_info\n\t\t paper_size_id = 0\n\t\t paper_size_x = 1000\n\t\t paper_size_y = 1000\n"
            "\t\t out_group_info_num = 0\n\t\t p_out_group_info = NULL\n"
            "\t\t color_conv_ch_info_num = 0\n\t\t p_color_conv_ch_info = NULL\n"
            "\t image_info_num = 1\n\t p_image_info\n\t\t [0]\n"
            "\t\t\t image_res_x = 720\n\t\t\t image_res_y = 720\n\t\t\t image_size_x = 100\n"
            "\t\t\t image_size_y = 50\n\t\t\t data_type = 1\n\t\t\t data_ch_num = 1\n"
            "\t\t\t data_ch_code = 50 \n\t\t\t bytes_for_next_pixel = 3\n"
            "\t conv_info_num = 1\n\t p_conv_info\n\t\t [0]\n\t\t\t image_index = 0\n\t\t\t out_ink_num = 1\n"
            "\t\t\t p_out_ink_code = 100 \n\t\t\t color_reproduction = 0\n\t\t\t custom_param_num =  1\n"
            "\t\t\t p_custom_param[0]\n\t\t\t\t id =  624\n\t\t\t\t num = 2\n\t\t\t\t the_value = 50 60 \n"
            "\t return_code = 0h(0)\n\n");

  ASSERT_EQ(BandOut(0, 2, 0), KOLO_OK);
  std::vector<uint8_t> r(100), g(100), b(100);
  uint8_t* planes[3] = {r.data(), g.data(), b.data()};
  const AREA_INFO area{RECT_INFO{0, 2, 100, 3}, RECT_INFO{0, 0, 100, 1}};
  const BANDBMP_INFO2 bitmap{planes, 100, 0};
  ASSERT_EQ(KOLO_BandOut2(handle_, 1, &area, 1, &bitmap, 0), KOLO_OK);
  ASSERT_EQ(KOLO_HtBandOutIA(handle_, 1, &area, 1, &bitmap, 0), KOLO_OK);
  ASSERT_EQ(KOLO_EndPage(handle_, 0), KOLO_OK);
  ASSERT_EQ(KOLO_DoRepeat(handle_), KOLO_OK);
  ASSERT_EQ(KOLO_EndRepeatMode(handle_), KOLO_OK);
  ASSERT_EQ(KOLO_EndJob(handle_), KOLO_OK);
  // The untraced exports leave nothing.
  EXPECT_EQ(KOLO_GetErrDetails(handle_, nullptr, nullptr, nullptr), KOLO_OK);
  count = 1;
  EXPECT_EQ(KOLO_PrvGetValue(handle_, 0x601, &value, &count), KOLO_OK);
  EXPECT_EQ(NewTrace(),
            "[KOLO_BandOut]\n\t p_area_info[0]\n\t\t band_rect0 = {(0,0),(100,2)}\n"
            "\t\t clip_rect0 = {(-1,-1),(-1,-1)}\n\t p_bandbmp_info\n\t\t [0]\n\t\t\t p_bits = PTR\n"
            "\t\t\t bytes_for_next_line = 300\n\t\t\t area_info_index = 0\n\t return_code = 0h(0)\n\n"
            "[KOLO_BandOut2]\n\t p_area_info[0]\n\t\t band_rect0 = {(0,2),(100,3)}\n"
            "\t\t clip_rect0 = {(0,0),(100,1)}\n\t p_bandbmp_info\n\t\t [0]\n\t\t\t pp_bits\n"
            "\t\t\t\t [0] = PTR\n\t\t\t\t [1] = PTR\n\t\t\t\t [2] = PTR\n"
            "\t\t\t bytes_for_next_line = 100\n\t\t\t area_info_index = 0\n\t return_code = 0h(0)\n\n"
            "[KOLO_HtBandOutIA]\n\t return_code = 0h(0)\n\n"
            "[KOLO_EndPage]\n\t terminate = 0\n\t return_code = 0h(0)\n\n"
            "[KOLO_DoRepeat]\n\t return_code = 0h(0)\n\n"
            "[KOLO_EndRepeatMode]\n\t return_code = 0h(0)\n\n"
            "[KOLO_EndJob]\n\t return_code = 0h(0)\n\n");

  const std::string path = Api().TraceLog().Path(CApiTraceLog::kPathApiLog);
  ASSERT_EQ(KOLO_DeleteInstance(handle_), KOLO_OK);
  handle_ = nullptr;
  EXPECT_EQ(Masked(ReadFile(path)).substr(seen_), "[KOLO_DeleteInstance]\n\t return_code = 0h(0)\n\n");

  // The first form of creation.
  ASSERT_EQ(KOLO_CreateInstance(&handle_, ini_.c_str(), Spool(), nullptr), KOLO_OK);
  seen_ = 0;
  EXPECT_EQ(NewTrace(), "[KOLO_CreateInstance]\n\t p_ini_filepath = " + ini_ + "\n\t return_code = 0h(0)\n\n");
}

// Values beyond 160 are cut with a line that says so; arrays the host left
// null are named; a refused call is traced with its code.
TEST_F(ApiTraceTest, LongValuesNullArraysAndRefusals) {
  Create(1);
  NewTrace();
  std::vector<int32_t> many(200);
  std::iota(many.begin(), many.end(), 0);
  EXPECT_EQ(KOLO_SetValue(handle_, kInkSetAll, many.data(), 200), KOLO_ERR_PARAM_OUTRANGE);
  std::string values = "\t p_value = ";
  for (int32_t i = 0; i < 160; ++i) {
    if (i > 0 && i % 16 == 0) values += "\n\t\t\t ";
    values += std::to_string(i) + " ";
  }
  EXPECT_EQ(NewTrace(), "[KOLO_SetValue]\n\t param_id = 1786\n\t value_num = 200\n" + values +
                            "\n\t\t\t ...(more data exist)\n\t return_code = 3000000h(50331648)\n\n");

  // A text is shown up to the count given, NUL or not; the host's buffer
  // holds exactly that much here.
  const std::vector<char> abc = {'a', 'b', 'c'};
  EXPECT_EQ(KOLO_SetValue(handle_, kJobText, abc.data(), 3), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(NewTrace(), "[KOLO_SetValue]\n\t param_id = 2302\n\t value_num = 3\n\t p_value = abc\n"
                        "\t return_code = 3000000h(50331648)\n\n");

  // An id that does not convert writes no value entry.
  EXPECT_EQ(KOLO_SetValue(handle_, 4242, many.data(), 1), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(NewTrace(), "\t return_code = 3000000h(50331648)\n\n");

  int32_t count = 0;
  EXPECT_EQ(KOLO_GetValue(handle_, kBrightness, nullptr, nullptr), KOLO_ERR_PARAM_NOT_SUPPORT);
  EXPECT_EQ(KOLO_GetValue(handle_, kBrightness, many.data(), nullptr), KOLO_ERR_PARAM_NOT_SUPPORT);
  EXPECT_EQ(KOLO_EnumPmInfoID(handle_, many.data(), nullptr), KOLO_ERR_PARAM_NOT_SUPPORT);
  EXPECT_EQ(KOLO_GetPmInfoValue(handle_, 1, kBits, nullptr, &count), KOLO_ERR_BUFFER);
  ASSERT_EQ(KOLO_StartJob(handle_), KOLO_OK);
  EXPECT_EQ(KOLO_StartPage(handle_, nullptr, 0, nullptr, 0, nullptr), KOLO_ERR_PARAM_NOT_SUPPORT);
  EXPECT_EQ(KOLO_BandOut(handle_, 1, nullptr, 1, nullptr), KOLO_ERR_SEQUENCE);
  EXPECT_EQ(NewTrace(),
            "[KOLO_GetValue]\n\t param_id = 601\n\t p_value_num = NULL\n\t p_value = NULL\n"
            "\t return_code = 4000000h(67108864)\n\n"
            "[KOLO_GetValue]\n\t param_id = 601\n\t p_value_num = NULL\n\t return_code = 4000000h(67108864)\n\n"
            "[KOLO_EnumPmInfoID]\n\t p_data_num = NULL\n\t return_code = 4000000h(67108864)\n\n"
            "[KOLO_GetPmInfoValue]\n\t pmindex = 1\n\t param_id = 2568\n\t p_value = NULL\n"
            "\t return_code = 2603100h(39858432)\n\n"
            "[KOLO_StartJob]\n\t return_code = 0h(0)\n\n"
            "[KOLO_StartPage]\n\t p_base_info == NULL\n\t p_image_info = NULL\n\t p_conv_info == NULL\n"
            "\t return_code = 4000000h(67108864)\n\n"
            "[KOLO_BandOut]\n\t p_area_info == NULL\n\t p_bandbmp_info == NULL\n"
            "\t return_code = 1000000h(16777216)\n\n");
}

// Dumps are named by page and repeat numbers, which count with or without
// the trace: page 1, then in repeat mode page 2 with repeats 1, 2 and 3,
// then page 3. Each band file holds the page's bands as the host sent them.
TEST_F(ApiTraceTest, DumpNamesCountPagesAndRepeats) {
  for (int32_t level : {2, 3}) {
    SCOPED_TRACE(level);
    fs::remove_all(log_dir_);
    fs::create_directory(log_dir_);
    Create(level);
    ASSERT_EQ(KOLO_StartJob(handle_), KOLO_OK);
    const std::vector<std::string> names = {"_p1_i0.dat", "_p2_r1_i0.dat", "_p2_r2_i0.dat", "_p2_r3_i0.dat",
                                            "_p3_i0.dat"};
    for (size_t n = 0; n < names.size(); ++n) {
      if (n == 1) {
        ASSERT_EQ(KOLO_StartRepeatMode(handle_), KOLO_OK);
      } else if (n == 2 || n == 3) {
        ASSERT_EQ(KOLO_DoRepeat(handle_), KOLO_OK);
      } else if (n == 4) {
        ASSERT_EQ(KOLO_EndRepeatMode(handle_), KOLO_OK);
      }
      TestPage page = TestPage::Rgb(100, 50);
      ASSERT_EQ(StartPage(page), KOLO_OK);
      sent_.clear();
      ASSERT_EQ(BandOut(0, 3, static_cast<uint8_t>(n)), KOLO_OK);
      ASSERT_EQ(BandOut(3, 2, static_cast<uint8_t>(n + 7)), KOLO_OK);
      ASSERT_EQ(KOLO_EndPage(handle_, 0), KOLO_OK);
      const std::string dump = ReadFile(DumpPrefix() + names[n]);
      EXPECT_EQ(dump, std::string(sent_.begin(), sent_.end())) << names[n];
    }
    EXPECT_EQ(kolo_test::Exists(Api().TraceLog().Path(CApiTraceLog::kPathApiLog)), level == 3);
    ASSERT_EQ(KOLO_EndJob(handle_), KOLO_OK);
    ASSERT_EQ(KOLO_DeleteInstance(handle_), KOLO_OK);
    handle_ = nullptr;
  }
}

// A planar band dumps each plane on its own when the image's pixels are
// planes, and a band refused before the job controller's checks passed
// dumps nothing.
TEST_F(ApiTraceTest, PlanarBandsDumpTheirPlanes) {
  Create(2);
  ASSERT_EQ(KOLO_StartJob(handle_), KOLO_OK);
  TestPage page = TestPage::Rgb(100, 50);
  page.images[0].bytes_for_next_pixel = 1;
  ASSERT_EQ(StartPage(page), KOLO_OK) << Api().TraceLog().GetLastErrorText();
  std::vector<std::vector<uint8_t>> planes(3);
  uint8_t* pointers[3];
  for (int32_t c = 0; c < 3; ++c) {
    planes[c].assign(2 * 120, static_cast<uint8_t>(c + 1));
    pointers[c] = planes[c].data();
  }
  const BANDBMP_INFO2 bitmap{pointers, 120, 0};
  const AREA_INFO bad{RECT_INFO{0, 0, 100, 2}, RECT_INFO{0, 0, 101, 2}};
  EXPECT_EQ(KOLO_BandOut2(handle_, 1, &bad, 1, &bitmap, 0), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_FALSE(kolo_test::Exists(DumpPrefix() + "_p1_i0_c0.dat"));
  const AREA_INFO area{RECT_INFO{0, 0, 100, 2}, RECT_INFO{-1, -1, -1, -1}};
  ASSERT_EQ(KOLO_BandOut2(handle_, 1, &area, 1, &bitmap, 0), KOLO_OK);
  for (int32_t c = 0; c < 3; ++c)
    EXPECT_EQ(ReadFile(DumpPrefix() + "_p1_i0_c" + std::to_string(c) + ".dat"), std::string(240, static_cast<char>(c + 1)));
  EXPECT_FALSE(kolo_test::Exists(DumpPrefix() + "_p1_i0_c3.dat"));  // no fourth plane
  EXPECT_FALSE(kolo_test::Exists(DumpPrefix() + "_p1_i0.dat"));
}

}  // namespace
