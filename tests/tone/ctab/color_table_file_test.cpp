// The colour-table file object: consistency, the LUT as ints, the 8-bit and
// 16-bit forms, serialisation.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/ctab_builder.h"
#include "tone/ctab/color_table_file.h"

namespace {

using kolo_test::CtabFileBuilder;
using kolo_test::LutBody;
using kolo_test::LutRecipe;
using Bytes = std::vector<uint8_t>;

// Any mix of the levels that tells the nodes and channels apart.
uint16_t Mix(const std::vector<int>& l, int c) {
  // The weights are 3, 5, 7 and so on per axis, and the sum wraps to a byte. For one axis at level
  // 255 and channel index 1: 40 + 765 = 805, and 805 & 255 = 37.
  int v = c * 40;
  for (size_t i = 0; i < l.size(); ++i) v += l[i] * static_cast<int>(2 * i + 3);
  return static_cast<uint16_t>(v & 255);
}

// 3 axes of 2, 3 and 2 points (unevenly spaced), channels 1 and 2.
LutRecipe SmallLut() {
  // The levels of all axes follow one another in one list: 0, 255 for axis 0, then 0, 100, 255,
  // then 0, 255. The 2 * 3 * 2 = 12 nodes of 2 channels need 24 values; the largest, 23 * 10 + 3 =
  // 233, still fits a byte.
  LutRecipe lut;
  lut.grid = {2, 3, 2};
  lut.channels = {1, 2};
  lut.levels = {0, 255, 0, 100, 255, 0, 255};
  for (int i = 0; i < 24; ++i) lut.values.push_back(static_cast<uint16_t>(i * 10 + 3));
  return lut;
}

// Scaling by 257 maps 0..255 exactly onto 0..65535, since 255 * 257 = 65535. Only the values are
// scaled; the grid levels stay as they are. The recipe comes by value, so the caller's copy is
// untouched.
LutRecipe Widened(LutRecipe lut) {
  lut.wide = true;
  for (uint16_t& v : lut.values) v = static_cast<uint16_t>(v * 257);
  return lut;
}

Bytes Table(const LutRecipe& lut) {
  return CtabFileBuilder().Tag(lut.wide ? "wlut" : "clut", LutBody(lut)).Tag("rstp", {1}).Image();
}

int32_t Parse(CColorTableFile& file, const Bytes& image) {
  return file.Parse(static_cast<int32_t>(image.size()), image.data());
}

// The size is asked for before serialising, so it is that of the file as it stands. A mode that
// changes the precision works here only if the file already has that precision or was converted
// before.
Bytes Serialised(CColorTableFile& file, int32_t mode = CColorTableFile::kSerialiseAsIs) {
  int32_t size = 0;
  EXPECT_TRUE(file.GetSize(&size));
  Bytes out(static_cast<size_t>(size));
  EXPECT_TRUE(file.Serialise(out.data(), size, mode));
  return out;
}

}  // namespace

// Indices one past the end are tried beside valid ones: counts and levels answer -1, rows answer
// null. Row 11 is the last node, holding values 22 and 23, which are 223 and 233.
TEST(ColorTableFile, ReadsTheMainTable) {
  CColorTableFile file;
  ASSERT_TRUE(Parse(file, Table(SmallLut())));
  EXPECT_EQ(file.Kind(), CColorTableFile::kKind8Bit);
  EXPECT_EQ(file.GetInputCount(), 3);
  EXPECT_EQ(file.GetOutputCount(), 2);
  EXPECT_EQ(file.GetGridPointCount(1), 3);
  EXPECT_EQ(file.GetGridPointCount(3), -1);
  EXPECT_EQ(file.GetGridValue(1, 1), 100);
  EXPECT_EQ(file.GetGridValue(1, 3), -1);
  EXPECT_EQ(file.GetChannelIds()[1], 2);
  const int32_t* row = file.GetLutRow(11);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row[0], 223);
  EXPECT_EQ(row[1], 233);
  EXPECT_EQ(file.GetLutRow(12), nullptr);
  EXPECT_EQ(file.GetLutRow(-1), nullptr);

  CColorTableFile wide;
  ASSERT_TRUE(Parse(wide, Table(Widened(SmallLut()))));
  EXPECT_EQ(wide.Kind(), CColorTableFile::kKind16Bit);
  EXPECT_EQ(wide.GetLutInts()[23], 233 * 257);
}

// A table needs an rstp tag, exactly one main table, and companions of the main table's precision.
// Each refused image breaks one of these rules, and the object must then be left without kind or
// tags.
TEST(ColorTableFile, RefusesInconsistentTables) {
  const Bytes clut = LutBody(SmallLut());
  const Bytes wlut = LutBody(Widened(SmallLut()));
  const Bytes gray = LutBody(kolo_test::UniformLut(1, 2, {1}, Mix));
  const Bytes wide_gray = LutBody(kolo_test::UniformLut(1, 2, {1}, Mix, true));
  struct Case {
    const char* what;
    Bytes image;
    bool parses;
  } cases[] = {
      {"clut and rstp", CtabFileBuilder().Tag("clut", clut).Tag("rstp", {0}).Image(), true},
      {"with cgry", CtabFileBuilder().Tag("clut", clut).Tag("cgry", gray).Tag("rstp", {0}).Image(), true},
      {"no rstp", CtabFileBuilder().Tag("clut", clut).Image(), false},
      {"both main tables", CtabFileBuilder().Tag("clut", clut).Tag("wlut", wlut).Tag("rstp", {0}).Image(), false},
      {"no main table", CtabFileBuilder().Tag("cgry", gray).Tag("rstp", {0}).Image(), false},
      {"16-bit gray of an 8-bit table", CtabFileBuilder().Tag("clut", clut).Tag("wgry", wide_gray).Tag("rstp", {0}).Image(),
       false},
      {"8-bit map of a 16-bit table", CtabFileBuilder().Tag("wlut", wlut).Tag("gmcn", Bytes(258)).Tag("rstp", {0}).Image(),
       false},
      {"both gray tables",
       CtabFileBuilder().Tag("clut", clut).Tag("cgry", gray).Tag("wgry", wide_gray).Tag("rstp", {0}).Image(), false},
  };
  for (const Case& c : cases) {
    CColorTableFile file;
    EXPECT_EQ(Parse(file, c.image), c.parses ? 1 : 0) << c.what;
    if (!c.parses) {
      EXPECT_EQ(file.Kind(), CColorTableFile::kKindNone) << c.what;
      EXPECT_EQ(file.Container().TagCount(), 0) << c.what;
    }
  }

  // An entry named "clut" whose tag is something else is no main table.
  Bytes lying = CtabFileBuilder().Tag("clut", {7}).Tag("rstp", {1}).Image();
  // This renames only the tag itself; the entry pointing to it still says "clut".
  lying[40] = 'r', lying[41] = 's', lying[42] = 't', lying[43] = 'p';
  CColorTableFile file;
  EXPECT_FALSE(Parse(file, lying));
}

// The 3 * 3 nodes of 2 channels make 18 values. Setting them reports success but changes nothing:
// the file still serialises to its original bytes.
TEST(ColorTableFile, TwoAxisTablesHaveNoLutInts) {
  const LutRecipe lut = kolo_test::UniformLut(2, 3, {1, 2}, Mix);
  CColorTableFile file;
  ASSERT_TRUE(Parse(file, Table(lut)));
  EXPECT_EQ(file.GetLutInts(), nullptr);
  const std::vector<int32_t> values(18, 99);
  EXPECT_TRUE(file.SetLutFromInts(values.data()));
  EXPECT_EQ(Serialised(file), Table(lut));
}

// Values outside the range of the table's precision are clamped, not wrapped or refused. The gama
// tag in front shows that the neighbours and the order of the tags survive the replacement.
TEST(ColorTableFile, ReplacesLutValuesClamped) {
  const Bytes image = CtabFileBuilder()
                          .Tag("gama", {100, 0})
                          .Tag("clut", LutBody(SmallLut()))
                          .Tag("rstp", {1})
                          .Image();
  CColorTableFile file;
  ASSERT_TRUE(Parse(file, image));
  ASSERT_NE(file.GetLutInts(), nullptr);
  std::vector<int32_t> values(24);
  // The ramp reaches 0 at index 10 and is negative from 11 on. Indices 5 and 6 are then
  // overwritten to put one value just above the 8-bit range and one just below it.
  for (int i = 0; i < 24; ++i) values[i] = 200 - 20 * i;  // down to -260
  values[5] = 300;
  values[6] = -3;
  ASSERT_TRUE(file.SetLutFromInts(values.data()));
  const int32_t* read = file.GetLutInts();
  EXPECT_EQ(read[0], 200);
  EXPECT_EQ(read[5], 255);
  EXPECT_EQ(read[6], 0);
  EXPECT_EQ(read[23], 0);

  LutRecipe expected = SmallLut();
  for (int i = 0; i < 24; ++i) expected.values[i] = static_cast<uint16_t>(std::clamp(values[i], 0, 255));
  EXPECT_EQ(Serialised(file),
            CtabFileBuilder().Tag("gama", {100, 0}).Tag("clut", LutBody(expected)).Tag("rstp", {1}).Image());

  CColorTableFile wide;
  ASSERT_TRUE(Parse(wide, Table(Widened(SmallLut()))));
  // The same list now meets the 16-bit limits: 70000 is cut to 65535, while the 300 at index 5,
  // cut to 255 above, is kept.
  values[0] = 70000;
  ASSERT_TRUE(wide.SetLutFromInts(values.data()));
  EXPECT_EQ(wide.GetLutInts()[0], 65535);
  EXPECT_EQ(wide.GetLutInts()[6], 0);
  EXPECT_EQ(wide.GetLutInts()[5], 300);
  EXPECT_FALSE(wide.SetLutFromInts(nullptr));
}

// Widening and narrowing again must lose nothing, as a byte v becomes v * 257 and comes back as v.
// The tags with a counterpart in the other precision are replaced by it, not kept beside it.
TEST(ColorTableFile, ConvertsBetweenPrecisions) {
  // Every tag pair, with levels that differ from the values.
  Bytes mlut = {1, 1, 0, 3, 0, 128, 255, 0, 129, 255};
  Bytes gmcn = {1, 1};
  // The map falls from 255 to 0, so a copy that lost its direction would show at the two ends read
  // below.
  for (int i = 0; i < 256; ++i) gmcn.push_back(static_cast<uint8_t>(255 - i));
  const Bytes image = CtabFileBuilder()
                          .Tag("clut", LutBody(SmallLut()))
                          .Tag("mlut", mlut)
                          .Tag("cgry", LutBody(kolo_test::UniformLut(1, 3, {4, 5}, Mix)))
                          .Tag("gmcn", gmcn)
                          .Tag("rstp", {1})
                          .Image();
  CColorTableFile file;
  ASSERT_TRUE(Parse(file, image));
  ASSERT_TRUE(file.ConvertTo16Bit());
  EXPECT_EQ(file.Kind(), CColorTableFile::kKind16Bit);
  EXPECT_EQ(file.GetLutInts()[1], 13 * 257);
  // The level stays 100; only the LUT values are scaled.
  EXPECT_EQ(file.GetGridValue(1, 1), 100);
  EXPECT_NE(file.Container().FindTag(kTagWmlt), nullptr);
  EXPECT_EQ(file.Container().FindTag(kTagWgcn)->Get(3, 0), 255u);
  EXPECT_EQ(file.Container().FindTag(kTagWgcn)->Get(3, 256), 0u);
  // Value 5 is the last of 3 nodes with 2 channels: level 255, channel index 1. Mix gives 37
  // there, so 37 * 257 = 9509 is expected.
  EXPECT_EQ(file.Container().FindTag(kTagWgry)->Get(7, 5), static_cast<uint32_t>(Mix({255}, 1) * 257));
  EXPECT_EQ(file.Container().FindTag(kTagClut), nullptr);

  // And back: the same bytes, each converted tag now at the end.
  ASSERT_TRUE(file.ConvertTo8Bit());
  // The rstp tag comes first because it alone was not converted; the others keep their order among
  // themselves.
  const Bytes expected = CtabFileBuilder()
                             .Tag("rstp", {1})
                             .Tag("clut", LutBody(SmallLut()))
                             .Tag("mlut", mlut)
                             .Tag("cgry", LutBody(kolo_test::UniformLut(1, 3, {4, 5}, Mix)))
                             .Tag("gmcn", gmcn)
                             .Image();
  EXPECT_EQ(Serialised(file), expected);
}

// Values are divided by 257 and rounded to the nearest: 128 / 257 is just under a half and gives
// 0, 129 / 257 is just over and gives 1. Levels are not rounded this way: 0x1FF would then become
// 2, not 0xFF.
TEST(ColorTableFile, NarrowsRounding) {
  LutRecipe lut = Widened(SmallLut());
  const uint16_t wide[] = {32896, 32767, 257, 65535, 128, 129, 0, 385};
  const uint16_t narrow[] = {128, 127, 1, 255, 0, 1, 0, 1};
  for (int i = 0; i < 8; ++i) lut.values[i] = wide[i];
  lut.levels[1] = 0x1FF;  // levels keep their low byte
  CColorTableFile file;
  ASSERT_TRUE(Parse(file, Table(lut)));
  ASSERT_TRUE(file.ConvertTo8Bit());
  for (int i = 0; i < 8; ++i) EXPECT_EQ(file.GetLutInts()[i], narrow[i]) << wide[i];
  EXPECT_EQ(file.GetGridValue(0, 1), 0xFF);
}

// The size passed must be that of the converted table, and a larger buffer is refused too, as the
// way back to 8 bits shows. A call refused for its size has still converted the file, which is why
// the helper, asking for the size again, succeeds right after it.
TEST(ColorTableFile, SerialisesConvertedTablesAtTheirOwnSize) {
  CColorTableFile file;
  ASSERT_TRUE(Parse(file, Table(SmallLut())));
  int32_t size = 0;
  ASSERT_TRUE(file.GetSize(&size));
  Bytes out(static_cast<size_t>(size));
  // The 16-bit table is larger than the size asked for before converting.
  EXPECT_FALSE(file.Serialise(out.data(), size, CColorTableFile::kSerialise16Bit));
  const Bytes wide = Serialised(file, CColorTableFile::kSerialise16Bit);
  CColorTableFile reread;
  ASSERT_TRUE(Parse(reread, wide));
  EXPECT_EQ(reread.Kind(), CColorTableFile::kKind16Bit);
  EXPECT_EQ(reread.GetLutInts()[0], 3 * 257);

  EXPECT_FALSE(reread.Serialise(out.data(), size, 3));
  int32_t wide_size = 0;
  ASSERT_TRUE(reread.GetSize(&wide_size));
  Bytes again(static_cast<size_t>(wide_size));
  EXPECT_FALSE(reread.Serialise(again.data(), wide_size, CColorTableFile::kSerialise8Bit));
  EXPECT_EQ(Serialised(reread, CColorTableFile::kSerialise8Bit).size(), static_cast<size_t>(size));
}
