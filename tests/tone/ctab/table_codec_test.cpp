// The table codec: the stream format, the adaptive code's rebuilds, and
// decoding within both buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tone/ctab/packed_table.h"
#include "tone/ctab/table_codec.h"

namespace {

using Bytes = std::vector<uint8_t>;

// PackBytes answers the length of what it packed, so the buffer starts at the capacity and is cut
// to the result. A capacity of 0 asks for twice the data plus 64 bytes, for example 70 for "abc".
Bytes Pack(const Bytes& data, uint32_t capacity = 0) {
  if (capacity == 0) capacity = static_cast<uint32_t>(data.size()) * 2 + 64;
  Bytes out(capacity);
  const uint8_t none = 0;  // empty data still needs a pointer
  out.resize(PackBytes(data.empty() ? &none : data.data(), static_cast<uint32_t>(data.size()), out.data(), capacity));
  return out;
}

// The context lives as long as the scope, so a test that returns early from an ASSERT still frees
// it. Both result codes are checked.
struct Context {
  Context() { EXPECT_EQ(CreateDecoderContext(&context), 0); }
  ~Context() { EXPECT_EQ(FreeDecoderContext(context), 0); }
  CDecoderContext* context = nullptr;
};

// 0 on failure, otherwise the decoded bytes in *out.
uint32_t Decode(const Bytes& stream, uint32_t capacity, Bytes* out) {
  // A fresh context per call keeps one decode from leaning on what an earlier one left behind.
  Context c;
  out->assign(capacity, 0xCC);
  out->push_back(0xEE);  // a guard byte behind the capacity
  const uint32_t n = DecodeStream(c.context, stream.data(), static_cast<uint32_t>(stream.size()), out->data(), capacity);
  EXPECT_EQ(out->back(), 0xEE);
  // For N = 0 the answer is the stream length, so this grows the vector and the bytes in *out mean
  // nothing.
  out->resize(n);
  return n;
}

Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Bytes of a simple generator: repeats at many distances, literals between.
Bytes Mixed(size_t n, uint32_t seed) {
  Bytes out;
  while (out.size() < n) {
    seed = seed * 1103515245u + 12345u;
    const uint32_t r = seed >> 16;
    // The first 301 bytes are literals. After that, three of the four values of r & 3 copy and the
    // fourth adds a literal.
    if (out.size() > 300 && (r & 3) != 0) {
      // The distance runs from 1 to the current size at most, so the source never falls before the
      // start. When it is smaller than the length, the copy goes on to read bytes it has just
      // appended.
      const size_t distance = 1 + r % std::min<size_t>(out.size(), 20000);
      const size_t length = 3 + (r >> 4) % 40;
      for (size_t k = 0; k < length && out.size() < n; ++k) out.push_back(out[out.size() - distance]);
    } else {
      out.push_back(static_cast<uint8_t>(r));
    }
  }
  return out;
}

// A block in the packed form around a stream.
Bytes Packed(const Bytes& stream, uint8_t last = 0xB9) {
  // The signature takes bytes 0 to 7, the stream length bytes 8 to 11 with the low byte first, and
  // the stream starts at 12. UnpackBytesStaysWithinTheBlock patches these offsets directly.
  Bytes block(kPackedTableSignature, kPackedTableSignature + 8);
  block[7] = last;
  for (int i = 0; i < 4; ++i) block.push_back(static_cast<uint8_t>(stream.size() >> (8 * i)));
  block.insert(block.end(), stream.begin(), stream.end());
  return block;
}

}  // namespace

TEST(TableCodec, KnownStreams) {
  EXPECT_EQ(Pack(FromText("abc")), (Bytes{0x03, 0, 0, 0, 0x61, 0x62, 0x63}));
  // Three literals, then symbol 278 with raw bits 1 and 11: 9 bytes at
  // distance 3.
  const Bytes stream = Pack(FromText("abcabcabcabc"));
  // 0x0C is the decoded length, 12. C7 70 is 110001110 for symbol 278, then the raw bits 1 and 11,
  // then four zero bits that fill the byte.
  EXPECT_EQ(stream, (Bytes{0x0C, 0, 0, 0, 0x61, 0x62, 0x63, 0xC7, 0x70}));
  Bytes out;
  EXPECT_EQ(Decode(stream, 12, &out), 12u);
  EXPECT_EQ(out, FromText("abcabcabcabc"));
}

TEST(TableCodec, RoundTrips) {
  struct Case {
    const char* what;
    Bytes data;
  } cases[] = {
      {"empty", {}},
      {"one byte", {7}},
      {"two bytes", {7, 8}},
      {"a run", Bytes(5000, 0x42)},
      // Far repeats: past the window's reach they become literals or nearer
      // matches.
      {"beyond the window", Mixed(70000, 1)},
      // Tens of thousands of symbols: the code is rebuilt many times, so a
      // decoder one symbol off fails.
      {"many rebuilds", Mixed(200000, 7)},
  };
  for (const Case& c : cases) {
    const Bytes stream = Pack(c.data);
    ASSERT_GE(stream.size(), 4u) << c.what;
    Bytes out;
    const uint32_t n = static_cast<uint32_t>(c.data.size());
    const uint32_t decoded = Decode(stream, n, &out);
    // Decode answers 0 for a failure, so an empty result needs another value to count as success.
    if (n == 0) {
      EXPECT_EQ(decoded, stream.size()) << c.what;  // N = 0 answers the stream length
      continue;
    }
    EXPECT_EQ(decoded, n) << c.what;
    EXPECT_TRUE(out == c.data) << c.what;
    // Short data may grow, since the length alone takes four bytes: "abc" packs to 7.
    if (n >= 1000) {
      EXPECT_LT(stream.size(), c.data.size()) << c.what;
    }
    EXPECT_EQ(Pack(c.data), stream) << c.what << ": the same bytes every time";
  }
}

TEST(TableCodec, EncoderTruncatesAtTheCapacity) {
  const Bytes data = Mixed(3000, 3);
  const Bytes full = Pack(data);
  const uint32_t capacity = static_cast<uint32_t>(full.size()) - 5;
  const Bytes cut = Pack(data, capacity);
  EXPECT_EQ(cut.size(), capacity);
  EXPECT_EQ(cut, Bytes(full.begin(), full.begin() + capacity));
  // With no buffers and no capacity the answer is the input length, so a nonzero result does not
  // prove that anything was written.
  EXPECT_EQ(PackBytes(nullptr, 9, nullptr, 0), 9u);
}

TEST(TableCodec, DecoderRefusals) {
  const Bytes data = Mixed(4000, 5);
  const Bytes stream = Pack(data);
  Bytes out;
  // A capacity one byte below N is refused outright rather than filled with a partial result.
  EXPECT_EQ(Decode(stream, static_cast<uint32_t>(data.size()) - 1, &out), 0u);
  EXPECT_EQ(Decode(Bytes(stream.begin(), stream.begin() + 3), 10, &out), 0u);
  // Under the first code, symbol 256 is the 9 bits 1 0111 1000.
  EXPECT_EQ(Decode(Bytes{5, 0, 0, 0, 0xBC, 0x00}, 5, &out), 0u);
  // A stream cut short reads zero bits, which decode to something.
  EXPECT_EQ(Decode(Bytes(stream.begin(), stream.begin() + stream.size() / 2), static_cast<uint32_t>(data.size()), &out),
            data.size());
}

TEST(TableCodec, UnpackBytesStaysWithinTheBlock) {
  const Bytes data = Mixed(5000, 9);
  const Bytes stream = Pack(data);
  const Bytes block = Packed(stream);
  Context c;
  const uint8_t* result = nullptr;
  ASSERT_EQ(UnpackBytes(c.context, block.data(), static_cast<uint32_t>(block.size()), &result), 0);
  // Both values describe the latest UnpackBytes call on this context, so they must be read before
  // the next one.
  EXPECT_TRUE(LastBlockPacked(c.context));
  ASSERT_EQ(LastBlockLength(c.context), data.size());
  EXPECT_EQ(std::memcmp(result, data.data(), data.size()), 0);

  const Bytes plain = {1, 2, 3};
  ASSERT_EQ(UnpackBytes(c.context, plain.data(), 3, &result), 0);
  // Data without the signature is not copied: the result is the caller's own pointer and is valid
  // only as long as that buffer.
  EXPECT_EQ(result, plain.data());
  EXPECT_FALSE(LastBlockPacked(c.context));

  auto with_length = [&](uint32_t p) {
    Bytes b = block;
    for (int i = 0; i < 4; ++i) b[8 + i] = static_cast<uint8_t>(p >> (8 * i));
    return b;
  };
  // Bytes 12 to 15 are the first four of the stream, which hold N.
  auto with_n = [&](uint32_t n) {
    Bytes b = block;
    for (int i = 0; i < 4; ++i) b[12 + i] = static_cast<uint8_t>(n >> (8 * i));
    return b;
  };
  // A length of 3 cannot even hold N, and the 10-byte block ends after two of the four length
  // bytes.
  struct Case {
    const char* what;
    Bytes block;
  } cases[] = {
      {"length past the block", with_length(static_cast<uint32_t>(stream.size()) + 1)},
      {"length of 3", with_length(3)},
      {"signature and no length", Bytes(block.begin(), block.begin() + 10)},
      {"cut inside the stream", Bytes(block.begin(), block.end() - 1)},
      {"more than the stream can hold", with_n(static_cast<uint32_t>(stream.size()) * 2056 * 8)},
      {"beyond the cap", with_n(kMaxUnpackedLength + 1)},
      {"reorder of no table", Packed(stream, 0xBA)},
  };
  for (const Case& k : cases) {
    Context d;
    EXPECT_NE(UnpackBytes(d.context, k.block.data(), static_cast<uint32_t>(k.block.size()), &result), 0) << k.what;
  }
  EXPECT_EQ(UnpackBytes(nullptr, block.data(), 20, &result), kCodecErrDecode);
  EXPECT_EQ(UnpackBytes(c.context, nullptr, 20, &result), kCodecErrDecode);
  EXPECT_EQ(UnpackBytes(c.context, block.data(), 20, nullptr), kCodecErrDecode);
  // Unlike free(), a null context is reported as an error.
  EXPECT_EQ(FreeDecoderContext(nullptr), kCodecErrFree);
  EXPECT_EQ(CreateDecoderContext(nullptr), kCodecErrAlloc);
}
