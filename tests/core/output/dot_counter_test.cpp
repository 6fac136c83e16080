/*
 * Checks the counting of printed dots in output rasters and the ink amounts worked out from those
 * counts. The row and band tests count random data twice, once through the counter and once pixel
 * by pixel in DirectCount, and compare the two. Counts are kept as plain bytes, eight per value
 * with the low byte first, and Decode turns them back into numbers. The fixture holds counts,
 * droplet sizes and amounts in a parameter store, which the ink amount functions reach through the
 * callbacks that Params bundles.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/output/dot_counter.h"
#include "core/params/param_ids.h"
#include "core/params/param_store.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Counts = std::vector<uint64_t>;

// Counts by looking at every pixel: set bits, or 2-bit pixels of value 1, 2, 3.
Counts DirectCount(const Bytes& row, int32_t bits) {
  // One count at 1 bit, three at 2 bits. Pixels of value 0 are not counted, so value v goes to
  // slot v - 1.
  Counts c(bits == 1 ? 1 : 3, 0);
  for (uint8_t b : row) {
    if (bits == 1) {
      for (int32_t i = 0; i < 8; ++i) c[0] += (b >> i) & 1;
    } else {
      for (int32_t i = 0; i < 4; ++i) {
        // The shifts run 6, 4, 2, 0, from the high pixel to the low one: 0xE4 is 11 10 01 00, one
        // pixel of each value, and counts as 1, 1, 1.
        int32_t v = (b >> (6 - 2 * i)) & 3;
        if (v) ++c[v - 1];
      }
    }
  }
  return c;
}

// Needs 8 * n readable bytes. Putting values together byte by byte makes the result independent of
// the buffer's alignment and the machine's byte order.
Counts Decode(const uint8_t* counts, size_t n) {
  Counts out(n);
  for (size_t i = 0; i < n; ++i) {
    uint64_t v = 0;
    for (int32_t b = 0; b < 8; ++b) v |= static_cast<uint64_t>(counts[8 * i + b]) << (8 * b);
    out[i] = v;
  }
  return out;
}

Bytes RandomBytes(std::mt19937* rng, size_t n) {
  Bytes b(n);
  // The standard does not allow uint8_t as the distribution's type, so values are drawn as int32_t
  // and narrowed.
  std::uniform_int_distribution<int32_t> byte(0, 255);
  for (uint8_t& v : b) v = static_cast<uint8_t>(byte(*rng));
  return b;
}

// Every order byte to page ink 0.
void MapAllToFirstInk(int32_t map[DotCountKernel::kChannelMapSize]) {
  for (int32_t i = 0; i < DotCountKernel::kChannelMapSize; ++i) map[i] = 0;
}

TEST(DotCounter, RowsCountLikeADirectCount) {
  struct Case {
    int32_t bits;
    Bytes row;
    Counts expected;
  } examples[] = {
      {1, {0xFF, 0x01}, {9}},
      {2, {0xE4}, {1, 1, 1}},
      {2, Bytes(200, 0xFF), {0, 0, 800}},  // longer than one packed run
      {2, Bytes(200, 0x55), {800, 0, 0}},
      {1, {}, {0}},
  };
  for (const Case& c : examples) {
    // The fixed examples drive a kernel directly; the random rows further down go through
    // DotCounter, which picks the kernel from the bit depth.
    std::unique_ptr<DotCountKernel> k;
    if (c.bits == 1)
      k.reset(new OneBitDotCountKernel);
    else
      k.reset(new TwoBitDotCountKernel);
    int32_t map[DotCountKernel::kChannelMapSize];
    MapAllToFirstInk(map);
    k->SetChannelMap(map, 1);
    k->BuildTable();
    uint8_t counts[24] = {};
    k->CountRow(counts, c.row.data(), 0, static_cast<int32_t>(c.row.size()));
    EXPECT_EQ(Decode(counts, c.expected.size()), c.expected);
  }

  std::mt19937 rng(7);
  for (int32_t bits : {1, 2}) {
    // 63, 64 and 65 test both sides of a 64-byte boundary, and the short and odd lengths leave a
    // remainder after any wider step.
    for (size_t length : {1u, 3u, 63u, 64u, 65u, 127u, 1000u}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, " << length << " bytes");
      Bytes row = RandomBytes(&rng, length);
      DotCounter counter;
      uint8_t counts[24] = {};
      int32_t map[DotCountKernel::kChannelMapSize];
      MapAllToFirstInk(map);
      ASSERT_EQ(counter.Setup(1, counts, bits, map, 1), KOLO_OK);
      // Both lines point at the same row, so the expected counts are doubled; a counter that
      // overwrote instead of adding would give half.
      const uint8_t* rows[] = {row.data(), row.data()};
      const uint8_t order[] = {0};
      ASSERT_EQ(counter.Count(rows, 1, 1, order, 2, static_cast<int32_t>(length), 0), KOLO_OK);
      Counts expected = DirectCount(row, bits);
      for (uint64_t& v : expected) v *= 2;
      EXPECT_EQ(Decode(counts, expected.size()), expected);
    }
  }
}

// Several inks in one band, reached through order bytes (up to 255) that the
// channel map sends to positions of the page's ink set.
TEST(DotCounter, InksOfABandGoToTheirPageInks) {
  std::mt19937 rng(11);
  for (int32_t bits : {1, 2}) {
    SCOPED_TRACE(bits);
    const int32_t inks = 4, lines = 5, line_bytes = 37, ink_offset = 40;
    const int32_t d = bits == 1 ? 1 : 3;
    // Each ink's line is 37 bytes in a slot of 40. The three bytes between hold random data as
    // well, so reading the whole slot would give wrong counts.
    Bytes band = RandomBytes(&rng, static_cast<size_t>(lines) * inks * ink_offset);
    const uint8_t order[] = {255, 7, 0, 128};
    // Order bytes 255, 7, 0 and 128 lead to page inks 2, 0, 3 and 1. No band ink keeps its own
    // position, so a counter that ignored the map would fail.
    int32_t map[DotCountKernel::kChannelMapSize] = {};
    map[255] = 2;
    map[7] = 0;
    map[0] = 3;
    map[128] = 1;
    std::vector<const uint8_t*> rows;
    // A row pointer marks the first ink of a line; ink i lies i * ink_offset bytes further on.
    for (int32_t k = 0; k < lines; ++k) rows.push_back(band.data() + k * inks * ink_offset);
    uint8_t counts[24 * 4] = {};
    DotCounter counter;
    ASSERT_EQ(counter.Setup(1, counts, bits, map, inks), KOLO_OK);
    ASSERT_EQ(counter.Count(rows.data(), 1, inks, order, lines, line_bytes, ink_offset), KOLO_OK);
    Counts expected(static_cast<size_t>(d) * inks, 0);
    for (int32_t i = 0; i < inks; ++i)
      for (int32_t k = 0; k < lines; ++k) {
        const uint8_t* p = rows[k] + i * ink_offset;
        Counts c = DirectCount(Bytes(p, p + line_bytes), bits);
        // Each page ink owns d neighbouring slots. Band ink 0 has order byte 255 and page ink 2,
        // so at 2 bits it fills slots 6 to 8.
        for (int32_t j = 0; j < d; ++j) expected[map[order[i]] * d + j] += c[j];
      }
    EXPECT_EQ(Decode(counts, expected.size()), expected);
  }
}

TEST(DotCounter, SetupAndCountRefuseWhatTheyCannotUse) {
  DotCounter counter;
  uint8_t counts[24] = {};
  int32_t map[DotCountKernel::kChannelMapSize] = {};
  const uint8_t* rows[] = {counts};
  const uint8_t order[] = {0};
  EXPECT_EQ(counter.Count(rows, 1, 1, order, 1, 1, 0), KOLO_ERR_INTERNAL);
  EXPECT_EQ(counter.Setup(1, nullptr, 1, map, 1), KOLO_ERR_PARAM);
  // A bit depth that has no kernel is reported as a memory error, not as a bad parameter.
  EXPECT_EQ(counter.Setup(1, counts, 3, map, 1), KOLO_ERR_MEMORY);
  EXPECT_EQ(counter.Setup(1, counts, 1, nullptr, 1), KOLO_ERR_PARAM);
  EXPECT_EQ(counter.Setup(1, counts, 1, map, 21), KOLO_ERR_PARAM);
  // After four refused calls to Setup the counter must still act as one that was never set up.
  EXPECT_EQ(counter.Count(rows, 1, 1, order, 1, 1, 0), KOLO_ERR_INTERNAL);
  ASSERT_EQ(counter.Setup(2, counts, 1, map, 1), KOLO_OK);
  EXPECT_EQ(counter.Mode(), 2);
  EXPECT_EQ(counter.Count(rows, 1, 21, order, 1, 1, 0), KOLO_ERR_PARAM);
  EXPECT_EQ(counter.Count(nullptr, 1, 1, order, 1, 1, 0), KOLO_ERR_PARAM);
  EXPECT_EQ(counter.Count(rows, 1, 1, order, -1, 1, 0), KOLO_ERR_PARAM);
  // Null pointers are accepted when every count is zero, whereas null rows with one line to count
  // are refused above.
  EXPECT_EQ(counter.Count(nullptr, 0, 0, nullptr, 0, 0, 0), KOLO_OK);
  // A map entry beyond the page's inks counts nowhere.
  map[0] = 5;
  ASSERT_EQ(counter.Setup(1, counts, 1, map, 1), KOLO_OK);
  uint8_t full[] = {0xFF};
  const uint8_t* full_rows[] = {full};
  EXPECT_EQ(counter.Count(full_rows, 1, 1, order, 1, 1, 0), KOLO_OK);
  EXPECT_EQ(Decode(counts, 3), (Counts{0, 0, 0}));
}

// The members are public because the spoil lambdas call Set and SetCounts through an InkAmountTest
// pointer, which protected access from the derived test classes would not permit.
class InkAmountTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_EQ(store_.SetupParamIDTable(), KOLO_OK);
    Declare(IDU08_J_DOT_COUNT_VALUE, kParamTypeByteArray);
    Declare(KRIDS32_J_INKAMOUNT_DATA, kParamTypeSint32Array);
    Declare(IDS32_H_PRT_BIT_P_COLOR, kParamTypeSint32);
    Declare(IDS32_H_OUT_INKSET_ALL, kParamTypeSint32Array);
    Declare(IDS32_PRT_INK_DROPLET_SIZE, kParamTypeSint32Array);
    Declare(param_id::kInkAmountModeCopy, kParamTypeSint32);
  }
  void Declare(int32_t id, PARAM_TYPE type) {
    ASSERT_EQ(store_.RegisterEntry(id, -1, type, kParamAccessReadWrite, nullptr), KOLO_OK);
    ASSERT_EQ(store_.SetCountChecks(id, 0, nullptr, 0, 1), KOLO_OK);
  }
  void Set(int32_t id, const std::vector<int32_t>& v) {
    ASSERT_EQ(store_.SetValue(id, v.data(), static_cast<int32_t>(v.size()), 0), KOLO_OK);
  }
  std::vector<int32_t> Ints(int32_t id) {
    int32_t n = 0;
    EXPECT_EQ(store_.GetCount(id, &n, 0), KOLO_OK);
    // A negative count would become a huge size when converted, so it is treated as empty.
    std::vector<int32_t> v(n > 0 ? n : 0);
    EXPECT_EQ(store_.GetValue(id, v.data(), &n, 0), KOLO_OK);
    return v;
  }
  // The stored count is in bytes, hence the division by 8. A null pointer gives an empty list,
  // which differs from a list of zeros.
  Counts StoredCounts() {
    void* p = nullptr;
    int32_t n = 0;
    EXPECT_EQ(store_.GetValuePointer(IDU08_J_DOT_COUNT_VALUE, &p, 0), KOLO_OK);
    EXPECT_EQ(store_.GetCount(IDU08_J_DOT_COUNT_VALUE, &n, 0), KOLO_OK);
    return p ? Decode(static_cast<uint8_t*>(p), static_cast<size_t>(n) / 8) : Counts{};
  }
  // The counts of the page's inks, written as the dot counter keeps them.
  void SetCounts(const Counts& counts) {
    Bytes b;
    // Low byte first, the exact reverse of Decode.
    for (uint64_t v : counts)
      for (int32_t i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    ASSERT_EQ(store_.SetValue(IDU08_J_DOT_COUNT_VALUE, b.data(), static_cast<int32_t>(b.size()), 0), KOLO_OK);
  }
  DotCountParams Params() { return {&store_, ParamGetValueFunc, ParamSetValueFunc}; }

  CParamStore store_;
  char message_[2048] = {};
};

// The band of an output stage: two inks, 70 lines (more than one slice of row
// pointers), 1 or 2 bits.
TEST_F(InkAmountTest, PageCountsFromBandRasters) {
  std::mt19937 rng(3);
  for (int32_t bits : {1, 2}) {
    SCOPED_TRACE(bits);
    Set(IDS32_H_PRT_BIT_P_COLOR, {bits});
    Set(param_id::kInkAmountModeCopy, {1});
    const int32_t page_inks[] = {201, 202, 203};
    const int32_t codes[] = {203, 201};
    // Order byte 9 stands for code 203, page ink 2, and 4 for code 201, page ink 0. Ink 202 is not
    // in the band, so its counts must stay 0.
    const uint8_t order[] = {9, 4};
    DotCounter counter;
    ASSERT_EQ(InitDotCount(&counter, Params(), page_inks, 3, 2, codes, order, message_, 2048), KOLO_OK);
    const int32_t d = bits == 1 ? 1 : 3;
    // InitDotCount has to size and clear the counts itself: on the second pass the store still
    // holds those of the 1-bit pass.
    EXPECT_EQ(StoredCounts(), Counts(static_cast<size_t>(3 * d), 0));
    EXPECT_EQ(counter.Mode(), 1);

    const int32_t lines = 70, line_bytes = 30;
    Bytes band = RandomBytes(&rng, static_cast<size_t>(lines) * 2 * line_bytes);
    HTIF_DO_OUTPUT raster = {};
    raster.outputData = band.data();
    raster.outputLineNum = lines;
    raster.outputHeadNum = 1;
    // The line size covers both inks, 60 bytes for two of 30. Each ink has its own plane of 70 *
    // 30 = 2100 bytes, and inkOffset leads from one plane to the next.
    raster.outputLineSize = 2 * line_bytes;
    raster.inkNum = 2;
    raster.inkOffset = lines * line_bytes;  // one plane per ink
    ASSERT_EQ(CountDots(&counter, &raster, 1, order), KOLO_OK);
    ASSERT_EQ(CountDots(&counter, &raster, 1, order), KOLO_OK);  // counts add up over bands

    Counts expected(static_cast<size_t>(3 * d), 0);
    for (int32_t k = 0; k < lines; ++k)
      for (int32_t i = 0; i < 2; ++i) {
        const uint8_t* p = band.data() + i * lines * line_bytes + k * line_bytes;
        Counts c = DirectCount(Bytes(p, p + line_bytes), bits);
        int32_t page_ink = i == 0 ? 2 : 0;
        // The factor 2 stands for the two CountDots calls on the same band.
        for (int32_t j = 0; j < d; ++j) expected[page_ink * d + j] += 2 * c[j];
      }
    EXPECT_EQ(StoredCounts(), expected);
  }
  DotCounter counter;
  const int32_t page_inks[] = {201};
  // The array has one entry, so the count of 21 must be refused before the codes are read.
  EXPECT_EQ(InitDotCount(&counter, Params(), page_inks, 21, 0, nullptr, nullptr, message_, 2048), KOLO_ERR_PARAM);
  EXPECT_STREQ(message_, "dotcount initialize error\n");
}

TEST_F(InkAmountTest, AmountsFromCountsAndDropletSizes) {
  // For each ink, y is the sum of dots times droplet size, divided by 10^7, and (y + 5) / 10 is
  // added. An ink with dots but y = 0 is raised to 10: in "many dots" the 7 dots of size 5 still
  // add 1, while an ink without dots adds nothing. In "thinned", 25000000 * 4 * 10 / 10^7 = 100,
  // and (100 + 5) / 10 gives 10.
  struct Case {
    const char* name;
    int32_t bits;
    int32_t skip;
    Counts counts;        // per page ink, 1 or 3 each
    std::vector<int32_t> droplets;
    std::vector<int32_t> expected;  // added to zeros
  } cases[] = {
      // 1 dot of size 1: y = 0, raised to 10, adds 1.
      {"one small dot", 1, 0, {1, 0, 0}, {1, 1, 1}, {1, 0, 0}},
      // 10^8 dots of 3: y = 30, (30 + 5) / 10 = 3. Ink 203 is not printed.
      {"many dots", 1, 0, {100000000, 7, 0}, {3, 5, 9}, {3, 1, 0}},
      // Thinning by 2: each counted dot stands for 4.
      {"thinned", 1, 1, {25000000, 0, 0}, {10, 1, 1}, {10, 0, 0}},
      // 2 bits: the first droplet size belongs to value 3.
      {"dot sizes", 2, 0, {1000000, 2000000, 3000000, 0, 0, 0, 0, 0, 0}, {40, 20, 10, 1, 1, 1, 1, 1, 1},
       {2, 0, 0}},  // (40 * 3e6 + 20 * 2e6 + 10 * 1e6) / 1e7 = 17
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The page prints 201, 202, 203; the output set orders them otherwise
    // and has an ink the page lacks.
    const int32_t page_inks[] = {201, 202, 203};
    Set(IDS32_H_OUT_INKSET_ALL, {202, 201, 203});
    std::vector<int32_t> droplets(c.droplets);
    // Droplets follow the output set's order: swap the first two inks.
    const int32_t d = c.bits == 1 ? 1 : 3;
    // At 2 bits the three sizes of an ink move together: slots 0 to 2 change places with slots 3
    // to 5.
    for (int32_t j = 0; j < d; ++j) std::swap(droplets[j], droplets[d + j]);
    Set(IDS32_PRT_INK_DROPLET_SIZE, droplets);
    Set(IDS32_H_PRT_BIT_P_COLOR, {c.bits});
    Set(KRIDS32_J_INKAMOUNT_DATA, {0, 0, 0});
    SetCounts(c.counts);
    ASSERT_EQ(AddInkAmount(Params(), page_inks, 3, c.skip, message_, 2048), KOLO_OK);
    EXPECT_EQ(Ints(KRIDS32_J_INKAMOUNT_DATA), c.expected);
  }
  // An ink whose code is not in the output set keeps 0.
  Set(IDS32_H_OUT_INKSET_ALL, {201});
  Set(IDS32_PRT_INK_DROPLET_SIZE, {1});
  Set(IDS32_H_PRT_BIT_P_COLOR, {1});
  // Starting from 5 shows that amounts are added: ink 201 has one dot, its y of 0 is raised to 10
  // and it goes to 6, while 299 gains nothing and stays at 5.
  Set(KRIDS32_J_INKAMOUNT_DATA, {5, 5});
  SetCounts({1, 1});
  const int32_t two[] = {201, 299};
  ASSERT_EQ(AddInkAmount(Params(), two, 2, 0, message_, 2048), KOLO_OK);
  EXPECT_EQ(Ints(KRIDS32_J_INKAMOUNT_DATA), (std::vector<int32_t>{6, 5}));
}

TEST_F(InkAmountTest, MissingOrInconsistentValuesAreReported) {
  const int32_t page_inks[] = {201, 202};
  struct Case {
    const char* name;
    std::function<void(InkAmountTest*)> spoil;
    // The number in brackets is what was found: 6 droplet sizes where two inks at 1 bit need 2, or
    // 8 count bytes where two inks need 16.
    const char* message;
  } cases[] = {
      {"no amounts", [](InkAmountTest* t) { t->Set(KRIDS32_J_INKAMOUNT_DATA, {}); },
       "KRIDS32_J_INKAMOUNT_DATA pointer error.\n"},
      {"too few amounts", [](InkAmountTest* t) { t->Set(KRIDS32_J_INKAMOUNT_DATA, {0}); },
       "KRIDS32_J_INKAMOUNT_DATA data size error(1).\n"},
      {"bits of 3", [](InkAmountTest* t) { t->Set(IDS32_H_PRT_BIT_P_COLOR, {3}); }, "Not suppoer bit_per_pixel(3).\n"},
      {"no output ink set", [](InkAmountTest* t) { t->Set(IDS32_H_OUT_INKSET_ALL, {}); },
       "IDS32_H_OUT_INKSET_ALL pointer error.\n"},
      {"no droplet sizes", [](InkAmountTest* t) { t->Set(IDS32_PRT_INK_DROPLET_SIZE, {}); },
       "IDS32_PRT_INK_DROPLET_SIZE pointer error.\n"},
      {"droplets for 2 bits", [](InkAmountTest* t) { t->Set(IDS32_PRT_INK_DROPLET_SIZE, {1, 1, 1, 1, 1, 1}); },
       "droplet_size_num error (6).\n"},
      {"no counts", [](InkAmountTest* t) { t->SetCounts({}); }, "IDU08_J_DOT_COUNT_VALUE pointer error.\n"},
      {"counts of one ink", [](InkAmountTest* t) { t->SetCounts({1}); },
       "IDU08_J_DOT_COUNT_VALUE data size error(8).\n"},
  };
  // Each pass restores a complete set of values before spoil damages one of them, so the message
  // can only come from that damage.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set(IDS32_H_OUT_INKSET_ALL, {201, 202});
    Set(IDS32_PRT_INK_DROPLET_SIZE, {1, 1});
    Set(IDS32_H_PRT_BIT_P_COLOR, {1});
    Set(KRIDS32_J_INKAMOUNT_DATA, {0, 0});
    SetCounts({1, 1});
    c.spoil(this);
    // Clears the text of the case before, so a mismatch never shows a stale message.
    message_[0] = '\0';
    EXPECT_EQ(AddInkAmount(Params(), page_inks, 2, 0, message_, 2048), KOLO_ERR_INTERNAL);
    EXPECT_STREQ(message_, c.message);
  }
  // No bits value at all.
  CParamStore bare;
  ASSERT_EQ(bare.SetupParamIDTable(), KOLO_OK);
  // The ink set, droplet sizes and counts are absent as well, so the expected message also shows
  // that the bits are looked at before them.
  ASSERT_EQ(bare.RegisterEntry(KRIDS32_J_INKAMOUNT_DATA, -1, kParamTypeSint32Array, 0, nullptr), KOLO_OK);
  const int32_t zeros[] = {0, 0};
  ASSERT_EQ(bare.SetValue(KRIDS32_J_INKAMOUNT_DATA, zeros, 2, 0), KOLO_OK);
  EXPECT_EQ(AddInkAmount({&bare, ParamGetValueFunc, ParamSetValueFunc}, page_inks, 2, 0, message_, 2048),
            KOLO_ERR_INTERNAL);
  EXPECT_STREQ(message_, "IDS32_H_PRT_BIT_P_COLOR pointer error.\n");
}

// Amounts survive only with true and a third argument of 1. With 2 or 0 they become one zero per
// ink, and with false the value is emptied whatever the ink count.
TEST_F(InkAmountTest, AmountsResetAtPageStartUnlessABannerJobAccumulates) {
  Set(KRIDS32_J_INKAMOUNT_DATA, {4, 5});
  EXPECT_EQ(ResetInkAmount(Params(), true, 1, 2), KOLO_OK);
  EXPECT_EQ(Ints(KRIDS32_J_INKAMOUNT_DATA), (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(ResetInkAmount(Params(), true, 2, 3), KOLO_OK);
  EXPECT_EQ(Ints(KRIDS32_J_INKAMOUNT_DATA), (std::vector<int32_t>{0, 0, 0}));
  // Set to non-zero values again, because the zeros left by the last call would hide a reset that
  // did nothing.
  Set(KRIDS32_J_INKAMOUNT_DATA, {4, 5, 6});
  EXPECT_EQ(ResetInkAmount(Params(), true, 0, 3), KOLO_OK);
  EXPECT_EQ(Ints(KRIDS32_J_INKAMOUNT_DATA), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(ResetInkAmount(Params(), false, 0, 3), KOLO_OK);
  EXPECT_TRUE(Ints(KRIDS32_J_INKAMOUNT_DATA).empty());
}

}  // namespace
