/*
 * Calls the exported C functions and the call frame under them on instances that are put together
 * in code rather than created from an INI file. InstanceInState replays call-order events until
 * the wanted state is reached, and a table of lambdas gives the handle exports one signature so
 * that loops can run them alike. Results are read on three paths: the returned status, the stored
 * category and detail, and the message of the last call. A message is kept only when the instance
 * has a log folder, so tests that compare message text build a LoggedInstance. The last tests run
 * RunApiCall directly with small lambdas as the work.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/exception.h"
#include "core/api/api_call_frame.h"
#include "core/api/api_instance.h"
#include "kolo/kolocore.h"
#include "tests/support/temp_dir.h"

namespace {

using Export = std::function<KOLO_RESULT(KOLOHANDLE)>;

// The name labels failures and also picks the exports that
// MissingWorkNeverSucceedsNorMovesTheState leaves out, so a changed string here changes what that
// test covers.
struct NamedExport {
  const char* name;
  Export call;
};

int32_t g_int = 1;
// Matches the four elements of g_array. Exports take it by pointer and may write a new count into
// it, so no test may rely on it still being 4.
int32_t g_count = 4;
int32_t g_array[4];

// Every export with a handle, called with arguments that are otherwise valid.
std::vector<NamedExport> ExportsWithAHandle() {
  return {
      {"KOLO_DeleteInstance", [](KOLOHANDLE h) { return KOLO_DeleteInstance(h); }},
      {"KOLO_StartJob", [](KOLOHANDLE h) { return KOLO_StartJob(h); }},
      {"KOLO_EndJob", [](KOLOHANDLE h) { return KOLO_EndJob(h); }},
      {"KOLO_StartPage",
       [](KOLOHANDLE h) {
         return KOLO_StartPage(h, reinterpret_cast<BASE_INFO*>(g_array), 1,
                               reinterpret_cast<const IMAGE_INFO*>(g_array), 1,
                               reinterpret_cast<const CONV_INFO*>(g_array));
       }},
      {"KOLO_EndPage", [](KOLOHANDLE h) { return KOLO_EndPage(h, 0); }},
      {"KOLO_BandOut",
       [](KOLOHANDLE h) {
         return KOLO_BandOut(h, 1, reinterpret_cast<const AREA_INFO*>(g_array), 1,
                             reinterpret_cast<const BANDBMP_INFO*>(g_array));
       }},
      {"KOLO_BandOut2",
       [](KOLOHANDLE h) {
         return KOLO_BandOut2(h, 1, reinterpret_cast<const AREA_INFO*>(g_array), 1,
                              reinterpret_cast<const BANDBMP_INFO2*>(g_array), 0);
       }},
      {"KOLO_HtBandOutIA",
       [](KOLOHANDLE h) {
         return KOLO_HtBandOutIA(h, 1, reinterpret_cast<const AREA_INFO*>(g_array), 1,
                                 reinterpret_cast<const BANDBMP_INFO2*>(g_array), 0);
       }},
      {"KOLO_SetValue", [](KOLOHANDLE h) { return KOLO_SetValue(h, 1, &g_int, 1); }},
      {"KOLO_GetValue", [](KOLOHANDLE h) { return KOLO_GetValue(h, 1, g_array, &g_count); }},
      {"KOLO_EnumPmIndex", [](KOLOHANDLE h) { return KOLO_EnumPmIndex(h, g_array, &g_count); }},
      {"KOLO_EnumPmInfoID", [](KOLOHANDLE h) { return KOLO_EnumPmInfoID(h, g_array, &g_count); }},
      {"KOLO_GetPmInfoValue",
       [](KOLOHANDLE h) { return KOLO_GetPmInfoValue(h, 0, 1, g_array, &g_count); }},
      {"KOLO_GetErrDetails",
       [](KOLOHANDLE h) {
         // The three out values are dropped; the table's callers look only at the status.
         int32_t category, detail;
         const char* message;
         return KOLO_GetErrDetails(h, &category, &detail, &message);
       }},
      {"KOLO_StartRepeatMode", [](KOLOHANDLE h) { return KOLO_StartRepeatMode(h); }},
      {"KOLO_DoRepeat", [](KOLOHANDLE h) { return KOLO_DoRepeat(h); }},
      {"KOLO_EndRepeatMode", [](KOLOHANDLE h) { return KOLO_EndRepeatMode(h); }},
      {"KOLO_PrvGetValue", [](KOLOHANDLE h) { return KOLO_PrvGetValue(h, 1, g_array, &g_count); }},
      {"KOLO_PrvSetValue", [](KOLOHANDLE h) { return KOLO_PrvSetValue(h, 1, &g_int, 1); }},
      {"KOLO_PrvPrepareReqResource", [](KOLOHANDLE h) { return KOLO_PrvPrepareReqResource(h); }},
      {"KOLO_PrvReqResourece", [](KOLOHANDLE h) { return KOLO_PrvReqResourece(h, 0, 1, g_array); }},
  };
}

// The events that bring an instance into each call-order state.
const std::vector<int32_t> kPathTo[7] = {
    {}, {0}, {0, 2}, {0, 2, 5}, {0, 2, 8}, {0, 2, 8, 5}, {0, 2, 8, 5, 6},
};

// Accepts 0 to 6, the indexes of kPathTo. State 5, for example, replays events 0, 2, 8, 5 and
// passes through states 1, 2 and 4. A refused event is reported but does not stop the helper, so
// the caller still gets an instance.
std::unique_ptr<CApiInstance> InstanceInState(int32_t state) {
  auto api = std::make_unique<CApiInstance>();
  for (int32_t event : kPathTo[state]) EXPECT_EQ(api->CallOrder().Commit(event), KOLO_OK);
  EXPECT_EQ(api->CallOrder().State(), state);
  return api;
}

// The numbers start at -1 because 0 is what a cleared status reports; a 0 read later was therefore
// written by the export.
struct Details {
  int32_t category = -1;
  int32_t detail = -1;
  std::string message;
};

Details ErrDetails(CApiInstance& api) {
  Details d;
  const char* message = nullptr;
  EXPECT_EQ(KOLO_GetErrDetails(api.Handle(), &d.category, &d.detail, &message), KOLO_OK);
  EXPECT_NE(message, nullptr);
  // A std::string cannot be built from a null pointer, so a null is reported above and then
  // skipped. Copying the text keeps it apart from whatever later calls do to the instance's
  // message.
  if (message) d.message = message;
  return d;
}

// An instance in a state, writing its error log into a temporary folder.
class LoggedInstance {
 public:
  LoggedInstance(const kolo_test::TempDir& dir, int32_t state) : api_(InstanceInState(state)) {
    // The buffer is a named local so that data() stays valid for the whole call.
    auto folder = dir.PathBuffer();
    EXPECT_EQ(api_->TraceLog().SetTraceFolder(folder.data()), 1);
  }
  CApiInstance& operator*() { return *api_; }
  CApiInstance* operator->() { return api_.get(); }
  KOLOHANDLE Handle() { return api_->Handle(); }
  // Reads the file anew on each call, so the result covers what has been logged up to that moment.
  std::string ErrorLog() const {
    return kolo_test::ReadFile(api_->TraceLog().GetLogger()->ErrorLogPath());
  }

 private:
  std::unique_ptr<CApiInstance> api_;
};

}  // namespace

// Adds the temporary folder a log needs. It has its own suite name because GoogleTest does not let
// TEST and TEST_F share one suite.
class ApiExportsTest : public kolo_test::TempDirTest {};

TEST(ApiExports, NullHandleAnswersNotSupportedEverywhere) {
  for (const NamedExport& e : ExportsWithAHandle())
    EXPECT_EQ(e.call(nullptr), KOLO_ERR_PARAM_NOT_SUPPORT) << e.name;
  // These three give the same status for a valid handle too, as the stub test below shows; here
  // they only have to cope with null in every position.
  EXPECT_EQ(KOLO_SetOutputBufferIA(nullptr, nullptr, nullptr, nullptr), KOLO_ERR_PARAM_NOT_SUPPORT);
  EXPECT_EQ(KOLO_GetNozzleNoIA(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            KOLO_ERR_PARAM_NOT_SUPPORT);
  EXPECT_EQ(KOLO_NozzleDataOutIA(nullptr, nullptr, nullptr, nullptr, nullptr),
            KOLO_ERR_PARAM_NOT_SUPPORT);
}

// Creation itself is tested with the default debug folders locked
// (instance_test.cpp); a null out pointer stops it before they are tried.
TEST(ApiExports, CreationChecksItsOutPointer) {
  EXPECT_EQ(KOLO_CreateInstance(nullptr, "/x.ini", nullptr, nullptr), KOLO_ERR_PARAM_NOT_SUPPORT);
  EXPECT_EQ(KOLO_CreateInstance2(nullptr, "/x.ini", 0, nullptr, nullptr),
            KOLO_ERR_PARAM_NOT_SUPPORT);
}

TEST(ApiExports, StubsAnswerNotSupportedAndTouchNothing) {
  auto api = InstanceInState(3);
  // Plants a detail of 0x3200. A call that went through the frame would replace it, as the refusal
  // test at the end shows, so finding it unchanged proves that the stubs leave the stored status
  // alone.
  api->StoreStatus(0x03603200);
  KOLOHANDLE h = api->Handle();
  EXPECT_EQ(KOLO_SetOutputBufferIA(h, g_array, g_array, g_array), KOLO_ERR_PARAM_NOT_SUPPORT);
  EXPECT_EQ(KOLO_GetNozzleNoIA(h, g_array, g_array, g_array, g_array, g_array),
            KOLO_ERR_PARAM_NOT_SUPPORT);
  EXPECT_EQ(KOLO_NozzleDataOutIA(h, g_array, g_array, g_array, g_array), KOLO_ERR_PARAM_NOT_SUPPORT);
  EXPECT_EQ(api->LastDetail(), 0x3200u);
  EXPECT_EQ(api->CallOrder().State(), 3);
}

// An instance without print-mode information and without a job controller
// answers an error from every export in every state and leaves the state
// where it was.
TEST(ApiExports, MissingWorkNeverSucceedsNorMovesTheState) {
  for (int32_t state = 0; state < 7; ++state) {
    for (const NamedExport& e : ExportsWithAHandle()) {
      const std::string name = e.name;
      // These three can succeed without print-mode information or a job controller: deletion works
      // in every state and would also free what the unique_ptr owns, the error query only reads,
      // and the resource request accepts the table's arguments.
      if (name == "KOLO_DeleteInstance" || name == "KOLO_GetErrDetails" ||
          name == "KOLO_PrvReqResourece")
        continue;
      // A new instance for each call keeps one export's leftovers out of the next check.
      auto api = InstanceInState(state);
      EXPECT_NE(e.call(api->Handle()), KOLO_OK) << name << " in state " << state;
      EXPECT_EQ(api->CallOrder().State(), state) << name;
    }
  }
}

TEST(ApiExports, DeleteInstanceWorksInEveryState) {
  for (int32_t state = 0; state < 7; ++state) {
    // release() hands ownership to the export; a unique_ptr that kept it would delete the instance
    // a second time.
    CApiInstance* api = InstanceInState(state).release();
    EXPECT_EQ(KOLO_DeleteInstance(api->Handle()), KOLO_OK) << state;
  }
}

// The call-order check comes before the work: a refused call writes no
// message, an allowed one reaches the argument checks.
TEST_F(ApiExportsTest, RefusedCallsStopBeforeTheirChecks) {
  {
    LoggedInstance api(Dir(), 1);  // no job: StartPage refused
    // With a job open, the null base_info would give KOLO_ERR_PARAM_NOT_SUPPORT and a message. The
    // sequence status with an empty message shows that the order was checked first.
    EXPECT_EQ(KOLO_StartPage(api.Handle(), nullptr, 0, nullptr, 0, nullptr), KOLO_ERR_SEQUENCE);
    EXPECT_EQ(ErrDetails(*api).message, "");
  }
  {
    LoggedInstance api(Dir(), 3);  // page open: SetValue refused
    EXPECT_EQ(KOLO_SetValue(api.Handle(), 1, &g_int, -1), KOLO_ERR_SEQUENCE);
    EXPECT_EQ(KOLO_PrvSetValue(api.Handle(), 1, nullptr, 1), KOLO_ERR_SEQUENCE);
    EXPECT_EQ(ErrDetails(*api).message, "");
    // Reading values is allowed while a page is open, so this call gets as far as its own null
    // check and leaves a message.
    EXPECT_EQ(KOLO_GetValue(api.Handle(), 1, nullptr, nullptr), KOLO_ERR_PARAM_NOT_SUPPORT);
    EXPECT_EQ(ErrDetails(*api).message, "pNum = KR_NULL\n");
  }
}

TEST_F(ApiExportsTest, BadArgumentsGetAStatusAndAMessage) {
  // State 2, a job between pages, is the one state that lets StartPage, the setters and the
  // queries all pass the order check.
  LoggedInstance api(Dir(), 2);
  KOLOHANDLE h = api.Handle();
  BASE_INFO base = {};
  const IMAGE_INFO image = {};
  // The StartPage cases supply one more valid pointer each time, which pins the order of the
  // checks: base, image, conv.
  struct Case {
    const char* name;
    std::function<KOLO_RESULT()> call;
    KOLO_RESULT status;
    const char* message;
  } cases[] = {
      {"StartPage base", [&] { return KOLO_StartPage(h, nullptr, 1, nullptr, 1, nullptr); },
       KOLO_ERR_PARAM_NOT_SUPPORT, "base_info = NULL\n"},
      {"StartPage image",
       [&] { return KOLO_StartPage(h, &base, 1, nullptr, 1, nullptr); },
       KOLO_ERR_PARAM_NOT_SUPPORT, "image_info = NULL\n"},
      {"StartPage conv",
       [&] { return KOLO_StartPage(h, &base, 1, &image, 1, nullptr); },
       KOLO_ERR_PARAM_NOT_SUPPORT, "conv_info = NULL\n"},
      {"SetValue count", [&] { return KOLO_SetValue(h, 1, &g_int, -1); }, KOLO_ERR_PARAM_OUTRANGE,
       "SetValue num(-1) < 0\n"},
      {"GetValue count", [&] { return KOLO_GetValue(h, 1, g_array, nullptr); },
       KOLO_ERR_PARAM_NOT_SUPPORT, "pNum = KR_NULL\n"},
      {"PrvGetValue count", [&] { return KOLO_PrvGetValue(h, 1, g_array, nullptr); },
       KOLO_ERR_PARAM_NOT_SUPPORT, ""},
      {"PrvSetValue value", [&] { return KOLO_PrvSetValue(h, 1, nullptr, 1); },
       KOLO_ERR_PARAM_NOT_SUPPORT, "the_value = NULL\n"},
      {"PrvSetValue count", [&] { return KOLO_PrvSetValue(h, 1, &g_int, 0); },
       KOLO_ERR_PARAM_OUTRANGE, "num(0) < 0\n"},
      {"EnumPmIndex count", [&] { return KOLO_EnumPmIndex(h, g_array, nullptr); },
       KOLO_ERR_PARAM_NOT_SUPPORT, "p_data_num = NULL\n"},
      {"EnumPmInfoID count", [&] { return KOLO_EnumPmInfoID(h, g_array, nullptr); },
       KOLO_ERR_PARAM_NOT_SUPPORT, "p_data_num = KR_NULL\n"},
      {"GetPmInfoValue count", [&] { return KOLO_GetPmInfoValue(h, 0, 1, g_array, nullptr); },
       KOLO_ERR_PARAM_NOT_SUPPORT, "p_data_num = KR_NULL\n"},
  };
  // GetErrDetails gives only the last call's message, while the log file gathers them all in
  // order; the expected file content is therefore the sum of the case messages.
  std::string log;
  for (const Case& c : cases) {
    // Leaves category 0x00600000 and detail 0x3000 behind, so the zeros expected after the call
    // show that it stored a status of its own.
    api->StoreStatus(0x0A603000);
    EXPECT_EQ(c.call(), c.status) << c.name;
    const Details d = ErrDetails(*api);
    EXPECT_EQ(d.message, c.message) << c.name;
    EXPECT_EQ(d.category, 0) << c.name;
    EXPECT_EQ(d.detail, 0) << c.name;
    log += c.message;
  }
  EXPECT_EQ(api.ErrorLog(), log);
  EXPECT_EQ(api->CallOrder().State(), 2);
}

TEST(ApiExports, ResourceRequestChecksItsArgumentsInAnyState) {
  // State 0 accepts no event but the end of creation, so any KOLO_OK below shows that this export
  // does not consult the call order.
  auto api = InstanceInState(0);
  KOLOHANDLE h = api->Handle();
  // The index is bad as well, so this status shows that the null buffer is noticed before the
  // range.
  EXPECT_EQ(KOLO_PrvReqResourece(h, -1, 0, nullptr), KOLO_ERR_PARAM_NOT_SUPPORT);
  EXPECT_EQ(KOLO_PrvReqResourece(h, -1, 0, g_array), KOLO_ERR_PARAM_OUTRANGE);
  // A last number of 0 is refused, while 1 and even -1 pass in the two calls below.
  EXPECT_EQ(KOLO_PrvReqResourece(h, 0, 0, g_array), KOLO_ERR_BUFFER);
  EXPECT_EQ(KOLO_PrvReqResourece(h, 0, 1, g_array), KOLO_OK);
  EXPECT_EQ(KOLO_PrvReqResourece(h, 5, -1, g_array), KOLO_OK);
  EXPECT_EQ(api->CallOrder().State(), 0);
}

TEST_F(ApiExportsTest, ErrDetailsReportsTheCallBeforeAndChangesNothing) {
  LoggedInstance api(Dir(), 1);
  EXPECT_EQ(KOLO_GetValue(api.Handle(), 1, nullptr, nullptr), KOLO_ERR_PARAM_NOT_SUPPORT);
  // Replaces the numbers but not the text, so the details below combine this status with the
  // message GetValue left.
  api->StoreStatus(0x03603200);
  EXPECT_EQ(KOLO_GetErrDetails(api.Handle(), nullptr, nullptr, nullptr), KOLO_OK);
  // Read twice, because the first read must not clear what the second one returns.
  for (int i = 0; i < 2; ++i) {
    const Details d = ErrDetails(*api);
    EXPECT_EQ(d.category, 0x00600000);
    EXPECT_EQ(d.detail, 0x3200);
    EXPECT_EQ(d.message, "pNum = KR_NULL\n");
  }
  // The resource request neither clears the message nor checks the order.
  EXPECT_EQ(KOLO_PrvReqResourece(api.Handle(), 0, 1, g_array), KOLO_OK);
  EXPECT_EQ(ErrDetails(*api).message, "pNum = KR_NULL\n");
  // The request did store its own status: the detail went from 0x3200 to 0 although the message
  // stayed.
  EXPECT_EQ(ErrDetails(*api).detail, 0);
  // Any other call starts with an empty message (an instance without
  // print-mode information has no print modes).
  EXPECT_EQ(KOLO_EnumPmIndex(api.Handle(), g_array, &g_count), KOLO_ERR_INTERNAL);
  EXPECT_EQ(ErrDetails(*api).message, "");
}

TEST(ApiExports, WithoutALogFolderTheMessageStaysEmpty) {
  auto api = InstanceInState(2);
  // The same call with a log folder yields "pNum = KR_NULL"; the status does not depend on the
  // log, only the text does.
  EXPECT_EQ(KOLO_GetValue(api->Handle(), 1, nullptr, nullptr), KOLO_ERR_PARAM_NOT_SUPPORT);
  EXPECT_EQ(ErrDetails(*api).message, "");
}

// The frame itself, with work of the test's choosing.
TEST(ApiCallFrame, ReturnsTheMainCodeAndKeepsCategoryAndDetail) {
  // Event 2 leads from state 1 to state 2, so state_after tells whether the move was made: 2 after
  // success, 1 after any failure.
  const ApiCallFrame moving{2, true, true, false, true};
  // A code is split into three parts: 0x03603200 returns 0x03000000 and stores category 0x00600000
  // and detail 0x3200. A thrown KoloException is split the same way, and any other exception turns
  // into 0x7F000000 with both stored parts 0.
  struct Case {
    const char* name;
    std::function<KOLO_RESULT()> work;
    KOLO_RESULT returned;
    uint32_t category;
    uint32_t detail;
    int32_t state_after;
  } cases[] = {
      {"success", [] { return KOLO_OK; }, KOLO_OK, 0, 0, 2},
      {"ini file", [] { return KOLO_RESULT{0x06500000}; }, 0x06000000, 0x00500000, 0, 1},
      {"folded data-file code", [] { return KOLO_RESULT{0x03603200}; }, 0x03000000, 0x00600000,
       0x3200, 1},
      {"raised", []() -> KOLO_RESULT { throw KoloException(0x0A600001, "KOLO_ERR_PARAM"); },
       0x0A000000, 0x00600000, 1, 1},
      {"foreign exception", []() -> KOLO_RESULT { throw std::runtime_error("x"); }, 0x7F000000, 0,
       0, 1},
  };
  for (const Case& c : cases) {
    auto api = InstanceInState(1);
    EXPECT_EQ(RunApiCall(api->Handle(), moving, NoEntry, [&](CApiInstance&) { return c.work(); }), c.returned)
        << c.name;
    EXPECT_EQ(api->LastCategory(), c.category) << c.name;
    EXPECT_EQ(api->LastDetail(), c.detail) << c.name;
    EXPECT_EQ(api->CallOrder().State(), c.state_after) << c.name;
  }
}

TEST(ApiCallFrame, RefusalSkipsTheWorkAndStaysDoNotMove) {
  auto api = InstanceInState(3);
  api->StoreStatus(0x03603200);
  bool ran = false;
  // Event 13 is refused in state 3, whereas event 11 further down is allowed there and keeps the
  // state.
  const ApiCallFrame set_value{13, false, true, false, true};
  EXPECT_EQ(RunApiCall(api->Handle(), set_value, NoEntry,
                       [&](CApiInstance&) {
                         ran = true;
                         return KOLO_OK;
                       }),
            KOLO_ERR_SEQUENCE);
  EXPECT_FALSE(ran);
  // The refusal itself stored a status, wiping the 0x3200 planted above.
  EXPECT_EQ(api->LastDetail(), 0u);
  const ApiCallFrame band{11, false, true, false, true};
  EXPECT_EQ(RunApiCall(api->Handle(), band, NoEntry,
                       [&](CApiInstance&) {
                         ran = true;
                         return KOLO_OK;
                       }),
            KOLO_OK);
  EXPECT_TRUE(ran);
  EXPECT_EQ(api->CallOrder().State(), 3);
}
