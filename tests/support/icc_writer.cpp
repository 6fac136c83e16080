/*
 * Builds ICC profiles in memory, with numbers in the big-endian order the format asks for. The Put
 * functions append single fields, the Icc functions use them to make the data of one tag, and
 * IccWriter collects tags until Build writes header, directory and data. The functions that make
 * whole profiles return the writer, not the bytes, so a test can still change the header or add
 * tags before Build.
 */
#include "tests/support/icc_writer.h"

#include <cmath>
#include <stdexcept>

namespace kolo_test {

void PutU16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}

void PutU32(Bytes& b, uint32_t v) {
  PutU16(b, static_cast<uint16_t>(v >> 16));
  PutU16(b, static_cast<uint16_t>(v));
}

// Writes an s15Fixed16 number, a signed value in steps of 1/65536: 1.0 becomes 00 01 00 00 and
// -0.5 becomes FF FF 80 00. The value has to lie from -32768 to just below 32768.
void PutS15(Bytes& b, double v) { PutU32(b, static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536)))); }

// Shorter names need their trailing blanks, as in "RGB ", because a missing byte would shift every
// field after it.
void PutSig(Bytes& b, const std::string& s) {
  if (s.size() != 4) throw std::runtime_error("ICC signature must have 4 characters: " + s);
  b.insert(b.end(), s.begin(), s.end());
}

namespace {

// Aligns relative to the start of b, so the result is aligned in the file only if b itself starts
// on a 4-byte boundary there.
void Pad4(Bytes& b) {
  while (b.size() % 4) b.push_back(0);
}

// Every tag's data opens with its type signature and four reserved zero bytes.
void TypeHead(Bytes& b, const std::string& type) {
  PutSig(b, type);
  PutU32(b, 0);
}

}  // namespace

IccWriter& IccWriter::Tag(const std::string& signature, const Bytes& data) {
  items_.push_back({signature, data, ""});
  return *this;
}

// The other name is looked up only in Build, which throws unless that tag was added before this
// one.
IccWriter& IccWriter::SharedTag(const std::string& signature, const std::string& other) {
  items_.push_back({signature, {}, other});
  return *this;
}

// Replaces the computed directory as a whole while the tags' data is still written. The flag lets
// an empty list count as a replacement too.
IccWriter& IccWriter::Entries(const std::vector<Entry>& entries) {
  entries_ = entries;
  explicit_entries_ = true;
  return *this;
}

// Changes only the number written in front of the directory; the entries and the place of the data
// stay as they are.
IccWriter& IccWriter::Count(uint32_t count) {
  count_ = count;
  explicit_count_ = true;
  return *this;
}

Bytes IccWriter::Build() const {
  const size_t directory = explicit_entries_ ? entries_.size() : items_.size();
  Bytes body;
  std::vector<Entry> computed;
  // The 128-byte header, the 4-byte count and 12 bytes per entry come first, so eight tags put the
  // data at 228. The sum is a multiple of 4 for any number of entries, and so padding body by
  // itself also aligns the tags in the file.
  size_t data_start = 128 + 4 + 12 * directory;
  for (const Item& item : items_) {
    if (!item.shares.empty()) {
      bool found = false;
      // Only entries already computed are searched. A shared tag gets an entry too, so another one
      // may name it in turn.
      for (const Entry& e : computed)
        if (e.signature == item.shares) {
          computed.push_back({item.signature, e.offset, e.size});
          found = true;
          break;
        }
      if (!found) throw std::runtime_error("ICC shared tag names no earlier tag: " + item.shares);
      continue;
    }
    // Padding comes before the offset is taken, and the entry's size leaves it out.
    Pad4(body);
    computed.push_back({item.signature, static_cast<uint32_t>(data_start + body.size()),
                        static_cast<uint32_t>(item.data.size())});
    body.insert(body.end(), item.data.begin(), item.data.end());
  }
  Pad4(body);
  const std::vector<Entry>& entries = explicit_entries_ ? entries_ : computed;
  Bytes out;
  const uint32_t total = static_cast<uint32_t>(data_start + body.size());
  // A header size of 0 stands for the real total; any other value is written as it is.
  PutU32(out, header.size ? header.size : total);
  PutSig(out, header.cmm);
  out.push_back(header.version_major);
  out.push_back(header.version_minor);
  PutU16(out, 0);
  PutSig(out, header.device_class);
  PutSig(out, header.color_space);
  PutSig(out, header.connection_space);
  for (uint16_t v : header.date) PutU16(out, v);
  PutSig(out, header.magic);
  PutSig(out, header.platform);
  PutU32(out, header.flags);
  // These two are the device manufacturer and model.
  PutSig(out, "none");
  PutSig(out, "none");
  for (int i = 0; i < 8; ++i) out.push_back(0);
  PutU32(out, header.intent);
  for (double v : header.illuminant) PutS15(out, v);
  // The count has to stand at byte 128, so zeros fill the header from here on.
  PutSig(out, header.creator);
  while (out.size() < 128) out.push_back(0);
  PutU32(out, explicit_count_ ? count_ : static_cast<uint32_t>(entries.size()));
  for (const Entry& e : entries) {
    PutSig(out, e.signature);
    PutU32(out, e.offset);
    PutU32(out, e.size);
  }
  while (out.size() < data_start) out.push_back(0);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::string IccWriter::Text() const {
  Bytes b = Build();
  return std::string(b.begin(), b.end());
}

// By the ICC rules a curve without entries is the identity, a single entry is a gamma in steps of
// 1/256, and more entries are samples spread over the input range.
Bytes IccCurv(const std::vector<uint16_t>& entries) {
  Bytes b;
  TypeHead(b, "curv");
  PutU32(b, static_cast<uint32_t>(entries.size()));
  for (uint16_t v : entries) PutU16(b, v);
  return b;
}

Bytes IccPara(uint16_t type, const std::vector<double>& params) {
  Bytes b;
  TypeHead(b, "para");
  PutU16(b, type);
  PutU16(b, 0);
  for (double v : params) PutS15(b, v);
  return b;
}

Bytes IccXyz(const std::vector<std::array<double, 3>>& values) {
  Bytes b;
  TypeHead(b, "XYZ ");
  for (const auto& v : values)
    for (double c : v) PutS15(b, c);
  return b;
}

Bytes IccText(const std::string& text) {
  Bytes b;
  TypeHead(b, "text");
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(0);
  return b;
}

Bytes IccDesc(const std::string& ascii) {
  Bytes b;
  TypeHead(b, "desc");
  // The count includes the closing zero. The Unicode and ScriptCode parts are empty but keep their
  // fixed space, so "test RGB" takes 99 bytes in all.
  PutU32(b, static_cast<uint32_t>(ascii.size() + 1));
  b.insert(b.end(), ascii.begin(), ascii.end());
  b.push_back(0);
  PutU32(b, 0);  // Unicode language
  PutU32(b, 0);  // Unicode count
  PutU16(b, 0);  // ScriptCode code
  b.push_back(0);
  for (int i = 0; i < 67; ++i) b.push_back(0);
  return b;
}

namespace {

// The narrow form keeps the low byte of each value, so its tables have to hold 0..255 already.
Bytes Lut(const IccLut& lut, bool wide) {
  Bytes b;
  TypeHead(b, wide ? "mft2" : "mft1");
  b.push_back(static_cast<uint8_t>(lut.inputs));
  b.push_back(static_cast<uint8_t>(lut.outputs));
  b.push_back(static_cast<uint8_t>(lut.grid));
  b.push_back(0);
  for (double v : lut.matrix) PutS15(b, v);
  // Only mft2 stores table lengths; in mft1 each table has 256 entries by definition.
  if (wide) {
    PutU16(b, static_cast<uint16_t>(lut.in_entries));
    PutU16(b, static_cast<uint16_t>(lut.out_entries));
  }
  auto put = [&](const std::vector<uint16_t>& values) {
    for (uint16_t v : values) {
      if (wide)
        PutU16(b, v);
      else
        b.push_back(static_cast<uint8_t>(v));
    }
  };
  // No offsets are stored. A reader finds the three parts from the counts alone, so the order is
  // fixed and the list sizes have to match those counts.
  put(lut.in_tables);
  put(lut.clut);
  put(lut.out_tables);
  return b;
}

Bytes LutAb(const IccLutAb& lut, bool a_to_b) {
  Bytes b;
  TypeHead(b, a_to_b ? "mAB " : "mBA ");
  b.push_back(static_cast<uint8_t>(lut.inputs));
  b.push_back(static_cast<uint8_t>(lut.outputs));
  PutU16(b, 0);
  const size_t offsets_at = b.size();
  // Room for the offsets of B curves, matrix, M curves, CLUT and A curves, in that order. A part
  // that is left out keeps 0, which means absent.
  for (int i = 0; i < 5; ++i) PutU32(b, 0);
  // Fills in an offset once its part's place is known, counted from the start of the tag's data.
  // The slots start at byte 12, so slot 3 is bytes 24 to 27, and the first part lands at 32.
  auto set_offset = [&](int slot, size_t value) {
    for (int k = 0; k < 4; ++k) b[offsets_at + 4 * slot + k] = static_cast<uint8_t>(value >> (24 - 8 * k));
  };
  auto curves = [&](int slot, const std::vector<Bytes>& set) {
    if (set.empty()) return;
    Pad4(b);
    set_offset(slot, b.size());
    // Each curve is a complete curv or para element. A set has one offset only, so readers reach
    // the next curve by rounding up to 4 bytes.
    for (const Bytes& c : set) {
      b.insert(b.end(), c.begin(), c.end());
      Pad4(b);
    }
  };
  auto matrix = [&]() {
    if (!lut.has_matrix) return;
    Pad4(b);
    set_offset(1, b.size());
    for (double v : lut.matrix) PutS15(b, v);
  };
  auto clut = [&]() {
    if (lut.clut.empty()) return;
    Pad4(b);
    set_offset(3, b.size());
    b.insert(b.end(), lut.grid.begin(), lut.grid.end());
    b.push_back(static_cast<uint8_t>(lut.precision));
    b.insert(b.end(), {0, 0, 0});
    for (uint16_t v : lut.clut) {
      // Precision is the number of bytes per value; everything but 1 is written as two.
      if (lut.precision == 1)
        b.push_back(static_cast<uint8_t>(v));
      else
        PutU16(b, v);
    }
  };
  // Offsets in the file: B curves, matrix, M curves, CLUT, A curves.
  if (a_to_b) {
    // The parts are stored in the order they are applied, from device to connection space here and
    // the other way below.
    curves(4, lut.a);
    clut();
    curves(2, lut.m);
    matrix();
    curves(0, lut.b);
  } else {
    curves(0, lut.b);
    matrix();
    curves(2, lut.m);
    clut();
    curves(4, lut.a);
  }
  Pad4(b);
  return b;
}

}  // namespace

Bytes IccMft2(const IccLut& lut) { return Lut(lut, true); }
Bytes IccMft1(const IccLut& lut) { return Lut(lut, false); }
Bytes IccMab(const IccLutAb& lut) { return LutAb(lut, true); }
Bytes IccMba(const IccLutAb& lut) { return LutAb(lut, false); }

IccWriter MatrixShaperRgb(double gamma) {
  IccWriter w;
  w.header.device_class = "mntr";
  w.header.color_space = "RGB ";
  w.header.connection_space = "XYZ ";
  // A gamma of 2.2 is stored as 563, which reads back as about 2.199.
  uint16_t g = static_cast<uint16_t>(std::lround(gamma * 256));
  w.Tag("desc", IccDesc("test RGB"));
  w.Tag("wtpt", IccXyz({{0.9642, 1.0, 0.82491}}));
  w.Tag("rXYZ", IccXyz({{0.4361, 0.2225, 0.0139}}));
  w.Tag("gXYZ", IccXyz({{0.3851, 0.7169, 0.0971}}));
  w.Tag("bXYZ", IccXyz({{0.1431, 0.0606, 0.7141}}));
  w.Tag("rTRC", IccCurv({g}));
  // All three channels point at the same curve bytes.
  w.SharedTag("gTRC", "rTRC");
  w.SharedTag("bTRC", "rTRC");
  return w;
}

namespace {

// Linear RGB of sRGB's primaries to XYZ relative to D50, and back.
constexpr double kRgbToXyz[3][3] = {
    {0.4360747, 0.3850649, 0.1430804}, {0.2225045, 0.7168786, 0.0606169}, {0.0139322, 0.0971045, 0.7141733}};
constexpr double kD50[3] = {0.9642, 1.0, 0.82491};

void Invert3(const double m[3][3], double out[3][3]) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      // Taking the indices in a cycle gives each cofactor its sign without a separate step, and
      // using c for the rows and r for the columns transposes the result. The determinant must not
      // be 0.
      const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
      out[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
    }
}

// The two pieces meet at 216/24389, where both give 6/29. The straight one keeps the slope finite
// near black: 0 gives 16/116 and 1 gives 1.
double LabF(double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; }
// Chooses the piece by the cube of f, which puts the switch at the same point as in LabF. Values
// of f below 16/116 give a negative result.
double LabFInverse(double f) { return f * f * f > 216.0 / 24389 ? f * f * f : (116 * f - 16) * 27 / 24389; }

// Limits before rounding, since colours outside the RGB range come out negative or above 65535.
uint16_t Clip16(double v) { return static_cast<uint16_t>(v < 0 ? 0 : (v > 65535 ? 65535 : std::lround(v))); }

}  // namespace

IccWriter Lut16LabRgb(int grid, double gamma) {
  IccWriter w;
  // Version 2.1, whose 16-bit Lab code for L = 100 is 0xFF00, not 0xFFFF.
  w.header.version_major = 0x02;
  w.header.version_minor = 0x10;
  w.header.device_class = "prtr";
  w.header.color_space = "RGB ";
  w.header.connection_space = "Lab ";
  w.Tag("desc", IccDesc("test lut16 Lab RGB"));
  w.Tag("wtpt", IccXyz({{kD50[0], kD50[1], kD50[2]}}));
  double to_rgb[3][3];
  Invert3(kRgbToXyz, to_rgb);

  // The grid works on linear RGB, because the input tables set below apply the gamma first. Where
  // all three f are 1, the codes are 65280 for L and 32768 for a and b.
  IccLut a2b = IdentityLut(3, 3, grid, [&](const std::vector<double>& rgb) {
    double f[3];
    for (int i = 0; i < 3; ++i) {
      const double xyz = kRgbToXyz[i][0] * rgb[0] + kRgbToXyz[i][1] * rgb[1] + kRgbToXyz[i][2] * rgb[2];
      f[i] = LabF(xyz / kD50[i]);
    }
    // As fractions of the lut16 Lab codes.
    return std::vector<double>{(116 * f[1] - 16) * 652.80 / 65535, (500 * (f[0] - f[1]) + 128) * 256 / 65535,
                               (200 * (f[1] - f[2]) + 128) * 256 / 65535};
  });
  a2b.in_entries = 256;
  // Replaces the input tables with 256 entries for each of the three channels, to match
  // in_entries.
  a2b.in_tables.clear();
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 256; ++k) a2b.in_tables.push_back(Clip16(std::pow(k / 255.0, gamma) * 65535));
  w.Tag("A2B0", IccMft2(a2b));

  IccLut b2a = IdentityLut(3, 3, grid, [&](const std::vector<double>& code) {
    // Undoes the encoding above: code 65280 gives L = 100, and 32768 gives 0 for a and b.
    const double l = code[0] * 65535 * 100 / 65280, a = code[1] * 65535 / 256 - 128, b = code[2] * 65535 / 256 - 128;
    const double fy = (l + 16) / 116;
    const double xyz[3] = {LabFInverse(fy + a / 500) * kD50[0], LabFInverse(fy) * kD50[1],
                           LabFInverse(fy - b / 200) * kD50[2]};
    std::vector<double> rgb(3);
    for (int i = 0; i < 3; ++i) rgb[i] = to_rgb[i][0] * xyz[0] + to_rgb[i][1] * xyz[1] + to_rgb[i][2] * xyz[2];
    return rgb;
  });
  // The 1/gamma curve is steep near black. At gamma 2.2 the first step of 4096 entries already
  // reaches 2.3 % of full scale, and with 256 entries it would be 8 %.
  b2a.out_entries = 4096;
  b2a.out_tables.clear();
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 4096; ++k) b2a.out_tables.push_back(Clip16(std::pow(k / 4095.0, 1 / gamma) * 65535));
  w.Tag("B2A0", IccMft2(b2a));
  return w;
}

// Splits the conversion so that the matrix does only its linear part: the A curves take the gamma,
// the CLUT goes between linear RGB and the f values, and the matrix goes between those and Lab.
// The grid needs at least 2 nodes, as the node positions divide by grid - 1.
IccWriter LabMatrixRgbV4(int grid, double gamma) {
  IccWriter w;
  w.header.device_class = "mntr";
  w.header.color_space = "RGB ";
  w.header.connection_space = "Lab ";
  w.Tag("desc", IccDesc("test v4 Lab matrix RGB"));
  w.Tag("wtpt", IccXyz({{kD50[0], kD50[1], kD50[2]}}));
  double to_rgb[3][3];
  Invert3(kRgbToXyz, to_rgb);
  // The format wants M curves wherever there is a matrix, so identity curves fill their place.
  const Bytes identity = IccCurv({});
  // Lab (v4 encoding, 0..1) = matrix x (f(X), f(Y), f(Z)) + offsets.
  const double k = 500.0 / 255, q = 200.0 / 255;
  IccLutAb a2b;
  a2b.a.assign(3, IccPara(0, {gamma}));
  a2b.m.assign(3, identity);
  a2b.b.assign(3, identity);
  a2b.has_matrix = true;
  // Three rows of factors, then the three offsets. With all f at 1, L is 1.16 - 0.16 = 1, and a
  // and b are 128/255, their neutral code.
  a2b.matrix = {0, 1.16, 0, k, -k, 0, 0, q, -q, -0.16, 128.0 / 255, 128.0 / 255};
  // The inverse: f(Y) = (L + 0.16) / 1.16, f(X) = f(Y) + (255 a - 128) / 500,
  // f(Z) = f(Y) - (255 b - 128) / 200.
  const double l = 1 / 1.16;
  IccLutAb b2a;
  b2a.a.assign(3, IccPara(0, {1 / gamma}));
  b2a.m.assign(3, identity);
  b2a.b.assign(3, identity);
  b2a.has_matrix = true;
  // The rows give f(X), f(Y) and f(Z). White, L = 1 with a and b at 128/255, returns 1 in all
  // three.
  b2a.matrix = {l, 1 / k, 0, l, 0, 0, l, 0, -1 / q, 0.16 * l - 128.0 / 500, 0.16 * l, 0.16 * l + 128.0 / 200};
  for (IccLutAb* lut : {&a2b, &b2a})
    for (int i = 0; i < 3; ++i) lut->grid[i] = static_cast<uint8_t>(grid);
  // Both tables are filled in one walk with the last input fastest, the order a CLUT is stored in.
  for (int r = 0; r < grid; ++r)
    for (int g = 0; g < grid; ++g)
      for (int bl = 0; bl < grid; ++bl) {
        const double in[3] = {static_cast<double>(r) / (grid - 1), static_cast<double>(g) / (grid - 1),
                              static_cast<double>(bl) / (grid - 1)};
        // A2B: linear RGB to f(X), f(Y), f(Z).
        for (int i = 0; i < 3; ++i) {
          const double xyz = kRgbToXyz[i][0] * in[0] + kRgbToXyz[i][1] * in[1] + kRgbToXyz[i][2] * in[2];
          a2b.clut.push_back(Clip16(LabF(xyz / kD50[i]) * 65535));
        }
        // B2A: f(X), f(Y), f(Z) to linear RGB.
        double xyz[3];
        // The axes are f values here, and many nodes match no RGB colour, so Clip16 brings their
        // results back into range.
        for (int i = 0; i < 3; ++i) xyz[i] = LabFInverse(in[i]) * kD50[i];
        for (int i = 0; i < 3; ++i)
          b2a.clut.push_back(Clip16((to_rgb[i][0] * xyz[0] + to_rgb[i][1] * xyz[1] + to_rgb[i][2] * xyz[2]) * 65535));
      }
  w.Tag("A2B0", IccMab(a2b));
  // The perceptual and the colorimetric intent share one table, so they convert alike.
  w.SharedTag("A2B1", "A2B0");
  w.Tag("B2A0", IccMba(b2a));
  w.SharedTag("B2A1", "B2A0");
  return w;
}

// A gray profile needs no colorants: the single curve scales the white point.
IccWriter GrayProfile(double gamma) {
  IccWriter w;
  w.header.device_class = "mntr";
  w.header.color_space = "GRAY";
  w.header.connection_space = "XYZ ";
  w.Tag("wtpt", IccXyz({{0.9642, 1.0, 0.82491}}));
  w.Tag("kTRC", IccCurv({static_cast<uint16_t>(std::lround(gamma * 256))}));
  return w;
}

}  // namespace kolo_test
