// The colour-table file container and the tag layouts it builds by code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ctab_builder.h"
#include "tests/support/temp_dir.h"
#include "tone/ctab/table_container.h"

namespace {

using kolo_test::CtabFileBuilder;
using Bytes = std::vector<uint8_t>;

// GetSize comes first because Write takes the buffer's size from the caller. Here it gets exactly
// the size the container asked for.
Bytes Written(CTableContainer& container) {
  int32_t size = 0;
  EXPECT_TRUE(container.GetSize(&size));
  Bytes out(static_cast<size_t>(size));
  EXPECT_TRUE(container.Write(size, out.data()));
  return out;
}

int32_t Parse(CTableContainer& container, const Bytes& image) {
  return container.Parse(static_cast<int32_t>(image.size()), image.data(), 0);
}

// The first letter goes into the lowest byte, so a code stored low byte first reads as its
// letters: "rstp" is 0x70747372. The casts to uint8_t keep a negative char from spreading its sign
// into the higher bytes.
uint32_t Code(const char* letters) {
  return static_cast<uint32_t>(static_cast<uint8_t>(letters[0])) | static_cast<uint8_t>(letters[1]) << 8 |
         static_cast<uint8_t>(letters[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(letters[3])) << 24;
}

Bytes Le16(std::initializer_list<uint32_t> values) {
  Bytes out;
  for (uint32_t v : values) kolo_test::PutLe16(out, v);
  return out;
}

}  // namespace

TEST(TableContainer, NewContainerWritesTheDefaultHeader) {
  CTableContainer container;
  int32_t size = 0;
  ASSERT_TRUE(container.GetSize(&size));
  // 20 header bytes and a 4-byte tag count of zero.
  EXPECT_EQ(size, 24);
  const Bytes expected = CtabFileBuilder().Image();
  EXPECT_EQ(Written(container), expected);
  EXPECT_EQ(container.Header().Version(), 5100);

  CTableContainer parsed;
  ASSERT_TRUE(Parse(parsed, expected));
  EXPECT_EQ(parsed.TagCount(), 0);
}

TEST(TableContainer, RoundTripsByteForByte) {
  // Opaque bytes, byte 14, version, tags of every kind in any order.
  Bytes inkd = {0, 3, 1, 2, 3};
  // The 3 in the second byte counts both lists that follow: three single bytes, then three 2-byte
  // values. With its code the tag takes 4 + 2 + 3 + 6 = 15 bytes.
  for (uint32_t v : {10u, 20u, 30u}) kolo_test::PutLe16(inkd, v);
  const Bytes image = CtabFileBuilder()
                          .Opaque({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})
                          .Byte14('x')
                          .Version("5200")
                          .Tag("rstp", {1})
                          .Tag("clut", kolo_test::LutBody(kolo_test::UniformLut(3, 2, {1, 2}, [](auto& l, int c) {
                                 // The mask keeps each value within the one byte that a clut gives
                                 // it.
                                 return static_cast<uint16_t>((l[0] + l[1] + l[2] + c) & 255);
                               })))
                          .Tag("inkd", inkd)
                          .Tag("reso", Le16({720, 720}))
                          .Tag("hucn", {4, 5, 6})
                          .Tag("encd", {1, 2, 3, 4, 5, 6, 7, 8})
                          .Tag("modl", {1, 2, 3, 4})
                          .Image();
  CTableContainer container;
  ASSERT_TRUE(Parse(container, image));
  EXPECT_EQ(container.TagCount(), 7);
  EXPECT_EQ(Written(container), image);
}

TEST(TableContainer, LaysTagsOutOnFourByteBoundaries) {
  CTableContainer container;
  ASSERT_NE(container.AddTag(kTagClut, kTagClut), nullptr);  // 7 bytes
  ASSERT_NE(container.AddTag(kTagRstp, kTagRstp), nullptr);  // 5 bytes
  const Bytes out = Written(container);
  // Header 20, table 4 + 16: the clut at 40, one zero byte, the rstp at 48.
  ASSERT_EQ(out.size(), 56u);
  // Entry 0 starts at 24 with its code, so its offset is at 28; entry 1 follows 8 bytes later,
  // with its offset at 36. The clut fills 40 to 46, which leaves 47 as padding. The last tag is
  // padded too: the rstp ends at 53 and the file at 56.
  EXPECT_EQ(out[28], 40);
  EXPECT_EQ(out[36], 48);
  EXPECT_EQ(out[47], 0);
  EXPECT_EQ(Bytes(out.begin() + 48, out.begin() + 52), (Bytes{'r', 's', 't', 'p'}));
}

TEST(TableContainer, UnknownCodesKeepOnlyTheirCode) {
  const Bytes image = CtabFileBuilder().Tag("zzzz", {1, 2, 3, 4, 5}).Image();
  CTableContainer container;
  ASSERT_TRUE(Parse(container, image));
  // The entry survives with a 4-byte tag, but the five body bytes are lost, so loading and saving
  // a file drops the content of tags whose code has no layout.
  EXPECT_EQ(Written(container), CtabFileBuilder().Tag("zzzz", {}).Image());
}

TEST(TableContainer, DuplicateCodesUseTheLaterEntry) {
  const Bytes image = CtabFileBuilder().Tag("rstp", {1}).Tag("chcn", {2}).Tag("rstp", {3}).Image();
  CTableContainer container;
  ASSERT_TRUE(Parse(container, image));
  // Field 0 is the tag's code, so the body of an rstp starts at field 1.
  EXPECT_EQ(container.FindTag(kTagRstp)->Get(1, 0), 3u);
  // One call removes one entry, the one FindTag would return. The first rstp then becomes visible
  // again with its value 1, and chcn keeps index 1.
  container.RemoveTag(kTagRstp);
  EXPECT_EQ(container.TagCount(), 2);
  EXPECT_EQ(container.FindTag(kTagRstp)->Get(1, 0), 1u);
  EXPECT_EQ(container.TagCodeAt(1), TagCode("chcn"));
  // Removing a code that is not there changes nothing.
  container.RemoveTag(TagCode("none"));
  EXPECT_EQ(container.TagCount(), 2);
}

TEST(TableContainer, AddTagReplacesInPlace) {
  const Bytes image = CtabFileBuilder().Tag("rstp", {1}).Tag("gama", Le16({7})).Image();
  CTableContainer container;
  ASSERT_TRUE(Parse(container, image));
  CTagBlock* tag = container.AddTag(kTagRstp, kTagRstp);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(container.TagCodeAt(0), kTagRstp);
  // The new block starts from zero, so the 1 read from the file is gone, while the entry keeps its
  // place ahead of gama.
  EXPECT_EQ(container.FindTag(kTagRstp)->Get(1, 0), 0u);
  EXPECT_EQ(container.TagCount(), 2);
}

TEST(TableContainer, HoldsAtMostSixtyFourTags) {
  CTableContainer container;
  for (int i = 0; i < CTableContainer::kMaxTags; ++i) {
    // The codes must differ, because adding a code that is already present replaces its entry and
    // the count would not grow.
    ASSERT_NE(container.AddTag(0x41414100u + i, 0x41414100u + i), nullptr) << i;
  }
  EXPECT_EQ(container.AddTag(kTagRstp, kTagRstp), nullptr);
  // An entry already present may still be replaced.
  EXPECT_NE(container.AddTag(0x41414100u, 0x41414100u), nullptr);
  EXPECT_EQ(container.TagCount(), 64);

  CtabFileBuilder many;
  // Parsing keeps repeated codes as separate entries, so 65 equal tags do exceed the limit. The
  // file is refused with no tag taken over.
  for (int i = 0; i < 65; ++i) many.Tag("rstp", {1});
  CTableContainer parsed;
  EXPECT_FALSE(Parse(parsed, many.Image()));
  EXPECT_EQ(parsed.TagCount(), 0);
}

TEST(TableContainer, RefusesBrokenFiles) {
  // The good file is 56 bytes: header to 20, count to 24, two 8-byte entries to 40, rstp at 40 and
  // gama at 48. The cases below cut or patch it at these offsets. For example, 30 bytes end inside
  // the first entry, and dropping the last 4 leaves 52, which keeps the gama code but not its
  // value.
  const Bytes good = CtabFileBuilder().Tag("rstp", {1}).Tag("gama", Le16({9})).Image();
  // Works on a copy, so each case breaks the good file in one place.
  auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    Bytes b = good;
    size_t i = at;
    for (uint8_t v : bytes) b[i++] = v;
    return b;
  };
  struct Case {
    const char* what;
    Bytes image;
  } cases[] = {
      {"20 bytes", Bytes(good.begin(), good.begin() + 20)},
      {"shorter than the header", Bytes(good.begin(), good.begin() + 12)},
      {"byte 15", with(15, {'4'})},
      {"magic", with(0, {'K', 'X'})},
      {"tag table past the end", Bytes(good.begin(), good.begin() + 30)},
      {"tag count past the end", with(20, {0xFF, 0xFF, 0xFF, 0x0F})},
      {"tag offset past the end", with(24 + 4, {0xF0, 0, 0, 0})},
      {"tag code past the end", with(24 + 4, {static_cast<uint8_t>(good.size() - 2), 0, 0, 0})},
      {"tag body past the end", Bytes(good.begin(), good.end() - 4)},
  };
  for (const Case& c : cases) {
    CTableContainer container;
    EXPECT_FALSE(Parse(container, c.image)) << c.what;
    // What a failed parse leaves is never more than it read.
    EXPECT_LE(container.TagCount(), 2) << c.what;
  }
  CTableContainer container;
  // The third argument must be 0; the same image with 1 is refused.
  EXPECT_FALSE(container.Parse(static_cast<int32_t>(good.size()), good.data(), 1));
  EXPECT_FALSE(container.Parse(0, good.data(), 0));
  EXPECT_FALSE(container.Parse(24, nullptr, 0));
}

TEST(TableContainer, WriteRefusesTooSmallABuffer) {
  const Bytes image = CtabFileBuilder().Tag("cspc", Le16({1, 2, 3, 4, 5, 6, 7, 8, 9})).Image();
  CTableContainer container;
  ASSERT_TRUE(Parse(container, image));
  int32_t size = 0;
  ASSERT_TRUE(container.GetSize(&size));
  // One byte short: the tag starts inside the buffer but would end beyond.
  Bytes small(static_cast<size_t>(size) + 8, 0xCC);
  // The size is 56: the cspc starts at 32, takes 22 bytes to 54, and is padded. A limit of 52
  // therefore cuts into the tag itself. The buffer is larger than the limit, so a write past it
  // would show up in the next check instead of damaging other memory.
  EXPECT_FALSE(container.Write(size - 4, small.data()));
  EXPECT_EQ(small[static_cast<size_t>(size) - 4], 0xCC);
  // 20 bytes hold the header but not the tag count.
  EXPECT_FALSE(container.Write(20, small.data()));
  EXPECT_FALSE(container.Write(size, nullptr));
}

class TableContainerFiles : public kolo_test::TempDirTest {};

TEST_F(TableContainerFiles, SavesThroughATemporaryFile) {
  const Bytes image = CtabFileBuilder().Tag("rstp", {1}).Image();
  const std::string path = File("table.ctb");
  CTableContainer container;
  ASSERT_TRUE(Parse(container, image));
  ASSERT_TRUE(container.SaveFile(path.c_str(), 0));
  // The listing proves that the temporary file is gone after a successful save, not just that the
  // table exists.
  EXPECT_EQ(kolo_test::ListDir(Dir().Path()), std::vector<std::string>{"table.ctb"});
  EXPECT_EQ(kolo_test::ReadFile(path), std::string(image.begin(), image.end()));

  CTableContainer loaded;
  ASSERT_TRUE(loaded.LoadFile(path.c_str(), 0));
  EXPECT_EQ(Written(loaded), image);
  // As with Parse, a nonzero last argument is refused even though the file is good.
  EXPECT_FALSE(loaded.LoadFile(path.c_str(), 1));
  EXPECT_FALSE(loaded.LoadFile(File("missing").c_str(), 0));

  // A save that cannot complete leaves the good table in place.
  kolo_test::WriteFile(File("empty"), "");
  EXPECT_FALSE(loaded.LoadFile(File("empty").c_str(), 0));
  const std::string unwritable = File("no/such/folder/table.ctb");
  EXPECT_FALSE(container.SaveFile(unwritable.c_str(), 0));
  EXPECT_FALSE(container.SaveFile(path.c_str(), 1));
  // Neither refused save may have touched the existing file, including the one that named this
  // very path.
  EXPECT_EQ(kolo_test::ReadFile(path), std::string(image.begin(), image.end()));
}

// ---- Tag layouts ------------------------------------------------------------

TEST(TagLayouts, FixedSizes) {
  // Lengths include the 4-byte code. Lists whose size is computed from other fields start empty,
  // so a new clut is 4 + 3 = 7 bytes, whereas the nine 2-byte values of a cspc are there from the
  // start: 4 + 18 = 22. A code without a layout has just its 4 bytes.
  struct Case {
    const char* code;
    uint32_t length;
  } cases[] = {{"rstp", 5},  {"chcn", 5},  {"hucn", 7},  {"dncn", 11}, {"encd", 12}, {"mdia", 6},
               {"gama", 6},  {"reso", 8},  {"cdbg", 8},  {"mdbg", 8},  {"cspc", 22}, {"csin", 22},
               {"modl", 8},  {"gmcn", 262}, {"wgcn", 131078}, {"clut", 7}, {"wlut", 7}, {"mlut", 8},
               {"egry", 13}, {"abwp", 13}, {"ctcn", 20}, {"inkd", 6},  {"zzzz", 4}};
  CTableContainer container;
  for (const Case& c : cases) {
    const uint32_t code = Code(c.code);
    // The caller owns the tag that CreateTag returns. The inkd length of 6 holds because a new
    // container has version 5100; an older header would give 42.
    std::unique_ptr<CTagBlock> tag = container.CreateTag(code);
    ASSERT_TRUE(tag) << c.code;
    EXPECT_EQ(tag->GetLength(), c.length) << c.code;
    EXPECT_EQ(tag->GetCode(), code) << c.code;
  }
}

TEST(TagLayouts, SharedLayoutsKeepTheirOwnCode) {
  const Bytes lut = kolo_test::LutBody(kolo_test::UniformLut(1, 2, {5}, [](auto& l, int) { return l[0]; }));
  // Multiplying by 257 stretches a byte over 16 bits: 255 becomes 65535. The last argument makes
  // the levels and values 2 bytes wide.
  kolo_test::LutRecipe wide_recipe = kolo_test::UniformLut(1, 2, {5}, [](auto& l, int) { return l[0] * 257; }, true);
  const Bytes image = CtabFileBuilder()
                          .Tag("cgry", lut)
                          .Tag("wgry", kolo_test::LutBody(wide_recipe))
                          .Tag("csin", Le16({1, 2, 3, 4, 5, 6, 7, 8, 9}))
                          .Tag("cdbg", Le16({80, 120}))
                          .Image();
  CTableContainer container;
  ASSERT_TRUE(Parse(container, image));
  EXPECT_EQ(container.FindTag(kTagWgry)->Layout(), TagLayout::kLut);
  // Code, three single bytes, one grid count, one channel, then two levels and two values of 2
  // bytes each.
  EXPECT_EQ(container.FindTag(kTagWgry)->GetLength(), 4u + 3 + 1 + 1 + 4 + 4);
  EXPECT_EQ(Written(container), image);
}

TEST(TagLayouts, InkdFollowsTheHeaderVersion) {
  Bytes inkd = {0, 3, 1, 2, 3};
  for (uint32_t v : {10u, 20u, 30u}) kolo_test::PutLe16(inkd, v);
  // The older layout has a fixed body of 38 bytes, whatever they contain, which gives 42 with the
  // code.
  Bytes old_inkd(38, 0x11);
  struct Case {
    const char* version;
    Bytes body;
    uint32_t length;
  } cases[] = {{"5100", inkd, 15}, {"6000", inkd, 15}, {"5099", old_inkd, 42}, {" 51x", old_inkd, 42}};
  // The layout changes at 5100, so 5099 still takes the older one, and so does " 51x", which does
  // not count as 5100 or later. The header's version therefore has to be known before an inkd body
  // can be read.
  for (const Case& c : cases) {
    const Bytes image = CtabFileBuilder().Version(c.version).Tag("inkd", c.body).Image();
    CTableContainer container;
    ASSERT_TRUE(Parse(container, image)) << c.version;
    EXPECT_EQ(container.FindTag(kTagInkd)->GetLength(), c.length) << c.version;
    EXPECT_EQ(Written(container), image) << c.version;
  }
}

TEST(TagLayouts, SettersRecountTheFieldsBehind) {
  std::unique_ptr<CTableTag> clut = CTableTag::New(kTagClut, 5100);
  // The input count comes first, because it gives the list of grid counts the three elements that
  // SetGridCount fills.
  ASSERT_TRUE(clut->SetInputCount(3) && clut->SetOutputCount(2));
  for (uint32_t a = 0; a < 3; ++a) ASSERT_TRUE(clut->SetGridCount(a, 2));
  // Field 6 holds the levels of all axes, 2 + 2 + 2. Field 7 holds the values, 2 * 2 * 2 nodes
  // with 2 outputs each. Three points on axis 1 make these 7 and 2 * 3 * 2 * 2 = 24.
  EXPECT_EQ(clut->FieldCount(6), 6u);
  EXPECT_EQ(clut->FieldCount(7), 16u);
  ASSERT_TRUE(clut->SetGridCount(1, 3));
  EXPECT_EQ(clut->FieldCount(6), 7u);
  EXPECT_EQ(clut->FieldCount(7), 24u);
  EXPECT_EQ(clut->GetLength(), 7u + 3 + 2 + 7 + 24);
  EXPECT_FALSE(clut->SetGridCount(0, 256));  // one byte per axis

  std::unique_ptr<CTableTag> mlut = CTableTag::New(kTagMlut, 5100);
  // A new mlut already has one input, so setting the shared grid count is enough to size the lists
  // behind it.
  EXPECT_EQ(mlut->InputCount(), 1u);
  ASSERT_TRUE(mlut->SetSharedGridCount(5));
  EXPECT_EQ(mlut->GetLength(), 8u + 5 + 5);
}

TEST(TagLayouts, TagTableEntries) {
  std::unique_ptr<CTagBlock> table = CTagBlock::NewTagTable();
  EXPECT_EQ(table->AddEntry(kTagRstp), 0);
  EXPECT_EQ(table->AddEntry(kTagClut), 1);
  ASSERT_TRUE(table->SetEntryCount(3));
  // Field 1 is a flat list with two values per entry, code then offset, so the code of entry 2 is
  // element 4.
  ASSERT_TRUE(table->Set(1, 4, kTagRstp));  // a second rstp at entry 2
  ASSERT_TRUE(table->SetEntryOffset(2, 99));
  EXPECT_EQ(table->FindEntry(kTagRstp), 2);
  // Adding a code already in the table reuses the entry FindEntry gives, here the later one, and
  // sets its offset back to 0.
  EXPECT_EQ(table->AddEntry(kTagRstp), 2);
  EXPECT_EQ(table->EntryOffset(2), 0u);
  table->RemoveEntry(0);
  // An index past the end is ignored. The first removal moved the clut to entry 0, and two 8-byte
  // entries remain behind the 4-byte count.
  table->RemoveEntry(7);
  EXPECT_EQ(table->EntryCount(), 2u);
  EXPECT_EQ(table->EntryCode(0), kTagClut);
  EXPECT_EQ(table->GetLength(), 4u + 16);
}
