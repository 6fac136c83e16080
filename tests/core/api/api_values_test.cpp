// The parameter and print-mode exports over an instance built by hand: its
// print-mode information loaded from a document made in code, its table
// initialised, and the call order moved to the state a test needs.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/api/api_instance.h"
#include "core/pmi/pmi_layout.h"
#include "kolo/kolocore.h"
#include "tests/core/pmi_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace pmi_tag;
using namespace pmi_test;

constexpr int32_t kBitsPublic = 2568;  // 0x620 in BasicPmi

class ApiValuesTest : public kolo_test::TempDirTest {
 protected:
  // An instance with print-mode information, a log folder and the events
  // of `path` committed.
  void Make(TdffBuilder& b, std::vector<int32_t> path = {0}) {
    api_ = std::make_unique<CApiInstance>();
    auto folder = Dir().PathBuffer();
    ASSERT_EQ(api_->TraceLog().SetTraceFolder(folder.data()), 1);
    std::vector<uint8_t> image = b.Image();
    ASSERT_EQ(api_->PmReader().OpenImages(image.data(), static_cast<uint32_t>(image.size()), nullptr, 0),
              KOLO_OK);
    ASSERT_EQ(api_->Params().Initialize(nullptr, nullptr), KOLO_OK) << api_->Params().Message();
    for (int32_t event : path) ASSERT_EQ(api_->CallOrder().Commit(event), KOLO_OK);
  }
  KOLOHANDLE H() { return api_->Handle(); }
  std::string Message() {
    const char* message = nullptr;
    KOLO_GetErrDetails(H(), nullptr, nullptr, &message);
    return message ? message : "";
  }

  std::unique_ptr<CApiInstance> api_;
};

TdffBuilder ValuesPmi() {
  TdffBuilder b = BasicPmi();
  ParamRecipe read_only = Scalar(0x121, 1, 1289);
  read_only.access = 1;
  AddParam(b, read_only);
  AddParam(b, Ints(0x312, {200, 201, 202, 203}, 2786));
  AddParam(b, Scalar(0x120, 0, 1288));
  AddParam(b, Scalar(0x31B, 0, 1795));
  AddPrintMode(b, 1, 1, 1, 1, {{0x312, {200, -1, 201}}});
  AddIdList(b, kInfoIdList, {0x620, 0x302, kPmColorReproductionId, 0x312});
  return b;
}

TEST_F(ApiValuesTest, ValuesByPublicId) {
  TdffBuilder b = ValuesPmi();
  Make(b);
  const int32_t two = 2;
  EXPECT_EQ(KOLO_SetValue(H(), kBitsPublic, &two, 1), KOLO_OK);
  int32_t value = 0;
  int32_t count = 0;
  EXPECT_EQ(KOLO_GetValue(H(), kBitsPublic, nullptr, &count), KOLO_ERR_BUFFER);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(KOLO_GetValue(H(), kBitsPublic, &value, &count), KOLO_OK);
  EXPECT_EQ(value, 2);

  // A value the parameter's checks refuse, and an id the host cannot name.
  const int32_t seven = 7;
  EXPECT_EQ(KOLO_SetValue(H(), kBitsPublic, &seven, 1), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(Message(), "");
  EXPECT_EQ(KOLO_SetValue(H(), 4242, &seven, 1), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(Message(), "");
  EXPECT_EQ(KOLO_GetValue(H(), 4242, &value, &count), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(Message(), "ParamID convert error -> ConvertParamID()\n");
  // A failed print-mode selection leaves the table's message in the log.
  const int32_t missing_mode = 9;
  EXPECT_EQ(KOLO_SetValue(H(), 102, &missing_mode, 1), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(Message(), "PMI Error! : EnumPmInfoValue() failed.\n");

  // The public path checks access; the private one does not.
  EXPECT_EQ(KOLO_SetValue(H(), 1289, &two, 1), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(KOLO_PrvSetValue(H(), 0x121, &two, 1), KOLO_OK);
  EXPECT_EQ(KOLO_PrvGetValue(H(), 0x121, &value, &count), KOLO_OK);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(KOLO_PrvGetValue(H(), 0x121, &value, nullptr), KOLO_ERR_PARAM_NOT_SUPPORT);
  EXPECT_EQ(KOLO_PrvPrepareReqResource(H()), KOLO_OK);
  EXPECT_EQ(api_->CallOrder().State(), 1);
}

TEST_F(ApiValuesTest, PrintModesAndTheirInformation) {
  TdffBuilder b = ValuesPmi();
  Make(b);
  int32_t count = 0;
  EXPECT_EQ(KOLO_EnumPmIndex(H(), nullptr, &count), KOLO_ERR_BUFFER);
  EXPECT_EQ(count, 2);
  int32_t indexes[2] = {};
  EXPECT_EQ(KOLO_EnumPmIndex(H(), indexes, &count), KOLO_OK);
  EXPECT_EQ(indexes[1], 2);

  // The ids the host may query, by their public ids.
  int32_t ids[8] = {};
  count = 8;
  ASSERT_EQ(KOLO_EnumPmInfoID(H(), ids, &count), KOLO_OK);
  EXPECT_EQ(std::vector<int32_t>(ids, ids + count), (std::vector<int32_t>{kBitsPublic, 302, 622, 2786}));

  // An ink list counts only the inks that are set.
  count = 0;
  EXPECT_EQ(KOLO_GetPmInfoValue(H(), 1, 2786, nullptr, &count), KOLO_ERR_BUFFER);
  EXPECT_EQ(count, 2);
  int32_t inks[4] = {};
  EXPECT_EQ(KOLO_GetPmInfoValue(H(), 1, 2786, inks, &count), KOLO_OK);
  EXPECT_EQ(inks[1], 201);
  int32_t list[4] = {};
  count = 4;
  EXPECT_EQ(KOLO_GetPmInfoValue(H(), 2, 622, list, &count), KOLO_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(list[0], 5);

  // A print mode the document does not have.
  count = 4;
  EXPECT_EQ(KOLO_GetPmInfoValue(H(), 7, kBitsPublic, list, &count), KOLO_ERR_PARAM_OUTRANGE);
  int32_t category = 0, detail = 0;
  EXPECT_EQ(KOLO_GetErrDetails(H(), &category, &detail, nullptr), KOLO_OK);
  EXPECT_EQ(category, 0x00600000);
  EXPECT_EQ(detail, 0x3200);
  EXPECT_EQ(Message(), "KOLO_GetPmInfoValue : specified wrong PrintModeIndex or ParameterID.\n");
  EXPECT_EQ(KOLO_GetPmInfoValue(H(), 1, 4242, list, &count), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(Message(), "KOLO_GetPmInfoValue : specified wrong ParameterID.\n");
}

// A size query of an ink list always ends: no list of more than 20 codes is
// stored, and one in the print-mode information is refused, not sized.
TEST_F(ApiValuesTest, InkListsOfMoreThanTwentyCodesAreRefused) {
  TdffBuilder b = ValuesPmi();
  AddPrintMode(b, 2, 2, 1, 1, {{0x620, {1}}, {0x312, std::vector<int32_t>(21, 200)}});
  AddIdList(b, kValueIdList, {0x620, 0x302, kPmColorReproductionId, 0x312});
  Make(b);
  const std::vector<int32_t> many(21, 201);
  EXPECT_EQ(KOLO_SetValue(H(), 2786, many.data(), 21), KOLO_ERR_PARAM_OUTRANGE);
  int32_t count = 0;
  EXPECT_EQ(KOLO_GetValue(H(), 2786, nullptr, &count), KOLO_ERR_BUFFER);
  EXPECT_EQ(count, 2);  // print mode 1's list

  count = 0;
  EXPECT_EQ(KOLO_GetPmInfoValue(H(), 2, 2786, nullptr, &count), KOLO_ERR_PMI);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(Message(), "KOLO_GetPmInfoValue : ink list of more than 20 codes.\n");
  // Nor can that print mode be selected.
  const int32_t two = 2;
  EXPECT_EQ(KOLO_SetValue(H(), 102, &two, 1), KOLO_ERR_PMI);
}

TEST_F(ApiValuesTest, AnInfoIdWithoutPublicIdEmptiesTheList) {
  TdffBuilder b = ValuesPmi();
  AddParam(b, Ints(0x313, {200}, -1));
  AddTable(b, kTableBC, 1, {{0x313, {200}}});
  AddIdList(b, kInfoIdList, {0x620, 0x313});
  Make(b);
  int32_t ids[4] = {};
  int32_t count = 4;
  EXPECT_EQ(KOLO_EnumPmInfoID(H(), ids, &count), KOLO_ERR_INTERNAL);
  EXPECT_EQ(count, 0);
}

TEST_F(ApiValuesTest, RepeatModeNeedsThePrintModesConsent) {
  TdffBuilder b = ValuesPmi();
  Make(b, {0, 2});
  EXPECT_EQ(KOLO_StartRepeatMode(H()), KOLO_ERR_SEQUENCE);
  EXPECT_EQ(Message(), "Repeatitive Print Mode is not supported in this model.\n");
  // Allowed, but this instance has no job controller to repeat with.
  const int32_t on = 1;
  ASSERT_EQ(KOLO_PrvSetValue(H(), 0x120, &on, 1), KOLO_OK);
  EXPECT_EQ(KOLO_StartRepeatMode(H()), KOLO_ERR_INTERNAL);
  EXPECT_EQ(Message(), "");
  EXPECT_EQ(api_->CallOrder().State(), 2);

  // Without the parameter the answer is the same, without a message.
  TdffBuilder bare = BasicPmi();
  Make(bare, {0, 2});
  EXPECT_EQ(KOLO_StartRepeatMode(H()), KOLO_ERR_SEQUENCE);
  EXPECT_EQ(Message(), "");
}

}  // namespace
