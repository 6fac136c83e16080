#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/icc_writer.h"
#include "tone/cmm/cmm_tag_types.h"

using kolo_test::Bytes;
using kolo_test::PutS15;
using kolo_test::PutSig;
using kolo_test::PutU16;
using kolo_test::PutU32;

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

Bytes Head(const char* type) {
  Bytes b;
  PutSig(b, type);
  PutU32(b, 0);
  return b;
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Mluc(const std::vector<std::u16string>& texts) {
  Bytes b = Head("mluc");
  PutU32(b, static_cast<uint32_t>(texts.size()));
  PutU32(b, 12);
  uint32_t at = 16 + 12 * static_cast<uint32_t>(texts.size());
  for (const auto& t : texts) {
    PutU16(b, 0x656E);
    PutU16(b, 0x5553);
    PutU32(b, static_cast<uint32_t>(2 * t.size()));
    PutU32(b, at);
    at += static_cast<uint32_t>(2 * t.size());
  }
  for (const auto& t : texts)
    for (char16_t c : t) PutU16(b, c);
  while (b.size() % 4) b.push_back(0);
  return b;
}

Bytes Pseq(const Bytes& manufacturer, const Bytes& model, int structures) {
  Bytes b = Head("pseq");
  PutU32(b, static_cast<uint32_t>(structures));
  for (int i = 0; i < structures; ++i) {
    PutSig(b, "mfr" + std::to_string(i));
    PutSig(b, "mdl" + std::to_string(i));
    for (int k = 0; k < 8; ++k) b.push_back(0);
    PutSig(b, "tech");
    b = Cat(b, manufacturer);
    b = Cat(b, model);
  }
  return b;
}

Bytes Devs() {
  Bytes b = Head("devs");
  PutU32(b, 1);  // platforms
  PutSig(b, "APPL");
  PutU32(b, 12 + 8 + 12 + 4);  // platform size
  PutU32(b, 1);                // combinations
  PutU32(b, 8 + 12 + 4);       // combination size
  PutU32(b, 1);                // settings
  PutSig(b, "resl");
  PutU32(b, 4);  // value size
  PutU32(b, 1);  // value count
  PutU32(b, 720);
  return b;
}

Bytes Rcs2() {
  Bytes b = Head("rcs2");
  PutU16(b, 2);  // channels
  PutU16(b, 1);  // measurement types
  PutU32(b, 16);
  PutSig(b, "StaA");
  PutU32(b, 1);
  PutU32(b, 2);
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 3; ++k) PutS15(b, 0.25 * (c + 1));
  for (int p = 0; p < 3; ++p) {
    PutU16(b, static_cast<uint16_t>(1000 * p));
    PutU16(b, 0);
    PutS15(b, 0.5 * p);
  }
  return b;
}

Bytes Ncol() {
  Bytes b = Head("ncol");
  PutU32(b, 0);
  PutU32(b, 2);  // colours
  for (const char* text : {"pre", "suf", "red", "blue"}) {
    b.insert(b.end(), text, text + std::strlen(text) + 1);
    if (std::string(text) == "red" || std::string(text) == "blue") b.insert(b.end(), {1, 2, 3});
  }
  return b;
}

Bytes Ncl2() {
  Bytes b = Head("ncl2");
  PutU32(b, 0);
  PutU32(b, 2);  // colours
  PutU32(b, 3);  // device coordinates
  for (int i = 0; i < 64; ++i) b.push_back(static_cast<uint8_t>(i < 3 ? 'p' : 0));
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < 32; ++i) b.push_back(static_cast<uint8_t>(i == 0 ? 'a' + c : 0));
    for (int k = 0; k < 6; ++k) PutU16(b, static_cast<uint16_t>(100 * c + k));
  }
  return b;
}

Bytes Crdi() {
  Bytes b = Head("crdi");
  PutU32(b, 4);
  b.insert(b.end(), {'k', 'o', 'l', 0});
  for (int i = 0; i < 4; ++i) {
    PutU32(b, 2);
    b.insert(b.end(), {static_cast<uint8_t>('0' + i), 0});
  }
  return b;
}

Bytes Bfd() {
  Bytes b = Head("bfd ");
  PutU32(b, 2);
  PutU16(b, 1);
  PutU16(b, 2);
  PutU32(b, 1);
  PutU16(b, 3);
  b.insert(b.end(), {'u', 'c', 'r', 0, 'x'});
  return b;
}

Bytes Desc(uint32_t ascii, uint32_t unicode) {
  Bytes b = Head("desc");
  PutU32(b, ascii);
  for (uint32_t i = 0; i < ascii; ++i) b.push_back(static_cast<uint8_t>(i + 1 == ascii ? 0 : 'a'));
  PutU32(b, 0x656E0000);  // language with a zero byte
  PutU32(b, unicode);
  for (uint32_t i = 0; i < unicode; ++i) PutU16(b, 0x4141);
  PutU16(b, 0);
  b.push_back(0);
  for (int i = 0; i < 67; ++i) b.push_back(0);
  return b;
}

Bytes Grdi(std::vector<uint16_t> values) {
  Bytes b = Head("grdi");
  PutU16(b, 7);
  PutU16(b, 8);
  PutU16(b, static_cast<uint16_t>(values.size()));
  for (uint16_t v : values) PutU16(b, v);
  return b;
}

Bytes Numbers(const char* type, int bytes) {
  Bytes b = Head(type);
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(i));
  return b;
}

kolo_test::IccLutAb OnlyBCurves() {
  kolo_test::IccLutAb lut;
  lut.b = {kolo_test::IccCurv({}), kolo_test::IccCurv({0x0100}), kolo_test::IccPara(0, {2.2})};
  return lut;
}

kolo_test::IccLutAb FullAb() {
  kolo_test::IccLutAb lut;
  lut.inputs = 3;
  lut.outputs = 3;
  lut.a = {kolo_test::IccCurv({0, 65535}), kolo_test::IccCurv({}), kolo_test::IccPara(3, {2.4, 1, 0, 0.1, 0.04})};
  lut.m = {kolo_test::IccCurv({}), kolo_test::IccCurv({}), kolo_test::IccCurv({})};
  lut.b = lut.m;
  lut.has_matrix = true;
  lut.matrix = {1, 0, 0, 0, 2, 0, 0, 0, 1, 0.5, 0, 0};
  lut.grid = {2, 2, 2};
  for (int i = 0; i < 8 * 3; ++i) lut.clut.push_back(static_cast<uint16_t>(i * 1000));
  return lut;
}

kolo_test::IccLut SmallLut() {
  kolo_test::IccLut lut;
  lut.inputs = 3;
  lut.outputs = 3;
  lut.grid = 2;
  lut.in_entries = 2;
  lut.out_entries = 2;
  lut.in_tables = {0, 10, 1, 11, 2, 12};  // channel after channel
  for (int i = 0; i < 24; ++i) lut.clut.push_back(static_cast<uint16_t>(100 + i));
  lut.out_tables = {0, 65535, 0, 65535, 0, 65535};
  return lut;
}

// lut8Type tables always hold 256 entries.
kolo_test::IccLut SmallLut8() {
  kolo_test::IccLut lut = SmallLut();
  lut.in_tables.clear();
  lut.out_tables.clear();
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 256; ++k) {
      lut.in_tables.push_back(static_cast<uint16_t>(k));
      lut.out_tables.push_back(static_cast<uint16_t>(255 - k));
    }
  return lut;
}

struct Fixture {
  const char* name;
  Bytes bytes;
};

std::vector<Fixture> AllTypes() {
  Bytes chrm = Head("chrm");
  PutU16(chrm, 2);
  PutU16(chrm, 1);
  for (int i = 0; i < 4; ++i) PutS15(chrm, 0.25 * i);
  Bytes clro = Head("clro");
  PutU32(clro, 3);
  clro.insert(clro.end(), {2, 0, 1});
  Bytes clrt = Head("clrt");
  PutU32(clrt, 1);
  for (int i = 0; i < 32; ++i) clrt.push_back(i == 0 ? 'c' : 0);
  for (int k = 0; k < 3; ++k) PutU16(clrt, static_cast<uint16_t>(k));
  Bytes data = Head("data");
  PutU32(data, 1);
  data.insert(data.end(), {'a', 'b'});
  Bytes dtim = Head("dtim");
  for (int k = 0; k < 6; ++k) PutU16(dtim, static_cast<uint16_t>(2000 + k));
  Bytes meas = Head("meas");
  for (int k = 0; k < 7; ++k) PutU32(meas, static_cast<uint32_t>(k));
  Bytes scrn = Head("scrn");
  PutU32(scrn, 1);
  PutU32(scrn, 2);
  for (int k = 0; k < 6; ++k) PutU32(scrn, static_cast<uint32_t>(k));
  Bytes sig = Head("sig ");
  PutSig(sig, "prmg");
  Bytes view = Head("view");
  for (int k = 0; k < 7; ++k) PutU32(view, static_cast<uint32_t>(k));
  Bytes ebbp = Head("ebbp");
  for (int k = 0; k < 24; ++k) PutS15(ebbp, 0.01 * k);
  Bytes ui64 = Head("ui64");
  for (int k = 0; k < 16; ++k) ui64.push_back(static_cast<uint8_t>(k));
  return {
      {"chrm", chrm},
      {"clro", clro},
      {"clrt", clrt},
      {"crdi", Crdi()},
      {"curv", kolo_test::IccCurv({0, 100, 65535})},
      {"data", data},
      {"dtim", dtim},
      {"devs", Devs()},
      {"mft2", kolo_test::IccMft2(SmallLut())},
      {"mft1", kolo_test::IccMft1(SmallLut8())},
      {"mAB ", kolo_test::IccMab(FullAb())},
      {"mBA ", kolo_test::IccMba(FullAb())},
      {"meas", meas},
      {"mluc", Mluc({u"colour", u"k"})},
      {"ncol", Ncol()},
      {"ncl2", Ncl2()},
      {"para", kolo_test::IccPara(4, {2.4, 0.9, 0.1, 0.08, 0.04, 0.01, 0.02})},
      {"pseq", Pseq(Desc(4, 2), Mluc({u"m"}), 2)},
      {"rcs2", Rcs2()},
      {"sf32", Numbers("sf32", 12)},
      {"scrn", scrn},
      {"sig ", sig},
      {"text", kolo_test::IccText("hello")},
      {"uf32", Numbers("uf32", 8)},
      {"bfd ", Bfd()},
      {"ui08", Numbers("ui08", 5)},
      {"ui16", Numbers("ui16", 6)},
      {"ui32", Numbers("ui32", 8)},
      {"ui64", ui64},
      {"view", view},
      {"XYZ ", kolo_test::IccXyz({{0.1, 0.2, 0.3}, {1, 1, 1}})},
      {"desc", Desc(5, 3)},
      {"grdi", Grdi({0, 128, 255})},
      {"ebbp", ebbp},
  };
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
  std::memcpy(&last, clut->data + 2 * 23, 2);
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
