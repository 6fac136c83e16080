/*
 * Builds ICC profiles in memory, opens them through the profile reader and checks what it returns
 * for sound and damaged bytes. The usual path runs from the writer's bytes through the open to a
 * directory entry, then to a raw copy and a decoded record; CmmFindTag and CmmReadTag go straight
 * to a decoded tag that the caller releases with CmmFree. Many cases depend on the layout of a
 * 128-byte header, a 4-byte tag count, 12 bytes per directory entry and then the tag data. A
 * damaged header or directory fails at open, while a tag with a bad range fails when it is used.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/icc_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/tone/cmm/cmm_test_support.h"
#include "tone/cmm/cmm_profile.h"
#include "tone/cmm/cmm_tag_types.h"

using kolo_test::Bytes;
using kolo_test::IccWriter;

namespace {

using Opened = OpenedProfile;

// The base profile. Its directory ends at 132 + 2 * 12 = 156, where wtpt takes 8 + 12 = 20 bytes;
// cprt follows at 176 with 8 bytes, four letters and a terminating zero, 13 in total. Tests below
// use these offsets as literals, so changing a tag here means changing them too.
IccWriter TwoTags() {
  IccWriter w;
  w.Tag("wtpt", kolo_test::IccXyz({{0.9642, 1.0, 0.82491}}));
  w.Tag("cprt", kolo_test::IccText("kolo"));
  return w;
}

// Writes in big-endian order, as ICC files store numbers. The range-checked at() makes a wrong
// offset throw instead of writing outside the profile.
void SetU32(Bytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b.at(at + k) = static_cast<uint8_t>(v >> (24 - 8 * k));
}

}  // namespace

TEST(CmmProfile, HeaderFieldsInHostOrder) {
  IccWriter w = TwoTags();
  w.header.version_major = 0x02;
  // The second version byte holds two fields: the high half is the minor version, 4, and the low
  // half is the fix level, 0.
  w.header.version_minor = 0x40;
  w.header.color_space = "Lab ";
  // A year with two different bytes shows the conversion to host order; equal bytes would hide a
  // missing swap.
  w.header.date = {0x1234, 2, 3, 4, 5, 6};
  w.header.flags = 0x00030005;  // bytes 44-47: 00 03 00 05
  // Each value is a signed 16.16 number that the header record splits into two 16-bit halves, so
  // X, Y and Z fill six slots: 1.25 gives 1 and 0x4000.
  w.header.illuminant = {0.5, 1.25, -1.0};
  Opened p(w.Build());
  ASSERT_EQ(p.status(), CMM_OK);
  CMM_HEADER_FIELDS h;
  ASSERT_EQ(CmmProfileGetHeader(p.get(), &h), CMM_OK);
  EXPECT_EQ(h.major_high, 0);
  EXPECT_EQ(h.major, 2);
  EXPECT_EQ(h.minor, 4);
  EXPECT_EQ(h.fix, 0);
  EXPECT_EQ(std::memcmp(h.color_space, "Lab ", 4), 0);
  EXPECT_EQ(std::memcmp(h.magic, "acsp", 4), 0);
  EXPECT_EQ(h.date[0], 0x1234);
  EXPECT_EQ(h.flag_bits[8], 1u);   // bit 0 of byte 45
  EXPECT_EQ(h.flag_bits[9], 1u);
  EXPECT_EQ(h.flag_bits[0], 0u);
  // Bytes 46 and 47, 00 05, are read as one 16-bit number, while the two bytes before them are
  // spread out as single bits.
  EXPECT_EQ(h.flags_high, 5);
  EXPECT_EQ(h.illuminant[0], 0);       // 0.5: integer part
  EXPECT_EQ(h.illuminant[1], 0x8000);  // and fraction
  EXPECT_EQ(h.illuminant[2], 1);
  EXPECT_EQ(h.illuminant[4], 0xFFFF);  // -1.0
  EXPECT_EQ(p.get()->header.device_class, 0x6D6E7472u);  // 'mntr' as a host number
  EXPECT_EQ(CmmProfileGetHeader(nullptr, &h), CMM_ERR_ARGUMENT);
}

TEST(CmmProfile, TagDirectoryAndCopies) {
  IccWriter w = TwoTags();
  // Two XYZ numbers make this tag 8 + 24 = 32 bytes, so the size tells it apart from the first
  // wtpt with its 20.
  w.Tag("wtpt", kolo_test::IccXyz({{0.1, 0.2, 0.3}, {0.4, 0.5, 0.6}}));  // a second one of the same name
  Opened p(w.Build());
  ASSERT_EQ(p.status(), CMM_OK);
  int32_t count = 0;
  ASSERT_EQ(CmmProfileTagCount(p.get(), &count), CMM_OK);
  EXPECT_EQ(count, 3);
  CMM_TAG_INFO first, last;
  ASSERT_EQ(CmmProfileGetTagInfo(p.get(), 0, &first), CMM_OK);
  ASSERT_EQ(CmmProfileGetTagInfo(p.get(), 2, &last), CMM_OK);
  EXPECT_EQ(first.size, 20);
  EXPECT_EQ(last.size, 32);
  EXPECT_NE(first.offset, last.offset);
  // The refused calls must leave the record as it was, because the copy below still uses the
  // signature in it.
  EXPECT_EQ(CmmProfileGetTagInfo(p.get(), 3, &last), CMM_ERR_ARGUMENT);
  EXPECT_EQ(CmmProfileGetTagInfo(p.get(), -1, &last), CMM_ERR_ARGUMENT);
  // A copy by signature reads the first tag of the name.
  std::vector<uint8_t> copy(32, 0xEE);
  ASSERT_EQ(CmmProfileCopyTag(p.get(), &last, copy.data()), CMM_OK);
  // The entry states 32 bytes but the first tag of that name has 20, so byte 20 of the destination
  // keeps its fill value.
  EXPECT_EQ(copy[20], 0xEE);
  EXPECT_EQ(std::memcmp(copy.data(), "XYZ ", 4), 0);
  CMM_TAG_INFO zero = first;
  zero.size = 0;
  EXPECT_EQ(CmmProfileCopyTag(p.get(), &zero, copy.data()), CMM_ERR_ARGUMENT);
  EXPECT_EQ(CmmProfileCopyTag(p.get(), &first, nullptr), CMM_ERR_ARGUMENT);

  // Size query, then decode: the record starts at byte 40 and the buffer
  // is the record's size plus 44.
  std::vector<uint8_t> raw(first.size);
  ASSERT_EQ(CmmProfileCopyTag(p.get(), &first, raw.data()), CMM_OK);
  // With a null destination the call just reports the size needed, which the second call then
  // takes as the capacity of the buffer.
  int32_t size = 0;
  ASSERT_EQ(CmmProfileDecodeTag(p.get(), first.size, raw.data(), &size, nullptr), CMM_OK);
  EXPECT_EQ(size, 36 + 44);
  std::vector<uint8_t> buffer(size + 8);
  // Rounds the address up to a multiple of 8, since a byte vector promises no alignment for the
  // record. This skips at most 7 bytes, which the 8 spare bytes cover.
  auto* decoded = reinterpret_cast<CMM_DECODED_TAG*>(reinterpret_cast<uintptr_t>(buffer.data() + 7) & ~uintptr_t{7});
  int32_t small = size - 1;
  EXPECT_EQ(CmmProfileDecodeTag(p.get(), first.size, raw.data(), &small, decoded), CMM_ERR_ARGUMENT);
  ASSERT_EQ(CmmProfileDecodeTag(p.get(), first.size, raw.data(), &size, decoded), CMM_OK);
  EXPECT_EQ(decoded->type_index, CMM_TYPE_XYZ);
  EXPECT_EQ(std::memcmp(reinterpret_cast<uint8_t*>(decoded) + 40, "XYZ ", 4), 0);
  EXPECT_EQ(CmmProfileDecodeTag(p.get(), 0, raw.data(), &size, nullptr), CMM_ERR_ARGUMENT);
  EXPECT_EQ(CmmProfileDecodeTag(p.get(), first.size, nullptr, &size, nullptr), CMM_ERR_ARGUMENT);
}

// A later entry of a name reads the first tag of that name: only its bytes
// are decoded, however large the later entry says it is.
TEST(CmmProfile, ReadingALaterEntryOfANameDecodesTheFirstTagsBytes) {
  for (uint32_t later : {32u, 0x7FFFFFF0u}) {
    IccWriter w = TwoTags();
    const uint32_t at = 132 + 12 * 3;  // the data behind a directory of three
    // Both wtpt entries point to the same offset and differ in size alone, so the result shows
    // whose size was used.
    w.Entries({{"wtpt", at, 20}, {"cprt", at + 20, 13}, {"wtpt", at, later}});
    Opened p(w.Build());
    ASSERT_EQ(p.status(), CMM_OK);
    CMM_TAG_INFO info;
    ASSERT_EQ(CmmProfileGetTagInfo(p.get(), 2, &info), CMM_OK);
    EXPECT_EQ(CmmProfileTagBytes(p.get(), &info), 20) << later;
    CMM_DECODED_TAG* tag = CmmReadTag(p.get(), &info);
    ASSERT_NE(tag, nullptr) << later;
    EXPECT_EQ(tag->type_index, CMM_TYPE_XYZ);
    // 20 bytes hold (20 - 8) / 12 = 1 number. Decoding with the later entry's 32 bytes would give
    // 2, the second one made of the cprt bytes behind.
    EXPECT_EQ(reinterpret_cast<const CMM_TAG_XYZ*>(CmmDecodedRecord(tag))->count, 1u) << later;
    CmmFree(tag);
  }
}

// The walk gives the directory in its order, duplicates included, and 1 at
// its end and again after it; a new first step starts over.
TEST(CmmProfile, WalksTheTagDirectory) {
  IccWriter w = TwoTags();
  w.Tag("wtpt", kolo_test::IccXyz({{0.1, 0.2, 0.3}, {0.4, 0.5, 0.6}}));
  Opened p(w.Build());
  ASSERT_EQ(p.status(), CMM_OK);
  uint32_t signature = 0, size = 0;
  std::vector<std::pair<uint32_t, uint32_t>> seen;
  for (int32_t step = CmmProfileFirstTag(p.get(), &signature, &size); step == 0;
       step = CmmProfileNextTag(p.get(), &signature, &size))
    seen.emplace_back(signature, size);
  // Signatures come as host numbers made of their four letters: 0x77747074 is 'wtpt' and
  // 0x63707274 is 'cprt'.
  const std::vector<std::pair<uint32_t, uint32_t>> directory = {{0x77747074u, 20}, {0x63707274u, 13}, {0x77747074u, 32}};
  EXPECT_EQ(seen, directory);
  EXPECT_EQ(CmmProfileNextTag(p.get(), &signature, &size), 1);
  ASSERT_EQ(CmmProfileFirstTag(p.get(), &signature, &size), 0);
  EXPECT_EQ(signature, 0x77747074u);
  // The refused call still needs a valid size pointer beside the null one, so that it is the
  // signature pointer that is tested.
  EXPECT_EQ(CmmProfileFirstTag(p.get(), nullptr, &size), CMM_ERR_ARGUMENT);
  EXPECT_EQ(CmmProfileNextTag(nullptr, &signature, &size), CMM_ERR_ARGUMENT);

  IccWriter empty = TwoTags();
  empty.Entries({});
  Opened none(empty.Build());
  ASSERT_EQ(none.status(), CMM_OK);
  EXPECT_EQ(CmmProfileFirstTag(none.get(), &signature, &size), 1);
  EXPECT_EQ(CmmProfileNextTag(none.get(), &signature, &size), 1);
}

// A seek leaves the stream at the first tag of the name; a tag that is
// absent, or larger than the profile says it is or than the stream holds
// from its offset, is refused with 1.
TEST(CmmProfile, SeeksToATagsData) {
  IccWriter w = TwoTags();
  w.Tag("wtpt", kolo_test::IccXyz({{0.1, 0.2, 0.3}}));
  Opened p(w.Build());
  ASSERT_EQ(p.status(), CMM_OK);
  for (const char* sig : {"cprt", "wtpt"}) {
    ASSERT_EQ(CmmProfileSeekTag(p.get(), sig), 0) << sig;
    char type[4];
    // The seek returns a status and no data, so what it found is read from the profile's own
    // stream, where the first four bytes are the type signature.
    ASSERT_EQ(p.get()->stream->read(p.get()->stream, type, 4), 4);
    EXPECT_EQ(std::memcmp(type, sig[0] == 'c' ? "text" : "XYZ ", 4), 0) << sig;
  }
  // The first of two 'wtpt' tags: its single XYZ number, not the second's.
  ASSERT_EQ(CmmProfileSeekTag(p.get(), "wtpt"), 0);
  uint8_t xyz[20];
  ASSERT_EQ(p.get()->stream->read(p.get()->stream, xyz, 20), 20);
  EXPECT_EQ(xyz[8] << 8 | xyz[9], 0);  // X = 0.9642; the second tag's is 0.1
  // X starts behind 8 bytes of type and reserved data. The fraction 0.9642 * 65536 is about 63190,
  // or 0xF6D6, while 0.1 would give 0x1999.
  EXPECT_GT(xyz[10] << 8 | xyz[11], 0xF000);
  EXPECT_EQ(CmmProfileSeekTag(p.get(), "rXYZ"), 1);
  EXPECT_EQ(CmmProfileSeekTag(p.get(), nullptr), CMM_ERR_ARGUMENT);
  EXPECT_EQ(CmmProfileSeekTag(nullptr, "wtpt"), CMM_ERR_ARGUMENT);

  const Bytes base = TwoTags().Build();  // wtpt at 156 (20 bytes), cprt at 176 (13)
  const uint32_t end = static_cast<uint32_t>(base.size());
  struct Case {
    const char* what;
    uint32_t stated_size;  // 0: the real one
    uint32_t offset, size;
    int32_t result;
  };
  // A tag must fit both limits. Offset end - 20 with size 20 stops exactly at the end and passes,
  // and end - 19 needs one byte more. A stated profile size of 16 refuses a 20-byte tag that the
  // stream does hold.
  const Case cases[] = {
      {"the last byte", 0, end - 20, 20, 0},
      {"one past the stream", 0, end - 19, 20, 1},
      {"an offset past the stream", 0, end + 4, 4, 1},
      {"larger than the stated profile", 16, 156, 20, 1},
      {"within a stated size larger than the stream", 4096, 156, 20, 0},
  };
  for (const Case& c : cases) {
    IccWriter broken = TwoTags();
    broken.header.size = c.stated_size;
    broken.Entries({{"wtpt", c.offset, c.size}, {"cprt", 176, 13}});
    Opened q(broken.Build());
    // The open accepts a wrong stated size or tag range; it is the seek that reports them.
    ASSERT_EQ(q.status(), CMM_OK) << c.what;
    EXPECT_EQ(CmmProfileSeekTag(q.get(), "wtpt"), c.result) << c.what;
  }
}

// A table model needs the direction's intent-0 table; a matrix model the
// three colorants.
TEST(CmmProfile, ModelOfEachDirection) {
  IccWriter both = kolo_test::MatrixShaperRgb(2.2);
  // Adds a device-to-PCS table to a matrix profile. The table then wins in that direction, while
  // the other direction has no table of its own and stays with the matrix.
  both.Tag("A2B0", LabLut(2, 0));
  Opened table(both);
  EXPECT_EQ(CmmProfileModel(table.get(), CMM_DEVICE_TO_PCS), CMM_MODEL_TABLE);
  EXPECT_EQ(CmmProfileModel(table.get(), CMM_PCS_TO_DEVICE), CMM_MODEL_MATRIX);
  EXPECT_EQ(CmmProfileModel(table.get(), 7), CMM_MODEL_NONE);
  EXPECT_EQ(CmmHasTableTag(table.get(), 0, CMM_DEVICE_TO_PCS), 1);
  EXPECT_EQ(CmmHasTableTag(table.get(), 1, CMM_DEVICE_TO_PCS), 0);

  // Tables for intents 1 and 2 without intent 0 or colorants: CmmHasTableTag finds them, yet the
  // profile has no model.
  IccWriter no_zero;
  no_zero.header.connection_space = "Lab ";
  no_zero.Tag("A2B1", LabLut(2, 0));
  no_zero.Tag("A2B2", LabLut(2, 0));
  Opened none(no_zero);
  EXPECT_EQ(CmmProfileModel(none.get(), CMM_DEVICE_TO_PCS), CMM_MODEL_NONE);
  EXPECT_EQ(CmmHasTableTag(none.get(), 2, CMM_DEVICE_TO_PCS), 1);
  EXPECT_EQ(CmmHasTableTag(none.get(), 3, CMM_DEVICE_TO_PCS), 1);  // intent 3 reads A2B1
}

TEST(CmmProfile, OpensFromAFile) {
  kolo_test::TempDir dir;
  const std::string path = dir.File("p.icc");
  kolo_test::WriteFile(path, TwoTags().Text());
  CMM_PROFILE_SOURCE source{CMM_SOURCE_FILE, path.c_str(), 0, 0};
  CMM_PROFILE* profile = nullptr;
  ASSERT_EQ(CmmProfileOpen(&source, &profile), CMM_OK);
  CMM_DECODED_TAG* tag = nullptr;
  EXPECT_EQ(CmmFindTag(profile, "cprt", &tag), CMM_OK);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->type_index, CMM_TYPE_TEXT);
  CmmFree(tag);
  EXPECT_EQ(CmmProfileClose(profile), CMM_OK);
  source.data = "/nonexistent/p.icc";
  EXPECT_EQ(CmmProfileOpen(&source, &profile), CMM_ERR_STREAM);
  // The variable still held the address of the profile closed above, so a failed open has to write
  // null over it or the caller would keep a dangling pointer.
  EXPECT_EQ(profile, nullptr);
  EXPECT_EQ(CmmProfileOpen(nullptr, &profile), CMM_ERR_ARGUMENT);
  EXPECT_EQ(CmmProfileClose(nullptr), CMM_ERR_ARGUMENT);
}

// Broken profiles: each opens with its status, and what opens keeps its
// usable tags.
TEST(CmmProfile, BrokenProfiles) {
  // Each case below changes a fresh copy of these bytes, so a defect stays within its own case.
  const Bytes good = TwoTags().Build();  // tags: wtpt at 156 (20 bytes), cprt at 176 (13)
  struct Case {
    const char* what;
    Bytes bytes;
    int32_t open;
  };
  std::vector<Case> cases;
  auto variant = [&](const char* what, int32_t open, auto&& change) {
    Bytes b = good;
    change(b);
    cases.push_back({what, b, open});
  };
  variant("no magic", CMM_ERR_PROFILE, [](Bytes& b) { b[36] = 'x'; });
  // The cut at 100 keeps the magic at byte 36 but loses the end of the 128-byte header. This
  // counts as a bad profile, whereas cuts behind the header count as stream errors.
  variant("header cut after the magic", CMM_ERR_PROFILE, [](Bytes& b) { b.resize(100); });
  variant("nothing at all", CMM_ERR_PROFILE, [](Bytes& b) { b.clear(); });
  variant("no tag count", CMM_ERR_STREAM, [](Bytes& b) { b.resize(130); });
  // 18 bytes remain behind the tag count, which is one entry and a half.
  variant("directory cut short", CMM_ERR_STREAM, [](Bytes& b) { b.resize(150); });
  // This count times 12 exceeds 32 bits, so the directory size needs a wider product or a check of
  // the count beforehand.
  variant("huge tag count", CMM_ERR_STREAM, [](Bytes& b) { SetU32(b, 128, 0x7FFFFFFF); });
  variant("tag count with the sign bit", CMM_ERR_STREAM, [](Bytes& b) { SetU32(b, 128, 0xFFFFFFFF); });
  // The limit is what the stream could hold as entries, with the tag data counted as room. For 57
  // bytes behind the count, 4 entries take 48 and would pass, while 5 need 60 and fail.
  variant("count one past what the stream holds", CMM_ERR_STREAM,
          [](Bytes& b) { SetU32(b, 128, static_cast<uint32_t>((b.size() - 132) / 12 + 1)); });
  variant("named colours", CMM_ERR_UNSUPPORTED, [](Bytes& b) { std::memcpy(&b[12], "nmcl", 4); });
  // An empty directory is valid, so the profile opens, and the block below then finds no entry 0.
  variant("no tags", CMM_OK, [](Bytes& b) { SetU32(b, 128, 0); });
  for (const Case& c : cases) {
    Opened p(c.bytes);
    EXPECT_EQ(p.status(), c.open) << c.what;
    EXPECT_EQ(p.get() != nullptr, c.open == CMM_OK) << c.what;
  }

  Opened none([&] {
    Bytes b = good;
    SetU32(b, 128, 0);
    return b;
  }());
  int32_t count = -1;
  EXPECT_EQ(CmmProfileTagCount(none.get(), &count), CMM_OK);
  EXPECT_EQ(count, 0);
  CMM_TAG_INFO info;
  EXPECT_EQ(CmmProfileGetTagInfo(none.get(), 0, &info), CMM_ERR_ARGUMENT);
}

TEST(CmmProfile, TagsBeyondTheStreamFailLikeShortReads) {
  IccWriter w = TwoTags();
  const Bytes base = w.Build();
  const uint32_t end = static_cast<uint32_t>(base.size());
  struct Case {
    const char* what;
    uint32_t offset;
    uint32_t size;
  };
  // The ranges are chosen to defeat a check in 32 bits: 156 + 0xFFFFFFF0 wraps to 140, which looks
  // like an end inside the stream.
  const Case bad[] = {
      {"one byte past the end", end - 19, 20},
      {"offset past the end", end + 100, 20},
      {"offset with the top bit", 0x80000000u, 20},
      {"size that wraps a 32-bit sum", 156, 0xFFFFFFF0u},
      {"zero length", 156, 0},
  };
  for (const Case& c : bad) {
    IccWriter broken = TwoTags();
    broken.Entries({{"wtpt", c.offset, c.size}, {"cprt", 176, 13}});
    Opened p(broken.Build());
    ASSERT_EQ(p.status(), CMM_OK) << c.what;
    CMM_TAG_INFO info;
    ASSERT_EQ(CmmProfileGetTagInfo(p.get(), 0, &info), CMM_OK);
    std::vector<uint8_t> dst(64);
    // The copy has room for 64 bytes, so the huge size is left out; a zero size is left out too,
    // because it gives CMM_ERR_ARGUMENT instead of a stream error.
    if (info.size > 0 && info.size <= 64) {
      EXPECT_EQ(CmmProfileCopyTag(p.get(), &info, dst.data()), CMM_ERR_STREAM) << c.what;
    }
    EXPECT_EQ(CmmReadTag(p.get(), &info), nullptr) << c.what;
    CMM_DECODED_TAG* tag = nullptr;
    // CmmReadTag can say no more than null, and CmmFindTag turns that failure into
    // CMM_ERR_PROFILE.
    EXPECT_EQ(CmmFindTag(p.get(), "wtpt", &tag), CMM_ERR_PROFILE) << c.what;
    // The other tag stays usable.
    EXPECT_EQ(CmmFindTag(p.get(), "cprt", &tag), CMM_OK) << c.what;
    CmmFree(tag);
  }

  // Two entries over the same bytes, and one inside another, both decode.
  IccWriter overlap = TwoTags();
  const uint32_t at = 132 + 12 * 4;  // the data behind a directory of four
  // The data starts at 132 + 48 = 180. The lumi entry begins 8 bytes into the wtpt tag, on its X
  // value, where a type signature would have to stand.
  overlap.Entries({{"wtpt", at, 20}, {"bkpt", at, 20}, {"cprt", at + 20, 13}, {"lumi", at + 8, 12}});
  Opened p(overlap.Build());
  ASSERT_EQ(p.status(), CMM_OK);
  for (const char* sig : {"wtpt", "bkpt", "cprt"}) {
    CMM_DECODED_TAG* tag = nullptr;
    EXPECT_EQ(CmmFindTag(p.get(), sig, &tag), CMM_OK) << sig;
    CmmFree(tag);
  }
  // The entry inside another starts at no type signature: it decodes as none.
  CMM_DECODED_TAG* inner = nullptr;
  EXPECT_EQ(CmmFindTag(p.get(), "lumi", &inner), CMM_ERR_PROFILE);
}

TEST(CmmProfile, OpenTimeChecks) {
  struct Case {
    const char* device_class;
    const char* color_space;
    const char* connection;
    int32_t status;
  };
  // The open succeeds for each row, and CmmCheckOpenedProfile judges class and spaces afterwards.
  // The outcome depends on the combination: a device link ending in 9CLR passes and one ending in
  // ACLR, ten channels, does not, although the fifteen channels of FCLR pass as a scanner's device
  // space.
  const Case cases[] = {
      {"mntr", "RGB ", "XYZ ", CMM_OK},          {"prtr", "CMYK", "Lab ", CMM_OK},
      {"abst", "XYZ ", "XYZ ", CMM_ERR_UNSUPPORTED}, {"link", "RGB ", "ACLR", CMM_ERR_UNSUPPORTED},
      {"link", "RGB ", "9CLR", CMM_OK},          {"spac", "2CLR", "XYZ ", CMM_ERR_UNSUPPORTED},
      {"what", "RGB ", "XYZ ", CMM_ERR_UNSUPPORTED}, {"scnr", "FCLR", "Lab ", CMM_OK},
  };
  for (const Case& c : cases) {
    IccWriter w = TwoTags();
    w.header.device_class = c.device_class;
    w.header.color_space = c.color_space;
    w.header.connection_space = c.connection;
    Opened p(w.Build());
    ASSERT_EQ(p.status(), CMM_OK) << c.device_class;
    EXPECT_EQ(CmmCheckOpenedProfile(p.get()), c.status) << c.device_class << " " << c.color_space << " " << c.connection;
  }
}
