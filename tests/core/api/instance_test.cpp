// Instance creation from an INI file and the generated s4 print-mode
// information, and the job, page and band exports of a created instance
// whose job controller is built from test doubles.
//
// Creation tries the default debug folders first, so these tests hold the
// resource lock kolo_default_dirs and skip when the folders exist.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/file.h"
#include "core/api/api_instance.h"
#include "core/job/job_ctrl_dependencies.h"
#include "core/params/param_ids.h"
#include "kolo/kolocore.h"
#include "tests/core/job_ctrl_doubles.h"
#include "tests/core/pmi_fixture.h"
#include "tests/core/s4_fixture.h"
#include "tests/support/ini_writer.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kolo_test::IniWriter;
using kolo_test::PartsScript;
using kolo_test::S4PmiPath;
using kolo_test::TestPage;

constexpr const char* kDefaultLogFolder = "/tmp/kololog";
constexpr const char* kDefaultImageFolder = "/tmp/koloimg";
constexpr int32_t kRepeatModeFlag = 0x31B;

// Creation refuses a null spool function, so the tests need a real address to hand over.
int32_t SpoolBytes(void*, const unsigned char*, int32_t) { return 1; }
KOLO_SPOOL_PROC Spool() { return reinterpret_cast<KOLO_SPOOL_PROC>(&SpoolBytes); }

// The error log in a log folder, empty when none was written.
std::string ErrorLogIn(const std::string& folder) {
  // A folder that does not exist counts as an empty log, which lets a test assert that nothing was
  // written there.
  if (!IsDirectory(folder.c_str())) return "";
  for (const std::string& name : kolo_test::ListDir(folder)) {
    const std::string suffix = "ErrStrInfo.log";
    // Only the end of the file name is compared. The length test comes first because the unsigned
    // subtraction would wrap around for a name shorter than the suffix.
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      return kolo_test::ReadFile(folder + "/" + name);
  }
  return "";
}

// Holds one instance per test in handle_ and one script_ that the test shares with the doubles.
// Through the script a test reads the calls the job controller made and sets the results the
// doubles return, and it stays readable after the instance is deleted. A test that deletes the
// instance itself must set handle_ to null, or TearDown deletes it again.
class InstanceTest : public kolo_test::TempDirTest {
 protected:
  void SetUp() override {
    // An existing default log folder takes the log in place of log_dir_, and the checks on the
    // error log would then look in the wrong folder.
    if (IsDirectory(kDefaultLogFolder) || IsDirectory(kDefaultImageFolder))
      GTEST_SKIP() << "the default debug folders exist";
    log_dir_ = File("log");
    fs::create_directory(log_dir_);
  }
  void TearDown() override {
    if (handle_) KOLO_DeleteInstance(handle_);
    // The dependencies are set outside any instance, so without this reset the doubles would still
    // be in place for the next test.
    SetCreationJobCtrlDependencies(nullptr);
  }

  // Has to come before creation. CreationFailures leaves it out on purpose, so that creation goes
  // on to look for a halftone module on disk.
  void UseDoubles() {
    const JobCtrlDependencies deps = kolo_test::FakeDependencies(script_);
    SetCreationJobCtrlDependencies(&deps);
  }
  // The smallest INI file that works with the doubles; tests chain further keys onto the returned
  // writer.
  IniWriter S4Ini() const { return IniWriter().Key("PM", S4PmiPath()).Key("OR", log_dir_); }
  std::string Save(const IniWriter& ini) const { return ini.Save(File("kolo.ini")); }
  KOLO_RESULT Create(const std::string& ini, int32_t spool_type = 0,
                     KOLO_SPOOL_PROC spool = Spool()) {
    // Stores the new instance in handle_, so a test can create only one this way without losing
    // track of the first.
    return KOLO_CreateInstance2(&handle_, ini.c_str(), spool_type, spool, nullptr);
  }
  // A ready instance of s4 over the doubles.
  void CreateReady(const IniWriter& ini) {
    UseDoubles();
    // A failed ASSERT ends this helper, not the test that called it; the log is printed because it
    // usually names the step that failed.
    ASSERT_EQ(Create(Save(ini)), KOLO_OK) << ErrorLog();
    ASSERT_NE(handle_, nullptr);
  }
  CApiInstance& Api() { return *CApiInstance::FromHandle(handle_); }
  std::string ErrorLog() const { return ErrorLogIn(log_dir_); }
  std::string TableDump() const {
    for (const std::string& name : kolo_test::ListDir(log_dir_)) {
      const std::string suffix = "TableInfo.log";
      if (name.size() >= suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return kolo_test::ReadFile(log_dir_ + "/" + name);
    }
    return "";
  }
  std::string Message() {
    const char* message = nullptr;
    EXPECT_EQ(KOLO_GetErrDetails(handle_, nullptr, nullptr, &message), KOLO_OK);
    return message ? message : "";
  }
  // Offers room for eight integers and returns the first, so for a list it gives only the leading
  // element. It reads through the private export, which takes internal ids.
  int32_t Value(int32_t id) {
    int32_t value[8] = {};
    int32_t count = 8;
    EXPECT_EQ(KOLO_PrvGetValue(handle_, id, value, &count), KOLO_OK) << std::hex << id;
    return value[0];
  }
  // Uses the private setter, which does not apply the access check of the public one. The call
  // order refuses it while a page is open, so call it before StartPage or after EndPage.
  void SetInts(int32_t id, const std::vector<int32_t>& values) {
    ASSERT_EQ(KOLO_PrvSetValue(handle_, id, values.data(), static_cast<int32_t>(values.size())),
              KOLO_OK)
        << std::hex << id;
  }
  KOLO_RESULT StartPage(TestPage& page) {
    // Linking here, not in the tests, means that changes to images or channel codes made up to
    // this point are in place before the records are handed over.
    page.Link();
    return KOLO_StartPage(handle_, &page.base, static_cast<int32_t>(page.images.size()),
                          page.images.data(), static_cast<int32_t>(page.convs.size()),
                          page.convs.data());
  }

  std::string log_dir_;
  std::shared_ptr<PartsScript> script_ = std::make_shared<PartsScript>();
  KOLOHANDLE handle_ = nullptr;
};

// The ini function gets the working s4 settings and may extend or ignore them. The message is
// compared as a prefix, since some log texts go on with a path or other details.
struct CreationCase {
  const char* name;
  std::function<IniWriter(const IniWriter& s4)> ini;  // null: no INI file
  int32_t spool_type;
  KOLO_RESULT status;
  std::string message;  // in the error log
};

TEST_F(InstanceTest, CreationFailures) {
  const std::string pmi_other = File("other.tdf");
  // A readable document that lacks the parameters the INI values go into, so loading succeeds and
  // the failure comes from initialising the parameters.
  pmi_test::BasicPmi().SaveFile(pmi_other);
  const std::string library = File("libkolotone.so");
  // The file exists but holds plain text, so the path check passes and loading it as a library
  // fails.
  kolo_test::WriteFile(library, "not a library");
  auto s4 = [](const IniWriter& w) { return w; };
  // Ordered by how far creation gets: INI file, print-mode path, print-mode file, parameters,
  // spool type, module path, module binding.
  const std::vector<CreationCase> cases = {
      {"no INI file", nullptr, 0, KOLO_ERR_FILE_OPEN, ""},
      {"no PM key", [&](const IniWriter&) { return IniWriter().Key("OR", log_dir_); }, 0,
       KOLO_ERR_FILE_OPEN, "PMI path is not in the INI file\n"},
      {"PM file missing",
       [&](const IniWriter&) {
         return IniWriter().Key("PM", File("none.pmi")).Key("OR", log_dir_);
       },
       0, KOLO_ERR_FILE_OPEN, "PMI path or PMI file analysis error\n"},
      // A print mode that declares none of the INI values.
      {"parameters not declared",
       [&](const IniWriter&) { return IniWriter().Key("PM", pmi_other).Key("OR", log_dir_); }, 0,
       KOLO_ERR_INTERNAL, "Initialize Parameter Error! : SetValue(id=105h, path="},
      {"spool type not listed", s4, 4, KOLO_ERR_PARAM_OUTRANGE,
       "spool_func_type(4) is not support\n"},
      {"no kolotone path", s4, 0, KOLO_ERR_FILE_OPEN, "HalftoneModule path = KR_NULL\n"},
      {"kolotone cannot be bound",
       [&](const IniWriter& w) {
         IniWriter more = w;
         return more.Key("HT", library);
       },
       0, KOLO_ERR_FILE_OPEN, "Halftone module path wrong [" + library + "]"},
  };
  for (const CreationCase& c : cases) {
    // Starts each case with an empty folder; otherwise messages of an earlier case could stand
    // before the expected one.
    fs::remove_all(log_dir_);
    fs::create_directory(log_dir_);
    const std::string ini = c.ini ? Save(c.ini(S4Ini())) : File("missing.ini");
    KOLOHANDLE handle = nullptr;
    EXPECT_EQ(KOLO_CreateInstance2(&handle, ini.c_str(), c.spool_type, Spool(), nullptr), c.status)
        << c.name;
    // A failed creation must not write a handle, so the null set above has to survive.
    EXPECT_EQ(handle, nullptr) << c.name;
    const std::string log = ErrorLog();
    // The log is cut to the length of the expected text. For the case without an INI file that
    // length is 0, so only the status and the handle count there.
    EXPECT_EQ(log.substr(0, c.message.size()), c.message) << c.name << ": " << log;
  }
}

TEST_F(InstanceTest, CreationRefusesMissingArgumentsAndLongPaths) {
  // A failed creation leaves the out pointer as it was.
  KOLOHANDLE handle = reinterpret_cast<KOLOHANDLE>(this);
  EXPECT_EQ(KOLO_CreateInstance(&handle, File("none.ini").c_str(), Spool(), nullptr),
            KOLO_ERR_FILE_OPEN);
  EXPECT_EQ(handle, reinterpret_cast<KOLOHANDLE>(this));
  handle = nullptr;
  EXPECT_EQ(KOLO_CreateInstance(nullptr, Save(S4Ini()).c_str(), Spool(), nullptr),
            KOLO_ERR_PARAM_NOT_SUPPORT);
  EXPECT_EQ(KOLO_CreateInstance(&handle, nullptr, Spool(), nullptr), KOLO_ERR_PARAM_NOT_SUPPORT);
  EXPECT_EQ(KOLO_CreateInstance(&handle, Save(S4Ini()).c_str(), nullptr, nullptr),
            KOLO_ERR_PARAM_NOT_SUPPORT);
  // The text is in the folder named by OR, so the INI file had been read before the spool function
  // was checked. The exact match also shows that the null out pointer and the null path logged
  // nothing.
  EXPECT_EQ(ErrorLog(), "spool func is KR_NULL");
  // An INI path of 260 characters or more.
  std::string folder = Dir().Path();
  while (folder.size() < 270) folder += "/" + std::string(40, 'd');
  // Each round adds 41 characters until the folder alone has at least 270, whatever the length of
  // the temporary root. The folder and the INI file really exist, so the status below comes from
  // the length and not from a failed open.
  fs::create_directories(folder);
  const std::string ini = S4Ini().Save(folder + "/kolo.ini");
  EXPECT_EQ(KOLO_CreateInstance(&handle, ini.c_str(), Spool(), nullptr), KOLO_ERR_BUFFER);
  EXPECT_EQ(handle, nullptr);
}

TEST_F(InstanceTest, ACreatedInstanceHoldsTheIniValuesAndTheVersion) {
  CreateReady(S4Ini().Key("LogLevel", "6").Key("HT_ThreadNum", "3").Key("CR", "./cmd.res"));
  EXPECT_EQ(Api().CallOrder().State(), 1);
  // The halftone module is loaded before the stage is initialised, and creation makes no other
  // call to the doubles.
  EXPECT_EQ(script_->calls, (std::vector<std::string>{"halftone.LoadModule", "stage.Initialize"}));
  char text[300] = {};
  // On entry the count is the room in the buffer; on return it is the length used. It has to be
  // set again before each further query.
  int32_t count = sizeof(text);
  ASSERT_EQ(KOLO_PrvGetValue(handle_, param_id::kVersionText, text, &count), KOLO_OK);
  // Ten characters and the terminating zero.
  EXPECT_EQ(count, 11);
  EXPECT_STREQ(text, "2.0.1.8444");
  EXPECT_EQ(Value(param_id::kCreationMark), 300);
  EXPECT_EQ(Value(param_id::kThreadNum), 3);
  count = sizeof(text);
  ASSERT_EQ(KOLO_PrvGetValue(handle_, param_id::kIniFolder, text, &count), KOLO_OK);
  EXPECT_EQ(std::string(text), Dir().Path() + "/");
  count = sizeof(text);
  ASSERT_EQ(KOLO_PrvGetValue(handle_, param_id::kIniPathCR, text, &count), KOLO_OK);
  // The leading "./" of the CR value was replaced by the folder of the INI file, the same text
  // that kIniFolder holds with its closing slash.
  EXPECT_EQ(std::string(text), Dir().Path() + "/cmd.res");
  // The level is a set of bits: 6 is 4 + 2, so both levels are on.
  EXPECT_EQ(Api().TraceLog().IsLogLevel(4), 1);
  EXPECT_EQ(Api().TraceLog().IsLogLevel(2), 1);
  EXPECT_EQ(Api().PrtInfo().SpoolType(), 0);
}

// An INI path without a folder: the INI folder (261) is the current folder
// as the relative path values see it.
TEST_F(InstanceTest, AnIniPathWithoutAFolderNamesTheCurrentOne) {
  UseDoubles();
  Save(S4Ini().Key("CR", "./cmd.res"));
  // The current folder belongs to the whole process. It is put back before the first ASSERT, which
  // could otherwise leave the test early with later tests running in a folder that gets removed.
  const fs::path before = fs::current_path();
  fs::current_path(Dir().Path());
  const KOLO_RESULT r = Create("kolo.ini");
  fs::current_path(before);
  ASSERT_EQ(r, KOLO_OK) << ErrorLog();
  char text[300] = {};
  int32_t count = sizeof(text);
  ASSERT_EQ(KOLO_PrvGetValue(handle_, param_id::kIniFolder, text, &count), KOLO_OK);
  EXPECT_STREQ(text, "./");
  count = sizeof(text);
  ASSERT_EQ(KOLO_PrvGetValue(handle_, param_id::kIniPathCR, text, &count), KOLO_OK);
  EXPECT_STREQ(text, "./cmd.res");
}

TEST_F(InstanceTest, ANegativeLogLevelIsIgnored) {
  CreateReady(S4Ini().Key("LogLevel", "-1"));
  // -1 has every bit set, so taken as a mask it would switch on both levels.
  EXPECT_EQ(Api().TraceLog().IsLogLevel(2), 0);
  EXPECT_EQ(Api().TraceLog().IsLogLevel(4), 0);
}

// Spool type 6 reads the command resource from "CD".
TEST_F(InstanceTest, SpoolTypeSixTakesItsOwnCommandResource) {
  UseDoubles();
  // Both keys are present to show which one is chosen. The value lands under kIniPathCR either
  // way, and an absolute path is kept as written.
  ASSERT_EQ(Create(Save(S4Ini().Key("CR", "/res/cr.res").Key("CD", "/res/cd.res")), 6), KOLO_OK);
  void* value = nullptr;
  ASSERT_EQ(Api().Store().GetValuePointer(param_id::kIniPathCR, &value, 0), KOLO_OK);
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(static_cast<const char*>(value), "/res/cd.res");
}

TEST_F(InstanceTest, TheDefaultLogFolderWinsOverOr) {
  // create_directory returns false for a folder that already exists; SetUp has skipped the test in
  // that case.
  ASSERT_TRUE(fs::create_directory(kDefaultLogFolder));
  // Without a PM key creation stops early but still logs a message, which is enough to see which
  // folder was used.
  const std::string ini = Save(IniWriter().Key("OR", log_dir_));
  KOLOHANDLE handle = nullptr;
  EXPECT_EQ(KOLO_CreateInstance(&handle, ini.c_str(), Spool(), nullptr), KOLO_ERR_FILE_OPEN);
  // Read first and removed at once, before anything is compared: a leftover folder would make the
  // later tests of this fixture skip.
  const std::string in_default = ErrorLogIn(kDefaultLogFolder);
  fs::remove_all(kDefaultLogFolder);
  EXPECT_EQ(in_default, "PMI path is not in the INI file\n");
  EXPECT_EQ(ErrorLog(), "");
}

TEST_F(InstanceTest, APageTravelsFromStartJobToDeleteInstance) {
  CreateReady(S4Ini());
  // Set to 1 beforehand, so the 0 read after the job starts shows that StartJob clears the flag.
  SetInts(kRepeatModeFlag, {1});
  ASSERT_EQ(KOLO_StartJob(handle_), KOLO_OK);
  EXPECT_EQ(Value(kRepeatModeFlag), 0);
  EXPECT_EQ(script_->page_setup_flags, (std::vector<int32_t>{1}));

  TestPage page = TestPage::Rgb(100, 50);
  page.base.paper_size_x = 5000;
  ASSERT_EQ(StartPage(page), KOLO_OK) << ErrorLog();
  // The page start dumps the parameter table without names.
  EXPECT_NE(TableDump().find("\n 302 [SINT32  ] "), std::string::npos) << TableDump();
  // The host's paper size is the one the table keeps.
  EXPECT_EQ(page.base.paper_size_x, Value(param_id::kDerivedValueX));
  EXPECT_EQ(script_->stage_page_inks, (std::vector<int32_t>{200, 201, 202, 203}));

  // Ten lines of 100 pixels with three bytes each; the line step in the bitmap record is the same
  // 300.
  std::vector<uint8_t> pixels(300 * 10);
  const AREA_INFO area{RECT_INFO{0, 0, 100, 10}, RECT_INFO{-1, -1, -1, -1}};
  const BANDBMP_INFO bitmap{pixels.data(), 300, 0};
  ASSERT_EQ(KOLO_BandOut(handle_, 1, &area, 1, &bitmap), KOLO_OK) << Message();
  ASSERT_EQ(script_->planes.size(), 1u);
  // The planes are not copies: each points into the host's buffer at the first byte of its
  // channel, and the entry after the last channel is null.
  EXPECT_EQ(script_->planes[0][0], pixels.data());
  EXPECT_EQ(script_->planes[0][1], pixels.data() + 1);
  EXPECT_EQ(script_->planes[0][2], pixels.data() + 2);
  EXPECT_EQ(script_->planes[0][3], nullptr);
  EXPECT_EQ(Api().PrtInfo().BandAreaCount(), 1);
  EXPECT_EQ(Api().PrtInfo().BandBitmapCount(), 1);
  EXPECT_EQ(Api().AreaInfoMax(), 1);
  EXPECT_EQ(Api().BandBmpInfoMax(), 1);
  const int32_t five = 5;
  // Refused only because the page is open; the same call succeeds after EndPage below.
  EXPECT_EQ(KOLO_SetValue(handle_, 601, &five, 1), KOLO_ERR_SEQUENCE);

  ASSERT_EQ(KOLO_EndPage(handle_, 0), KOLO_OK);
  EXPECT_EQ(script_->Calls("stage.EndPage").size(), 1u);
  // A value set between pages makes the next page start as the first.
  ASSERT_EQ(KOLO_SetValue(handle_, 601, &five, 1), KOLO_OK);
  EXPECT_EQ(script_->page_setup_flags.back(), 1);
  ASSERT_EQ(KOLO_EndJob(handle_), KOLO_OK);
  EXPECT_EQ(script_->Calls("halftone.TerminateInstances").size(), 1u);

  // Cleared so that the comparison below sees the calls of the deletion alone.
  script_->calls.clear();
  ASSERT_EQ(KOLO_DeleteInstance(handle_), KOLO_OK);
  handle_ = nullptr;
  // The stage is ended before the halftone module is torn down.
  EXPECT_EQ(script_->calls, (std::vector<std::string>{"stage.Terminate", "halftone.Teardown"}));
}

TEST_F(InstanceTest, ARefusedPageLeavesTheJobWithoutAPage) {
  CreateReady(S4Ini());
  ASSERT_EQ(KOLO_StartJob(handle_), KOLO_OK);
  TestPage page = TestPage::Rgb();
  // An image without lines fails validation before the job controller starts a page.
  page.images[0].image_size_y = 0;
  EXPECT_EQ(StartPage(page), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(Message(), "IMAGE_INFO[0] image_size_y (0) <= 0\n");
  // The failed start did not move the state, so the band below is refused by the call order rather
  // than by its arguments.
  EXPECT_EQ(Api().CallOrder().State(), 2);
  std::vector<uint8_t> pixels(300);
  const AREA_INFO area{RECT_INFO{0, 0, 100, 1}, RECT_INFO{-1, -1, -1, -1}};
  const BANDBMP_INFO bitmap{pixels.data(), 300, 0};
  EXPECT_EQ(KOLO_BandOut(handle_, 1, &area, 1, &bitmap), KOLO_ERR_SEQUENCE);

  // The job controller's own refusals are reported as such.
  page = TestPage::Rgb();
  // The export returns only the leading part of a code, so 0x0A100000 comes back as
  // KOLO_ERR_PARAM, and the message names the job controller as the source.
  script_->results["halftone.SetupPage"] = 0x0A100000;
  EXPECT_EQ(StartPage(page), KOLO_ERR_PARAM);
  EXPECT_EQ(Message(), "(JOBCtrl StartPage error)\n");
  // A sequence error from the job controller is passed on without the added message.
  script_->results["halftone.SetupPage"] = KOLO_ERR_SEQUENCE;
  EXPECT_EQ(StartPage(page), KOLO_ERR_SEQUENCE);
  EXPECT_EQ(Message(), "");
}

TEST_F(InstanceTest, RepeatModeSetsAndClearsItsFlag) {
  CreateReady(S4Ini());
  ASSERT_EQ(KOLO_StartJob(handle_), KOLO_OK);
  ASSERT_EQ(KOLO_StartRepeatMode(handle_), KOLO_OK);  // photo repeats
  EXPECT_EQ(Value(kRepeatModeFlag), 1);
  // While repeat mode is on the job cannot be ended; EndRepeatMode has to come first.
  ASSERT_EQ(KOLO_EndJob(handle_), KOLO_ERR_SEQUENCE);
  TestPage page = TestPage::Rgb();
  ASSERT_EQ(StartPage(page), KOLO_OK) << Message();
  ASSERT_EQ(KOLO_EndPage(handle_, 0), KOLO_OK);
  // A repeat needs a page finished within repeat mode, hence the StartPage and EndPage above.
  ASSERT_EQ(KOLO_DoRepeat(handle_), KOLO_OK);
  ASSERT_EQ(KOLO_EndRepeatMode(handle_), KOLO_OK);
  EXPECT_EQ(Value(kRepeatModeFlag), 0);
  EXPECT_EQ(script_->Calls("stage.StartRepeatMode").size(), 1u);
  EXPECT_EQ(script_->Calls("stage.DoRepeat").size(), 1u);
  EXPECT_EQ(script_->Calls("stage.EndRepeatMode").size(), 1u);
  // A job controller that refuses leaves the state where it was.
  script_->results["stage.StartRepeatMode"] = KOLO_ERR_OUTPUT;
  EXPECT_EQ(KOLO_StartRepeatMode(handle_), KOLO_ERR_OUTPUT);
  EXPECT_EQ(Api().CallOrder().State(), 2);
  // The flag was 0 before this attempt, and a refused start must not leave it at 1.
  EXPECT_EQ(Value(kRepeatModeFlag), 0);
}

TEST_F(InstanceTest, AFailedDeletionKeepsTheInstanceForAnotherTry) {
  CreateReady(S4Ini());
  script_->results["stage.Terminate"] = KOLO_ERR_OUTPUT;
  EXPECT_EQ(KOLO_DeleteInstance(handle_), KOLO_ERR_OUTPUT);
  // The job controller is gone although the deletion failed, while the instance itself can still
  // be used through its handle.
  EXPECT_EQ(Api().JobCtrl(), nullptr);
  EXPECT_EQ(KOLO_StartJob(handle_), KOLO_ERR_INTERNAL);
  // The script still holds the error for stage.Terminate, so this success shows that a second
  // deletion no longer calls it.
  EXPECT_EQ(KOLO_DeleteInstance(handle_), KOLO_OK);
  handle_ = nullptr;
}

// Plane pointers of a pixel-interleaved band: the channels of a pixel lie
// side by side within its step; an RGB image has the planes of list 517.
TEST_F(InstanceTest, InterleavedBandsGetOnePlanePerChannel) {
  // The offsets are in bytes from the start of a pixel, so 16-bit channels lie two apart: RGB has
  // a step of 6 and planes at 0, 2 and 4.
  struct PlaneCase {
    const char* name;
    int32_t data_type;
    std::vector<int32_t> codes;
    int32_t step;
    std::vector<ptrdiff_t> offsets;  // then null planes
  } cases[] = {
      {"RGB, 8 bits", KOLO_DATA_TYPE_RGB, {KOLO_CH_RGB}, 3, {0, 1, 2}},
      {"RGB, 16 bits", KOLO_DATA_TYPE_RGB16, {KOLO_CH_RGB}, 6, {0, 2, 4}},
      {"four inks, 8 bits", KOLO_DATA_TYPE_INK_DIRECT, {200, 201, 202, 203}, 4, {0, 1, 2, 3}},
      {"four inks, 16 bits", KOLO_DATA_TYPE_INK_DIRECT16, {200, 201, 202, 203}, 8, {0, 2, 4, 6}},
      {"source inks, 8 bits", KOLO_DATA_TYPE_INK_DIRECT, {KOLO_CH_SRC_ALL_INKS}, 4, {0, 1, 2, 3}},
  };
  CreateReady(S4Ini());
  SetInts(0x11D, {1, -1, 3, -3});
  // The two numbers of channel codes that occur in the cases; 0x11F below receives the codes
  // themselves.
  SetInts(0x11E, {1, 4});
  SetInts(0x11F, {KOLO_CH_RGB, KOLO_CH_SRC_ALL_INKS, 200, 201, 202, 203});
  ASSERT_EQ(KOLO_StartJob(handle_), KOLO_OK);
  for (const PlaneCase& c : cases) {
    TestPage page = TestPage::Rgb();
    page.images[0].data_type = c.data_type;
    page.images[0].bytes_for_next_pixel = c.step;
    // Counts codes, not planes: KOLO_CH_RGB is one code with three planes, and
    // KOLO_CH_SRC_ALL_INKS is one code with four.
    page.images[0].data_ch_num = static_cast<int32_t>(c.codes.size());
    page.channel_codes[0] = c.codes;
    ASSERT_EQ(StartPage(page), KOLO_OK) << c.name << ": " << Message();
    std::vector<uint8_t> pixels(static_cast<size_t>(100 * c.step));
    const AREA_INFO area{RECT_INFO{0, 0, 100, 1}, RECT_INFO{-1, -1, -1, -1}};
    const BANDBMP_INFO bitmap{pixels.data(), 100 * c.step, 0};
    ASSERT_EQ(KOLO_BandOut(handle_, 1, &area, 1, &bitmap), KOLO_OK) << c.name << ": " << Message();
    // This holds in every round, so the script keeps the planes of the latest band and not a
    // history.
    ASSERT_EQ(script_->planes.size(), 1u);
    // Runs over all plane entries, so it also checks that the entries after the last channel are
    // null and not left from a case with more channels.
    for (size_t k = 0; k < KOLO_INK_NUM_MAX; ++k) {
      uint8_t* expected = k < c.offsets.size() ? pixels.data() + c.offsets[k] : nullptr;
      EXPECT_EQ(script_->planes[0][k], expected) << c.name << " plane " << k;
    }
    // The next case can start its page only once this one is closed.
    ASSERT_EQ(KOLO_EndPage(handle_, 0), KOLO_OK);
  }
}

// A 1-bit halftoned image read with the widest skip its derived step allows:
// the band is refused with a status, not left to wrapping arithmetic.
TEST_F(InstanceTest, AHalftonedBandWithTheWidestSkipIsRefused) {
  CreateReady(S4Ini());
  ASSERT_EQ(KOLO_StartJob(handle_), KOLO_OK);
  SetInts(0x11D, {KOLO_HALFTONE_DIRECT});
  SetInts(0x11F, {200});
  SetInts(KRIDS32_J_INKAMOUNT_CALC_MODE, {2});
  // Written straight into the table entries, past the setter and its checks. The bytes are copied
  // because the entry's storage is reached through a general pointer.
  for (const auto& [id, value] : {std::pair<int32_t, int32_t>{IDS32_H_PRT_BIT_P_COLOR, 1},
                                  {KRIDS32_J_INKAMOUNT_SKIP_PIXEL, INT32_MAX}}) {
    PARAM_ENTRY* entry = Api().Store().FindEntry(id);
    ASSERT_NE(entry, nullptr);
    std::memcpy(entry->values, &value, sizeof(value));
  }
  TestPage page = TestPage::Rgb();
  page.channel_codes[0] = {200};
  page.images[0].data_type = KOLO_HALFTONE_DIRECT;
  page.images[0].bytes_for_next_pixel = KOLO_HALFTONE_1BIT_PER_PIXEL;
  ASSERT_EQ(StartPage(page), KOLO_OK) << Message();
  std::vector<uint8_t> pixels(16);
  const AREA_INFO area{RECT_INFO{0, 0, 1, 1}, RECT_INFO{-1, -1, -1, -1}};
  const BANDBMP_INFO bitmap{pixels.data(), 1, 0};
  // Its line step, taken as often as the skip says, leaves 32 bits.
  EXPECT_EQ(KOLO_BandOut(handle_, 1, &area, 1, &bitmap), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(Message(), "p_bandbmp_info[0].bytes_for_next_line(1) x 2147483648 is too large\n");
  // The refusal comes before the halftone module sees the band.
  EXPECT_TRUE(script_->Calls("halftone.SubmitBand").empty());
}

TEST_F(InstanceTest, BandEntryRefusesBadBandRecords) {
  CreateReady(S4Ini());
  ASSERT_EQ(KOLO_StartJob(handle_), KOLO_OK);
  SetInts(0x116, {2});  // two images a page
  TestPage page = TestPage::Rgb();
  page.AddImage(page.images[0], page.channel_codes[0]);
  ASSERT_EQ(StartPage(page), KOLO_OK) << Message();

  std::vector<uint8_t> pixels(300);
  // One pointer per channel into the same pixels. BANDBMP_INFO takes the pixels directly, while
  // BANDBMP_INFO2 takes this array of planes.
  uint8_t* planes[3] = {pixels.data(), pixels.data() + 1, pixels.data() + 2};
  AREA_INFO area{RECT_INFO{0, 0, 100, 1}, RECT_INFO{-1, -1, -1, -1}};
  BANDBMP_INFO bitmaps[2] = {{pixels.data(), 300, 0}, {pixels.data(), 300, 0}};
  BANDBMP_INFO2 planar[3] = {{planes, 300, 0}, {planes, 300, 0}, {planes, 300, 0}};
  // The page stays open through all cases. Most count and step messages state the condition that
  // must hold, not the fault: "area_info num(0) >= 1" is the answer to zero areas. The image count
  // message of BandOut is the other way round and states the mismatch.
  struct Case {
    const char* name;
    std::function<KOLO_RESULT()> call;
    KOLO_RESULT status;
    const char* message;
  } cases[] = {
      {"BandOut without bitmaps", [&] { return KOLO_BandOut(handle_, 1, &area, 2, nullptr); },
       KOLO_ERR_PARAM_NOT_SUPPORT, "p_bandbmp_info = KR_NULL\n"},
      {"BandOut, one bitmap for two images",
       [&] { return KOLO_BandOut(handle_, 1, &area, 1, bitmaps); }, KOLO_ERR_PARAM_OUTRANGE,
       "image_info_num(2) != bandbmp_info_num(1)\n"},
      {"BandOut without pixels",
       [&] {
         // The first record is valid and only the second lacks pixels, so the check has to look
         // beyond the first.
         BANDBMP_INFO none[2] = {bitmaps[0], {nullptr, 300, 0}};
         return KOLO_BandOut(handle_, 1, &area, 2, none);
       },
       KOLO_ERR_PARAM_NOT_SUPPORT, "p_bandbmp_info->p_bits = KR_NULL\n"},
      {"BandOut2 without areas", [&] { return KOLO_BandOut2(handle_, 1, nullptr, 1, planar, 0); },
       KOLO_ERR_PARAM_NOT_SUPPORT, "AreaInfo = KR_NULL\n"},
      {"BandOut2 without bitmaps", [&] { return KOLO_BandOut2(handle_, 1, &area, 1, nullptr, 0); },
       KOLO_ERR_PARAM_NOT_SUPPORT, "BandBmpInfo = KR_NULL\n"},
      {"BandOut2 without areas to print",
       [&] { return KOLO_BandOut2(handle_, 0, &area, 1, planar, 0); }, KOLO_ERR_PARAM_OUTRANGE,
       "area_info num(0) >= 1\n"},
      {"BandOut2, more areas than the print mode takes",
       [&] {
         AREA_INFO two[2] = {area, area};
         return KOLO_BandOut2(handle_, 2, two, 1, planar, 0);
       },
       KOLO_ERR_PARAM_OUTRANGE, "area_info num(2) <= 1\n"},
      {"BandOut2, more bitmaps than the print mode takes",
       [&] { return KOLO_BandOut2(handle_, 1, &area, 2, planar, 0); }, KOLO_ERR_PARAM_OUTRANGE,
       "bandbmp_info num(2) <= 1\n"},
      {"BandOut2 without planes",
       [&] {
         BANDBMP_INFO2 none{nullptr, 300, 0};
         return KOLO_BandOut2(handle_, 1, &area, 1, &none, 0);
       },
       KOLO_ERR_PARAM_NOT_SUPPORT, "BandBmpInfo[0].p_bits = KR_NULL\n"},
      {"BandOut2 without a line step",
       [&] {
         BANDBMP_INFO2 flat{planes, 0, 0};
         return KOLO_BandOut2(handle_, 1, &area, 1, &flat, 0);
       },
       KOLO_ERR_PARAM_OUTRANGE, "bandbmp_info[0].bytes_for_next_line(0) >= 1]\n"},
      {"HtBandOutIA takes one bitmap",
       [&] { return KOLO_HtBandOutIA(handle_, 1, &area, 2, planar, 0); }, KOLO_ERR_PARAM_OUTRANGE,
       "bandbmp_info num(2) <= 1\n"},
  };
  for (const Case& c : cases) {
    // Forgets earlier calls, so the empty list expected below speaks for this case alone.
    script_->calls.clear();
    EXPECT_EQ(c.call(), c.status) << c.name;
    EXPECT_EQ(Message(), c.message) << c.name;
    EXPECT_TRUE(script_->Calls("halftone.SubmitBand").empty()) << c.name;
    // A refused band leaves the page open, and the host may send a corrected one.
    EXPECT_EQ(Api().CallOrder().State(), 3) << c.name;
  }
  // A bitmap belongs to the image of its index: no more bitmaps than images.
  ASSERT_EQ(KOLO_EndPage(handle_, 0), KOLO_OK);
  // Raises the print mode's limit above 3. With a limit of 1 the three bitmaps would be refused
  // there and never be compared with the page's single image.
  SetInts(param_id::kMaxBandBitmapRecords, {5});
  page = TestPage::Rgb();
  ASSERT_EQ(StartPage(page), KOLO_OK) << Message();
  EXPECT_EQ(KOLO_BandOut2(handle_, 1, &area, 3, planar, 0), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(Message(), "image_info_num(1) < bandbmp_info_num(3)\n");
  // Validated, not printed.
  script_->calls.clear();
  EXPECT_EQ(KOLO_HtBandOutIA(handle_, 1, &area, 1, planar, 0), KOLO_OK) << Message();
  EXPECT_TRUE(script_->calls.empty());
  // The arguments are those of the HtBandOutIA call above, but this export hands the band on to
  // the halftone module.
  EXPECT_EQ(KOLO_BandOut2(handle_, 1, &area, 1, planar, 0), KOLO_OK) << Message();
  EXPECT_EQ(script_->Calls("halftone.SubmitBand").size(), 1u);
  ASSERT_EQ(KOLO_EndPage(handle_, 0), KOLO_OK);
  // The same valid band is refused once the page is closed.
  EXPECT_EQ(KOLO_BandOut2(handle_, 1, &area, 1, planar, 0), KOLO_ERR_SEQUENCE);
}

}  // namespace
