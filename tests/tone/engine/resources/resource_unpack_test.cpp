#include "tone/engine/resources/resource_unpack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/tone/engine/engine_host.h"
#include "tone/ctab/packed_table.h"
#include "tone/engine/base/engine_pool.h"
#include "tools/resgen/packed_encoder.h"
#include "tools/resgen/s4_engine_ids.h"
#include "tools/writers/color_res_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using engine_test::EngineHost;

class UnpackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_ = Pool_Create(host_.Services().allocate, host_.Services().free);
    ASSERT_EQ(Decoder_CreateWork(&work_, pool_), 0);
  }
  void TearDown() override {
    EngineHost::FailAllocationsAfter(-1);
    Pool_Destroy(pool_);
  }

  // Unpacks; the result code, and the bytes on success.
  int32_t Unpack(const Bytes& block, Bytes* out) {
    const uint8_t* data = nullptr;
    int32_t size = -1;
    int32_t r = Resource_Unpack(work_, block.data(), static_cast<int32_t>(block.size()), &data, &size, pool_);
    if (r == 0 && out) out->assign(data, data + size);
    return r;
  }

  EngineHost host_;
  QCE_POOL* pool_ = nullptr;
  QCE_DECODER_WORK* work_ = nullptr;
};

// A stream written by hand with the code every stream starts with: symbols
// 0-119 in 8 bits (codes 0-119), 120-391 in 9 bits (codes 240-511).
class HandStream {
 public:
  HandStream& Symbol(int32_t s) { return s < 120 ? Bits(static_cast<uint32_t>(s), 8) : Bits(240u + (s - 120), 9); }
  // A match symbol of distance code d and length code c.
  HandStream& Match(int32_t d, int32_t c) { return Symbol(257 + d * 9 + c); }
  HandStream& Bits(uint32_t v, int32_t n) {
    for (int32_t i = n - 1; i >= 0; --i) bits_.push_back((v >> i) & 1);
    return *this;
  }
  // The whole packed block for `unpacked` bytes.
  Bytes Block(uint32_t unpacked, uint8_t byte7 = 0xB9) const {
    Bytes stream;
    for (size_t i = 0; i < bits_.size(); i += 8) {
      uint8_t b = 0;
      for (size_t k = 0; k < 8; ++k) b = static_cast<uint8_t>(b << 1 | (i + k < bits_.size() ? bits_[i + k] : 0));
      stream.push_back(b);
    }
    Bytes block(kPackSignature, kPackSignature + 8);
    block[7] = byte7;
    Put32(block, static_cast<uint32_t>(stream.size() + 4));
    Put32(block, unpacked);
    block.insert(block.end(), stream.begin(), stream.end());
    return block;
  }
  static void Put32(Bytes& b, uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
  }

 private:
  std::vector<int> bits_;
};

TEST_F(UnpackTest, InitialCodeGivesEightAndNineBitCodesInSymbolOrder) {
  for (int32_t& f : work_->freq) f = 1;
  Decoder_BuildCode(work_, kPackSymbols);
  for (int32_t s = 0; s < kPackSymbols; ++s) {
    EXPECT_EQ(work_->order[s], s);
    EXPECT_EQ(work_->length[s], s < 120 ? 8 : 9) << s;
  }
  EXPECT_EQ(work_->prefix[0], 0);
  EXPECT_EQ(work_->prefix[119 << 4], 119);
  EXPECT_EQ(work_->prefix[(119 << 4) + 15], 119);
  EXPECT_EQ(work_->prefix[240 << 3], 120);
  EXPECT_EQ(work_->prefix[4095], 391);
  EXPECT_EQ(work_->counter, kPackSymbols);
  for (int32_t f : work_->freq) EXPECT_EQ(f, 1);
}

TEST_F(UnpackTest, SkewedFrequenciesStayWithinTwelveBitsAndFillThePrefixTable) {
  // Fibonacci frequencies make the deepest Huffman tree (codes of 20 bits
  // and more before the limit).
  int32_t a = 1, b = 1;
  for (int32_t s = 0; s < kPackSymbols; ++s) {
    work_->freq[s] = s < 20 ? b : 1;
    if (s < 20) {
      int32_t c = a + b;
      a = b;
      b = c;
    }
  }
  Decoder_BuildCode(work_, kPackSymbols);
  double kraft = 0;
  for (int32_t s = 0; s < kPackSymbols; ++s) {
    ASSERT_GE(work_->length[s], 1);
    ASSERT_LE(work_->length[s], kPackCodeBits);
    kraft += 1.0 / (1 << work_->length[s]);
  }
  EXPECT_DOUBLE_EQ(kraft, 1.0);
  for (int32_t e = 0; e < (1 << kPackCodeBits); ++e) {
    const int32_t s = work_->prefix[e];
    ASSERT_TRUE(s >= 0 && s < kPackSymbols);
  }
}

TEST_F(UnpackTest, RoundTripsOfGeneratedData) {
  std::mt19937 rng(7);
  auto random = [&](size_t n) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
  };
  Bytes far = random(40000);
  far.insert(far.end(), far.begin(), far.begin() + 20000);  // repeats beyond the window
  Bytes text;
  const std::string words = "cyan magenta yellow black light-cyan light-magenta ";
  while (text.size() < 70000) text.insert(text.end(), words.begin(), words.end() - static_cast<long>(text.size() % 7));
  Bytes gradient;
  for (int i = 0; i < 50000; ++i) gradient.push_back(static_cast<uint8_t>((i / 3) ^ (i >> 9)));
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"one byte", {42}},
      {"zeros", Bytes(100000, 0)},
      {"random", random(120000)},
      {"far repeats", far},
      {"text", text},
      {"gradient", gradient},
      {"run at the end", [] { Bytes b(5000, 1); b.resize(5300, 9); return b; }()},
  };
  for (const auto& c : cases) {
    const Bytes packed = resgen::PackResource(c.second);
    Bytes out;
    ASSERT_EQ(Unpack(packed, &out), 0) << c.first;
    EXPECT_EQ(out, c.second) << c.first;
  }
}

TEST_F(UnpackTest, EmptyResourceIsAnEmptyBlock) {
  Bytes out = {1};
  ASSERT_EQ(Unpack(resgen::PackResource({}), &out), 0);
  EXPECT_TRUE(out.empty());
  uint8_t stream[4] = {};
  uint8_t dest[1];
  EXPECT_EQ(Resource_Decompress(stream, 4, dest, 0, work_), 4u);  // count 0: the stream length
  EXPECT_EQ(Resource_Decompress(stream, 3, dest, 0, work_), 0u);  // no room for the count
}

TEST_F(UnpackTest, SignatureDecidesWhetherABlockIsPacked) {
  const Bytes plain = {'a', 'b', 'c', 'd'};
  for (uint8_t byte7 : {uint8_t{0xB9}, uint8_t{0xBA}, uint8_t{0xBB}}) {
    Bytes block = resgen::PackResource(plain);
    block[7] = byte7;
    const uint8_t* data = nullptr;
    int32_t size = 0;
    int32_t r = Resource_Unpack(work_, block.data(), static_cast<int32_t>(block.size()), &data, &size, pool_);
    if (byte7 == 0xBB) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(data, block.data());  // handed out unchanged
      EXPECT_EQ(size, static_cast<int32_t>(block.size()));
    } else if (byte7 == 0xB9) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(Bytes(data, data + size), plain);
    } else {
      EXPECT_EQ(r, kUnpackErrNoTable);  // transposed, but no colour table in it
    }
  }
  // Too short to carry the signature: not packed.
  const Bytes tiny = {0x7A, 0xCF};
  Bytes out;
  EXPECT_EQ(Unpack(tiny, &out), 0);
  EXPECT_EQ(out, tiny);
}

TEST_F(UnpackTest, HandWrittenStreams) {
  struct Case {
    const char* name;
    Bytes block;
    int32_t result;
    Bytes expected;
  };
  const Case cases[] = {
      // A match first copies zeros from the fresh window.
      {"match first", HandStream().Match(1, 1).Block(3), 0, {0, 0, 0}},
      // Length 4 + 3 = 7, + 2 = 9 bytes wanted, 4 left: stops at U.
      {"match past U", HandStream().Symbol('A').Match(1, 3).Bits(3, 2).Block(5), 0, Bytes(5, 'A')},
      // Distance code 0 and length code 0 repeat the previous distance and length.
      {"repeat codes", HandStream().Symbol('x').Symbol('y').Match(2, 1).Bits(0, 1).Match(0, 0).Block(8), 0,
       {'x', 'y', 'x', 'y', 'x', 'y', 'x', 'y'}},
      {"end code", HandStream().Symbol('A').Symbol(256).Block(5), kUnpackErrRefused, {}},
      // Bits missing at the end read as zeros: literal 0.
      {"short stream", HandStream().Symbol('A').Block(3), 0, {'A', 0, 0}},
  };
  for (const Case& c : cases) {
    Bytes out;
    EXPECT_EQ(Unpack(c.block, &out), c.result) << c.name;
    if (c.result == 0) {
      EXPECT_EQ(out, c.expected) << c.name;
    }
  }
}

TEST_F(UnpackTest, BlockHeaderLimits) {
  Bytes block = resgen::PackResource(Bytes(1000, 5));
  // A packed length beyond the block is read only up to the block's end.
  Bytes longer = block;
  longer[8] = longer[9] = longer[10] = 0xFF;
  Bytes out;
  EXPECT_EQ(Unpack(longer, &out), 0);
  EXPECT_EQ(out, Bytes(1000, 5));
  // An unpacked length above the cap is refused before any allocation.
  Bytes huge = HandStream().Block(static_cast<uint32_t>(kPackMaxUnpacked + 1));
  const int64_t live = EngineHost::LiveBlocks();
  EXPECT_EQ(Unpack(huge, nullptr), kUnpackErrRefused);
  EXPECT_EQ(EngineHost::LiveBlocks(), live);
  // A signature with no room for the lengths.
  Bytes cut(block.begin(), block.begin() + 12);
  EXPECT_EQ(Unpack(cut, nullptr), kUnpackErrRefused);
  // No memory for the unpacked block.
  EngineHost::FailAllocationsAfter(0);
  EXPECT_EQ(Unpack(block, nullptr), kUnpackErrNoMemory);
}

TEST_F(UnpackTest, NullArguments) {
  const uint8_t* data = nullptr;
  int32_t size = 0;
  const uint8_t byte = 0;
  EXPECT_EQ(Resource_Unpack(nullptr, &byte, 1, &data, &size, pool_), kUnpackErrRefused);
  EXPECT_EQ(Resource_Unpack(work_, nullptr, 1, &data, &size, pool_), kUnpackErrRefused);
  EXPECT_EQ(Resource_Unpack(work_, &byte, 1, nullptr, &size, pool_), kUnpackErrRefused);
  EXPECT_EQ(Resource_Unpack(work_, &byte, 1, &data, &size, nullptr), kUnpackErrRefused);
  EXPECT_EQ(Decoder_CreateWork(nullptr, pool_), kUnpackErrNull);
  QCE_DECODER_WORK* w = nullptr;
  EXPECT_EQ(Decoder_CreateWork(&w, nullptr), kUnpackErrNull);
  EXPECT_EQ(Decoder_FreeWork(nullptr, pool_), kUnpackErrNull);
  EngineHost::FailAllocationsAfter(0);
  EXPECT_EQ(Decoder_CreateWork(&w, pool_), kUnpackErrNoMemory);
}

TEST_F(UnpackTest, PutByteStopsAtTheOutputEnd) {
  uint8_t out[2] = {};
  work_->out_pos = out;
  work_->out_end = out + 2;
  EXPECT_EQ(Decoder_PutByte(work_, 1), 1);
  EXPECT_EQ(Decoder_PutByte(work_, 2), 1);
  EXPECT_EQ(Decoder_PutByte(work_, 3), 0);
  EXPECT_EQ(out[1], 2);
}

// A colour resource with a 3 x 3 x 3 table of two channels.
Bytes SmallColorResource() {
  colorres::Clut clut;
  clut.codes = {1, 2};
  clut.nodes = {0, 128, 255};
  for (int i = 0; i < 27; ++i) {
    clut.table.push_back(static_cast<uint8_t>(i));
    clut.table.push_back(static_cast<uint8_t>(100 + i));
  }
  return colorres::Builder().Add(colorres::GamaChunk(100)).Add(colorres::ClutChunk(clut)).Build();
}

TEST_F(UnpackTest, TransposedColorTableComesBackInPointOrder) {
  const Bytes plain = SmallColorResource();
  const Bytes packed = resgen::PackColorResourceTransposed(plain);
  EXPECT_EQ(packed[7], kPackTransposedByte7);
  Bytes out;
  ASSERT_EQ(Unpack(packed, &out), 0);
  EXPECT_EQ(out, plain);
}

// The colour-table packer writes what the engine's decoder reads: colour
// tables made planar (signature BA) and any other data (B9).
TEST_F(UnpackTest, TheColourTablePackersOutputUnpacks) {
  Bytes text;
  for (int i = 0; i < 3000; ++i) text.push_back(static_cast<uint8_t>("abcabd"[i % 6] + i / 500));
  const struct {
    const char* what;
    Bytes plain;
    uint8_t byte7;
  } cases[] = {
      {"small table", SmallColorResource(), kPackTransposedByte7},
      {"sample printer's table", resgen::S4ColorResource(resgen::kS4DefaultCmykProfile), kPackTransposedByte7},
      {"other data", text, 0xB9},
  };
  for (const auto& c : cases) {
    CByteBuffer packed;
    ASSERT_EQ(PackTable(c.plain.data(), static_cast<uint32_t>(c.plain.size()), packed), 0) << c.what;
    ASSERT_GT(packed.Length(), 12u) << c.what;
    EXPECT_EQ(packed.Data()[7], c.byte7) << c.what;
    Bytes out;
    ASSERT_EQ(Unpack(Bytes(packed.Data(), packed.Data() + packed.Length()), &out), 0) << c.what;
    EXPECT_EQ(out, c.plain) << c.what;
  }
}

TEST_F(UnpackTest, UntransposeOfTheOlderLayout) {
  Bytes data(76, 0);
  data[0] = 'K';
  data[1] = 'R';
  data[14] = ' ';
  data[15] = '1';
  data[72] = 2;
  data[73] = 1;
  data[74] = 2;
  data[75] = 3;                    // 4 points of 3 channels
  data.insert(data.end(), 5, 0);   // the three grid lists (2 + 1 + 2)
  const Bytes channel_major = {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23};
  data.insert(data.end(), channel_major.begin(), channel_major.end());
  ASSERT_EQ(Clut_Untranspose(data.data(), static_cast<int32_t>(data.size()), pool_), 0);
  const Bytes point_major = {0, 10, 20, 1, 11, 21, 2, 12, 22, 3, 13, 23};
  EXPECT_EQ(Bytes(data.end() - 12, data.end()), point_major);
}

TEST_F(UnpackTest, UntransposeRefusals) {
  const Bytes good = SmallColorResource();
  auto refused = [&](Bytes data) {
    const Bytes before = data;
    int32_t r = Clut_Untranspose(data.data(), static_cast<int32_t>(data.size()), pool_);
    EXPECT_EQ(data, before);
    return r;
  };
  Bytes no_magic = good;
  no_magic[0] = 'X';
  EXPECT_EQ(refused(no_magic), kUnpackErrNoTable);
  Bytes old_version = good;
  old_version[15] = '4';
  EXPECT_EQ(refused(old_version), kUnpackErrNoTable);
  // The grid's size fits the data but it starts too late to end inside it.
  Bytes cut(good.begin(), good.end() - 1);
  EXPECT_EQ(refused(cut), kUnpackErrNoTable);
  // A directory offset past the end.
  Bytes far_chunk = good;
  far_chunk[36] = far_chunk[37] = 0xFF;  // the second entry is the clut
  EXPECT_EQ(refused(far_chunk), kUnpackErrNoTable);
  Bytes none = colorres::Builder().Add(colorres::GamaChunk(100)).Build();
  EXPECT_EQ(refused(none), kUnpackErrNoTable);
  EXPECT_EQ(Clut_Untranspose(nullptr, 10, pool_), kUnpackErrNoTable);
  Bytes copy = good;
  EXPECT_EQ(Clut_Untranspose(copy.data(), 0, pool_), kUnpackErrNoTable);
}

}  // namespace
