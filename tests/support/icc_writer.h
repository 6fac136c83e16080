// A small writer of ICC profiles for tests and fuzz seeds: the 128-byte
// header, the tag directory and the tag types the colour-matching module
// interprets, with ways to break each of them.
//
//   IccWriter w;
//   w.header.device_class = "mntr";
//   w.Tag("rTRC", IccCurv({0x0233}));
//   std::vector<uint8_t> profile = w.Bytes();
//
// Numbers are given in host order and clear units (doubles for fixed-point
// numbers); the writer does the big-endian encoding.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kolo_test {

using Bytes = std::vector<uint8_t>;

struct IccHeader {
  uint32_t size = 0;  // 0: the profile's real size
  std::string cmm = "test";
  uint8_t version_major = 0x04;
  uint8_t version_minor = 0x30;
  std::string device_class = "mntr";
  std::string color_space = "RGB ";
  std::string connection_space = "XYZ ";
  std::array<uint16_t, 6> date = {2024, 1, 2, 3, 4, 5};
  std::string magic = "acsp";
  std::string platform = "APPL";
  uint32_t flags = 0;
  uint32_t intent = 0;
  std::array<double, 3> illuminant = {0.9642, 1.0, 0.82491};
  std::string creator = "kolo";
};

class IccWriter {
 public:
  IccHeader header;

  // Appends a tag; its data starts on a 4-byte boundary.
  IccWriter& Tag(const std::string& signature, const Bytes& data);
  // A directory entry that points at the data of an earlier tag.
  IccWriter& SharedTag(const std::string& signature, const std::string& other);
  // Directory entries exactly as given (offsets from the profile start),
  // in place of the computed ones; the tag data is still laid out.
  struct Entry {
    std::string signature;
    uint32_t offset;
    uint32_t size;
  };
  IccWriter& Entries(const std::vector<Entry>& entries);
  // A tag count other than the number of entries.
  IccWriter& Count(uint32_t count);

  Bytes Build() const;
  // Build() as a string, for file fixtures.
  std::string Text() const;

 private:
  struct Item {
    std::string signature;
    Bytes data;
    std::string shares;
  };
  std::vector<Item> items_;
  std::vector<Entry> entries_;
  bool explicit_entries_ = false;
  bool explicit_count_ = false;
  uint32_t count_ = 0;
};

// ---- Tag data -----------------------------------------------------------

void PutU16(Bytes& b, uint16_t v);
void PutU32(Bytes& b, uint32_t v);
void PutS15(Bytes& b, double v);  // s15Fixed16Number
void PutSig(Bytes& b, const std::string& s);

Bytes IccCurv(const std::vector<uint16_t>& entries);
Bytes IccPara(uint16_t type, const std::vector<double>& params);
Bytes IccXyz(const std::vector<std::array<double, 3>>& values);
Bytes IccText(const std::string& text);
Bytes IccDesc(const std::string& ascii);

// lut16Type and lut8Type. Tables are channel after channel, the CLUT with
// the last input fastest; values in 0..65535 (lut8: 0..255).
struct IccLut {
  int inputs = 3;
  int outputs = 3;
  int grid = 2;
  std::array<double, 9> matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  int in_entries = 2;   // lut16 only
  int out_entries = 2;  // lut16 only
  std::vector<uint16_t> in_tables;
  std::vector<uint16_t> clut;
  std::vector<uint16_t> out_tables;
};
Bytes IccMft2(const IccLut& lut);
Bytes IccMft1(const IccLut& lut);
// A lut16 that maps each channel through identity curves and a CLUT of
// `grid` nodes computed from f (inputs and outputs in 0..1).
template <class F>
IccLut IdentityLut(int inputs, int outputs, int grid, F f);

// lutAtoBType and lutBtoAType. Curve sets are whole 'curv' or 'para' tags;
// an empty set leaves the element out.
struct IccLutAb {
  int inputs = 3;
  int outputs = 3;
  std::vector<Bytes> a, m, b;
  bool has_matrix = false;
  std::array<double, 12> matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  std::array<uint8_t, 16> grid = {};
  int precision = 2;
  std::vector<uint16_t> clut;  // values, 8-bit ones given in 0..255
};
Bytes IccMab(const IccLutAb& lut);
Bytes IccMba(const IccLutAb& lut);

// ---- Whole profiles -----------------------------------------------------

// An RGB display profile of sRGB-like primaries and a pure power curve.
IccWriter MatrixShaperRgb(double gamma);
// A gray display profile with a pure power curve.
IccWriter GrayProfile(double gamma);
// A version 2 RGB output profile of lut16 tables with a Lab connection
// space (16-bit Lab with L 100 at 0xFF00, a and b times 256 from -128):
// A2B0 takes RGB through 256-entry power curves of `gamma` and a CLUT of
// `grid` nodes of linear RGB to Lab; B2A0 takes Lab through identity curves
// and a CLUT of `grid` nodes to linear RGB (clipped), then through
// 4096-entry inverse power curves. sRGB's primaries, adapted to D50.
IccWriter Lut16LabRgb(int grid = 17, double gamma = 2.2);
// A version 4 RGB display profile of lutAtoB / lutBtoA tags (A2B0, A2B1,
// B2A0, B2A1) with a Lab connection space whose matrix, with offsets, forms
// L*, a* and b*: A2B takes RGB through power curves of `gamma` and a CLUT
// of `grid` nodes to f(X), f(Y), f(Z) (the cube-root functions of Lab),
// identity M curves, then the matrix to Lab in the version 4 encoding;
// B2A is its inverse, with the matrix first. sRGB's primaries at D50.
IccWriter LabMatrixRgbV4(int grid = 17, double gamma = 2.2);

template <class F>
IccLut IdentityLut(int inputs, int outputs, int grid, F f) {
  IccLut lut;
  lut.inputs = inputs;
  lut.outputs = outputs;
  lut.grid = grid;
  lut.in_entries = 2;
  lut.out_entries = 2;
  // Element by element: GCC 12 at -O3 misreads a ranged insert into an
  // empty vector as an overflow.
  for (int i = 0; i < inputs; ++i) {
    lut.in_tables.push_back(0);
    lut.in_tables.push_back(65535);
  }
  for (int o = 0; o < outputs; ++o) {
    lut.out_tables.push_back(0);
    lut.out_tables.push_back(65535);
  }
  int nodes = 1;
  for (int i = 0; i < inputs; ++i) nodes *= grid;
  for (int n = 0; n < nodes; ++n) {
    std::vector<double> in(inputs);
    int rest = n;
    for (int i = inputs - 1; i >= 0; --i) {
      in[i] = static_cast<double>(rest % grid) / (grid - 1);
      rest /= grid;
    }
    std::vector<double> out = f(in);
    for (int o = 0; o < outputs; ++o) {
      double v = out[o] < 0 ? 0 : (out[o] > 1 ? 1 : out[o]);
      lut.clut.push_back(static_cast<uint16_t>(v * 65535 + 0.5));
    }
  }
  return lut;
}

}  // namespace kolo_test
