// The packed form: signatures, the planar LUT order, and the layouts the
// reorder reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/ctab_builder.h"
#include "tests/support/temp_dir.h"
#include "tone/ctab/packed_table.h"
#include "tone/ctab/table_codec.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Of(const CByteBuffer& buffer) { return Bytes(buffer.Data(), buffer.Data() + buffer.Length()); }

int32_t Pack(const Bytes& data, Bytes* out) {
  CByteBuffer buffer;
  const int32_t result = PackTable(data.data(), static_cast<uint32_t>(data.size()), buffer);
  *out = Of(buffer);
  return result;
}

int32_t Unpack(const Bytes& data, Bytes* out) {
  CByteBuffer buffer;
  const int32_t result = UnpackTable(data.data(), static_cast<uint32_t>(data.size()), buffer);
  *out = Of(buffer);
  return result;
}

// An ICC-like block: a header of numbers, then long repeated rows.
Bytes ProfileLike() {
  Bytes out(128, 0);
  out[36] = 'a', out[37] = 'c', out[38] = 's', out[39] = 'p';
  for (int row = 0; row < 200; ++row) {
    // The rows repeat after every fourth, so one block of 128 bytes comes 50 times over and packs
    // well.
    for (int i = 0; i < 32; ++i) out.push_back(static_cast<uint8_t>(i * 7 + (row & 3)));
  }
  return out;
}

// The LUT of a builder table whose first tag is its clut.
size_t LutStart(const Bytes& table, const kolo_test::LutRecipe& lut) {
  // Byte 28 holds the offset of the first tag. From there come 4 bytes of code, 3 of counts, then
  // the grid sizes, the channel codes and the levels. The sum holds only for a clut, which the
  // check below makes sure of.
  uint32_t tag = 0;
  std::memcpy(&tag, table.data() + 28, 4);
  EXPECT_EQ(std::memcmp(table.data() + tag, "clut", 4), 0);
  return tag + 4 + 3 + lut.grid.size() + lut.channels.size() + lut.levels.size();
}

}  // namespace

TEST(PackedTable, ColourTablesPackPlanarAndComeBackWhole) {
  const Bytes table = kolo_test::SampleRgbToCmykTable(17);
  Bytes packed;
  ASSERT_EQ(Pack(table, &packed), 0);
  ASSERT_LT(packed.size(), table.size());
  EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 8),
            Bytes(kPackedTableSignatureReordered, kPackedTableSignatureReordered + 8));
  uint32_t p = 0;
  // The 8 signature bytes are followed by a 4-byte length of the packed stream, which must reach
  // exactly to the end.
  std::memcpy(&p, packed.data() + 8, 4);
  EXPECT_EQ(p + 12, packed.size());

  // Under the signature is the table with its LUT made planar.
  CDecoderContext* context = nullptr;
  // The stream is decoded without UnpackTable, which would also put the LUT back in order and so
  // hide the planar form.
  ASSERT_EQ(CreateDecoderContext(&context), 0);
  Bytes stream(packed.begin() + 12, packed.end());
  Bytes decoded(table.size());
  EXPECT_EQ(DecodeStream(context, stream.data(), p, decoded.data(), static_cast<uint32_t>(decoded.size())),
            table.size());
  EXPECT_EQ(FreeDecoderContext(context), 0);
  const kolo_test::LutRecipe lut = kolo_test::SampleRgbToCmykLut(17);
  const size_t start = LutStart(table, lut);
  const size_t nodes = 17 * 17 * 17;
  for (size_t node : {size_t{0}, size_t{1}, nodes / 2, nodes - 1}) {
    // Planar order keeps each channel's nodes together. With 17 x 17 x 17 = 4913 nodes, channel 2
    // of node 1 is at 2 x 4913 + 1 = 9827 in the packed form and at 1 x 4 + 2 = 6 in the table.
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(decoded[start + k * nodes + node], table[start + node * 4 + k]);
  }
  // What lies ahead of the LUT must not change, since the way back needs those bytes to find the
  // LUT.
  EXPECT_TRUE(std::equal(table.begin(), table.begin() + static_cast<long>(start), decoded.begin()));

  Bytes unpacked;
  ASSERT_EQ(Unpack(packed, &unpacked), 0);
  EXPECT_EQ(unpacked, table);
}

TEST(PackedTable, OtherDataPacksAsIs) {
  const Bytes profile = ProfileLike();
  Bytes packed;
  ASSERT_EQ(Pack(profile, &packed), 0);
  EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 8), Bytes(kPackedTableSignature, kPackedTableSignature + 8));
  Bytes unpacked;
  ASSERT_EQ(Unpack(packed, &unpacked), 0);
  EXPECT_EQ(unpacked, profile);

  // Already packed: unchanged. Plain data unpacks to a copy.
  Bytes again;
  ASSERT_EQ(Pack(packed, &again), 0);
  EXPECT_EQ(again, packed);
  ASSERT_EQ(Unpack(profile, &unpacked), 0);
  EXPECT_EQ(unpacked, profile);
}

TEST(PackedTable, WhatDoesNotCompressStaysPlain) {
  Bytes noise;
  uint32_t seed = 99;
  for (int i = 0; i < 300; ++i) {
    // A fixed seed gives the same bytes on every run. The product wraps at 32 bits, and the top
    // byte is taken because the low bits of such a generator repeat soon.
    seed = seed * 1664525u + 1013904223u;
    noise.push_back(static_cast<uint8_t>(seed >> 24));
  }
  Bytes out;
  // A lack of gain is not an error: the status is 0 and the output carries no signature.
  ASSERT_EQ(Pack(noise, &out), 0);
  EXPECT_EQ(out, noise);

  // Eight bytes are too few to pack, while the ten of the file test below are accepted.
  EXPECT_EQ(Pack(Bytes(8, 1), &out), kPackErrArgument);
  CByteBuffer buffer;
  EXPECT_EQ(PackTable(nullptr, 20, buffer), kPackErrArgument);
  EXPECT_EQ(UnpackTable(nullptr, 20, buffer), kPackErrArgument);
}

TEST(PackedTable, TheOlderLayoutRoundTrips) {
  Bytes values;
  // 2 x 3 x 2 nodes of 3 channels make 36 values from 0 to 175, none of them twice, so a byte put
  // in the wrong place shows.
  for (int i = 0; i < 2 * 3 * 2 * 3; ++i) values.push_back(static_cast<uint8_t>(i * 5));
  Bytes table = kolo_test::OldLayoutTable({2, 3, 2}, 3, values);
  table.resize(table.size() + 64, 0);  // something to compress
  Bytes packed;
  ASSERT_EQ(Pack(table, &packed), 0);
  EXPECT_EQ(packed[7], 0xBA);
  Bytes unpacked;
  ASSERT_EQ(Unpack(packed, &unpacked), 0);
  EXPECT_EQ(unpacked, table);
}

TEST(PackedTable, RefusesLutsOutsideTheData) {
  const kolo_test::LutRecipe lut = kolo_test::UniformLut(3, 3, {1, 2}, [](auto& l, int c) {
    return static_cast<uint16_t>((l[0] + 2 * l[1] + 3 * l[2] + c) & 255);
  });
  // In this table the first tag starts at byte 40 with its code, followed by the counts of axes
  // and channels at 44 and 45 and the first grid size at 47. The cases below spoil these bytes one
  // at a time.
  const Bytes good = kolo_test::CtabFileBuilder().Tag("clut", kolo_test::LutBody(lut)).Tag("rstp", {1}).Image();
  auto with = [](Bytes b, size_t at, uint8_t v) {
    b[at] = v;
    return b;
  };
  Bytes old_values(12, 9);
  // One channel on 12 nodes, with the LUT at the very end, so dropping one byte cuts it short. The
  // channel count is at offset 75, which makes 76 bytes the least that can be read.
  const Bytes old_good = kolo_test::OldLayoutTable({2, 3, 2}, 1, old_values);
  const kolo_test::LutRecipe wide = kolo_test::UniformLut(3, 2, {1}, [](auto&, int) { return uint16_t{7}; }, true);
  struct Case {
    const char* what;
    Bytes table;
    int32_t planar;  // PackTable's answer; the interleaved reorder answers -300 for every fault
  } cases[] = {
      {"no KR", with(good, 0, 'X'), 0},  // not a table: packed as plain data
      {"tagged, byte 15", with(good, 15, '4'), kReorderErrMark},
      {"tagged, byte 16", with(good, 16, '4'), kReorderErrVersion},
      {"a 16-bit table", kolo_test::CtabFileBuilder().Tag("wlut", kolo_test::LutBody(wide)).Tag("rstp", {1}).Image(),
       kReorderErrNoClut},
      {"clut offset past the data", with(good, 28, 0xF0), kReorderErrLayout},
      {"tag without its code", with(good, 40, 'x'), kReorderErrLayout},
      {"two input axes", with(good, 44, 2), kReorderErrLayout},
      {"no channels", with(good, 45, 0), kReorderErrLayout},
      {"grid past the data", with(good, 47, 200), kReorderErrLayout},
      {"LUT cut short", Bytes(good.begin(), good.end() - 12), kReorderErrLayout},
      {"old layout, byte 15", with(old_good, 15, '4'), kReorderErrMark},
      {"old layout under 76 bytes", Bytes(old_good.begin(), old_good.begin() + 75), kReorderErrLayout},
      {"old layout, no channels", with(old_good, 75, 0), kReorderErrLayout},
      {"old layout, LUT cut short", Bytes(old_good.begin(), old_good.end() - 1), kReorderErrLayout},
  };
  for (const Case& c : cases) {
    Bytes out;
    // A fault found by the planar reorder comes back as PackTable's own status, except where the
    // data is not a table at all.
    EXPECT_EQ(Pack(c.table, &out), c.planar) << c.what;
    Bytes copy = c.table;
    const int32_t interleaved = ReorderLutToInterleaved(copy.data(), static_cast<uint32_t>(copy.size()));
    EXPECT_EQ(interleaved, kCodecErrNoTable) << c.what;
    // The reorder works in place, so it must check the whole layout before it moves the first
    // byte.
    EXPECT_EQ(copy, c.table) << c.what;
  }
  // The unspoilt table goes through both ways, so the refusals above come from the spoilt bytes.
  Bytes copy = good;
  EXPECT_EQ(ReorderLutToPlanar(copy.data(), static_cast<uint32_t>(copy.size())), 0);
  EXPECT_EQ(ReorderLutToInterleaved(copy.data(), static_cast<uint32_t>(copy.size())), 0);
  EXPECT_EQ(copy, good);
}

// The packing routine can also write its result to a file: the same bytes
// as the buffer gets, packed or (when packing gains nothing) as given; a
// file that does not open or cannot be written fails and leaves the buffer.
TEST(PackedTable, TheResultCanGoToAFileToo) {
  const kolo_test::TempDir dir;
  const Bytes table = kolo_test::SampleRgbToCmykTable(9);
  Bytes packed;
  ASSERT_EQ(Pack(table, &packed), 0);
  CByteBuffer buffer;
  const std::string path = dir.File("table.packed");
  ASSERT_EQ(PackTableToFile(table.data(), static_cast<uint32_t>(table.size()), buffer, path.c_str()), 0);
  EXPECT_EQ(Of(buffer), packed);
  const std::string file = kolo_test::ReadFile(path);
  EXPECT_EQ(Bytes(file.begin(), file.end()), packed);

  const Bytes noise = {0x13, 0x8F, 0x02, 0xE1, 0x77, 0x5A, 0xC4, 0x39, 0xB0, 0x6D};
  // The path is used again, so a shorter result must replace the whole file and leave no tail of
  // the earlier one.
  ASSERT_EQ(PackTableToFile(noise.data(), static_cast<uint32_t>(noise.size()), buffer, path.c_str()), 0);
  const std::string plain = kolo_test::ReadFile(path);
  EXPECT_EQ(Bytes(plain.begin(), plain.end()), noise);

  const std::string nowhere = dir.File("no-such-folder/table.packed");
  EXPECT_EQ(PackTableToFile(table.data(), static_cast<uint32_t>(table.size()), buffer, nowhere.c_str()),
            kPackErrFileOpen);
  // The buffer still holds the noise: a failed write must not have touched it.
  EXPECT_EQ(Of(buffer), noise);
  // A device that takes no bytes.
  if (kolo_test::Exists("/dev/full")) {
    // On Linux this device opens but fails a write for lack of space, which reaches the write
    // error instead of the open error. Other systems may not have it, hence the check.
    EXPECT_EQ(PackTableToFile(table.data(), static_cast<uint32_t>(table.size()), buffer, "/dev/full"),
              kPackErrFileWrite);
    EXPECT_EQ(Of(buffer), noise);
  }
}
