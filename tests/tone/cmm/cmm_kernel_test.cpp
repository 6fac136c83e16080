// Every stage kernel against the plain reference evaluator: random tables
// (negative and out-of-range entries too), node positions even and uneven,
// curves, dither, index mode, both Lab versions, every layout on both sides
// and pixel strides from the layout's samples up to 16. The results must be
// the same to the bit, and so must the noise state after the row.
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/tone/cmm/cmm_reference.h"
#include "tone/cmm/cmm_engine.h"

namespace {

using Rng = std::mt19937;

int32_t Uniform(Rng& rng, int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }
bool Coin(Rng& rng) { return Uniform(rng, 0, 1) == 1; }

// Bulk values for large tables: a xorshift sequence seeded from rng, in
// lo..hi.
template <class T>
void Fill(std::vector<T>& v, Rng& rng, int64_t lo, int64_t hi) {
  uint32_t x = static_cast<uint32_t>(rng()) | 1u;
  const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
  for (T& e : v) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    e = static_cast<T>(lo + static_cast<int64_t>(x % span));
  }
}

// Strictly increasing positions of n nodes from 0 to the top of `bits`, n
// at most 256, all distinct on the 8-bit scale as well.
std::vector<int32_t> Positions(Rng& rng, int32_t n, int32_t bits) {
  std::vector<int32_t> picks;
  for (int32_t v = 1; v < 255; ++v) picks.push_back(v);
  std::shuffle(picks.begin(), picks.end(), rng);
  std::vector<int32_t> inner(picks.begin(), picks.begin() + (n - 2));
  std::sort(inner.begin(), inner.end());
  std::vector<int32_t> p{0};
  for (int32_t v : inner) p.push_back(bits == 8 ? v : v << (bits - 8));
  p.push_back((1 << bits) - 1);
  return p;
}

// A stage and everything its description points at.
struct Stage {
  CMM_STAGE_DESC desc{};
  CMM_STAGE_FORMAT format{};
  uint32_t flags = 0;
  std::vector<int32_t> grid;
  std::vector<std::vector<int32_t>> positions32;
  std::vector<std::vector<uint8_t>> positions8;
  std::vector<void*> position_ptrs;
  std::vector<int32_t> table32;
  std::vector<uint8_t> table8;
  std::vector<std::vector<uint8_t>> curves8;
  std::vector<std::vector<uint16_t>> curves16;
  std::vector<std::vector<int32_t>> curves32;
  std::vector<void*> in_ptrs, out_ptrs, second_ptrs;
  CMM_CURVE_SET in_set{}, out_set{};
  std::vector<CMM_RATIONAL> cells;
  std::vector<CMM_RATIONAL*> rows;
};

void* CurveTable(Stage& s, Rng& rng, int32_t entries, int32_t width) {
  if (width == 1) {
    s.curves8.emplace_back(entries);
    Fill(s.curves8.back(), rng, 0, 255);
    return s.curves8.back().data();
  }
  if (width == 2) {
    s.curves16.emplace_back(entries);
    Fill(s.curves16.back(), rng, 0, 65535);
    return s.curves16.back().data();
  }
  s.curves32.emplace_back(entries);
  Fill(s.curves32.back(), rng, -3000, 70000);
  return s.curves32.back().data();
}

// The format of a row of `width` pixels with random strides; a layout
// below 0 is picked at random.
void RandomFormat(Stage& s, Rng& rng, int32_t in_bits, int32_t out_bits, int32_t in_layout, int32_t out_layout) {
  CMM_STAGE_FORMAT& f = s.format;
  f.width = Uniform(rng, 1, 33);
  f.rows = 1;
  f.in = {in_bits, 0, in_layout < 0 ? Uniform(rng, 0, 23) : in_layout, 0, 0};
  f.out = {out_bits, 0, out_layout < 0 ? Uniform(rng, 0, 23) : out_layout, 0, 0};
  for (CMM_SAMPLE_FORMAT* side : {&f.in, &f.out}) {
    const int32_t least = CmmLayoutSamples(side->layout);
    side->samples_per_pixel = Uniform(rng, least < 1 ? 1 : least, 16);
    side->row_bytes = f.width * side->samples_per_pixel * (side->bits / 8);
    side->byte_order = side->bits == 8 ? 0 : CmmHostByteOrder();
  }
}

void RandomCurves(Stage& s, Rng& rng, int32_t ins, int32_t outs) {
  const bool wide = s.format.in.bits > 8;
  if (Coin(rng)) {
    for (int32_t c = 0; c < ins; ++c) s.in_ptrs.push_back(CurveTable(s, rng, wide ? 65536 : 256, wide ? 2 : 1));
    s.in_set = {wide ? 1 : 0, ins, wide ? 16 : 8, s.format.in.bits, s.in_ptrs.data()};
    s.desc.in_curves = &s.in_set;
    s.flags |= CMM_STAGE_IN_CURVES;
  }
  if (Coin(rng)) {
    for (int32_t c = 0; c < outs; ++c) s.out_ptrs.push_back(CurveTable(s, rng, 65536, 2));
    s.out_set = {1, outs, 16, 16, s.out_ptrs.data()};
    s.desc.out_curves = &s.out_set;
    s.flags |= CMM_STAGE_OUT_CURVES;
  }
}

void RandomIndex(Stage& s, Rng& rng) {
  if (Uniform(rng, 0, 3) == 0) s.flags |= CMM_STAGE_INDEX;
  const int32_t pick = Uniform(rng, 0, 3);
  s.desc.index_value = pick == 0 ? -1 : pick == 1 ? 255 : Uniform(rng, 0, 254);
}

// A CLUT stage of the key with random contents; `in_range` keeps 32-bit
// entries in 0..65535, which the multilinear members read from a narrow copy.
void ClutStage(Stage& s, Rng& rng, uint32_t method, uint32_t element, int32_t ins, int32_t outs, int32_t in_bits,
               int32_t out_bits, int32_t in_layout, int32_t out_layout, bool in_range = false) {
  // The general members write the layout's channels, which must be the table's.
  if (outs != 1 && outs != 3 && outs != 4) out_layout = outs + 8;
  RandomFormat(s, rng, in_bits, out_bits, in_layout, out_layout);
  CMM_CLUT_PARAMS& c = s.desc.clut_params;
  s.desc.kind = CMM_ENGINE_CLUT;
  c.method = method;
  c.element_type = element;
  c.in_channels = ins;
  c.out_channels = outs;
  c.position_bits = element == CMM_ELEMENT_U8 ? 8 : 16;
  int64_t nodes = 1;
  for (int32_t a = 0; a < ins; ++a) {
    s.grid.push_back(ins == 1 ? (1 << in_bits) : Uniform(rng, 2, method == CMM_CLUT_NEAREST ? 17 : 6));
    nodes *= s.grid.back();
  }
  c.grid_points = s.grid.data();
  if (ins > 1 && Coin(rng)) {
    for (int32_t a = 0; a < ins; ++a) {
      const std::vector<int32_t> p = Positions(rng, s.grid[a], c.position_bits);
      if (element == CMM_ELEMENT_U8) {
        s.positions8.emplace_back(p.begin(), p.end());
        s.position_ptrs.push_back(s.positions8.back().data());
      } else {
        s.positions32.push_back(p);
        s.position_ptrs.push_back(s.positions32.back().data());
      }
    }
    c.node_positions = s.position_ptrs.data();
  }
  if (element == CMM_ELEMENT_U8) {
    s.table8.resize(static_cast<size_t>(nodes * outs));
    Fill(s.table8, rng, 0, 255);
    c.table = s.table8.data();
  } else {
    // Mostly near the 16-bit scale, negative and above it too, and a few at
    // the ends of int32.
    s.table32.resize(static_cast<size_t>(nodes * outs));
    if (in_range) {
      // The ends of the range at the first and last entries, where a read
      // of the whole vector would run past the table.
      Fill(s.table32, rng, 0, 65535);
      s.table32.front() = 65535;
      s.table32.back() = 0;
    } else {
      Fill(s.table32, rng, -20000, 85535);
      for (int32_t k = 0; k < 3; ++k)
        s.table32[static_cast<size_t>(Uniform(rng, 0, static_cast<int32_t>(s.table32.size()) - 1))] =
            Coin(rng) ? INT32_MAX : INT32_MIN;
    }
    c.table = s.table32.data();
  }
  RandomCurves(s, rng, ins, outs);
  RandomIndex(s, rng);
}

void MatrixStage(Stage& s, Rng& rng, int32_t ins, int32_t outs, bool two_part, int32_t in_bits, int32_t out_bits,
                 int32_t in_layout, int32_t out_layout) {
  RandomFormat(s, rng, in_bits, out_bits, in_layout, out_layout);
  s.desc.kind = CMM_ENGINE_MATRIX;
  CMM_MATRIX_PARAMS& m = s.desc.matrix_params;
  m.in_channels = ins;
  m.out_channels = outs;
  s.cells.resize(static_cast<size_t>(ins * outs));
  const int32_t scale = Uniform(rng, 0, 2);  // the largest coefficient below 2, below 4 or above
  for (CMM_RATIONAL& q : s.cells) q = {Uniform(rng, -(30000 << scale), 30000 << scale), 1 << Uniform(rng, 14, 16)};
  for (int32_t r = 0; r < ins; ++r) s.rows.push_back(s.cells.data() + r * outs);
  m.coefficients = s.rows.data();
  const int32_t entries = 1 << in_bits;
  if (two_part) {
    for (int32_t c = 0; c < 3; ++c) s.in_ptrs.push_back(CurveTable(s, rng, entries, 2));
    for (int32_t c = 0; c < 3; ++c) s.second_ptrs.push_back(CurveTable(s, rng, entries, 2));
    m.in_curve_desc = {CMM_CURVES_TWO_PARTS, {1, 3, 16, 16, s.in_ptrs.data()}, {1, 3, 16, 16, s.second_ptrs.data()}};
  } else {
    for (int32_t c = 0; c < ins; ++c) s.in_ptrs.push_back(CurveTable(s, rng, entries, 2));
    m.in_curve_desc = {CMM_CURVES_TABLES, {1, ins, in_bits, 16, s.in_ptrs.data()}, {}};
  }
  for (int32_t c = 0; c < outs; ++c) s.out_ptrs.push_back(CurveTable(s, rng, 65536, 2));
  m.out_curve_desc = {CMM_CURVES_TABLES, {1, outs, 16, 16, s.out_ptrs.data()}, {}};
  const uint32_t pcs[3] = {0, CMM_STAGE_TO_PCS, CMM_STAGE_FROM_PCS};
  s.flags |= pcs[Uniform(rng, 0, 2)] | (Coin(rng) ? CMM_STAGE_PCS_LAB : 0u);
}

void CurveStage(Stage& s, Rng& rng, bool three, int32_t in_bits, int32_t out_bits, int32_t in_layout,
                int32_t out_layout) {
  RandomFormat(s, rng, in_bits, out_bits, in_layout, out_layout);
  s.desc.kind = CMM_ENGINE_CURVES;
  const int32_t channels = three ? 3 : 1;
  for (int32_t c = 0; c < channels; ++c) s.in_ptrs.push_back(CurveTable(s, rng, 1 << in_bits, three ? 4 : 2));
  s.desc.curve_params = {CMM_CURVES_TABLES, {three ? 2 : 1, channels, in_bits, Uniform(rng, 8, 16), s.in_ptrs.data()}, {}};
}

// Runs the kernel and the reference on the same row and background, with
// and without dither at both Lab versions.
void Compare(Stage& s, Rng& rng, const std::string& what) {
  SCOPED_TRACE(what);
  CMM_STAGE_ENGINE* e = nullptr;
  ASSERT_EQ(CmmCreateStageEngine(&s.desc, &s.format, s.flags, &e), CMM_OK);
  std::vector<uint8_t> src(static_cast<size_t>(s.format.in.row_bytes));
  for (uint8_t& v : src) v = static_cast<uint8_t>(Uniform(rng, 0, 255));
  for (uint32_t dither : {0u, uint32_t{CMM_STAGE_DITHER}})
    for (int32_t version : {2, 4}) {
      e->flags = (s.flags & ~CMM_STAGE_DITHER) | dither;
      e->desc.lab_version = version;
      e->noise = static_cast<uint32_t>(Uniform(rng, INT32_MIN, INT32_MAX));
      e->row_counter = Uniform(rng, 0, 1000);
      std::vector<uint8_t> ours(static_cast<size_t>(s.format.out.row_bytes));
      for (uint8_t& v : ours) v = static_cast<uint8_t>(Uniform(rng, 0, 255));
      std::vector<uint8_t> theirs = ours;
      const uint32_t noise = cmm_ref::RunRow(*e, src.data(), theirs.data());
      ASSERT_EQ(CmmRunStageKernel(e, src.data(), ours.data()), CMM_OK);
      EXPECT_EQ(ours, theirs) << "dither " << dither << ", Lab version " << version;
      EXPECT_EQ(e->noise, noise);
    }
  CmmDestroyStageEngine(e);
}

std::string Key(const char* family, int32_t in_bits, int32_t out_bits, int32_t ins, int32_t outs, int32_t layout,
                bool out_side) {
  return std::string(family) + " " + std::to_string(in_bits) + "to" + std::to_string(out_bits) + " " +
         std::to_string(ins) + "to" + std::to_string(outs) + (out_side ? " out" : " in") + " layout " +
         std::to_string(layout);
}

constexpr int32_t kBits[2] = {8, 16};

// Every layout on one side, the other side's at random.
template <class F>
void EveryLayout(F f) {
  for (bool out_side : {false, true})
    for (int32_t layout = 0; layout <= CMM_LAYOUT_LAST; ++layout)
      f(out_side ? -1 : layout, out_side ? layout : -1, layout, out_side);
}

}  // namespace

TEST(CmmKernels, TetrahedralMatchesTheReference) {
  Rng rng(1);
  for (int32_t in_bits : kBits)
    for (int32_t out_bits : kBits)
      for (int32_t outs : {1, 3, 4})
        EveryLayout([&](int32_t in_layout, int32_t out_layout, int32_t layout, bool out_side) {
          Stage s;
          ClutStage(s, rng, CMM_CLUT_TETRA, CMM_ELEMENT_I32, 3, outs, in_bits, out_bits, in_layout, out_layout);
          Compare(s, rng, Key("tetrahedral", in_bits, out_bits, 3, outs, layout, out_side));
        });
}

void MultilinearMatches(uint32_t seed) {
  Rng rng(seed);
  for (int32_t in_bits : kBits)
    for (int32_t out_bits : kBits)
      for (int32_t ins : {1, 3, 4})
        for (int32_t outs : {1, 3, 4, 5, 9, 15})
          for (bool in_range : {false, true})
            EveryLayout([&](int32_t in_layout, int32_t out_layout, int32_t layout, bool out_side) {
              // The one-input tables hold a node per input code, and have no
              // narrow copy: fewer runs; the narrow members on a quarter of
              // the layouts.
              if (ins == 1 && (in_range || layout % 6 != 0)) return;
              if (in_range && layout % 4 != 0) return;
              Stage s;
              ClutStage(s, rng, CMM_CLUT_LINEAR, CMM_ELEMENT_I32, ins, outs, in_bits, out_bits, in_layout, out_layout,
                        in_range);
              Compare(s, rng,
                      Key(in_range ? "multilinear narrow" : "multilinear", in_bits, out_bits, ins, outs, layout,
                          out_side));
            });
}

TEST(CmmKernels, MultilinearMatchesTheReference) { MultilinearMatches(2); }

// The family is chosen per processor when the engine is made: the baseline
// members give the same results.
TEST(CmmKernels, MultilinearMatchesTheReferenceOnTheBaseline) {
  hwy::SetSupportedTargetsForTest(HWY_SCALAR);
  MultilinearMatches(6);
  hwy::SetSupportedTargetsForTest(0);
}

TEST(CmmKernels, ByteTablesMatchTheReference) {
  Rng rng(3);
  for (int32_t bits : kBits)
    for (int32_t repeat = 0; repeat < 2; ++repeat)
      EveryLayout([&](int32_t in_layout, int32_t out_layout, int32_t layout, bool out_side) {
        Stage s;
        ClutStage(s, rng, CMM_CLUT_LINEAR, CMM_ELEMENT_U8, 3, 3, bits, bits, in_layout, out_layout);
        Compare(s, rng, Key("byte table", bits, bits, 3, 3, layout, out_side));
      });
}

TEST(CmmKernels, NearestNodeMatchesTheReference) {
  Rng rng(4);
  for (int32_t in_bits : kBits)
    for (int32_t out_bits : kBits)
      for (int32_t ins : {3, 4})
        for (int32_t outs : {1, 3, 4})
          EveryLayout([&](int32_t in_layout, int32_t out_layout, int32_t layout, bool out_side) {
            Stage s;
            ClutStage(s, rng, CMM_CLUT_NEAREST, CMM_ELEMENT_I32, ins, outs, in_bits, out_bits, in_layout, out_layout);
            Compare(s, rng, Key("nearest node", in_bits, out_bits, ins, outs, layout, out_side));
          });
}

TEST(CmmKernels, MatrixAndCurveKernelsMatchTheReference) {
  Rng rng(5);
  struct Shape {
    int32_t ins, outs;
    bool two_part;
  };
  for (int32_t in_bits : kBits)
    for (int32_t out_bits : kBits)
      EveryLayout([&](int32_t in_layout, int32_t out_layout, int32_t layout, bool out_side) {
        for (const Shape& shape : {Shape{3, 3, false}, Shape{3, 1, false}, Shape{1, 3, false}, Shape{3, 3, true}}) {
          if (shape.two_part && in_bits != out_bits) continue;
          Stage s;
          MatrixStage(s, rng, shape.ins, shape.outs, shape.two_part, in_bits, out_bits, in_layout, out_layout);
          Compare(s, rng, Key(shape.two_part ? "two-part matrix" : "matrix", in_bits, out_bits, shape.ins, shape.outs,
                              layout, out_side));
        }
        for (bool three : {false, true}) {
          Stage s;
          CurveStage(s, rng, three, in_bits, out_bits, in_layout, out_layout);
          Compare(s, rng, Key("curves", in_bits, out_bits, three ? 3 : 1, three ? 3 : 1, layout, out_side));
        }
      });
}

// A table that maps every input to itself on the 16-bit scale must give
// every byte back: x in (as x or x * 257) is x * 257 before the reduction,
// whichever family runs it and whether it dithers or not.
TEST(CmmKernels, AnIdentityTableGivesEveryByteBack) {
  struct Family {
    const char* what;
    uint32_t method, element;
    int32_t ins;
  };
  const Family families[] = {
      {"tetrahedral", CMM_CLUT_TETRA, CMM_ELEMENT_I32, 3},
      {"multilinear", CMM_CLUT_LINEAR, CMM_ELEMENT_I32, 3},
      {"multilinear, four inputs", CMM_CLUT_LINEAR, CMM_ELEMENT_I32, 4},
      {"byte table", CMM_CLUT_LINEAR, CMM_ELEMENT_U8, 3},
  };
  for (const Family& k : families)
    for (int32_t in_bits : kBits)
      for (int32_t layout : {int32_t{CMM_LAYOUT_RGB}, int32_t{CMM_LAYOUT_LAB}}) {
        if (k.element == CMM_ELEMENT_U8 && in_bits != 8) continue;  // its 16-bit member writes 16 bits
        if (k.ins == 4 && layout == CMM_LAYOUT_LAB) continue;
        const int32_t outs = k.ins;
        Stage s;
        CMM_CLUT_PARAMS& c = s.desc.clut_params;
        s.desc.kind = CMM_ENGINE_CLUT;
        s.desc.lab_version = 4;
        c.method = k.method;
        c.element_type = k.element;
        c.in_channels = c.out_channels = outs;
        c.position_bits = k.element == CMM_ELEMENT_U8 ? 8 : 16;
        s.grid.assign(static_cast<size_t>(outs), 2);
        c.grid_points = s.grid.data();
        const int32_t nodes = 1 << outs;
        // Node n has bit (outs - 1 - a) set where axis a is at its top.
        for (int32_t n = 0; n < nodes; ++n)
          for (int32_t j = 0; j < outs; ++j) {
            const bool top = (n >> (outs - 1 - j)) & 1;
            s.table32.push_back(top ? 65535 : 0);
            s.table8.push_back(top ? 255 : 0);
          }
        c.table = k.element == CMM_ELEMENT_U8 ? static_cast<void*>(s.table8.data()) : s.table32.data();
        CMM_STAGE_FORMAT& f = s.format;
        f.width = 256;
        f.rows = 1;
        const int32_t in_layout = outs == 4 ? CMM_LAYOUT_CMYK : CMM_LAYOUT_RGB;
        const int32_t out_layout = outs == 4 ? CMM_LAYOUT_CMYK : layout;
        f.in = {in_bits, 256 * outs * in_bits / 8, in_layout, outs, in_bits == 8 ? 0 : CmmHostByteOrder()};
        f.out = {8, 256 * outs, out_layout, outs, 0};
        std::vector<uint8_t> want(static_cast<size_t>(256 * outs));
        for (int32_t x = 0; x < 256; ++x)
          for (int32_t j = 0; j < outs; ++j) want[static_cast<size_t>(x * outs + j)] = static_cast<uint8_t>((x + 85 * j) & 255);
        std::vector<uint16_t> wide(want.size());
        for (size_t i = 0; i < want.size(); ++i) wide[i] = static_cast<uint16_t>(want[i] * 257);
        const void* src = in_bits == 8 ? static_cast<const void*>(want.data()) : wide.data();
        for (uint32_t dither : {0u, uint32_t{CMM_STAGE_DITHER}}) {
          CMM_STAGE_ENGINE* e = nullptr;
          ASSERT_EQ(CmmCreateStageEngine(&s.desc, &s.format, dither, &e), CMM_OK) << k.what;
          e->noise = 12345;
          std::vector<uint8_t> out(want.size());
          ASSERT_EQ(CmmRunStageRows(e, 1, src, out.data()), CMM_OK) << k.what;
          EXPECT_EQ(out, want) << k.what << ", " << in_bits << "-bit input, layout " << layout << ", dither " << dither;
          CmmDestroyStageEngine(e);
        }
      }
}

// Rows run by blocks of pixels, all of a block read before any of it is
// written: a row converted in place, over several blocks, in either walking
// direction (fewer samples in than out walks from the end), comes out as
// one converted into another buffer.
TEST(CmmKernels, RowsConvertedInPlaceOverSeveralBlocks) {
  Rng rng(7);
  struct Shape {
    const char* what;
    bool matrix;
    int32_t ins, outs, in_samples, out_samples, bits;
  };
  const Shape shapes[] = {
      {"multilinear 3 to 4", false, 3, 4, 3, 4, 8},  {"multilinear 4 to 3", false, 4, 3, 4, 3, 16},
      {"multilinear 3 to 3", false, 3, 3, 3, 5, 16}, {"matrix 3 to 3, wider out", true, 3, 3, 3, 4, 16},
      {"matrix 3 to 3, wider in", true, 3, 3, 4, 3, 8},
  };
  for (const Shape& k : shapes) {
    SCOPED_TRACE(k.what);
    Stage s;
    const int32_t in_layout = k.ins == 4 ? CMM_LAYOUT_CMYK : CMM_LAYOUT_RGB;
    const int32_t out_layout = k.outs == 4 ? CMM_LAYOUT_CMYK : CMM_LAYOUT_RGB;
    if (k.matrix)
      MatrixStage(s, rng, k.ins, k.outs, false, k.bits, k.bits, in_layout, out_layout);
    else
      ClutStage(s, rng, CMM_CLUT_LINEAR, CMM_ELEMENT_I32, k.ins, k.outs, k.bits, k.bits, in_layout, out_layout, true);
    CMM_STAGE_FORMAT& f = s.format;
    f.width = 100;
    f.in.samples_per_pixel = k.in_samples;
    f.out.samples_per_pixel = k.out_samples;
    const int32_t bytes = k.bits / 8, samples = std::max(k.in_samples, k.out_samples);
    f.in.row_bytes = f.out.row_bytes = f.width * samples * bytes;
    CMM_STAGE_ENGINE* e = nullptr;
    ASSERT_EQ(CmmCreateStageEngine(&s.desc, &f, s.flags, &e), CMM_OK);
    std::vector<uint8_t> src(static_cast<size_t>(f.in.row_bytes));
    for (uint8_t& v : src) v = static_cast<uint8_t>(Uniform(rng, 0, 255));
    std::vector<uint8_t> apart(src.size(), 0), in_place = src;
    ASSERT_EQ(CmmRunStageKernel(e, src.data(), apart.data()), CMM_OK);
    ASSERT_EQ(CmmRunStageKernel(e, in_place.data(), in_place.data()), CMM_OK);
    // The channels of every pixel; the samples beyond them are not written.
    int32_t wrong = 0;
    for (int32_t p = 0; p < f.width; ++p)
      for (int32_t b = 0; b < k.outs * bytes; ++b) {
        const size_t at = static_cast<size_t>(p * k.out_samples * bytes + b);
        wrong += apart[at] != in_place[at];
      }
    EXPECT_EQ(wrong, 0);
    CmmDestroyStageEngine(e);
  }
}
