// One small tag of every type the colour-matching module reads, and the
// builders they are made with: the tag-type tests decode them, and the fuzz
// seeds carry each in a profile of its own.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/icc_writer.h"

namespace cmm_tag_fixtures {

using kolo_test::Bytes;
using kolo_test::PutS15;
using kolo_test::PutSig;
using kolo_test::PutU16;
using kolo_test::PutU32;

// Eight bytes that start each tag built here: the four-character type, then a zero word. Offsets
// such as 16 in Mluc count from this start, so the head is part of them.
inline Bytes Head(const char* type) {
  Bytes b;
  PutSig(b, type);
  PutU32(b, 0);
  return b;
}

// Takes a by value, so the caller's first buffer stays as it was; Pseq assigns the result back to
// grow its tag.
inline Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Bytes Mluc(const std::vector<std::u16string>& texts) {
  Bytes b = Head("mluc");
  PutU32(b, static_cast<uint32_t>(texts.size()));
  PutU32(b, 12);
  // Text offsets count from the start of the tag: 8 bytes of head, the count and the record size
  // make 16, and each record adds 12. For "colour" and "k" the texts start at 40 and 52.
  uint32_t at = 16 + 12 * static_cast<uint32_t>(texts.size());
  for (const auto& t : texts) {
    PutU16(b, 0x656E);
    PutU16(b, 0x5553);
    PutU32(b, static_cast<uint32_t>(2 * t.size()));
    PutU32(b, at);
    at += static_cast<uint32_t>(2 * t.size());
  }
  // The texts follow in the order of their records, since the offsets above were summed in that
  // order. The padding after them is in no stored length: the 54 bytes of the example become 56.
  for (const auto& t : texts)
    for (char16_t c : t) PutU16(b, c);
  while (b.size() % 4) b.push_back(0);
  return b;
}

// Each structure is 20 fixed bytes followed by two whole tags, heads included, with no padding
// added between them. Desc(4, 2) is 98 bytes long, so the model behind it starts off a four-byte
// boundary. The numbered signatures stay at four characters only up to ten structures.
inline Bytes Pseq(const Bytes& manufacturer, const Bytes& model, int structures) {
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

inline Bytes Devs() {
  Bytes b = Head("devs");
  PutU32(b, 1);  // platforms
  PutSig(b, "APPL");
  // Both sizes count from the start of their own block. The platform's covers its signature, size
  // and count (12), the combination's size and count (8), the setting's head (12) and one value
  // (4), 36 in all; the combination's leaves out the first 12 and is 24.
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

inline Bytes Rcs2() {
  Bytes b = Head("rcs2");
  PutU16(b, 2);  // channels
  PutU16(b, 1);  // measurement types
  // Offset of the only measurement block from the start of the tag: 8 of head, two 16-bit counts
  // and this word, so the block follows at once.
  PutU32(b, 16);
  PutSig(b, "StaA");
  // One count per channel: the first has one response pair, the second two, which is why three
  // pairs follow the XYZ values.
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

inline Bytes Ncol() {
  Bytes b = Head("ncol");
  PutU32(b, 0);
  PutU32(b, 2);  // colours
  for (const char* text : {"pre", "suf", "red", "blue"}) {
    // The terminator is copied too, as the names have no stored length. Only the two colours carry
    // device bytes after their name, the prefix and suffix none.
    b.insert(b.end(), text, text + std::strlen(text) + 1);
    if (std::string(text) == "red" || std::string(text) == "blue") b.insert(b.end(), {1, 2, 3});
  }
  return b;
}

inline Bytes Ncl2() {
  Bytes b = Head("ncl2");
  PutU32(b, 0);
  PutU32(b, 2);  // colours
  PutU32(b, 3);  // device coordinates
  // Prefix and suffix take 32 bytes each, so this makes the prefix "ppp" and leaves the suffix
  // empty.
  for (int i = 0; i < 64; ++i) b.push_back(static_cast<uint8_t>(i < 3 ? 'p' : 0));
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < 32; ++i) b.push_back(static_cast<uint8_t>(i == 0 ? 'a' + c : 0));
    // Three connection space values, then the three device coordinates declared above; the second
    // colour holds 100 to 105.
    for (int k = 0; k < 6; ++k) PutU16(b, static_cast<uint16_t>(100 * c + k));
  }
  return b;
}

inline Bytes Crdi() {
  Bytes b = Head("crdi");
  // String lengths here include the terminator: 4 for "kol", 2 for each one-digit name.
  PutU32(b, 4);
  b.insert(b.end(), {'k', 'o', 'l', 0});
  for (int i = 0; i < 4; ++i) {
    PutU32(b, 2);
    b.insert(b.end(), {static_cast<uint8_t>('0' + i), 0});
  }
  return b;
}

// Two counted curves, of two entries and of one, then text that runs to the end of the tag with
// one byte beyond its terminator.
inline Bytes Bfd() {
  Bytes b = Head("bfd ");
  PutU32(b, 2);
  PutU16(b, 1);
  PutU16(b, 2);
  PutU32(b, 1);
  PutU16(b, 3);
  b.insert(b.end(), {'u', 'c', 'r', 0, 'x'});
  return b;
}

// The ascii count includes the terminator, so 5 gives four letters and a zero, while the 16-bit
// text gets none. Nothing is aligned: with 5 the language word starts at byte 17. The last 70
// bytes are an empty script part of fixed size.
inline Bytes Desc(uint32_t ascii, uint32_t unicode) {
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

inline Bytes Grdi(std::vector<uint16_t> values) {
  Bytes b = Head("grdi");
  PutU16(b, 7);
  PutU16(b, 8);
  PutU16(b, static_cast<uint16_t>(values.size()));
  for (uint16_t v : values) PutU16(b, v);
  return b;
}

// Byte i holds i, so a swapped or skipped byte shows in the decoded numbers. The length should be
// a multiple of the type's width.
inline Bytes Numbers(const char* type, int bytes) {
  Bytes b = Head(type);
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(i));
  return b;
}

// Three forms of curve, without entries, with one entry and parametric, and no other stage set.
inline kolo_test::IccLutAb OnlyBCurves() {
  kolo_test::IccLutAb lut;
  lut.b = {kolo_test::IccCurv({}), kolo_test::IccCurv({0x0100}), kolo_test::IccPara(0, {2.2})};
  return lut;
}

// Every stage is filled, and three channels on both sides let AllTypes use it for mAB and mBA
// alike. The CLUT must match the grid: 2 x 2 x 2 nodes of 3 outputs are 24 values.
inline kolo_test::IccLutAb FullAb() {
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

// Table sizes must agree with the counts: 2 entries for 3 channels make 6, and 2^3 nodes of 3
// outputs make 24.
inline kolo_test::IccLut SmallLut() {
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
inline kolo_test::IccLut SmallLut8() {
  kolo_test::IccLut lut = SmallLut();
  // Without clearing, SmallLut's six values would stay ahead of the 768 added here and shift every
  // channel.
  lut.in_tables.clear();
  lut.out_tables.clear();
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 256; ++k) {
      lut.in_tables.push_back(static_cast<uint16_t>(k));
      lut.out_tables.push_back(static_cast<uint16_t>(255 - k));
    }
  return lut;
}

// The name is both the type in the bytes and the tag name the seeds file it under, so it has four
// characters, padded with spaces as in "sig ".
struct Fixture {
  const char* name;
  Bytes bytes;
};

// The seed writer numbers its files in this order, after seven whole profiles, so chrm becomes
// fixture7 and an entry put in the middle renumbers those behind it.
inline std::vector<Fixture> AllTypes() {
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
  // Three words for each of the two channels declared above.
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

}  // namespace cmm_tag_fixtures
