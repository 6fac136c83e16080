// The resource manager over halftone resource files built here (and broken
// ones), the per-print-mode overlay, the edit layer seam, the engine service
// table, and the generated halftone resource file of s4.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/pmi/pm_info_reader.h"
#include "tdff/tdff_document.h"
#include "tests/support/temp_dir.h"
#include "tests/tone/front/htif_test_support.h"
#include "tone/front/ht_param.h"
#include "tone/front/ht_param_ids.h"
#include "tone/front/qce_services.h"
#include "tone/front/resource_manager.h"
#include "tools/resgen/s4_engine_resources.h"
#include "tools/writers/jar_writer.h"
#include "tools/writers/tdff_builder.h"

#ifndef KOLO_S4_JAR
#error "KOLO_S4_JAR names the generated halftone resource file"
#endif

namespace {

using htif_test::BindFake;
using htif_test::Edit;
using htif_test::Page;
using htif_test::Store;

using Bytes = std::vector<uint8_t>;

// The text entry goes into the base file as well as the list-free overlay in OverlayIdList, where
// it leaves the file well formed but without a resource key.
constexpr int32_t kKindText = 0x40000001;
constexpr int32_t kResources = CResourceManager::kResourceKey;
constexpr int32_t kReduction = CResourceManager::kReductionTableKey;
// One above 100000000, which is the highest mode that still reads the plain file, so this is the
// smallest mode that selects the overlay.
constexpr int32_t kOverlayMode = 100000001;
const std::vector<int32_t> kInks = {200, 201, 202, 203};

// A value handed out by a resource, given back when it goes.
struct Block {
  // Holds the manager by reference, so the manager must outlive the block. The destructor hands
  // back even a null pointer.
  Block(CResourceManager& m, void* d, int32_t s) : manager(m), data(d), size(s) {}
  ~Block() { manager.Release(data); }
  // Copies the bytes out, so the result stays usable after the release. Null gives an empty vector
  // without looking at size, which may still be the -1 the caller started with.
  Bytes Value() const {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    return data != nullptr ? Bytes(p, p + size) : Bytes();
  }
  CResourceManager& manager;
  void* data;
  int32_t size;
};

// Gives each test its own temporary folder with a freshly written base file, plus a settings
// store. Tests change the store first and then call Param() or Init(), because the conversion
// context is built from the store at that moment.
class ResourceManagerTest : public kolo_test::TempDirTest {
 protected:
  void SetUp() override {
    // Starts with no edit layer available. TearDown does the same, so a test that binds one can't
    // affect the next test.
    BindFake(false);
    store.SetInts(ht_param::kPrtInkSetAll, kInks);
    // The base file: three resources (one empty) and a reduction table.
    TdffBuilder base;
    // Id 3 is absent while id 7 is present but empty, which keeps the two cases apart. Id 2 exists
    // under both keys with different bytes, so mixing up the keys shows in the value.
    base.Text(kKindText, "JAR")
        .Group(kResources)
        .Bytes(1, {1, 2, 3})
        .Bytes(2, {4, 5})
        .Bytes(7, {})
        .End()
        .Group(kReduction)
        .Bytes(0, {9, 9})
        .Bytes(2, {8})
        .End();
    base.SaveFile(Base());
  }
  void TearDown() override { BindFake(false); }

  std::string Base() const { return File("base.jar"); }
  // The name the manager has to work out from the folder and the mode: mode 100000001 gives
  // krmc_rsp100000001.tdf.
  std::string Overlay(int32_t mode = kOverlayMode) const {
    return File("krmc_rsp" + std::to_string(mode) + ".tdf");
  }
  // An overlay listing ids 1..count under the resource key, each value
  // {10 + id}, and id 2 of the reduction key.
  void WriteOverlay(int32_t count, int32_t mode = kOverlayMode) const {
    TdffBuilder b;
    b.Group(kResources);
    // Id 2 becomes {12}, which can't be confused with the {4, 5} of the base file. The largest
    // count used here, 11, gives 21, well within a byte.
    for (int32_t id = 1; id <= count; ++id) b.Bytes(id, {static_cast<uint8_t>(10 + id)});
    b.End().Group(kReduction).Bytes(2, {77}).End();
    b.SaveFile(Overlay(mode));
  }
  // The context of an RGB conversion.
  CHtParam Param() {
    // The page lives in the fixture, not on this function's stack, so it is still there after the
    // return. The next call replaces and destroys it. It points at the store, so settings made
    // before the call count.
    page = std::make_unique<Page>(&store, KOLO_DATA_TYPE_RGB, std::vector<int32_t>{0, 1, 2}, 3, 10, kInks);
    CHtParam param;
    param.Init(page->Init());
    return param;
  }
  KOLO_RESULT Init(CResourceManager& m, int32_t mode, const char* folder) {
    // Kept in a member so that the pointer passed to Init stays good after this function returns.
    path = Base();
    return m.Init(mode, path.c_str(), folder, Param());
  }
  Bytes Resource(CResourceManager& m, int32_t id) {
    int32_t size = -1;
    void* data = m.GetResource(id, &size);
    // The temporary Block lives until the end of the statement, so the bytes are copied before the
    // manager gets the data back.
    return Block(m, data, size).Value();
  }
  Bytes Value(CResourceManager& m, int32_t key, int32_t id) {
    int32_t size = -1;
    void* data = m.Get(key, id, &size);
    return Block(m, data, size).Value();
  }

  // Declared before page, hence destroyed after it: the page holds a pointer to the store.
  Store store;
  std::unique_ptr<Page> page;
  std::string path;
};

TEST_F(ResourceManagerTest, FileResourceServesValuesById) {
  CResourceFile file;
  EXPECT_EQ(file.Open(nullptr, nullptr), KOLO_ERR_PARAM);
  const std::string path = Base();
  ASSERT_EQ(file.Open(path.c_str(), nullptr), KOLO_OK);

  int32_t size = -1;
  void* data = file.GetById(1, &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(Bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size), (Bytes{1, 2, 3}));
  file.Release(data);
  file.Release(nullptr);

  // Missing and empty values reach the engine as null, the size unchanged.
  for (int32_t id : {3, 7}) {
    // Reset for each id, so that a size written for id 3 would not go unnoticed when id 7 is read.
    size = -1;
    EXPECT_EQ(file.GetById(id, &size), nullptr) << id;
    EXPECT_EQ(size, -1);
  }
  // Id 1 exists, but without somewhere to put the size the request is refused.
  EXPECT_EQ(file.GetById(1, nullptr), nullptr);

  EXPECT_EQ(file.GetSize(2, &size), KOLO_OK);
  EXPECT_EQ(size, 2);
  EXPECT_EQ(file.GetSize(3, &size), KOLO_ERR_RESOURCE);

  // A file that is gone answers nothing.
  CResourceFile gone;
  const std::string missing = File("missing.jar");
  // Open succeeds although there is no such file; the failure only comes out in the requests
  // below. A caller can't take KOLO_OK from Open as proof that the file exists.
  ASSERT_EQ(gone.Open(missing.c_str(), nullptr), KOLO_OK);
  EXPECT_EQ(gone.GetById(1, &size), nullptr);
  EXPECT_EQ(gone.GetSize(1, &size), KOLO_ERR_RESOURCE);
}

TEST_F(ResourceManagerTest, PrintModesAboveTheLimitReadTheOverlayFirst) {
  // An overlay exists for the limit mode too, so reading {4, 5} below shows that the mode decides,
  // not a missing overlay file.
  WriteOverlay(3, 100000000);
  WriteOverlay(3);
  const std::string folder = Dir().Path();

  // 100000000 still uses the plain file.
  CResourceManager plain;
  ASSERT_EQ(Init(plain, 100000000, folder.c_str()), KOLO_OK);
  EXPECT_EQ(Resource(plain, 2), (Bytes{4, 5}));

  CResourceManager over;
  ASSERT_EQ(Init(over, kOverlayMode, folder.c_str()), KOLO_OK);
  EXPECT_EQ(Resource(over, 2), (Bytes{12}));  // listed
  EXPECT_EQ(Resource(over, 3), (Bytes{13}));  // listed, not in the base file
  EXPECT_EQ(Resource(over, 7), Bytes());      // unlisted: the base file's empty value
  // The id list decides for every key: id 2 of the reduction key from the
  // overlay, the unlisted id 0 from the base file.
  EXPECT_EQ(Value(over, kReduction, 2), (Bytes{77}));
  EXPECT_EQ(Value(over, kReduction, 0), (Bytes{9, 9}));
  int32_t size = 0;
  ASSERT_NE(over.ActiveResource(), nullptr);
  // The size follows the same choice as the value: id 2 is one byte in the overlay but two in the
  // base file.
  EXPECT_EQ(over.ActiveResource()->GetSize(2, &size), KOLO_OK);
  EXPECT_EQ(size, 1);
  // An empty value has a valid size of 0, although asking for the value itself gives null. Id 4,
  // in neither file, is an error instead.
  EXPECT_EQ(over.ActiveResource()->GetSize(7, &size), KOLO_OK);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(over.ActiveResource()->GetSize(4, &size), KOLO_ERR_RESOURCE);
}

TEST_F(ResourceManagerTest, OverlayIdList) {
  const std::string folder = Dir().Path();
  const struct {
    const char* name;
    int32_t entries;  // -1: no resource key
    KOLO_RESULT expected;
  } cases[] = {
      {"no resource key", -1, KOLO_OK},
      {"ten ids", 10, KOLO_OK},
      {"eleven ids", 11, KOLO_ERR_RESOURCE},
  };
  // Each round writes the same overlay path again, so the cases depend on the previous file being
  // replaced. Ten ids is the most a list takes; an eleventh makes the whole Init fail instead of
  // being cut off.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.entries < 0) {
      TdffBuilder b;
      b.Text(kKindText, "JAR");
      b.SaveFile(Overlay());
    } else {
      WriteOverlay(c.entries);
    }
    CResourceManager m;
    ASSERT_EQ(Init(m, kOverlayMode, folder.c_str()), c.expected);
    // After a failed Init there is no overlay to look at, so the checks below are skipped.
    if (c.expected != KOLO_OK) continue;
    // The cast holds only because a mode above the limit makes the active resource an overlay.
    auto* overlay = static_cast<CResourceOverlay*>(m.ActiveResource());
    // The -1 that stands for a missing key is turned into 0, the count an absent list reports.
    EXPECT_EQ(overlay->ListedCount(), std::max(c.entries, 0));
    EXPECT_EQ(std::string(overlay->OverlayPath()), Overlay());
    // Without a list every request goes to the base file.
    EXPECT_EQ(Resource(m, 1), c.entries < 0 ? (Bytes{1, 2, 3}) : (Bytes{11}));
  }

  CResourceIdList list;
  // A null folder and an overlong one are parameter errors, while a good folder without the file
  // is a resource error. None of the three leaves ids behind.
  EXPECT_EQ(list.Load(nullptr, 1), KOLO_ERR_PARAM);
  EXPECT_EQ(list.Load(std::string(300, 'x').c_str(), 1), KOLO_ERR_PARAM);
  EXPECT_EQ(list.Load(folder.c_str(), 5), KOLO_ERR_RESOURCE);  // no such file
  EXPECT_EQ(list.Count(), 0);

  CResourceManager m;
  // The folder is required only in overlay modes; mode 1 is opened with a null folder in other
  // tests.
  EXPECT_EQ(Init(m, kOverlayMode, nullptr), KOLO_ERR_PARAM);
  EXPECT_EQ(m.Init(1, nullptr, nullptr, Param()), KOLO_ERR_PARAM);
}

TEST_F(ResourceManagerTest, EditLayerWhenTheSettingsAskForIt) {
  const struct {
    const char* name;
    std::function<void(Store&)> set;
    int32_t wanted;
  } cases[] = {
      {"nothing", [](Store&) {}, 0},
      {"ink limit", [](Store& s) { s.SetInts(ht_param::kTotalInkLimit, {200}); }, 1},
      {"ink limit -1", [](Store& s) { s.SetInts(ht_param::kTotalInkLimit, {-1}); }, 0},
      {"total-ink switch", [](Store& s) { s.SetInts(ht_param::kTotalInkSwitch, {1}); }, 1},
      {"calibration that fits the media",
       [](Store& s) {
         s.SetBytes(ht_param::kCalibResource, {1});
         s.SetInts(ht_param::kCalibMatch, {1});
       },
       1},
      {"calibration that does not fit", [](Store& s) { s.SetBytes(ht_param::kCalibResource, {1}); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new store for each case keeps one case's settings out of the next, for example an ink
    // limit that would ask for the layer on its own.
    Store fresh;
    fresh.SetInts(ht_param::kPrtInkSetAll, kInks);
    c.set(fresh);
    Page rgb(&fresh, KOLO_DATA_TYPE_RGB, {0, 1, 2}, 3, 10, kInks);
    CHtParam param;
    param.Init(rgb.Init());
    // A limit of -1 counts as no limit, and calibration data counts only together with the match
    // flag.
    EXPECT_EQ(CResourceManager::EditWanted(param), c.wanted);

    // An image kind the layer does not edit.
    Page ink(&fresh, KOLO_DATA_TYPE_INK_DIRECT, kInks, 4, 10, kInks);
    CHtParam ink_param;
    ink_param.Init(ink.Init());
    EXPECT_EQ(CResourceManager::EditWanted(ink_param), 0);

    // A library without an edit layer refuses what needs one.
    BindFake(false);
    CResourceManager without;
    path = Base();
    // Init fails as a whole when a wanted layer can't be had, so the settings are never silently
    // ignored. Where nothing is wanted, the absence of a layer does no harm.
    EXPECT_EQ(without.Init(1, path.c_str(), nullptr, param), c.wanted ? KOLO_ERR_SEQUENCE : KOLO_OK);

    BindFake(true);
    CResourceManager with;
    ASSERT_EQ(with.Init(1, path.c_str(), nullptr, param), KOLO_OK);
    // Being available is not enough: the layer is created only when the settings ask for it.
    EXPECT_EQ(with.HasEditLayer(), c.wanted == 1);
  }
}

TEST_F(ResourceManagerTest, RequestsPassTheEditLayerInEditMode) {
  BindFake(true);
  // Must be set before Init, because the ink limit is what makes the manager create the layer.
  store.SetInts(ht_param::kTotalInkLimit, {200});
  CResourceManager m;
  ASSERT_EQ(Init(m, 1, nullptr), KOLO_OK);
  ASSERT_TRUE(m.HasEditLayer());

  // In direct mode the resource key bypasses the layer, so the request count stays 0. The
  // reduction key then brings it to 1, and the same resource in edit mode to 2.
  m.SetMode(CResourceManager::kModeDirect);
  EXPECT_EQ(Resource(m, 1), (Bytes{1, 2, 3}));
  EXPECT_EQ(Edit().requests, 0);
  // Other keys go through the layer whatever the mode.
  EXPECT_EQ(Value(m, kReduction, 0), (Bytes{9, 9}));
  EXPECT_EQ(Edit().requests, 1);

  m.SetMode(CResourceManager::kModeEdit);
  int32_t size = 0;
  // Taken as a raw pointer instead of through Block, because the bytes are read again after the
  // release.
  void* kept = m.GetResource(1, &size);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(Edit().requests, 2);
  // A block the layer keeps stays valid after its release (the fake frees
  // it with the layer; a second free would show under the sanitizers).
  m.Release(kept);
  EXPECT_EQ(static_cast<uint8_t*>(kept)[2], 3);
  m.SetColorOrder(4, nullptr);
  EXPECT_EQ(Edit().ink_count, 4);
}

TEST_F(ResourceManagerTest, RebuildWhenTheEditSettingsChange) {
  BindFake(true);
  CResourceManager plain;
  ASSERT_EQ(Init(plain, 1, nullptr), KOLO_OK);
  // Param() is called anew for each check, so that the comparison sees the store as it is now.
  EXPECT_EQ(plain.NeedsRebuild(Param()), 0);
  store.SetInts(ht_param::kTotalInkLimit, {200});
  EXPECT_EQ(plain.NeedsRebuild(Param()), 1);  // now wants a layer it lacks

  CResourceManager edited;
  ASSERT_EQ(Init(edited, 1, nullptr), KOLO_OK);
  EXPECT_EQ(edited.NeedsRebuild(Param()), 0);
  // Here the settings are the same as at Init; the layer itself reports a change, and that alone
  // is enough for a rebuild.
  Edit().changed = 1;
  EXPECT_EQ(edited.NeedsRebuild(Param()), 1);
  Edit().changed = 0;
  store.SetInts(ht_param::kTotalInkLimit, {-1});
  EXPECT_EQ(edited.NeedsRebuild(Param()), 1);  // has a layer it no longer wants
}

TEST_F(ResourceManagerTest, ServiceTable) {
  EXPECT_EQ(HtFillServices(nullptr, nullptr), KOLO_ERR_PARAM);
  CResourceManager m;
  ASSERT_EQ(Init(m, 1, nullptr), KOLO_OK);
  QCE_SERVICES s = {};
  ASSERT_EQ(HtFillServices(&s, &m), KOLO_OK);
  EXPECT_EQ(s.user_data, &m);

  // A zero size or a negative count gives null instead of an empty block.
  EXPECT_EQ(s.allocate(4, 0), nullptr);
  EXPECT_EQ(s.allocate(-1, 4), nullptr);
  auto* block = static_cast<uint8_t*>(s.allocate(3, 4));
  ASSERT_NE(block, nullptr);
  // Three elements of four bytes come back as twelve zero bytes.
  EXPECT_EQ(Bytes(block, block + 12), Bytes(12, 0));
  EXPECT_EQ(s.fill_memory(block, 7, 4), block);
  EXPECT_EQ(s.fill_memory(block, 9, -4), block);  // no negative sizes
  // Byte 3 is the last one the fill of four may touch and byte 4 the first it must leave. The
  // value 7 also shows that the call with -4 wrote nothing.
  EXPECT_EQ(block[3], 7);
  EXPECT_EQ(block[4], 0);
  uint8_t copy[4] = {};
  EXPECT_EQ(s.copy_memory(copy, block, 4), copy);
  EXPECT_EQ(copy[0], 7);
  // With a null source the destination is still returned.
  EXPECT_EQ(s.copy_memory(copy, nullptr, 4), copy);
  s.free(block);
  s.free(nullptr);

  // Bytes compare as unsigned: 0x80 is 128 and sorts after 0x01. As a signed byte it would be -128
  // and sort first. The equal first byte makes a length of 1 compare as 0.
  const uint8_t low[] = {1, 0x01};
  const uint8_t high[] = {1, 0x80};
  EXPECT_EQ(s.compare_memory(low, high, 2), -1);
  EXPECT_EQ(s.compare_memory(high, low, 2), 1);
  EXPECT_EQ(s.compare_memory(low, high, 1), 0);
  EXPECT_EQ(s.compare_memory(low, high, 0), 0);

  char text[8] = {};
  EXPECT_EQ(s.copy_text(text, "ink"), text);
  EXPECT_STREQ(text, "ink");
  EXPECT_EQ(s.copy_text(nullptr, "ink"), nullptr);
  EXPECT_EQ(s.copy_text(text, nullptr), nullptr);
  EXPECT_EQ(s.compare_texts("Micro", "Micro"), 0);
  EXPECT_EQ(s.compare_texts("a", "\x80"), -1);
  // The first four characters agree, and the fifth, 1 against 2, is what the next call adds.
  EXPECT_EQ(s.compare_n_characters("cmyk1", "cmyk2", 4), 0);
  EXPECT_NE(s.compare_n_characters("cmyk1", "cmyk2", 5), 0);
  EXPECT_EQ(s.text_length("H-RES"), 5);
  EXPECT_EQ(s.text_length(nullptr), 0);
  // Parsing stops at the first character that is not a digit, and a number too large for an int
  // stops at INT_MAX instead of wrapping.
  EXPECT_EQ(s.text_to_integer("720dpi"), 720);
  EXPECT_EQ(s.text_to_integer("99999999999"), INT_MAX);

  int32_t size = -1;
  EXPECT_EQ(s.get_resource(nullptr, &size, 1, 0), nullptr);
  // Resource 2 of the base file is {4, 5}, hence the size of 2 below.
  void* data = s.get_resource(s.user_data, &size, 2, 1);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 2);
  // As this call does nothing, the block is still held and the next line can give it back.
  s.release_resource(nullptr, data);  // no user data: nothing
  s.release_resource(s.user_data, data);
}

TEST_F(ResourceManagerTest, JarWriterRoundTrip) {
  const std::string file = File("w.jar");
  // Covers id 0 and a value longer than 255 bytes, whose length doesn't fit in one byte.
  resgen::WriteJarFile(file, {{0, {'i', 'x'}}, {40, Bytes(300, 5)}});
  CPmInfoReader reader;
  EXPECT_EQ(reader.CheckResourceFileKind(file.c_str(), 2), KOLO_OK);
  CResourceManager m;
  ASSERT_EQ(m.Init(1, file.c_str(), nullptr, Param()), KOLO_OK);
  EXPECT_EQ(Resource(m, 0), (Bytes{'i', 'x'}));
  EXPECT_EQ(Resource(m, 40), Bytes(300, 5));
  // Two entries with the same id make the writer throw instead of keeping one of them.
  EXPECT_THROW(resgen::WriteJarFile(file, {{1, {}}, {1, {}}}), std::runtime_error);
}

// The halftone resource file the generator writes for s4.
TEST_F(ResourceManagerTest, GeneratedS4HalftoneResource) {
  CPmInfoReader reader;
  EXPECT_EQ(reader.CheckResourceFileKind(KOLO_S4_JAR, 2), KOLO_OK);
  TdffDocument document;
  ASSERT_EQ(document.OpenFile(KOLO_S4_JAR, kTdffModeFile), TDFF_OK);
  // A path is a list of keys closed by kTdffPathEnd, so the document knows where it stops.
  const int32_t group[] = {kResources, kTdffPathEnd};
  uint32_t count = 0;
  ASSERT_EQ(document.GetEntryCount(group, &count), TDFF_OK);
  const auto expected = S4EngineResources();
  // Catches surplus entries in the file, which the loop over the expected ids below would not
  // notice.
  EXPECT_EQ(count, expected.size());

  CResourceManager m;
  ASSERT_EQ(m.Init(1, KOLO_S4_JAR, nullptr, Param()), KOLO_OK);
  for (const auto& [id, bytes] : expected) EXPECT_EQ(Resource(m, id), bytes) << id;
}

}  // namespace
