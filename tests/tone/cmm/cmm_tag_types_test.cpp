#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/fuzz/cmm_tag_fixtures.h"
#include "tests/support/icc_writer.h"
#include "tone/cmm/cmm_tag_types.h"

using kolo_test::Bytes;
using kolo_test::PutS15;
using kolo_test::PutSig;
using kolo_test::PutU16;
using kolo_test::PutU32;
using namespace cmm_tag_fixtures;

namespace {

CMM_HEADER_FIELDS RgbHeader() {
  CMM_HEADER_FIELDS h{};
  std::memcpy(h.color_space, "RGB ", 4);
  return h;
}

// A decoded tag in a buffer of exactly the size the query reported, so a
// write past the record is caught.
struct Decoded {
  int32_t size = 0;
  std::unique_ptr<uint8_t[]> buffer;
  const CMM_DECODED_TAG* tag() const { return reinterpret_cast<const CMM_DECODED_TAG*>(buffer.get()); }
  template <class T>
  const T* record() const {
    return reinterpret_cast<const T*>(tag()->record);
  }
  int32_t record_size() const { return size - kCmmDecodedExtra; }
};

Decoded Decode(const Bytes& bytes) {
  const CMM_HEADER_FIELDS h = RgbHeader();
  Decoded d;
  d.size = CmmFindTagTypeSize(&h, bytes.data(), static_cast<int32_t>(bytes.size()));
  if (d.size > 0) {
    d.buffer.reset(new uint8_t[d.size]());
    CmmFindTagTypeDecode(&h, bytes.data(), static_cast<int32_t>(bytes.size()),
                         reinterpret_cast<CMM_DECODED_TAG*>(d.buffer.get()));
  }
  return d;
}

}  // namespace

TEST(CmmTagTypes, EveryTypeDecodesIntoItsRow) {
  const std::vector<Fixture> all = AllTypes();
  ASSERT_EQ(all.size(), static_cast<size_t>(CMM_TYPE_COUNT));
  for (size_t i = 0; i < all.size(); ++i) {
    Decoded d = Decode(all[i].bytes);
    ASSERT_GT(d.size, 0) << all[i].name;
    EXPECT_EQ(d.tag()->type_index, static_cast<int32_t>(i)) << all[i].name;
    EXPECT_EQ(std::memcmp(d.tag()->record, all[i].name, 4), 0) << all[i].name;
  }
}

// Record sizes of the types whose records hold no pointer keep their
// reported figures, room for a minimum number of entries included.
TEST(CmmTagTypes, SizesOfPointerFreeRecords) {
  Bytes chrm5 = Head("chrm");
  PutU16(chrm5, 5);
  PutU16(chrm5, 0);
  for (int i = 0; i < 10; ++i) PutS15(chrm5, 0.1);
  Bytes chrm2 = Head("chrm");
  PutU16(chrm2, 2);
  PutU16(chrm2, 0);
  for (int i = 0; i < 4; ++i) PutS15(chrm2, 0.1);
  struct Case {
    const char* what;
    Bytes bytes;
    int32_t size;
  };
  const std::vector<Fixture> all = AllTypes();
  auto fixture = [&](const char* name) {
    for (const Fixture& f : all)
      if (std::string(f.name) == name) return f.bytes;
    return Bytes{};
  };
  const Case cases[] = {
      {"chrm of 2 channels", chrm2, 40},
      {"chrm of 5 channels", chrm5, 56},
      {"curv of no entry", kolo_test::IccCurv({}), 16},
      {"curv of one entry", kolo_test::IccCurv({0x0233}), 16},
      {"curv of three", kolo_test::IccCurv({1, 2, 3}), 20},
      {"para type 0", kolo_test::IccPara(0, {2.2}), 24},
      {"para type 3", kolo_test::IccPara(3, {2.4, 1, 0, 0.1, 0.04}), 40},
      {"XYZ of one triple", kolo_test::IccXyz({{0.1, 0.2, 0.3}}), 36},
      {"XYZ of two", kolo_test::IccXyz({{0.1, 0.2, 0.3}, {1, 1, 1}}), 48},
      {"clro of 3", fixture("clro"), 16},
      {"clrt of 1", fixture("clrt"), 14 + 38 * 3},
      {"data of 2 bytes", fixture("data"), 14 + 8},
      {"dtim", fixture("dtim"), 20},
      {"meas", fixture("meas"), 36},
      {"scrn of 2", fixture("scrn"), 28 + 24},
      {"sig", fixture("sig "), 12},
      {"text of 6 bytes", fixture("text"), 14 + 8},
      {"sf32 of 3", fixture("sf32"), 28},
      {"ui08 of 5", fixture("ui08"), 21},
      {"ui16 of 3", fixture("ui16"), 22},
      {"ui32 of 2", fixture("ui32"), 24},
      {"ui64 of 2", fixture("ui64"), 40},
      {"view", fixture("view"), 36},
      {"ebbp", fixture("ebbp"), 104},
      {"grdi of 3", fixture("grdi"), 24 + 6},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes).record_size(), c.size) << c.what;
}

TEST(CmmTagTypes, CurveWarningsAndValues) {
  struct Case {
    Bytes bytes;
    int32_t warnings;
  };
  const Case cases[] = {
      {kolo_test::IccCurv({0x0301}), 1},
      {kolo_test::IccCurv({0x0300}), 0},
      {kolo_test::IccCurv({0x0301, 0x0301}), 0},
      {kolo_test::IccPara(0, {3.0}), 1},
      {kolo_test::IccPara(0, {2.99}), 0},
      {kolo_test::IccPara(1, {3.5, 1, 0}), 0},
  };
  for (const Case& c : cases) {
    Decoded d = Decode(c.bytes);
    EXPECT_EQ(d.tag()->warning_count, c.warnings);
    if (c.warnings) {
      EXPECT_EQ(d.tag()->warnings[0], CMM_WARN_EXPONENT);
    }
  }
  Decoded para = Decode(kolo_test::IccPara(3, {2.4, 1.0 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}));
  const auto* p = para.record<CMM_TAG_PARA>();
  EXPECT_EQ(p->function, 3u);
  const CMM_FIXED_PAIR* params = p->parameters;
  EXPECT_EQ(params[0].integer, 2);
  EXPECT_NEAR(CmmFixedValue(params[4]), 0.04045, 1e-5);
}

TEST(CmmTagTypes, LookupTablesInterleaveTheirCurves) {
  Decoded d = Decode(kolo_test::IccMft2(SmallLut()));
  ASSERT_GT(d.size, 0);
  const auto* lut = d.record<CMM_TAG_MFT2>();
  EXPECT_EQ(lut->inputs, 3);
  EXPECT_EQ(lut->input_entries, 2);
  // Entry j of input channel i at 3j + i.
  EXPECT_EQ(lut->input_tables[0], 0);
  EXPECT_EQ(lut->input_tables[1], 1);
  EXPECT_EQ(lut->input_tables[3], 10);
  EXPECT_EQ(lut->input_tables[5], 12);
  EXPECT_EQ(lut->grid[23], 123);
  EXPECT_EQ(lut->output_tables[1], 0);
  EXPECT_EQ(lut->output_tables[3], 65535);
  // The values sit behind the record, inside the reported size.
  const auto* end = reinterpret_cast<const uint8_t*>(lut->output_tables + 6);
  EXPECT_LE(end, d.buffer.get() + d.size);

  Decoded eight = Decode(kolo_test::IccMft1(SmallLut8()));
  ASSERT_GT(eight.size, 0);
  const auto* lut8 = eight.record<CMM_TAG_MFT1>();
  EXPECT_EQ(lut8->grid[0], 100);
  EXPECT_EQ(lut8->input_tables[3 * 255 + 2], 255);
  EXPECT_EQ(lut8->output_tables[3 * 1 + 1], 254);
  EXPECT_EQ(Decode(kolo_test::IccMft1(SmallLut())).size, 0);  // tables of 2 entries are too short
}

TEST(CmmTagTypes, MultiStageTables) {
  Decoded only_b = Decode(kolo_test::IccMab(OnlyBCurves()));
  ASSERT_GT(only_b.size, 0);
  const auto* ab = only_b.record<CMM_TAG_LUTAB>();
  EXPECT_EQ(ab->elements[CMM_AB_A], nullptr);
  EXPECT_EQ(ab->elements[CMM_AB_CLUT_AT], nullptr);
  EXPECT_EQ(ab->elements[CMM_AB_M], nullptr);
  EXPECT_EQ(ab->elements[CMM_AB_MATRIX_AT], nullptr);
  ASSERT_NE(ab->elements[CMM_AB_B], nullptr);
  const auto* curves = static_cast<const CMM_TAG_HEAD* const*>(ab->elements[CMM_AB_B]);
  EXPECT_EQ(std::memcmp(curves[2]->signature, "para", 4), 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(curves[1]) % 4, 0u);

  Decoded full = Decode(kolo_test::IccMba(FullAb()));
  const auto* ba = full.record<CMM_TAG_LUTAB>();
  const auto* clut = static_cast<const CMM_AB_CLUT*>(ba->elements[CMM_BA_CLUT_AT]);
  ASSERT_NE(clut, nullptr);
  EXPECT_EQ(clut->grid_points[2], 2);
  EXPECT_EQ(clut->precision, 2);
  uint16_t last;
  const uint8_t* values = clut->data;  // the record's values run on past the declared four bytes
  std::memcpy(&last, values + 2 * 23, 2);
  EXPECT_EQ(last, 23000);
  const auto* m = static_cast<const CMM_FIXED_PAIR*>(ba->elements[CMM_BA_MATRIX_AT]);
  EXPECT_EQ(m[4].integer, 2);
  EXPECT_EQ(m[9].fraction, 0x8000);
}

TEST(CmmTagTypes, Texts) {
  Decoded desc = Decode(Desc(5, 3));
  const auto* d = desc.record<CMM_TAG_DESC>();
  EXPECT_EQ(d->ascii_count, 5u);
  EXPECT_EQ(d->ascii[4], 0);
  EXPECT_EQ(d->unicode_count, 3u);
  EXPECT_EQ(d->unicode[2], 0x4141);
  // A zero in the language code, and a last unit with no zero byte.
  EXPECT_EQ(desc.tag()->warning_count, 2);
  EXPECT_EQ(desc.tag()->warnings[0], CMM_WARN_LANGUAGE);
  EXPECT_EQ(desc.tag()->warnings[1], CMM_WARN_TEXT_END);

  Bytes long_ascii = Desc(5, 0);
  long_ascii[8 + 3] = static_cast<uint8_t>(long_ascii.size());  // ASCII count = the tag length
  EXPECT_EQ(Decode(long_ascii).size, 0);

  Bytes unit = Mluc({u"\u00E9"});
  Decoded mluc = Decode(unit);
  const auto* m = mluc.record<CMM_TAG_MLUC>();
  ASSERT_EQ(m->count, 1u);
  EXPECT_EQ(m->entries[0]->text[0], 0x00E9);

  // A sequence of two structures with 'desc' descriptions: both are
  // decoded, and the second structure is found behind them.
  Decoded pseq = Decode(Pseq(Desc(4, 2), Desc(2, 0), 2));
  ASSERT_GT(pseq.size, 0);
  const auto* s = pseq.record<CMM_TAG_PSEQ>();
  ASSERT_EQ(s->count, 2u);
  EXPECT_EQ(std::memcmp(s->entries[1]->manufacturer, "mfr1", 4), 0);
  const auto* model = reinterpret_cast<const CMM_TAG_DESC*>(s->entries[1]->model_description);
  EXPECT_EQ(model->ascii_count, 2u);
  EXPECT_GE(pseq.record_size(), 2 * 2 * static_cast<int32_t>(sizeof(CMM_TAG_DESC)));
}

// Entries of a text tag may share their text, but a tag whose record would
// outgrow it many times over (every entry on the same long text) is
// refused instead of asking for the square of its size.
TEST(CmmTagTypes, SharedTextsWithinProportion) {
  auto shared = [](uint32_t entries, uint32_t text_bytes) {
    Bytes b = Head("mluc");
    PutU32(b, entries);
    PutU32(b, 12);
    const uint32_t at = 16 + 12 * entries;
    for (uint32_t i = 0; i < entries; ++i) {
      PutU16(b, 0x656E);
      PutU16(b, 0x5553);
      PutU32(b, text_bytes);
      PutU32(b, at);  // all on the one text
    }
    for (uint32_t k = 0; k < text_bytes / 2; ++k) PutU16(b, 'a');
    return b;
  };
  struct Case {
    uint32_t entries, text_bytes;
    bool decodes;
  };
  const Case cases[] = {
      {30, 200, true},      // thirty languages on one short text
      {1, 60000, true},     // one long text
      {400, 4000, false},   // 1.6 MB of record from a 9 KB tag
      {2000, 20000, false},
  };
  for (const Case& c : cases) {
    Decoded d = Decode(shared(c.entries, c.text_bytes));
    EXPECT_EQ(d.size > 0, c.decodes) << c.entries << " x " << c.text_bytes;
    if (d.size > 0) {
      EXPECT_EQ(d.record<CMM_TAG_MLUC>()->count, c.entries);
    }
  }
}

TEST(CmmTagTypes, UnknownTypesAreRefused) {
  Bytes unknown = Head("what");
  PutU32(unknown, 1);
  EXPECT_EQ(Decode(unknown).size, 0);
  const CMM_HEADER_FIELDS h = RgbHeader();
  std::vector<uint8_t> buffer(128, 0);
  auto* out = reinterpret_cast<CMM_DECODED_TAG*>(buffer.data());
  out->type_index = 77;
  CmmFindTagTypeDecode(&h, unknown.data(), static_cast<int32_t>(unknown.size()), out);
  EXPECT_EQ(out->type_index, 77);
  EXPECT_EQ(CmmColourSpaceChannels("CMYK"), 4);
  EXPECT_EQ(CmmColourSpaceChannels("ACLR"), 10);
  EXPECT_EQ(CmmColourSpaceChannels("what"), 3);
  EXPECT_STREQ(CmmColourSpaceName("GRAY"), "Gray-scale");
}

// Every type cut at every length, and counts that claim more than the tag
// holds: each gives a size or 0, and a record never outgrows its size.
TEST(CmmTagTypes, CutAndLyingTagsNeverOverrun) {
  for (const Fixture& f : AllTypes()) {
    for (size_t n = 0; n <= f.bytes.size(); ++n) {
      Bytes cut(f.bytes.begin(), f.bytes.begin() + n);
      Decoded d = Decode(cut);
      if (n < 8) {
        EXPECT_EQ(d.size, 0) << f.name << " cut at " << n;
      }
    }
    // Every 32-bit field in turn set to a huge count.
    for (size_t at = 8; at + 4 <= f.bytes.size(); at += 2) {
      Bytes lying = f.bytes;
      for (int k = 0; k < 4; ++k) lying[at + k] = 0xFF;
      Decode(lying);
      lying[at] = 0x7F;
      Decode(lying);
    }
  }
  kolo_test::IccLut wide = SmallLut();
  wide.inputs = 15;
  wide.grid = 255;  // 255^15 nodes
  EXPECT_EQ(Decode(kolo_test::IccMft2(wide)).size, 0);
  kolo_test::IccLutAb bad_curve = OnlyBCurves();
  bad_curve.b[1] = kolo_test::IccText("not a curve");
  EXPECT_EQ(Decode(kolo_test::IccMab(bad_curve)).size, 0);
  kolo_test::IccLutAb flat = FullAb();
  flat.grid = {2, 1, 2};  // an input axis without a cell
  EXPECT_EQ(Decode(kolo_test::IccMab(flat)).size, 0);
}
