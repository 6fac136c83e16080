// Run-time binding of kolotone and koloweave: libraries that do not load,
// libraries that lack one export, complete libraries, and the load steps
// with their codes, categories, resource checks and error-log lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/binding/library_binding.h"
#include "core/params/param_store.h"
#include "core/pmi/pmi_layout.h"
#include "core/trace/api_trace_log.h"
#include "tests/support/temp_dir.h"
#include "tools/writers/tdff_builder.h"

#if !defined(KOLO_TONE_LIBRARY) || !defined(KOLO_WEAVE_LIBRARY) || !defined(KOLO_S4_MWR) || \
    !defined(KOLO_HTIF_DOUBLE_NO_DOUBLE_GAMMA) || !defined(KOLO_MWIF_DOUBLE_NO_MOVE_DOWN)
#error "the library and resource paths come from the build"
#endif

namespace {

// Drives the binding of the two libraries at two levels. The lower level builds a module from a
// path, calls Bind, and looks at the result, the loader's text and the function table. The upper
// level puts paths into a parameter store under these four ids and calls the load functions, which
// add resource checks and error-log lines. Store and log are shared by the rows of a table, so a
// row resets its parameters before the load and empties the log after it.
constexpr int32_t kHT = 263;
constexpr int32_t kHR = 264;
constexpr int32_t kMW = 265;
constexpr int32_t kMR = 266;

class LibraryBindingTest : public kolo_test::TempDirTest {
 protected:
  // A fatal failure here keeps the test body from running. Both resource files carry nothing but a
  // kind text, JAR or MWR, so handing one to the other library's load step gives the "another
  // kind" rows. The file text.so exists but holds no library, while missing.so is never created;
  // together they cover both ways a load can fail.
  void SetUp() override {
    ASSERT_EQ(store_.SetupParamIDTable(), KOLO_OK);
    for (int32_t id : {kHT, kHR, kMW, kMR})
      ASSERT_EQ(store_.RegisterEntry(id, -1, kParamTypeText, kParamAccessReadWrite, "path"), KOLO_OK);
    auto folder = Dir().PathBuffer();
    ASSERT_EQ(log_.SetTraceFolder(folder.data()), 1);
    TdffBuilder jar;
    jar.Text(pmi_tag::kKindText, "JAR");
    jar.SaveFile(File("halftone.tdf"));
    TdffBuilder mwr;
    mwr.Text(pmi_tag::kKindText, "MWR");
    mwr.SaveFile(File("weave.tdf"));
    kolo_test::WriteFile(File("text.so"), "not a library");
  }

  void Set(int32_t id, const std::string& text) {
    // The size counts the terminating zero, so "a.so" is passed as 5 bytes. A failed assertion
    // leaves only this helper, and the calling test goes on.
    ASSERT_EQ(store_.SetValue(id, text.c_str(), static_cast<int32_t>(text.size() + 1), 0), KOLO_OK);
  }
  // The error log so far, then emptied.
  std::string TakeLog() {
    // A log file that does not exist reads as empty text, the expected state after a load that
    // reported nothing. Overwriting the file with an empty one limits the next call to lines
    // written since this one.
    const std::string path = log_.GetLogger()->ErrorLogPath();
    const std::string text = kolo_test::Exists(path) ? kolo_test::ReadFile(path) : "";
    kolo_test::WriteFile(path, "");
    return text;
  }

  CParamStore store_;
  CApiTraceLog log_;
};

TEST_F(LibraryBindingTest, CompleteKolotoneBindsAll18NamesAndCallsPassThrough) {
  auto library = NewHalftoneLibrary(KOLO_TONE_LIBRARY);
  ASSERT_TRUE(library);
  EXPECT_EQ(library->Bind(), kBindOk);
  EXPECT_STREQ(library->LoaderText(), "");
  const HTIF_FUNCTIONS& f = library->Functions();
  // The functions have different signatures, so their addresses are cast to one pointer type that
  // can be stored in an array and compared.
  const void* slots[] = {
      reinterpret_cast<const void*>(f.Initialize),    reinterpret_cast<const void*>(f.StartPage),
      reinterpret_cast<const void*>(f.GetInkBufferSize), reinterpret_cast<const void*>(f.GetOutputBufferSize),
      reinterpret_cast<const void*>(f.GetVPosition),  reinterpret_cast<const void*>(f.SetVPosition),
      reinterpret_cast<const void*>(f.GetUnprocessedLineNum), reinterpret_cast<const void*>(f.DoConvertColor),
      reinterpret_cast<const void*>(f.DoHalftone),    reinterpret_cast<const void*>(f.Remaind),
      reinterpret_cast<const void*>(f.EndPage),       reinterpret_cast<const void*>(f.Terminate),
      reinterpret_cast<const void*>(f.ReInitCheck),   reinterpret_cast<const void*>(f.GetDoubleGamma),
      reinterpret_cast<const void*>(f.GetOutBufSizeInHtBuf), reinterpret_cast<const void*>(f.GetProcessLine),
      reinterpret_cast<const void*>(f.GetInkOrder),   reinterpret_cast<const void*>(f.GetMsshtInfo),
  };
  // The loops below use the literal 18, so a slot added to the array or taken out stops the build
  // until the bounds follow.
  static_assert(sizeof(slots) / sizeof(slots[0]) == 18, "every export");
  for (const void* slot : slots) EXPECT_NE(slot, nullptr);
  // Distinct entry points, so no name was bound to another's address.
  for (size_t i = 0; i < 18; ++i)
    for (size_t j = i + 1; j < 18; ++j) EXPECT_NE(slots[i], slots[j]) << i << " " << j;

  // The library's own answers come back unchanged.
  int32_t lines = -1;
  // Three calls with null give three different codes, which shows that each result comes from the
  // function called and not from one shared answer.
  EXPECT_EQ(f.GetProcessLine(nullptr, &lines), KOLO_ERR_PARAM);
  EXPECT_EQ(f.EndPage(nullptr), KOLO_ERR_MEMORY);
  EXPECT_EQ(f.Terminate(nullptr, 0), KOLO_OK);
  // A second bind keeps the loaded library.
  EXPECT_EQ(library->Bind(), kBindOk);
}

TEST_F(LibraryBindingTest, LibrariesThatDoNotLoadOrLackANameAreRefused) {
  // The result separates a path that could not be opened as a library from one that opened but
  // lacks a name. Passing the kolotone library as koloweave is the second kind: it loads, and the
  // text then names MWIF_Initialize. Only part of the text is compared, because the rest may be
  // the system loader's own wording.
  struct Case {
    const char* what;
    bool halftone;
    std::string path;
    int32_t result;
    const char* loader_text;  // part of the loader's text
  } cases[] = {
      {"missing file", true, File("missing.so"), kBindNotLoaded, "missing.so"},
      {"not a library", true, File("text.so"), kBindNotLoaded, "text.so"},
      {"empty path", true, "", kBindNotLoaded, "no library path"},
      {"kolotone without HTIF_GetDoubleGamma", true, KOLO_HTIF_DOUBLE_NO_DOUBLE_GAMMA, kBindNameMissing,
       "HTIF_GetDoubleGamma"},
      {"kolotone bound as koloweave", false, KOLO_TONE_LIBRARY, kBindNameMissing, "MWIF_Initialize"},
      {"koloweave without MWIF_MoveDown", false, KOLO_MWIF_DOUBLE_NO_MOVE_DOWN, kBindNameMissing,
       "MWIF_MoveDown"},
      {"missing koloweave", false, File("missing.so"), kBindNotLoaded, "missing.so"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<LibraryModule> library;
    if (c.halftone)
      library = NewHalftoneLibrary(c.path.c_str());
    else
      library = NewMicroweaveLibrary(c.path.c_str());
    ASSERT_TRUE(library) << c.what;
    EXPECT_EQ(library->Bind(), c.result) << c.what;
    EXPECT_NE(std::string(library->LoaderText()).find(c.loader_text), std::string::npos)
        << c.what << ": " << library->LoaderText();
  }
}

TEST_F(LibraryBindingTest, AMissingNameStillResolvesEveryOtherName) {
  // A failed Bind still leaves a partly filled table: the missing name's slot is null and the
  // others checked here are set. A caller must therefore go by the result of Bind, since one
  // non-null slot says nothing about the rest.
  auto halftone = NewHalftoneLibrary(KOLO_HTIF_DOUBLE_NO_DOUBLE_GAMMA);
  ASSERT_EQ(halftone->Bind(), kBindNameMissing);
  EXPECT_EQ(halftone->Functions().GetDoubleGamma, nullptr);
  EXPECT_NE(halftone->Functions().Initialize, nullptr);
  EXPECT_NE(halftone->Functions().GetMsshtInfo, nullptr);

  auto weave = NewMicroweaveLibrary(KOLO_MWIF_DOUBLE_NO_MOVE_DOWN);
  ASSERT_EQ(weave->Bind(), kBindNameMissing);
  EXPECT_EQ(weave->Functions().MoveDown, nullptr);
  EXPECT_NE(weave->Functions().Terminate, nullptr);
}

TEST_F(LibraryBindingTest, CompleteKoloweaveBindsAll4NamesAndCallsPassThrough) {
  auto library = NewMicroweaveLibrary(KOLO_WEAVE_LIBRARY);
  ASSERT_TRUE(library);
  EXPECT_EQ(library->Bind(), kBindOk);
  EXPECT_STREQ(library->LoaderText(), "");
  const MWIF_FUNCTIONS& f = library->Functions();
  const void* slots[] = {reinterpret_cast<const void*>(f.Initialize), reinterpret_cast<const void*>(f.DoMicroWeave),
                         reinterpret_cast<const void*>(f.MoveDown), reinterpret_cast<const void*>(f.Terminate)};
  // Starting j after i compares each pair once, 6 pairs for 4 slots.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NE(slots[i], nullptr) << i;
    for (size_t j = i + 1; j < 4; ++j) EXPECT_NE(slots[i], slots[j]) << i << " " << j;
  }
  // The library's own answers come back unchanged.
  EXPECT_EQ(f.DoMicroWeave(nullptr, nullptr), KOLO_ERR_PARAM);
  EXPECT_EQ(f.MoveDown(nullptr, 1, 0), KOLO_ERR_PARAM);
  EXPECT_EQ(f.Terminate(nullptr, 1), KOLO_ERR_PARAM);
  EXPECT_EQ(f.Initialize(nullptr, nullptr), KOLO_ERR_PARAM);
}

TEST_F(LibraryBindingTest, LoadingKolotoneGivesThePathsCodesAndMessages) {
  // A log text ending in "] " is a prefix that the loader's text follows, while one ending in a
  // newline is the whole line. The code 0x06100000 goes with a path that is unset or cannot be
  // opened, and 0x07100000 with a file that opens but has the wrong content. Only the row without
  // HT leaves the binding null; the other failures still hand one over, so a non-null binding does
  // not mean success.
  struct Case {
    const char* what;
    const char* ht;  // null: no value
    const char* hr;
    KOLO_RESULT result;
    std::string log;  // the start of the error log
    bool bound;       // a binding object was handed over
  } cases[] = {
      {"no HT", nullptr, "halftone.tdf", 0x06100000, "HalftoneModule path = KR_NULL\n", false},
      {"HT names no file", "missing.so", "halftone.tdf", 0x06100000,
       "Halftone module path wrong [" + File("missing.so") + "] ", true},
      {"HT is not a library", "text.so", "halftone.tdf", 0x06100000,
       "Halftone module path wrong [" + File("text.so") + "] ", true},
      {"HT lacks a name", KOLO_HTIF_DOUBLE_NO_DOUBLE_GAMMA, "halftone.tdf", 0x07100000,
       std::string("Halftone module wrong [") + KOLO_HTIF_DOUBLE_NO_DOUBLE_GAMMA + "] ", true},
      {"no HR", KOLO_TONE_LIBRARY, nullptr, 0x06100000, "Halftone resource path = KR_NULL\n", true},
      {"HR is another kind", KOLO_TONE_LIBRARY, "weave.tdf", 0x07100000,
       "Halftone resource file or path wrong [" + File("weave.tdf") + "]\n", true},
      {"HR names no file", KOLO_TONE_LIBRARY, "missing.tdf", 0x06100000,
       "Halftone resource file or path wrong [" + File("missing.tdf") + "]\n", true},
      {"complete", KOLO_TONE_LIBRARY, "halftone.tdf", KOLO_OK, "", true},
  };
  for (const Case& c : cases) {
    // Without the reset, a row with a null path would load with the value left by the row before
    // it.
    store_.ResetValue(kHT);
    store_.ResetValue(kHR);
    // Paths from the build start with a slash and are used as they are. Bare names are placed in
    // the temporary folder, so "text.so" becomes File("text.so").
    if (c.ht) Set(kHT, c.ht[0] == '/' ? c.ht : File(c.ht));
    if (c.hr) Set(kHR, File(c.hr));
    std::unique_ptr<HalftoneLibrary> binding;
    EXPECT_EQ(LoadHalftoneModule(&store_, &log_, &binding), c.result) << c.what;
    EXPECT_EQ(binding != nullptr, c.bound) << c.what;
    const std::string log = TakeLog();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // An empty prefix matches any log, which is why the empty case gets an exact comparison below.
    EXPECT_EQ(log.rfind(c.log, 0), 0u) << c.what << ": " << log;
    // One line per failure; the loader's text stays on it.
    if (c.log.empty()) {
      EXPECT_EQ(log, "") << c.what;
    } else {
      // The first newline must also be the last character, which allows exactly one line. An empty
      // log would pass this comparison too, and it is the prefix test above that catches it.
      EXPECT_EQ(log.find('\n'), log.size() - 1) << c.what << ": " << log;
    }
    if (c.result == KOLO_OK) {
      EXPECT_NE(binding->Functions().Initialize, nullptr);
    }
  }
  EXPECT_EQ(LoadHalftoneModule(&store_, nullptr, nullptr), KOLO_ERR_PARAM);
}

TEST_F(LibraryBindingTest, LoadingKoloweaveChecksTheResourceOnlyWhenSet) {
  // The codes follow the kolotone pattern with 0x06200000 and 0x07200000. The difference is the
  // row without MR: it succeeds and logs nothing, whereas a missing HR fails with 0x06100000. A
  // resource that is set must still be of the right kind, so the JAR file is refused.
  struct Case {
    const char* what;
    const char* mw;
    const char* mr;
    KOLO_RESULT result;
    std::string log;
  } cases[] = {
      {"no MW", nullptr, nullptr, 0x06200000, "MicroweaveModule path = KR_NULL\n"},
      {"MW names no file", "missing.so", nullptr, 0x06200000,
       "Microweave module path wrong [" + File("missing.so") + "] "},
      {"MW lacks a name", KOLO_MWIF_DOUBLE_NO_MOVE_DOWN, nullptr, 0x07200000,
       std::string("Microweave module wrong [") + KOLO_MWIF_DOUBLE_NO_MOVE_DOWN + "] "},
      {"no MR", KOLO_WEAVE_LIBRARY, nullptr, KOLO_OK, ""},
      {"MR is another kind", KOLO_WEAVE_LIBRARY, "halftone.tdf", 0x07200000,
       "Microweave resource file or path wrong [" + File("halftone.tdf") + "]\n"},
      {"MR is a microweave resource", KOLO_WEAVE_LIBRARY, "weave.tdf", KOLO_OK, ""},
      {"MR is the s4 resource", KOLO_WEAVE_LIBRARY, KOLO_S4_MWR, KOLO_OK, ""},
  };
  for (const Case& c : cases) {
    store_.ResetValue(kMW);
    store_.ResetValue(kMR);
    if (c.mw) Set(kMW, c.mw[0] == '/' ? c.mw : File(c.mw));
    // The resource needs the slash test as well, because one row takes it from the build and
    // others from the temporary folder.
    if (c.mr) Set(kMR, c.mr[0] == '/' ? c.mr : File(c.mr));
    std::unique_ptr<MicroweaveLibrary> binding;
    EXPECT_EQ(LoadMicroweaveModule(&store_, &log_, &binding), c.result) << c.what;
    const std::string log = TakeLog();
    EXPECT_EQ(log.rfind(c.log, 0), 0u) << c.what << ": " << log;
    if (c.log.empty()) {
      EXPECT_EQ(log, "") << c.what;
    }
  }
}

}  // namespace
