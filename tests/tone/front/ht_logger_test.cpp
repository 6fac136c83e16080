// The halftone call trace: the lines of a short sequence of calls, byte for
// byte (pointers masked), the file numbering, the binary dumps, the list
// bounds, and silence without level bit 4.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "common/logger.h"
#include "tests/support/temp_dir.h"
#include "tests/tone/front/htif_test_support.h"
#include "tone/front/ht_interface.h"
#include "tone/front/ht_param_ids.h"
#include "tone/front/htif_exports.h"

namespace {

using htif_test::BindFake;
using htif_test::Engine;
using htif_test::Page;
using htif_test::Setup;
using htif_test::Store;

// Runs the HTIF calls with a real CLogger that writes into a temporary folder, then reads back the
// trace files and compares their text. A test adds the trace level before its first Initialize,
// because the trace begins with that call. The fixture's Initialize collects each handle and
// TearDown terminates them, so a test that ends its own instance must empty the list.
const std::vector<int32_t> kInks = {200, 201, 202, 203};

// Addresses differ from run to run.
std::string MaskPointers(const std::string& text) {
  // Five or more lower-case hex digits followed by h count as an address. Short codes such as 0h
  // or 4h stay readable and are still compared; an address with fewer digits would not be masked.
  static const std::regex pointer("\\b[0-9a-f]{5,}h\\b");
  return std::regex_replace(text, pointer, "PTR");
}

class HtTrace : public kolo_test::TempDirTest {
 protected:
  void SetUp() override {
    BindFake(true, Setup::kStandard);
    htif_test::FillHalftoneSettings(&store);
    store.SetInts(ht_param::kInputSet, kInks);
    store.SetInts(ht_param::kOutInkSetAll, kInks);
    auto folder = Dir().PathBuffer();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without an
    // open logger.
    ASSERT_EQ(logger.Open(folder.data()), 1);
  }
  void TearDown() override {
    // Termination still writes to the trace, so it happens here, while the logger member exists
    // and the fake engine is bound.
    for (void* h : handles) EXPECT_EQ(HTIF_Terminate(h, 0), KOLO_OK);
    BindFake(false);
  }
  void* Initialize(Page& page) {
    HTIF_INIT_PARAM& init = page.Init();
    init.p_logger = &logger;
    void* handle = nullptr;
    EXPECT_EQ(HTIF_Initialize(&handle, &init), KOLO_OK);
    handles.push_back(handle);
    return handle;
  }
  std::string Trace(int32_t n) const {
    const std::string path = std::string(logger.FilePrefix()) + "API_HT" + std::to_string(n) + ".log";
    // A file that doesn't exist reads as empty text, which lets a test check that a number was not
    // taken.
    return kolo_test::Exists(path) ? kolo_test::ReadFile(path) : "";
  }
  std::vector<std::string> Files() const { return kolo_test::ListDir(Dir().Path()); }

  Store store;
  CLogger logger;
  std::vector<void*> handles;
};

TEST_F(HtTrace, LinesOfAShortSequence) {
  logger.AddLevel(CHtLogger::kTraceLevel);
  store.SetBytes(ht_param::kCalibTable, {4, 0, 0, 0});
  Page page(&store, KOLO_DATA_TYPE_INK_DIRECT, kInks, 4, 8, kInks);
  void* h = Initialize(page);
  ASSERT_NE(h, nullptr);
  // The test ends the instance itself to get the closing lines into the trace. Without this
  // TearDown would terminate the same handle again.
  handles.clear();

  int32_t size = 0;
  EXPECT_EQ(HTIF_GetInkBufferSize(h, &size, 1, 0), KOLO_OK);
  EXPECT_EQ(HTIF_StartPage(h, nullptr), KOLO_OK);
  htif_test::Band band(2, 8, 4, 4);
  // Four inks on two lines, with eight pixels at 2 bits filling two bytes a line, need 16 bytes.
  // The trace agrees: a line size of 8 for all inks, times two lines.
  std::vector<uint8_t> out(4 * 2 * 2);
  HTIF_DO_OUTPUT output = {};
  output.outputData = out.data();
  EXPECT_EQ(HTIF_DoHalftone(h, &band.param, &output), KOLO_OK);
  int32_t ink_num = 0;
  unsigned char* order = nullptr;
  EXPECT_EQ(HTIF_GetInkOrder(h, &ink_num, &order), KOLO_OK);
  EXPECT_EQ(HTIF_Terminate(h, 0), KOLO_OK);

  // Engine calls are indented one tab deeper than the HTIF call that makes them, and each tab,
  // space and spelling counts in the comparison. The return code 4 of QCE_GetOutputColorOrder is
  // the number of inks, not an error. Shutdown runs the set-up backwards: the job ends, then the
  // engine is deleted, and the resource goes last.
  const std::string expected =
      "[HTIF_Initialize]\n"
      "\t initParam\n"
      "\t\t ht_conv_index = 0\n"
      "\t\t ht_input_img_is_white = 0\n"
      "\t\t cmm_subtype_proper = 0\n"
      "\t\t ht_mode = 3\n"
      "\tLOG:InitializeResource()\n"
      "\tLOG:CResourceBase was created\n\n"
      "\t[QCE_GetDefaultValue]\n"
      "\t\t return_code = 0h(0)\n\n"
      "\tLOG:QCE Dual Initialize Check : 0\n\n"
      "\tLOG:CreateInstance()\n\n"
      "\t[QCE_CreateInstanceEx]\n"
      "\t\t\t image\n"
      "\t\t\t\t input_type = 104, element_size = 1, pixel_offset = 4, intent_offset = 0, h_size_max = 8\n"
      "\t\t\t halftone\n"
      "\t\t\t\t output_type = 1, media_type = 0, intent_type = 0, cm_sub_type = 0, ht_type = 3\n"
      "\t\t\t\t h_resolution = 720, v_resolution = 720, bit_per_color = 2, ht_sub_type = 0, h_expansion = 1,"
      " v_expansion = 1\n"
      "\t\t\t option\n"
      "\t\t\t color_adj\n"
      "\t\t\t\t gamma = -1, brightness = 0, saturation = 0, r_strength = 0, g_strength = 0, b_strength = 0\n"
      "\t\t\t abwp_adj\n"
      "\t\t\t\t circle_x = 0, circle_y = 0, mono_gamma = 220, mono_brightness = 0, mono_contrast = 0,"
      " shadow_tonality = 0, highlight_tonality = 0, max_od = 0, highlight_point = 0\n"
      "\t\t\t\t printer_id = NULL\n"
      "\t\t\t\t calib_table = { 4, 0, 0, 0... }\n"
      "\t\t\t\t multi_duty = { 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024 }\n"
      "\t\t\t\t user_spec_color = NULL\n"
      "\t\t\t\t clear_flag = 0, intchg_intent_type = -1, intchg_clear_flag = -1\n"
      "\t\t\t mode = 1\n"
      "\t\t return_code = 0h(0)\n\n"
      "\t[QCE_StartJob]\n"
      "\t\t return_code = 0h(0)\n\n"
      "\t[QCE_GetOutputColorOrder]\n"
      "\t\t  buffer = { 1, 2, 3, 0 }\n"
      "\t\t return_code = 4h(4)\n\n"
      "\t[QCE_GetDoubleGamma]\n"
      "\t\t dg_lut0 = { 100 }\n"
      "\t\t dg_lut255 = { 100 }\n"
      "\t\t dg_sml0 = { 100, 100, 100, 100 }\n"
      "\t\t dg_sml255 = { 100, 100, 100, 100 }\n"
      "\t\t return_code = 0h(0)\n\n"
      "\t return_code = 0h(0)\n\n"
      "[HTIF_GetInkBufferSize]\n"
      "\t Line = 1\n"
      "\t UseInkNum = 0\n"
      "\t pSize = 64\n"
      "\t return_code = 0h(0)\n\n"
      "[HTIF_StartPage]\n"
      "\t switch_pos = NULL\n"
      "\t[QCE_StartPage]\n"
      "\t\t ht_switch = NULL\n"
      "\t\t return_code = 0h(0)\n\n"
      "\t return_code = 0h(0)\n\n"
      "[HTIF_DoHalftone]\n"
      "\t pDoParam\n"
      "\t\t inputChNum = 4, inputData = { PTR, PTR, PTR, PTR }\n"
      "\t\t bpl = 32, h_data_size = 0, width = 8, height = 2, yExpand = 1, xOffset = 0, yOffset = 0\n"
      "\t\t clipRect = { 0, 0, 8, 2 }, ccc_yOffset = 0\n"
      "\t[QCE_Halftone]\n"
      "\t\t input_buffer = { PTR, PTR, PTR, PTR, PTR, PTR, PTR, PTR }\n"
      "\t\t intent_data = { PTR, PTR }\n"
      "\t\t output_buffer = { PTR, PTR, PTR, PTR, PTR, PTR, PTR, PTR }\n"
      "\t\t generate_flag = NULL, h_size = 8, h_offset = 0, v_size = 2, v_position = 0\n"
      "\t\t return_code = 0h(0)\n\n"
      "\t pDoOutoput\n"
      "\t\t outputData = PTR, bufferHeight = 2, inkOffset = 4\n"
      "\t\t vPos = 0, outputLineNum = 2, outputHeadNum = 1, outputLineSize = 8\n"
      "\t\t inkNum = 4 , inkCode = { 200, 201, 202, 203 }\n"
      "\t return_code = 0h(0)\n\n"
      "[HTIF_GetInkOrder]\n"
      "\t pInkNum = 4\n"
      "\t ppInkOrder = { 1, 2, 3, 0 }\n"
      "\t return_code = 0h(0)\n\n"
      "[HTIF_Terminate]\n"
      "\tLOG:DeleteInstance()\n\n"
      "\t[QCE_EndJob]\n"
      "\t\t return_code = 0h(0)\n\n"
      "\t[QCE_DeleteInstance]\n"
      "\t\t return\n\n"
      "\tLOG:DeleteResource()\n"
      "\t return\n\n";
  EXPECT_EQ(MaskPointers(Trace(1)), expected);

  // The calibration table also lies beside the trace, as it was given.
  const std::string dump = std::string(logger.FilePrefix()) + "API_HT1_CB.bin";
  ASSERT_TRUE(kolo_test::Exists(dump));
  // The length is given because the text contains zero bytes; without it the string would end
  // after the first byte.
  EXPECT_EQ(kolo_test::ReadFile(dump), std::string("\x04\0\0\0", 4));
}

TEST_F(HtTrace, NothingWithoutLevelBitFour) {
  // Both blocks would leave a dump file beside an active trace, so the check of the folder covers
  // the dumps as well as the trace file.
  store.SetBytes(ht_param::kCalibTable, {4, 0, 0, 0});
  store.SetBytes(ht_param::kSpotColorTable, {1, 0, 1, 0, 5});
  Page page(&store, KOLO_DATA_TYPE_RGB, {0, 1, 2, 3}, 3, 8, kInks);
  void* h = Initialize(page);
  ASSERT_NE(h, nullptr);
  int32_t lines = 0;
  EXPECT_EQ(HTIF_GetProcessLine(h, &lines), KOLO_OK);
  // Calls that aren't traced must not leave a nesting level behind either.
  EXPECT_EQ(static_cast<CHtInterface*>(h)->Trace().Depth(), 0);
  // The error log is the only file the logger keeps there, and only once
  // something fails.
  for (const std::string& name : Files()) EXPECT_EQ(name.find("API_HT"), std::string::npos) << name;
}

TEST_F(HtTrace, EachInstanceTakesTheNextFreeNumber) {
  logger.AddLevel(CHtLogger::kTraceLevel);
  Page page(&store, KOLO_DATA_TYPE_INK_DIRECT, kInks, 4, 8, kInks);
  void* first = Initialize(page);
  void* second = Initialize(page);
  // The first instance keeps its file when initialised again.
  ASSERT_EQ(HTIF_Initialize(&first, &page.Init()), KOLO_OK);
  ASSERT_EQ(first, handles[0]);
  EXPECT_EQ(static_cast<CHtInterface*>(second)->Trace().TracePath(),
            std::string(logger.FilePrefix()) + "API_HT2.log");
  EXPECT_EQ(static_cast<CHtInterface*>(first)->Trace().TracePath(),
            std::string(logger.FilePrefix()) + "API_HT1.log");
  EXPECT_NE(Trace(1).find("[HTIF_Initialize]"), std::string::npos);
  EXPECT_NE(Trace(2).find("[HTIF_Initialize]"), std::string::npos);
  EXPECT_EQ(Trace(3), "");
}

// The option blocks and the reduction table are traced no further than the
// bytes they hold, and a failing engine call shows the engine's last error.
TEST_F(HtTrace, BlocksTracedWithinTheirBytes) {
  logger.AddLevel(CHtLogger::kTraceLevel);
  store.SetBytes(ht_param::kPrinterId, {0x20, 1, 'A'});
  store.SetBytes(ht_param::kSpotColorTable, {1, 0, 2, 0, 7, 8});
  // The engine fails on creation, yet the option blocks are traced and dumped before that, so they
  // can be checked without a working instance. The fixture's Initialize expects success, hence the
  // direct call.
  Engine().create_result = 20005;
  Page page(&store, KOLO_DATA_TYPE_RGB, {0, 1, 2, 3}, 3, 8, kInks);
  HTIF_INIT_PARAM& init = page.Init();
  init.p_logger = &logger;
  void* h = nullptr;
  EXPECT_EQ(HTIF_Initialize(&h, &init), KOLO_ERR_INTERNAL | KOLO_CAT_HALFTONE | 20005u);
  const std::string trace = Trace(1);
  EXPECT_NE(trace.find("\t\t\t\t printer_id = { 32, 1 }\n"), std::string::npos) << trace;
  // Six bytes hold one integer of the five the trace shows at most.
  EXPECT_NE(trace.find("\t\t\t\t user_spec_color = { 131073... }\n"), std::string::npos) << trace;
  // The engine's code and its last error each appear in hex and decimal: 4E25h is the 20005 set
  // above.
  EXPECT_NE(trace.find("\t\t return_code = 4E25h(20005):233Dh(9021)\n\n"), std::string::npos) << trace;
  EXPECT_EQ(kolo_test::ReadFile(std::string(logger.FilePrefix()) + "API_HT1_USC.bin"),
            std::string("\x01\0\x02\0\x07\x08", 6));

  // A reduction table of three bytes shows three.
  CHtLogger trace_only;
  trace_only.SetLogger(&logger);
  const uint8_t table[] = {1, 2, 3};
  QCE_W_PRINT_REDUCTION_INK reduction = {};
  reduction.dimension = 9;  // the colours hold four whatever it says
  reduction.reduction_table = table;
  // The record holds only a pointer to the table, so its size of 3 is passed separately and bounds
  // what is printed.
  trace_only.EnterSetValue(QCE_LUT_ADJUST_W_PRINT_REDUCTION_INK, &reduction, 3);
  trace_only.Leave(KOLO_OK);
  // No HTIF call encloses this one, so its first line starts without a tab. The path is asked from
  // the logger, since the failed set-up above has already used file 1.
  EXPECT_EQ(kolo_test::ReadFile(trace_only.TracePath()),
            "[QCE_SetValue]\n"
            "\t kind = QCE_LUT_ADJUST_W_PRINT_REDUCTION_INK\n"
            "\t value\n"
            "\t\t target_color = { 0, 0, 0, 0... }\n"
            "\t\t range_color = { 0, 0, 0, 0... }\n"
            "\t\t dimension = 9, reduction_color_idx = 0, reduction_white_idx = 0\n"
            "\t\t reduction_table = { 1, 2, 3... }\n"
            "\t return_code = 0h(0)\n\n");
}

}  // namespace
