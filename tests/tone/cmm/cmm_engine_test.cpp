// The transform engine: stage checks and kernel selection, node index
// tables, corner offsets and shaper matrices, the row runner (pixel and row
// order, byte swaps, the extra sample, ink limits), the noise word, and the
// worked values of the kernel families.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "tone/cmm/cmm_engine.h"
#include "tone/cmm/cmm_kernels.h"

namespace {

// A CLUT stage of even nodes over a table the test fills.
struct Clut {
  // The stage description holds raw pointers into these vectors. They must outlive the engine, and
  // a test that reallocates one has to set the matching pointer again; copying a Clut would leave
  // the copy pointing into the original.
  std::vector<int32_t> grid;
  std::vector<int32_t> table;
  std::vector<uint8_t> bytes;
  std::vector<std::vector<int32_t>> positions;
  std::vector<void*> position_ptrs;
  CMM_STAGE_DESC desc{};
  CMM_STAGE_FORMAT format{};
  CMM_STAGE_ENGINE* engine = nullptr;

  // Starts with every axis at the same node count and all entries 0, so the table has outs *
  // nodes^ins entries: 3 * 2^3 = 24 for a three-to-three table of two nodes. Tests change the
  // description or the format afterwards and then call Create. For one or two channels the samples
  // per pixel come from the layout, since a two-channel table still uses the RGB layout.
  Clut(uint32_t method, int32_t ins, int32_t outs, int32_t nodes, int32_t in_bits, int32_t out_bits, int32_t width = 4) {
    grid.assign(ins, nodes);
    int64_t count = outs;
    for (int32_t a = 0; a < ins; ++a) count *= nodes;
    table.assign(static_cast<size_t>(count), 0);
    desc.kind = CMM_ENGINE_CLUT;
    CMM_CLUT_PARAMS& c = desc.clut_params;
    c.element_type = CMM_ELEMENT_I32;
    c.method = method;
    c.in_channels = ins;
    c.grid_points = grid.data();
    c.position_bits = 16;
    c.out_channels = outs;
    c.table = table.data();
    desc.lab_version = 4;
    const int32_t in_layout = ins == 1 ? CMM_LAYOUT_GRAY : ins == 4 ? CMM_LAYOUT_CMYK : CMM_LAYOUT_RGB;
    const int32_t out_layout = outs == 1 ? CMM_LAYOUT_GRAY : outs == 4 ? CMM_LAYOUT_CMYK : CMM_LAYOUT_RGB;
    Format(width, in_bits, in_layout, ins < 3 ? CmmLayoutSamples(in_layout) : ins, out_bits, out_layout,
           outs < 3 ? CmmLayoutSamples(out_layout) : outs);
  }
  ~Clut() {
    if (engine) CmmDestroyStageEngine(engine);
  }
  // Samples of up to 8 bits take one byte and wider ones two, so 12-bit input is stored in 16-bit
  // words. Rows are packed without padding, and the format allows two rows per run.
  void Format(int32_t width, int32_t in_bits, int32_t in_layout, int32_t in_spp, int32_t out_bits, int32_t out_layout,
              int32_t out_spp) {
    const int32_t in_bytes = in_bits <= 8 ? 1 : 2, out_bytes = out_bits <= 8 ? 1 : 2;
    format = {width, 2, {in_bits, width * in_spp * in_bytes, in_layout, in_spp, in_bits <= 8 ? 0 : 2},
              {out_bits, width * out_spp * out_bytes, out_layout, out_spp, out_bits <= 8 ? 0 : 2}};
  }
  // Explicit positions on every axis.
  void Positions(const std::vector<int32_t>& p) {
    // Each axis gets its own copy, and the pointers are collected only after all copies exist,
    // since they point into them. The positions take effect at the next Create.
    positions.assign(grid.size(), p);
    position_ptrs.clear();
    for (auto& axis : positions) position_ptrs.push_back(axis.data());
    desc.clut_params.node_positions = position_ptrs.data();
  }
  // Can be called again after a change to the description or format; the old engine is destroyed
  // first. The pointer is cleared so that a refused creation leaves null, which the destructor
  // relies on.
  int32_t Create(uint32_t flags = 0) {
    if (engine) CmmDestroyStageEngine(engine);
    engine = nullptr;
    return CmmCreateStageEngine(&desc, &format, flags, &engine);
  }
  // Entry j of the node with index `node` (row-major, last axis fastest).
  int32_t& At(int64_t node, int32_t j) { return table[static_cast<size_t>(node * desc.clut_params.out_channels + j)]; }
};

// Runs a single row. out_samples must match the format's output samples per pixel, or the buffer
// would not fit what the kernel writes.
template <class T>
std::vector<T> RunRow(Clut& c, const std::vector<T>& in, int32_t out_samples) {
  std::vector<T> out(static_cast<size_t>(c.format.width) * out_samples, 0);
  EXPECT_EQ(CmmRunStageRows(c.engine, 1, in.data(), out.data()), CMM_OK);
  return out;
}

}  // namespace

// ---- Checks and selection ---------------------------------------------------------

TEST(CmmEngine, StagesAndFormatsOutOfRangeAreRefused) {
  Clut c(CMM_CLUT_LINEAR, 3, 3, 2, 8, 8);
  // A missing description and a missing format are told apart by their status codes.
  EXPECT_EQ(CmmCreateStageEngine(nullptr, &c.format, 0, &c.engine), CMM_ENGINE_BAD_ARGUMENT);
  EXPECT_EQ(CmmCreateStageEngine(&c.desc, nullptr, 0, &c.engine), CMM_ENGINE_BAD_FORMAT);
  struct Case {
    const char* what;
    void (*change)(Clut&);
    int32_t status;
  };
  // Each case spoils one field of a stage that is otherwise accepted. With ten inputs the grid
  // still has three entries, so the channel count has to be refused before the node counts are
  // read. Layout 2 carries an extra sample beside its three colours, so three samples per pixel
  // are too few. The short row has 11 bytes where 4 pixels of 3 samples need 12.
  const Case cases[] = {
      {"kind 5", [](Clut& c) { c.desc.kind = 5; }, CMM_ENGINE_BAD_ARGUMENT},
      {"method 3", [](Clut& c) { c.desc.clut_params.method = 3; }, CMM_ENGINE_BAD_CLUT},
      {"ten inputs", [](Clut& c) { c.desc.clut_params.in_channels = 10; }, CMM_ENGINE_BAD_CLUT},
      {"position bits 0", [](Clut& c) { c.desc.clut_params.position_bits = 0; }, CMM_ENGINE_BAD_CLUT},
      {"curve kind 4", [](Clut& c) { c.desc.clut_params.in_curve_desc.kind = 4; }, CMM_ENGINE_BAD_CURVES},
      {"one node on the last axis", [](Clut& c) { c.grid[2] = 1; }, CMM_ENGINE_BAD_NODES},
      {"rows 0", [](Clut& c) { c.format.rows = 0; }, CMM_ENGINE_BAD_FORMAT},
      {"layout 24", [](Clut& c) { c.format.out.layout = 24; }, CMM_ENGINE_BAD_FORMAT},
      {"byte order 3", [](Clut& c) { c.format.in.byte_order = 3; }, CMM_ENGINE_BAD_FORMAT},
      {"bits 33", [](Clut& c) { c.format.in.bits = 33; }, CMM_ENGINE_BAD_FORMAT},
      // The kernels reach every sample of a pixel's layout and width pixels.
      {"3 samples of layout 2", [](Clut& c) { c.format.in.layout = 2; }, CMM_ENGINE_BAD_FORMAT},
      {"a row too short", [](Clut& c) { c.format.out.row_bytes -= 1; }, CMM_ENGINE_BAD_FORMAT},
  };
  for (const Case& k : cases) {
    Clut fresh(CMM_CLUT_LINEAR, 3, 3, 2, 8, 8);
    k.change(fresh);
    EXPECT_EQ(fresh.Create(), k.status) << k.what;
    EXPECT_EQ(fresh.engine, nullptr) << k.what;
  }
}

// Creation accepts these stages; the missing kernel shows only when rows are run, and the row
// counter then stays at 0. The one-input case fails because 8-bit codes would need 256 entries and
// the table has 17.
TEST(CmmEngine, CombinationsWithoutAKernelFailAtTheirFirstRow) {
  struct Case {
    const char* what;
    uint32_t method;
    int32_t ins, outs, nodes, in_bits, out_bits;
  };
  const Case cases[] = {
      {"two inputs, multilinear", CMM_CLUT_LINEAR, 2, 3, 3, 8, 8},
      {"two inputs, nearest node", CMM_CLUT_NEAREST, 2, 3, 3, 8, 8},
      {"three to two, nearest node", CMM_CLUT_NEAREST, 3, 2, 3, 8, 8},
      {"four inputs, tetrahedral", CMM_CLUT_TETRA, 4, 4, 3, 16, 16},
      {"12-bit input", CMM_CLUT_LINEAR, 3, 3, 3, 12, 16},
      // A one-input table reads the entry of its input code.
      {"one input of 17 nodes", CMM_CLUT_LINEAR, 1, 3, 17, 8, 8},
  };
  for (const Case& k : cases) {
    Clut c(k.method, k.ins, k.outs, k.nodes, k.in_bits, k.out_bits);
    ASSERT_EQ(c.Create(), CMM_OK) << k.what;
    std::vector<uint16_t> in(64), out(64);
    EXPECT_EQ(CmmRunStageRows(c.engine, 1, in.data(), out.data()), CMM_ENGINE_BAD_CLUT) << k.what;
    EXPECT_EQ(c.engine->row_counter, 0) << k.what;
  }
}

TEST(CmmEngine, GeneralMembersNeedTheTablesChannelCountInTheLayout) {
  // Five outputs written through the four channels of a CMYK layout would
  // step through the table by five and write four.
  Clut c(CMM_CLUT_LINEAR, 3, 5, 2, 8, 8);
  c.Format(4, 8, CMM_LAYOUT_RGB, 3, 8, CMM_LAYOUT_CMYK, 5);
  ASSERT_EQ(c.Create(), CMM_OK);
  std::vector<uint8_t> in(12), out(20);
  EXPECT_EQ(CmmRunStageRows(c.engine, 1, in.data(), out.data()), CMM_ENGINE_BAD_CLUT);
  // Layout 13 has the five channels the table delivers, so the same stage now finds its kernel.
  // Create is called again because an engine is made for one format.
  c.Format(4, 8, CMM_LAYOUT_RGB, 3, 8, 13, 5);
  ASSERT_EQ(c.Create(), CMM_OK);
  EXPECT_EQ(CmmRunStageRows(c.engine, 1, in.data(), out.data()), CMM_OK);
}

TEST(CmmEngine, RowsUpToTheFormatsRowsRun) {
  Clut c(CMM_CLUT_LINEAR, 3, 3, 2, 8, 8);
  c.desc.lab_version = 3;
  ASSERT_EQ(c.Create(), CMM_OK);
  std::vector<uint8_t> in(24), out(24);
  // The format allows two rows, so two pass and three are refused before the null and zero checks
  // are tried. The counter adds up the rows that ran.
  EXPECT_EQ(CmmRunStageRows(c.engine, 2, in.data(), out.data()), CMM_OK);
  EXPECT_EQ(c.engine->row_counter, 2);
  // The correction is seen in the engine's own copy of the description, not in the caller's.
  EXPECT_EQ(c.engine->desc.lab_version, 4);  // any other version runs as 4
  EXPECT_EQ(CmmRunStageRows(c.engine, 3, in.data(), out.data()), CMM_ENGINE_TOO_MANY_ROWS);
  EXPECT_EQ(CmmRunStageRows(c.engine, 0, in.data(), out.data()), CMM_ENGINE_BAD_ARGUMENT);
  EXPECT_EQ(CmmRunStageRows(c.engine, 1, nullptr, out.data()), CMM_ENGINE_BAD_ARGUMENT);
  EXPECT_EQ(CmmDestroyStageEngine(nullptr), CMM_ENGINE_BAD_ARGUMENT);
}

// ---- Tables -------------------------------------------------------------------------

TEST(CmmTables, NodePositionsMustRiseFromZeroToTheTop) {
  // The last position must equal the largest value of position_bits, 2^16 - 1 = 65535 for 16 bits.
  // For 32 bits that would be 4294967295, which no int32 position can reach, so even INT32_MAX is
  // refused.
  struct Case {
    const char* what;
    std::vector<int32_t> positions;
    int32_t bits;
    int32_t status;
  };
  const Case cases[] = {
      {"rising", {0, 100, 200, 65535}, 16, CMM_OK},
      {"repeated", {0, 100, 100, 65535}, 16, CMM_ENGINE_BAD_NODES},
      {"last short of the top", {0, 100, 200, 65534}, 16, CMM_ENGINE_BAD_NODES},
      {"first not 0", {1, 100, 200, 65535}, 16, CMM_ENGINE_BAD_NODES},
      // The required top does not fit a positive int32.
      {"32 bits", {0, 100, 200, INT32_MAX}, 32, CMM_ENGINE_BAD_NODES},
  };
  for (const Case& k : cases) {
    Clut c(CMM_CLUT_LINEAR, 3, 3, 4, 16, 16);
    c.Positions(k.positions);
    c.desc.clut_params.position_bits = k.bits;
    EXPECT_EQ(c.Create(), k.status) << k.what;
  }
  Clut one(CMM_CLUT_LINEAR, 3, 3, 4, 16, 16);
  one.Positions({0, 100, 200, 65535});
  // One node spans no cell, so the axis is refused even though a list of positions is given for
  // it.
  one.grid[1] = 1;
  EXPECT_EQ(one.Create(), CMM_ENGINE_BAD_NODES);
}

TEST(CmmTables, NodesThatCollideOnTheInputScaleOrPassAByteAreRefused) {
  // Positions 100 and 200 both become 0 or 1 on the 8-bit scale.
  Clut collide(CMM_CLUT_LINEAR, 3, 3, 4, 8, 8);
  collide.Positions({0, 100, 200, 65535});
  EXPECT_EQ(collide.Create(), CMM_ENGINE_BAD_NODES);
  Clut wide(CMM_CLUT_LINEAR, 3, 3, 4, 16, 16);
  wide.Positions({0, 100, 200, 65535});
  // The same positions are accepted here because on the 16-bit scale 100 and 200 stay apart.
  EXPECT_EQ(wide.Create(), CMM_OK);
  // The cell is one byte: 257 nodes on an axis of two or more inputs.
  Clut many(CMM_CLUT_LINEAR, 2, 1, 257, 16, 16);
  EXPECT_EQ(many.Create(), CMM_ENGINE_BAD_NODES);
  // One input reads no node table: 65536 nodes are what it needs.
  Clut one(CMM_CLUT_LINEAR, 1, 1, 65536, 16, 16);
  // Each of the 65536 codes of a 16-bit sample picks its own entry, so the one-byte limit on cells
  // does not apply.
  EXPECT_EQ(one.Create(), CMM_OK);
}

TEST(CmmTables, SeventeenEvenNodesOnBothInputScales) {
  Clut wide(CMM_CLUT_LINEAR, 3, 3, 17, 16, 16);
  ASSERT_EQ(wide.Create(), CMM_OK);
  const auto* a16 = static_cast<const CMM_NODE_ENTRY16*>(wide.engine->node_tables.axis[0]);
  // Seventeen nodes make sixteen cells of 65536 / 16 = 4096 codes, so sample 4096 * j opens cell j
  // with fraction 0. The last sample does not open a seventeenth cell: it stays in cell 15 with
  // the full fraction, which lands exactly on the last node.
  for (int32_t j = 0; j < 16; ++j) {
    EXPECT_EQ(a16[4096 * j].cell, j);
    EXPECT_EQ(a16[4096 * j].fraction, 0);
  }
  EXPECT_EQ(a16[65535].cell, 15);
  EXPECT_EQ(a16[65535].fraction, 65535);
  Clut narrow(CMM_CLUT_LINEAR, 3, 3, 17, 8, 8);
  ASSERT_EQ(narrow.Create(), CMM_OK);
  const auto* a8 = static_cast<const CMM_NODE_ENTRY8*>(narrow.engine->node_tables.axis[0]);
  // On the 8-bit scale a cell is 256 / 16 = 16 codes wide, and 255 is again the full fraction of
  // cell 15.
  for (int32_t j = 0; j < 16; ++j) EXPECT_EQ(a8[16 * j].cell, j);
  EXPECT_EQ(a8[255].cell, 15);
  EXPECT_EQ(a8[255].fraction, 255);
}

TEST(CmmTables, UnevenAxisEntriesOfEachMethodAndWidth) {
  // A three-node axis at 0, 32768, 65535.
  Clut c16(CMM_CLUT_LINEAR, 3, 3, 3, 16, 16);
  c16.Positions({0, 32768, 65535});
  ASSERT_EQ(c16.Create(), CMM_OK);
  const auto* a16 = static_cast<const CMM_NODE_ENTRY16*>(c16.engine->node_tables.axis[1]);
  // Sample 16384 is halfway to the node at 32768, which gives half of the full fraction, 32768. A
  // sample on a node belongs to the cell that starts there, except on the last node, which closes
  // cell 1.
  EXPECT_EQ(a16[16384].cell, 0);
  EXPECT_EQ(a16[16384].fraction, 32768);
  EXPECT_EQ(a16[32768].cell, 1);
  EXPECT_EQ(a16[32768].fraction, 0);
  EXPECT_EQ(a16[65535].cell, 1);
  EXPECT_EQ(a16[65535].fraction, 65535);

  Clut c8(CMM_CLUT_LINEAR, 3, 3, 3, 8, 8);
  c8.Positions({0, 32768, 65535});
  ASSERT_EQ(c8.Create(), CMM_OK);
  // The nodes become 0, 128 and 255 on this scale, so sample 64 is halfway through the first cell:
  // 64 / 128 * 255 = 127.5.
  const auto* a8 = static_cast<const CMM_NODE_ENTRY8*>(c8.engine->node_tables.axis[2]);
  EXPECT_EQ(a8[64].cell, 0);
  EXPECT_EQ(a8[64].fraction, 128);  // 127.5 rounds up
  EXPECT_EQ(a8[255].cell, 1);
  EXPECT_EQ(a8[255].fraction, 255);

  Clut nearest(CMM_CLUT_NEAREST, 3, 3, 3, 16, 16);
  nearest.Positions({0, 32768, 65535});
  ASSERT_EQ(nearest.Create(), CMM_OK);
  // Nearest-node tables hold one number per entry, 255 * cell + fraction, and are indexed here by
  // 8-bit codes although the input has 16 bits. Code 128 gives 255 * 1 + 0 and code 255 gives 255
  // * 1 + 255 = 510. At code 64 the half is dropped, 127, where the multilinear table above rounds
  // it up to 128.
  const auto* t = static_cast<const int32_t*>(nearest.engine->node_tables.axis[0]);
  EXPECT_EQ(t[64], 127);
  EXPECT_EQ(t[128], 255);
  EXPECT_EQ(t[255], 510);
}

// The multilinear members of 16-bit input read their cells and fractions
// from the spans: for every sample, the same as the axis table's entry, on
// grids whose closest nodes are far apart, 100 apart, and next to each other
// (blocks of one value), with a node on a block's first and last value.
TEST(CmmTables, SpansGiveTheAxisTableEntryOfEverySixteenBitSample) {
  const std::vector<std::vector<int32_t>> grids = {
      {0, 65535},         {0, 32768, 65535},    {0, 511, 1024, 65535}, {0, 100, 200, 65535},
      {0, 1, 2, 40000, 65534, 65535}, {0, 256, 767, 768, 65535}};
  for (const auto& p : grids) {
    Clut c(CMM_CLUT_LINEAR, 3, 3, static_cast<int32_t>(p.size()), 16, 16);
    c.Positions(p);
    ASSERT_EQ(c.Create(), CMM_OK);
    const CMM_NODE_SPANS& sp = c.engine->node_tables.spans[1];
    const auto* table = static_cast<const CMM_NODE_ENTRY16*>(c.engine->node_tables.axis[1]);
    // Mismatches are counted over all 65536 samples, so a broken grid gives one failure with its
    // size and not thousands.
    int32_t wrong = 0;
    for (int32_t v = 0; v < 65536; ++v) {
      // A block covers 2^shift neighbouring samples. Its low byte is the cell at the block's start
      // and its upper 24 bits are the sample from which the next cell applies. One comparison can
      // step over one node only, so no block may hold two cell changes.
      const uint32_t block = sp.blocks[v >> sp.shift];
      const int32_t cell = static_cast<int32_t>(block & 255u) + (v >= static_cast<int32_t>(block >> 8) ? 1 : 0);
      const CMM_NODE_CELL at = sp.cells[cell];
      // Every cell has its own place in the shared fraction list; the distance of the sample from
      // the cell's start picks the entry there.
      wrong += cell != table[v].cell || sp.fractions[at.fractions + v - at.start] != table[v].fraction;
    }
    EXPECT_EQ(wrong, 0) << p.size() << " nodes, the second at " << p[1];
  }
}

// The narrow copy of a table is made only when every entry fits it.
TEST(CmmTables, NarrowCopyOfATableOfSixteenBitEntries) {
  Clut fits(CMM_CLUT_LINEAR, 3, 4, 5, 8, 8);
  // The multiplier spreads varied values over the 5 * 5 * 5 * 4 = 500 entries, and the last entry
  // is set to 65535, the largest that still fits 16 bits.
  for (size_t k = 0; k < fits.table.size(); ++k) fits.table[k] = static_cast<int32_t>(k * 331 % 65536);
  fits.table.back() = 65535;
  ASSERT_EQ(fits.Create(), CMM_OK);
  const uint16_t* narrow = fits.engine->node_tables.narrow_table;
  ASSERT_NE(narrow, nullptr);
  EXPECT_TRUE(std::equal(fits.table.begin(), fits.table.end(), narrow));
  for (int32_t outside : {-1, 65536}) {
    Clut wide(CMM_CLUT_LINEAR, 4, 3, 3, 16, 16);
    // One entry just outside the range, below or above, is enough to do without the copy. It lies
    // in the middle of the table, node 40 of 81, so checking the ends alone would miss it. The
    // stage itself is still accepted.
    wide.At(40, 2) = outside;
    ASSERT_EQ(wide.Create(), CMM_OK);
    EXPECT_EQ(wide.engine->node_tables.narrow_table, nullptr) << outside;
  }
}

TEST(CmmTables, NearestNodeThresholds) {
  Clut c(CMM_CLUT_NEAREST, 3, 1, 17, 8, 8);
  ASSERT_EQ(c.Create(), CMM_OK);
  const auto* t = static_cast<const uint32_t*>(c.engine->node_tables.axis[0]);
  EXPECT_EQ(t[100], 1593u);  // node 6 at 96, node 7 at 112: 255 x 6 + 63
  // A noise value n from 0 to 255 is added before the shift by 8, and the result is the node. From
  // 1593, node 7 = 1792 / 256 needs n >= 199, which leaves 57 of 256 values. At sample 255 the
  // entry is 255 * 15 + 255 = 4080, and node 16 needs n >= 16, which leaves 240.
  int32_t seventh = 0, last = 0;
  for (uint32_t n = 0; n < 256; ++n) {
    seventh += (t[100] + n) >> 8 == 7;
    last += (t[255] + n) >> 8 == 16;
  }
  EXPECT_EQ(seventh, 57);
  EXPECT_EQ(last, 240);
}

TEST(CmmTables, CornerOffsetsSumTheStridesOfTheirBits) {
  Clut c(CMM_CLUT_LINEAR, 4, 3, 5, 8, 8);
  // Different sizes on each axis make a mix-up of axes visible. The new table is smaller than the
  // one the constructor made, and the description is pointed at it again before the engine is
  // created.
  c.grid = {2, 3, 4, 5};
  c.table.assign(2 * 3 * 4 * 5 * 3, 0);
  c.desc.clut_params.table = c.table.data();
  ASSERT_EQ(c.Create(), CMM_OK);
  // Strides count table entries, not nodes: 180, 60, 15 and 3. Bit d of the corner number stands
  // for a step on axis d, so corner 5 (bits 0 and 2) lies 180 + 15 = 195 entries on.
  const int32_t stride[4] = {3 * 4 * 5 * 3, 4 * 5 * 3, 5 * 3, 3};
  for (int32_t k = 0; k < 16; ++k) {
    int32_t sum = 0;
    for (int32_t d = 0; d < 4; ++d)
      if (k & (1 << d)) sum += stride[d];
    EXPECT_EQ(c.engine->node_tables.corner_offsets[k], sum) << k;
  }
}

TEST(CmmTables, MatrixFractionBitsFollowTheLargestCoefficient) {
  struct Case {
    CMM_RATIONAL largest;
    int32_t shift;
  };
  // The shift is the largest at which the biggest coefficient, taken without its sign, stays below
  // 32768. 1.999 * 2^14 = 32751 fits, 2 * 2^14 = 32768 does not and drops to 13, and 4 needs 12.
  // For 1 the same rule gives 14. At 13 bits -4 would be exactly -32768, but it is treated like 4.
  const Case cases[] = {{{2, 1}, 13}, {{1999, 1000}, 14}, {{4, 1}, 12}, {{-4, 1}, 12}, {{1, 1}, 14}};
  for (const Case& k : cases) {
    std::vector<CMM_RATIONAL> cells(9, {0, 1});
    cells[0] = {1, 1};
    cells[4] = k.largest;
    CMM_RATIONAL* rows[3] = {&cells[0], &cells[3], &cells[6]};
    // The stage takes the matrix as row pointers into the flat list of nine cells. All three
    // channels share one curve table, which is enough because only the matrix preparation is
    // looked at.
    std::vector<uint16_t> curve(65536);
    void* tables[3] = {curve.data(), curve.data(), curve.data()};
    CMM_STAGE_DESC desc{};
    desc.kind = CMM_ENGINE_MATRIX;
    desc.matrix_params = {0, {CMM_CURVES_TABLES, {1, 3, 16, 16, tables}, {}}, 3, 3, rows,
                          {CMM_CURVES_TABLES, {1, 3, 16, 16, tables}, {}}};
    CMM_STAGE_FORMAT f{1, 1, {16, 6, 0, 3, 2}, {16, 6, 0, 3, 2}};
    CMM_STAGE_ENGINE* e = nullptr;
    ASSERT_EQ(CmmCreateStageEngine(&desc, &f, 0, &e), CMM_OK);
    EXPECT_EQ(e->shaper_tables.matrix_shift, k.shift) << k.largest.num << "/" << k.largest.den;
    if (k.shift == 14) {
      // The first cell is 1, so it becomes 2^14.
      EXPECT_EQ(e->shaper_tables.matrix[0][0], 16384);
    }
    CmmDestroyStageEngine(e);
  }
}

// ---- The row runner -------------------------------------------------------------------

TEST(CmmEngine, InkLimitsScaleToTheTotalThenCapEachChannel) {
  // An identity 4-to-4 table: 2 nodes, entries 0 and 65535.
  Clut c(CMM_CLUT_LINEAR, 4, 4, 2, 8, 8, 2);
  // The first input is the slowest axis and therefore the highest bit of the node number, which is
  // why output j takes bit 3 - j. With these entries each channel comes out as it went in.
  for (int64_t node = 0; node < 16; ++node)
    for (int32_t j = 0; j < 4; ++j) c.At(node, j) = (node >> (3 - j)) & 1 ? 65535 : 0;
  c.desc.total_ink_limit = 300;
  for (int32_t& l : c.desc.ink_limit) l = 100;
  ASSERT_EQ(c.Create(CMM_STAGE_INK_LIMITS), CMM_OK);
  // 8-bit inputs of 199 leave the kernel as 199.
  EXPECT_EQ(RunRow<uint8_t>(c, {199, 199, 199, 199, 10, 20, 30, 40}, 4),
            (std::vector<uint8_t>{191, 191, 191, 191, 10, 20, 30, 40}));
  // A limit above 400 % or 100 %, or one that is negative, counts as those.
  c.desc.total_ink_limit = -1;
  c.desc.ink_limit[2] = 50;
  ASSERT_EQ(c.Create(CMM_STAGE_INK_LIMITS), CMM_OK);
  // The total no longer scales anything, as -1 counts as 400 %. The third channel is capped at 50
  // % of 255, cut to 127, in both pixels.
  EXPECT_EQ(RunRow<uint8_t>(c, {199, 199, 199, 199, 10, 20, 199, 40}, 4),
            (std::vector<uint8_t>{199, 199, 127, 199, 10, 20, 127, 40}));
}

TEST(CmmEngine, InkLimitsAndTheExtraSampleStepByThePixelStride) {
  // Five samples per CMYK pixel: the fifth of each belongs to nobody and
  // must stay as it was; no pixel takes a neighbour's channels.
  Clut c(CMM_CLUT_LINEAR, 4, 4, 2, 8, 8, 3);
  for (int64_t node = 0; node < 16; ++node)
    for (int32_t j = 0; j < 4; ++j) c.At(node, j) = (node >> (3 - j)) & 1 ? 65535 : 0;
  c.Format(3, 8, CMM_LAYOUT_CMYK, 5, 8, CMM_LAYOUT_CMYK, 5);
  c.desc.total_ink_limit = 300;
  for (int32_t& l : c.desc.ink_limit) l = 100;
  ASSERT_EQ(c.Create(CMM_STAGE_INK_LIMITS), CMM_OK);
  const std::vector<uint8_t> in = {199, 199, 199, 199, 9, 10, 20, 30, 40, 9, 255, 255, 0, 0, 9};
  // The fill of 77 marks the samples the run must not write. The input's fifth samples are 9, so a
  // 9 in the output would show that one had been copied.
  std::vector<uint8_t> out(15, 77);
  ASSERT_EQ(CmmRunStageRows(c.engine, 1, in.data(), out.data()), CMM_OK);
  EXPECT_EQ(out, (std::vector<uint8_t>{191, 191, 191, 191, 77, 10, 20, 30, 40, 77, 255, 255, 0, 0, 77}));

  // RGB with its extra sample at offset 0 (layout 2), five samples a pixel,
  // to RGB with the extra sample at offset 3 (layout 4): each pixel keeps
  // its own.
  Clut rgb(CMM_CLUT_LINEAR, 3, 3, 2, 16, 8, 3);
  for (int64_t node = 0; node < 8; ++node)
    for (int32_t j = 0; j < 3; ++j) rgb.At(node, j) = (node >> (2 - j)) & 1 ? 65535 : 0;
  // The input's extra sample is the first of five and the output's is the fourth, so pixel p moves
  // it from index 5p to 5p + 3. The fifth sample on each side is outside both layouts.
  rgb.Format(3, 16, 2, 5, 8, 4, 5);
  ASSERT_EQ(rgb.Create(), CMM_OK);
  const std::vector<uint16_t> src = {0xFF80, 0, 0, 0, 1, 0xFF7F, 0, 0, 0, 1, 0x1234, 0, 0, 0, 1};
  std::vector<uint8_t> dst(15, 77);
  ASSERT_EQ(CmmRunStageRows(rgb.engine, 1, src.data(), dst.data()), CMM_OK);
  // 0xFF80 + 128 is 0x10000, and a shift by 8 alone would give 256, which wraps to 0 in a byte;
  // 255 shows that the result is held at the top.
  EXPECT_EQ(dst[3], 255);
  EXPECT_EQ(dst[8], 255);  // (0xFF7F + 128) >> 8 is 255 too
  EXPECT_EQ(dst[13], 0x12);
  EXPECT_EQ(dst[4], 77);
  // From a layout without one, the extra sample is 0.
  rgb.Format(3, 16, CMM_LAYOUT_RGB, 5, 8, 4, 5);
  ASSERT_EQ(rgb.Create(), CMM_OK);
  // Filling with 77 again proves that the zeros below are written by the run and not left from
  // before.
  std::fill(dst.begin(), dst.end(), 77);
  ASSERT_EQ(CmmRunStageRows(rgb.engine, 1, src.data(), dst.data()), CMM_OK);
  EXPECT_EQ(dst[3], 0);
  EXPECT_EQ(dst[8], 0);
  EXPECT_EQ(dst[13], 0);
}

TEST(CmmEngine, ARowConvertsInPlaceIntoLargerPixels) {
  // RGB of three samples to CMYK of four in one buffer: rows from the
  // bottom, pixels from the right.
  Clut c(CMM_CLUT_TETRA, 3, 4, 3, 8, 8, 5);
  for (size_t k = 0; k < c.table.size(); ++k) c.table[k] = static_cast<int32_t>(k * 2417 % 65536);
  c.Format(5, 8, CMM_LAYOUT_RGB, 3, 8, CMM_LAYOUT_CMYK, 4);
  // Both sides use 20-byte rows, so each output row starts where its input row does. The 15 input
  // bytes leave room for the 20 output bytes.
  c.format.in.row_bytes = c.format.out.row_bytes = 20;
  ASSERT_EQ(c.Create(), CMM_OK);
  std::vector<uint8_t> rows(40);
  for (int r = 0; r < 2; ++r)
    for (int k = 0; k < 15; ++k) rows[r * 20 + k] = static_cast<uint8_t>(r * 90 + k * 17);
  std::vector<uint8_t> apart(40, 0);
  // The separate run comes first because the in-place run destroys the input. Going from the left,
  // pixel 0 would write bytes 0 to 3 and spoil byte 3, the first sample of pixel 1. From the
  // right, pixel p writes from byte 4p on, and the pixels still to be read end at 3p - 1.
  ASSERT_EQ(CmmRunStageRows(c.engine, 2, rows.data(), apart.data()), CMM_OK);
  ASSERT_EQ(CmmRunStageRows(c.engine, 2, rows.data(), rows.data()), CMM_OK);
  EXPECT_EQ(rows, apart);
}

TEST(CmmEngine, BigEndianRowsAreSwappedInTheEnginesOwnBuffer) {
  Clut c(CMM_CLUT_LINEAR, 3, 3, 2, 16, 16, 2);
  for (int64_t node = 0; node < 8; ++node)
    for (int32_t j = 0; j < 3; ++j) c.At(node, j) = (node >> (2 - j)) & 1 ? 65535 : 0;
  // Input words are given as a little-endian host sees big-endian bytes: 0x3412 stands for the
  // value 0x1234. The input belongs to the caller, so the swapped copy goes to a buffer of the
  // engine, and the comparison with kept proves the original is untouched.
  c.format.in.byte_order = CMM_BYTE_ORDER_BIG;
  ASSERT_EQ(c.Create(), CMM_OK);
  ASSERT_NE(c.engine->swap_buffer, nullptr);
  const std::vector<uint16_t> in = {0x3412, 0x7856, 0xBC9A, 0xFFFF, 0x0000, 0x0100};
  const std::vector<uint16_t> kept = in;
  EXPECT_EQ(RunRow<uint16_t>(c, in, 3), (std::vector<uint16_t>{0x1234, 0x5678, 0x9ABC, 0xFFFF, 0x0000, 0x0001}));
  EXPECT_EQ(in, kept);
  // Big-endian output is swapped in place after the kernel.
  c.format.in.byte_order = CMM_BYTE_ORDER_LITTLE;
  c.format.out.byte_order = CMM_BYTE_ORDER_BIG;
  ASSERT_EQ(c.Create(), CMM_OK);
  // Output memory may be written anyway, so no extra buffer is made when only the output is
  // big-endian.
  EXPECT_EQ(c.engine->swap_buffer, nullptr);
  EXPECT_EQ(RunRow<uint16_t>(c, {0x1234, 0x5678, 0x9ABC, 0xFFFF, 0, 1}, 3),
            (std::vector<uint16_t>{0x3412, 0x7856, 0xBC9A, 0xFFFF, 0, 0x0100}));
}

// ---- The noise word and the worked values ----------------------------------------------

TEST(CmmKernelValues, TheNoiseSequenceOfARow) {
  cmm_kernel::Noise noise{0, 0};
  // These values pin the exact sequence from a zero state. Next also takes the position i, so
  // changing the recurrence or the order of the calls shows up here.
  const int32_t unsigned_offsets[10] = {0, 128, 0, 128, 0, 128, 0, 130, 26, 214};
  for (uint32_t i = 0; i < 10; ++i) {
    const uint32_t w = noise.Next(i);
    EXPECT_EQ(cmm_kernel::NoiseUnsigned(w), unsigned_offsets[i]) << i;
  }
  // The full 32-bit state after ten steps catches a difference that the reduced offsets could
  // hide.
  EXPECT_EQ(noise.x, 2898273062u);
}

TEST(CmmKernelValues, WorkedExamplesOfEachFamily) {
  // One cell of two nodes per axis: entry 0 at the first node, 65535 (or
  // 255 in a byte table) everywhere else, and inputs whose fractions are the
  // samples themselves.
  struct Case {
    const char* what;
    uint32_t method;
    uint32_t element;
    int32_t ins, bits;
    std::vector<uint16_t> pixel;
    // Expected values for 16-bit and 8-bit output; -1 marks a combination that is not run.
    int32_t v16, v8;
  };
  // With 0 at one corner only, multilinear weights give 1 - (1 - a)(1 - b)(1 - c) of the top. For
  // 200, 100, 50 of 255 that is 1 - 55 * 155 * 205 / 255^3 = 0.8946, so 58628 of 65535 and 228 of
  // 255. The tetrahedral path leaves the zero corner along the largest fraction, so its result is
  // 200 / 255 of the top: 51400.
  const Case cases[] = {
      {"tetrahedral", CMM_CLUT_TETRA, CMM_ELEMENT_I32, 3, 8, {200, 100, 50}, 51400, 200},
      {"multilinear, 8-bit input", CMM_CLUT_LINEAR, CMM_ELEMENT_I32, 3, 8, {200, 100, 50}, 58628, 228},
      {"multilinear, 16-bit input", CMM_CLUT_LINEAR, CMM_ELEMENT_I32, 3, 16, {40000, 20000, 10000}, 50500, 196},
      {"multilinear, four inputs", CMM_CLUT_LINEAR, CMM_ELEMENT_I32, 4, 8, {200, 100, 50, 25}, 59305, 231},
      {"byte table, 16 bits", CMM_CLUT_LINEAR, CMM_ELEMENT_U8, 3, 16, {40000, 20000, 10000}, 50499, -1},
      {"byte table, 8 bits", CMM_CLUT_LINEAR, CMM_ELEMENT_U8, 3, 8, {200, 100, 50}, -1, 228},
  };
  for (const Case& k : cases) {
    for (int32_t out_bits : {16, 8}) {
      const int32_t expected = out_bits == 16 ? k.v16 : k.v8;
      // Byte tables are tried with equal input and output widths only, so their cases carry one
      // expected value each.
      if (expected < 0 || (k.element == CMM_ELEMENT_U8 && out_bits != k.bits)) continue;
      Clut c(k.method, k.ins, 3, 2, k.bits, out_bits, 1);
      c.desc.clut_params.element_type = k.element;
      if (k.element == CMM_ELEMENT_U8) {
        // Byte entries reach the top at 255, and their node positions are on the 8-bit scale as
        // well. The integer vector still supplies the entry count, but the description now points
        // at the bytes.
        c.bytes.assign(c.table.size(), 255);
        for (int j = 0; j < 3; ++j) c.bytes[j] = 0;
        c.desc.clut_params.table = c.bytes.data();
        c.desc.clut_params.position_bits = 8;
      } else {
        std::fill(c.table.begin(), c.table.end(), 65535);
        for (int j = 0; j < 3; ++j) c.At(0, j) = 0;
      }
      ASSERT_EQ(c.Create(), CMM_OK) << k.what;
      // The samples are narrowed for every case, but this copy is read only for 8-bit input, where
      // they all fit in a byte.
      std::vector<uint8_t> in8(k.pixel.begin(), k.pixel.end());
      std::vector<uint16_t> out(3);
      std::vector<uint8_t> out8(3);
      void* dst = out_bits == 16 ? static_cast<void*>(out.data()) : out8.data();
      const void* src = k.bits == 16 ? static_cast<const void*>(k.pixel.data()) : in8.data();
      ASSERT_EQ(CmmRunStageRows(c.engine, 1, src, dst), CMM_OK) << k.what;
      for (int j = 0; j < 3; ++j)
        EXPECT_EQ(out_bits == 16 ? out[j] : out8[j], expected) << k.what << ", " << out_bits << " bits";
    }
  }
}

TEST(CmmKernelValues, OneInputTablesClipEntriesBeforeReducing) {
  // Entries of 65535, 2770 (10.78 levels of 257), -300 and 70000: a negative
  // entry gives 0, not white, and 16-bit input truncates to 8 bits where
  // 8-bit input rounds to the nearest level.
  struct Case {
    int32_t in_bits, out_bits;
    std::vector<int32_t> expected;
  };
  // 2770 cut to its high byte is 10, since 2770 / 256 = 10.8, while rounding 2770 / 257 = 10.78
  // gives 11. An entry of 70000 is held at 65535 first; without that its low 16 bits, 4464, would
  // come out as a dark value.
  const Case cases[] = {
      {16, 8, {255, 10, 0, 255}},
      {8, 8, {255, 11, 0, 255}},
      {16, 16, {65535, 2770, 0, 65535}},
  };
  for (const Case& k : cases) {
    // A one-input table needs an entry for every code, 256 or 65536 of them. Sample 10 then reads
    // entry 10 directly, with no interpolation.
    Clut c(CMM_CLUT_LINEAR, 1, 1, 1 << k.in_bits, k.in_bits, k.out_bits, 4);
    c.table[10] = 65535, c.table[11] = 2770, c.table[12] = -300, c.table[13] = 70000;
    ASSERT_EQ(c.Create(), CMM_OK);
    const std::vector<uint16_t> in16 = {10, 11, 12, 13};
    const std::vector<uint8_t> in8 = {10, 11, 12, 13};
    std::vector<uint16_t> out16(4);
    std::vector<uint8_t> out8(4);
    ASSERT_EQ(CmmRunStageRows(c.engine, 1, k.in_bits == 16 ? static_cast<const void*>(in16.data()) : in8.data(),
                              k.out_bits == 16 ? static_cast<void*>(out16.data()) : out8.data()),
              CMM_OK);
    for (int p = 0; p < 4; ++p)
      EXPECT_EQ(k.out_bits == 16 ? out16[p] : out8[p], k.expected[p]) << k.in_bits << " to " << k.out_bits << ", " << p;
  }
}
