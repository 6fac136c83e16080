// Broken files and images: every case answers its TDFF code, never a crash,
// a hang or a read outside the source.
#include <gtest/gtest.h>

#include <functional>

#include "tests/tdff/tdff_test_util.h"
#include "tools/writers/tdff_builder.h"

namespace {

// Root@28: {1: u32 inline @32, 2: group @48 -> dir @80, 5: two u32 @64 -> @128}.
// Group dir@80: {3: three u16 @84 -> @116, 4: text "hello" @100 -> @122}. 136 bytes.
std::vector<uint8_t> Base() {
  // An entry is 16 bytes: tag, type, count and then the value or its offset. Offsets count from
  // the start of the directory that holds the entry, so the root's entry 5 stores 100 for its
  // values at 28 + 100 = 128. The patches in Cases rely on these positions.
  TdffBuilder b;
  b.U32(1, {1}).Group(2).U16(3, {1, 2, 3}).Text(4, "hello").End().U32(5, {5, 6});
  return b.Image();
}

// Appends the low byte first, so 0x1234 becomes 34 12 00 00 in hex.
void Word(std::vector<uint8_t>& v, uint32_t word) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

std::vector<uint8_t> Header() {
  // The word at 8 is the root offset, 28, so the first directory has to follow directly after
  // these 28 bytes.
  std::vector<uint8_t> v = {'T', 'D', 'F', 'F', 0, 0, 0, 1, 28, 0, 0, 0};
  v.resize(28, 0);
  return v;
}

// `levels` directories, each holding one group entry whose child follows it.
std::vector<uint8_t> Chain(int levels) {
  std::vector<uint8_t> v = Header();
  for (int i = 0; i < levels; ++i) {
    Word(v, 1);
    Word(v, 0x10 + i);
    Word(v, TDFF_TYPE_GROUP);
    Word(v, 4);
    // The child starts right behind this directory: 4 bytes of count plus one entry of 16. The
    // offset is relative to the directory, so the same 20 works at each level.
    Word(v, 20);
  }
  // An empty directory closes the chain; without it the last group would point past the end of the
  // image.
  Word(v, 0);
  return v;
}

// Levels of 16 group entries that all point at the same next directory: a
// few hundred bytes that would describe 16^10 entries.
std::vector<uint8_t> SharedDirectories() {
  std::vector<uint8_t> v = Header();
  const uint32_t kFan = 16, kLevels = 10;
  // 4 + 16 * 16 = 260 bytes. Each entry of a level stores this same offset, so all sixteen lead to
  // the one directory that follows.
  const uint32_t dir_size = 4 + 16 * kFan;
  for (uint32_t level = 0; level < kLevels; ++level) {
    Word(v, kFan);
    for (uint32_t i = 0; i < kFan; ++i) {
      Word(v, i);
      Word(v, TDFF_TYPE_GROUP);
      Word(v, 4);
      Word(v, dir_size);
    }
  }
  Word(v, 0);
  return v;
}

// Starts from a fresh base image each time, so the damage of one case never reaches another.
std::vector<uint8_t> Patched(std::function<void(std::vector<uint8_t>&)> patch) {
  std::vector<uint8_t> v = Base();
  patch(v);
  return v;
}

// One damaged image with the codes it must give. file_backed_open holds for memory and file
// sources alike, and walk is looked at only when that open succeeds.
struct BrokenCase {
  const char* name;
  std::vector<uint8_t> image;
  int tree_memory;  // TdffDocument::OpenMemory in tree mode
  int tree_file;    // TdffDocument::OpenFile in tree mode
  int file_backed_open;
  enum Walk { kWalkFails, kWalkSucceeds, kNoWalk } walk = kWalkFails;
};

std::vector<BrokenCase> Cases() {
  auto put = [](size_t at, uint32_t v) {
    return Patched([=](std::vector<uint8_t>& img) { PutLe32(img, at, v); });
  };
  std::vector<uint8_t> record_of_two = [] {
    TdffBuilder b;
    b.Record(1, {1, 2, 3, 4, 5, 6}).U32(2, {1, 2, 3, 4});
    std::vector<uint8_t> v = b.Image();
    // 28 + 4 + 8 = 40 is the count word of the first entry: header, root count, then the entry's
    // tag and type.
    PutLe32(v, 28 + 4 + 8, 2);
    return v;
  }();
  // Tree mode reads everything while opening, so it meets the damage at once, and often with a
  // different code for memory than for a file. A file-backed open notices only a bad magic or a
  // root offset past the end; the other cases open and leave the damage for the walk.
  const int MA = TDFF_ERR_MEMORY_ACCESS, FR = TDFF_ERR_FILE_READ, FS = TDFF_ERR_FILE;
  // Some numbers are chosen just over a limit. Seven root entries need 28 + 4 + 7 * 16 = 144 of
  // the 136 bytes, while six would fit. Value offset 105 starts inside at 133, but its 8 bytes end
  // at 141. Others overflow 32 bits: 0x10000000 entries of 16 bytes, or 0x40000000 values of 4,
  // both come to exactly 2^32, which would look like 0 in 32-bit arithmetic.
  return {
      {"wrong magic", Patched([](std::vector<uint8_t>& v) { v[3] = 'X'; }), FR, FR, FR},
      {"root offset past the end", put(8, 137), TDFF_ERR_UNKNOWN, TDFF_ERR_UNKNOWN, TDFF_ERR_UNKNOWN},
      {"root offset at the end", put(8, 136), MA, FR, TDFF_OK},
      {"huge root count", put(28, 0xFFFFFFFF), MA, FR, TDFF_OK},
      {"root count just past the end", put(28, 7), MA, FR, TDFF_OK},
      {"huge group count", put(80, 0x10000000), MA, FR, TDFF_OK},
      {"group offset past the end", put(60, 1000), MA, FS, TDFF_OK},
      {"group offset wraps", put(60, 0xFFFFFFF0), MA, FS, TDFF_OK},
      {"value offset past the end", put(76, 1000), MA, FS, TDFF_OK},
      {"value runs past the end", put(76, 105), MA, FR, TDFF_OK},
      {"huge value count", put(72, 0x40000000), MA, FR, TDFF_OK},
      {"value count that wraps 32 bits", put(72, 0xC0000000), MA, FR, TDFF_OK},
      {"group pointing at itself", put(60, 0), FR, FR, TDFF_OK},
      {"type code without a class", put(36, 7), TDFF_ERR_ALLOC_MEM, TDFF_ERR_ALLOC_MEM, TDFF_OK},
      {"type code above 99", put(36, 100), TDFF_ERR_ALLOC_MEM, TDFF_ERR_ALLOC_MEM, TDFF_OK},
      {"negative type code", put(36, 0xFFFFFFFB), TDFF_ERR_ALLOC_MEM, TDFF_ERR_ALLOC_MEM, TDFF_OK},
      {"tag -1", put(32, 0xFFFFFFFF), TDFF_ERR_PARAM, TDFF_ERR_PARAM, TDFF_OK},
      {"record count 2", record_of_two, TDFF_ERR_PARAM, TDFF_ERR_PARAM, TDFF_OK},
      // The file-backed reader follows one path at a time: depth costs it nothing.
      {"nesting deeper than the limit", Chain(kTdffMaxDepth + 1), FR, FR, TDFF_OK,
       BrokenCase::kWalkSucceeds},
      {"shared directories", SharedDirectories(), FR, FR, TDFF_OK, BrokenCase::kNoWalk},
  };
}

// Visits every entry of a file-backed document as a reader would; the first
// failure ends the walk. Bounded itself, since the library's walks follow
// one path and a broken file may describe endless ones.
int Walk(TdffDocument& doc, std::vector<int32_t> path, int* budget) {
  // The budget is shared by all branches and drops by one per directory. The path limit of 70 must
  // stay at or above kTdffMaxDepth + 1, since the chain of that depth is expected to walk to its
  // end.
  if (--*budget < 0 || path.size() > 70) return TDFF_ERR_FILE_READ;
  // Paths end in -1. The plain path is kept without it, so that child tags can be appended; the
  // root is just {-1}.
  std::vector<int32_t> group = path;
  group.push_back(-1);
  uint32_t n = 0;
  int rc = doc.GetEntryCount(group.data(), &n);
  if (rc != TDFF_OK) return rc;
  std::vector<TdffRawEntry> list;
  // Only the return code matters here: this is a second way to read the same directory, and it has
  // to cope with the damage as well.
  rc = doc.ReadGroupEntries(group.data(), static_cast<int32_t>(group.size()), &list);
  if (rc != TDFF_OK) return rc;
  for (uint32_t i = 0; i < n; ++i) {
    int32_t tag = 0, type = 0;
    uint32_t count = 0;
    rc = doc.GetEntryInfo(group.data(), static_cast<int32_t>(i), &tag, &type, &count);
    if (rc != TDFF_OK) return rc;
    std::vector<int32_t> child = path;
    child.push_back(tag);
    if (type == TDFF_TYPE_GROUP) {
      rc = Walk(doc, child, budget);
    } else {
      child.push_back(-1);
      // The product is formed in size_t, and the extra byte gives an empty value a real buffer
      // too.
      std::vector<uint8_t> buffer(static_cast<size_t>(TdffElementSize(type)) * count + 1);
      rc = doc.GetValue(child.data(), &type, &count, buffer.data(), count);
    }
    if (rc != TDFF_OK) return rc;
  }
  return TDFF_OK;
}

int WalkAll(TdffDocument& doc) {
  // Allows 2000 directories in total, after which the walk reports a read error instead of going
  // on.
  int budget = 2000;
  return Walk(doc, {}, &budget);
}

}  // namespace

// Guards the other tests: if the builder's layout changed, the fixed offsets in Cases would damage
// the wrong fields.
TEST(TdffBrokenInput, TheBaseImageIsSound) {
  std::vector<uint8_t> base = Base();
  ASSERT_EQ(base.size(), 136u);
  for (int32_t mode : {kTdffModeFile, kTdffModeTree}) {
    TdffDocument doc;
    ASSERT_EQ(doc.OpenMemory(base.data(), 136, mode), TDFF_OK);
    if (mode == kTdffModeFile) {
      EXPECT_EQ(WalkAll(doc), TDFF_OK);
    }
  }
  // The chain at the depth limit still loads.
  std::vector<uint8_t> deepest = Chain(kTdffMaxDepth);
  TdffDocument doc;
  EXPECT_EQ(doc.OpenMemory(deepest.data(), static_cast<uint32_t>(deepest.size()), kTdffModeTree), TDFF_OK);
}

TEST(TdffBrokenInput, EachCaseAnswersItsCode) {
  TempDir dir;
  std::string path = dir.File("broken.tdf");
  for (const BrokenCase& c : Cases()) {
    WriteBytes(path, c.image);
    const uint32_t size = static_cast<uint32_t>(c.image.size());
    // The same document takes all four opens of a case, so each open must also cope with what the
    // previous one left, whether it failed or not.
    TdffDocument doc;
    EXPECT_EQ(doc.OpenMemory(c.image.data(), size, kTdffModeTree), c.tree_memory) << c.name;
    EXPECT_EQ(doc.OpenFile(path.c_str(), kTdffModeTree), c.tree_file) << c.name;
    for (bool from_file : {false, true}) {
      int rc = from_file ? doc.OpenFile(path.c_str(), kTdffModeFile)
                         : doc.OpenMemory(c.image.data(), size, kTdffModeFile);
      EXPECT_EQ(rc, c.file_backed_open) << c.name;
      if (rc != TDFF_OK || c.walk == BrokenCase::kNoWalk) continue;
      // Only success or failure of the walk is compared, not its code.
      EXPECT_EQ(WalkAll(doc) == TDFF_OK, c.walk == BrokenCase::kWalkSucceeds)
          << c.name << (from_file ? " file" : " memory");
    }
  }
}

TEST(TdffBrokenInput, TruncatedAtEveryByte) {
  TempDir dir;
  std::string path = dir.File("cut.tdf");
  for (uint16_t order : {kTdffLittleEndian, kTdffBigEndian}) {
    TdffBuilder b;
    b.U32(1, {1}).Group(2).U16(3, {1, 2, 3}).Text(4, "hello").Group(6).End().End().U32(5, {5, 6});
    std::vector<uint8_t> full = b.Image(order);
    // Stops one short of the full size, so each image tried lacks at least its last byte. Length 0
    // is included.
    for (size_t length = 0; length < full.size(); ++length) {
      std::vector<uint8_t> cut(full.begin(), full.begin() + length);
      WriteBytes(path, cut);
      for (int32_t mode : {kTdffModeFile, kTdffModeTree}) {
        for (bool from_file : {false, true}) {
          TdffDocument doc;
          int rc = from_file ? doc.OpenFile(path.c_str(), mode)
                             : doc.OpenMemory(cut.data(), static_cast<uint32_t>(length), mode);
          // A file-backed open may succeed on a cut image, because values and subgroups are read
          // later. Such a cut has to show up in the walk.
          if (rc == TDFF_OK && mode == kTdffModeFile) rc = WalkAll(doc);
          EXPECT_NE(rc, TDFF_OK) << "length " << length << " mode " << mode << " file " << from_file;
        }
      }
    }
  }
}
