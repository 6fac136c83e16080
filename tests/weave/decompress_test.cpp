// The weave resource's container and its decoder: the code construction,
// the size and argument checks, matches, the rebuild points, and contents
// compressed by the test encoder coming back unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "tools/writers/mwr_builder.h"
#include "weave/mw_decompress.h"
#include "weave/mw_engine.h"
#include "weave/mw_status.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace mw_status;

MW_SERVICES Services() {
  MW_SERVICES s;
  MwFillServices(&s);
  return s;
}

// A content the resource reader accepts: the mark and then the bytes.
Bytes Content(const Bytes& rest) {
  Bytes c(rest.size() + 3);
  c[0] = 0xAB;
  c[1] = 0xB0;
  c[2] = 0xA0;
  std::copy(rest.begin(), rest.end(), c.begin() + 3);
  return c;
}

int32_t Decompress(const Bytes& container, Bytes* out) {
  int32_t size = 0;
  const int32_t r = MW_GetResourceDataSize(container.data(), static_cast<int32_t>(container.size()), &size);
  if (r != 0) return r;
  out->assign(static_cast<size_t>(size), 0xEE);
  const MW_SERVICES s = Services();
  return MW_DecompressResource(container.data(), static_cast<int32_t>(container.size()), out->data(), size,
                               nullptr, &s);
}

// Kraft sum, length limit and canonical order of a built code.
void ExpectCompleteCode(const MW_DECOMP_STATE& s) {
  int64_t kraft = 0;
  for (int32_t symbol = 0; symbol < kMwDecompSymbols; ++symbol) {
    ASSERT_GE(s.code_length[symbol], 1) << symbol;
    ASSERT_LE(s.code_length[symbol], 12) << symbol;
    kraft += int64_t{1} << (12 - s.code_length[symbol]);
  }
  EXPECT_EQ(kraft, 4096);
  for (int32_t i = 0; i < 4096; ++i) {
    const int32_t symbol = s.lookup[i];
    const int32_t span = 1 << (12 - s.code_length[symbol]);
    // Each symbol fills one aligned run of the table.
    ASSERT_EQ(s.lookup[i / span * span], symbol) << i;
  }
}

TEST(DecompressTest, TheFirstCodeOfEveryStream) {
  auto s = std::make_unique<MW_DECOMP_STATE>();
  for (uint16_t& f : s->frequency) f = 1;
  MwDecompBuildCode(s.get(), kMwDecompSymbols);
  ExpectCompleteCode(*s);
  for (int32_t symbol = 0; symbol < kMwDecompSymbols; ++symbol) {
    const int32_t length = symbol < 120 ? 8 : 9;
    const int32_t code = symbol < 120 ? symbol : 240 + (symbol - 120);
    ASSERT_EQ(s->code_length[symbol], length) << symbol;
    ASSERT_EQ(s->lookup[code << (12 - length)], symbol) << symbol;
  }
  EXPECT_EQ(s->lookup[376 << 3], 256);
  EXPECT_EQ(s->lookup[377 << 3], 257);
  EXPECT_EQ(s->symbol_counter, 392);
}

TEST(DecompressTest, SkewedFrequenciesStayWithinTwelveBits) {
  auto s = std::make_unique<MW_DECOMP_STATE>();
  for (uint16_t& f : s->frequency) f = 1;
  // Fibonacci weights make a tree far deeper than 12 (their sum stays
  // below the 15-bit weights, as a stream's counts do).
  uint16_t a = 1, b = 2;
  for (int32_t symbol = 0; symbol < 18; ++symbol) {
    s->frequency[symbol * 7] = b;
    const uint16_t next = static_cast<uint16_t>(a + b);
    a = b;
    b = next;
  }
  MwDecompBuildCode(s.get(), kMwDecompSymbols);
  ExpectCompleteCode(*s);
  for (int32_t symbol = 0; symbol < kMwDecompSymbols; ++symbol)
    ASSERT_LE(s->code_length[17 * 7], s->code_length[symbol]) << symbol;
  for (uint16_t f : s->frequency) ASSERT_EQ(f, 1);
}

TEST(DecompressTest, TheSizeComesFromItsOddlyOrderedBytes) {
  const Bytes header = {0, 0, 0, 0, 1, 0x01, 0x02, 0x03, 0x04, 0};
  EXPECT_EQ(MwDecompContentSize(header.data()), 0x03010402u);
  // A size within the 16 MiB a weave resource may have: 0x00010302.
  const Bytes smaller = {0, 0, 0, 0, 1, 0x01, 0x02, 0x00, 0x03, 0};
  int32_t size = 0;
  ASSERT_EQ(MW_GetResourceDataSize(smaller.data(), 10, &size), 0);
  EXPECT_EQ(size, 0x00010302 + 9);
  EXPECT_EQ(MW_GetResourceDataSize(header.data(), 9, &size), kDecompShortSource);
  EXPECT_EQ(MW_GetResourceDataSize(nullptr, 10, &size), kDecompSizeNullSource);
  Bytes plain = header;
  plain[4] = 0;
  EXPECT_EQ(MW_GetResourceDataSize(plain.data(), 10, &size), kDecompSizeNotCompressed);
  // Sizes above 16 MiB are refused before anything is allocated or decoded.
  const Bytes huge = {0, 0, 0, 0, 1, 0xFF, 0xF8, 0x7F, 0xFF, 0};
  EXPECT_EQ(MW_GetResourceDataSize(huge.data(), 10, &size), kDecompTooLarge);
  const Bytes at_cap = mwr::Container({0}, kMwDecompContentMax);
  ASSERT_EQ(MW_GetResourceDataSize(at_cap.data(), 10, &size), 0);
  EXPECT_EQ(size, static_cast<int32_t>(kMwDecompContentMax) + 9);
  const Bytes over_cap = mwr::Container({0}, kMwDecompContentMax + 1);
  EXPECT_EQ(MW_GetResourceDataSize(over_cap.data(), 10, &size), kDecompTooLarge);
  const MW_SERVICES s = Services();
  Bytes room(kMwDecompContentMax + 10);
  EXPECT_EQ(MW_DecompressResource(over_cap.data(), 10, room.data(), static_cast<int32_t>(room.size()), nullptr, &s),
            kDecompTooLarge);
}

TEST(DecompressTest, ArgumentChecksInTheirOrder) {
  const Bytes content = Content({1, 2, 3});
  const Bytes container = mwr::Compress(content);
  Bytes out(container.size() + content.size() + 9);
  const MW_SERVICES s = Services();
  const auto n = static_cast<int32_t>(container.size());
  const int32_t exact = static_cast<int32_t>(content.size()) + 9;
  int id = 0;
  EXPECT_EQ(MW_DecompressResource(container.data(), n, out.data(), exact, &id, &s), kDecompIdCode);
  EXPECT_EQ(MW_DecompressResource(nullptr, n, out.data(), exact, nullptr, &s), kDecompNullArgument);
  EXPECT_EQ(MW_DecompressResource(container.data(), n, nullptr, exact, nullptr, &s), kDecompNullArgument);
  EXPECT_EQ(MW_DecompressResource(container.data(), n, out.data(), exact, nullptr, nullptr), kDecompNullArgument);
  EXPECT_EQ(MW_DecompressResource(container.data(), 9, out.data(), exact, nullptr, &s), kDecompShortSource);
  const Bytes two = mwr::Container({}, 2);
  EXPECT_EQ(MW_DecompressResource(two.data(), 10, out.data(), exact, nullptr, &s), kDecompShortContent);
  EXPECT_EQ(MW_DecompressResource(container.data(), n, out.data(), exact - 1, nullptr, &s), kDecompDestTooSmall);
  EXPECT_EQ(MW_DecompressResource(container.data(), n, out.data(), -1, nullptr, &s), kDecompDestTooSmall);
  ASSERT_EQ(MW_DecompressResource(container.data(), n, out.data(), exact, nullptr, &s), 0);
  // The copy is not a container any more.
  EXPECT_EQ(out[4], 0);
  int32_t size = 0;
  EXPECT_EQ(MW_GetResourceDataSize(out.data(), exact, &size), kDecompSizeNotCompressed);
  EXPECT_EQ(MW_DecompressResource(out.data(), exact, out.data(), exact, nullptr, &s), kDecompNotCompressed);
}

TEST(DecompressTest, ContentsComeBackWithTheirHeader) {
  std::mt19937 random(7);
  for (int32_t trial = 0; trial < 12; ++trial) {
    // Repetitive enough for matches of every length and distance class.
    Bytes rest;
    const size_t n = static_cast<size_t>(trial * trial * 400 + 1);
    while (rest.size() < n) {
      if (random() % 2 && rest.size() > 20) {
        const size_t from = random() % rest.size();
        const size_t length = 1 + random() % 300;
        for (size_t i = 0; i < length && rest.size() < n; ++i) rest.push_back(rest[from + i % (rest.size() - from)]);
      } else {
        rest.push_back(static_cast<uint8_t>(random() % (trial % 3 == 0 ? 4 : 256)));
      }
    }
    const Bytes content = Content(rest);
    const Bytes container = mwr::Compress(content, {0x11, 0x22, 0x33, 0x44});
    Bytes out;
    ASSERT_EQ(Decompress(container, &out), 0) << trial;
    ASSERT_EQ(out.size(), content.size() + 9);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 9),
              (Bytes{0x11, 0x22, 0x33, 0x44, 0, container[5], container[6], container[7], container[8]}));
    ASSERT_EQ(Bytes(out.begin() + 9, out.end()), content) << trial;
  }
}

TEST(DecompressTest, MatchesRepeatAndStopAtTheEnd) {
  using mwr::Token;
  // Distance 1, ten bytes: the last byte ten times; the second match reuses
  // distance and length through class 0, and is cut at the end.
  const Bytes coded = mwr::EncodeTokens({Token::Literal(0xAB), Token::Literal(0xB0), Token::Literal(0xA0),
                                         Token::Literal(7), Token::Match(1, 10), Token::Match(0, 0)});
  Bytes out;
  ASSERT_EQ(Decompress(mwr::Container(coded, 4 + 10 + 5), &out), 0);
  EXPECT_EQ(Bytes(out.begin() + 9, out.end()), Content(Bytes(16, 7)));
  // A match reaching back before the first byte reads the white window.
  const Bytes back = mwr::EncodeTokens({Token::Literal(0xAB), Token::Literal(0xB0), Token::Literal(0xA0),
                                        Token::Match(100, 3)});
  ASSERT_EQ(Decompress(mwr::Container(back, 6), &out), 0);
  EXPECT_EQ(Bytes(out.begin() + 9, out.end()), Content({0, 0, 0}));
}

TEST(DecompressTest, StreamsThatEndWrong) {
  using mwr::Token;
  Bytes out;
  const Bytes ended = mwr::EncodeTokens({Token::Literal(0xAB), Token::Literal(0xB0), Token::End()});
  EXPECT_EQ(Decompress(mwr::Container(ended, 3), &out), kDecompEndSymbol);
  const Bytes other = mwr::EncodeTokens({Token::Literal(1), Token::Literal(2), Token::Literal(3)});
  EXPECT_EQ(Decompress(mwr::Container(other, 3), &out), kDecompBadContent);
  // A stream cut short reads a few zero bytes past its end, then stops
  // however much the header still asks for.
  const Bytes content = Content(Bytes(5000, 0x42));
  Bytes container = mwr::Compress(content);
  container.resize(12);
  EXPECT_EQ(Decompress(container, &out), kDecompInputEnded);

  const MW_SERVICES s = Services();
  uint8_t dest[4];
  int32_t produced = -1;
  EXPECT_EQ(MwDecompDecode(0, nullptr, 0, dest, &produced, &s), kDecompNoData);
  EXPECT_EQ(produced, 0);
}

// The first rebuild follows the 1096th symbol: 1096 'A's in the first
// code's 8 bits, after which 'A' alone has a 1-bit code, 0, so 13 zero bytes
// are 104 more 'A's.
TEST(DecompressTest, TheCodeIsRebuiltAfterThe1096thSymbol) {
  Bytes coded;
  for (int32_t i = 0; i < 1096; ++i) coded.push_back('A');
  coded.resize(coded.size() + 13, 0);
  const MW_SERVICES s = Services();
  Bytes out(1200, 0);
  int32_t produced = 0;
  ASSERT_EQ(MwDecompDecode(1200, coded.data(), static_cast<int32_t>(coded.size()), out.data(), &produced, &s), 0);
  EXPECT_EQ(produced, 1200);
  EXPECT_EQ(out, Bytes(1200, 'A'));
}

// A resource of a few hundred bytes that states the largest size: decoding
// ends where the stream does, not after 16 MiB of zero bits, and writes
// only what the stream and its few bytes of slack hold.
TEST(DecompressTest, AShortStreamStatingAHugeSizeStopsWhereItEnds) {
  using mwr::Token;
  std::vector<Token> tokens = {Token::Literal(0xAB), Token::Literal(0xB0), Token::Literal(0xA0)};
  for (int32_t i = 0; i < 200; ++i) tokens.push_back(Token::Literal(static_cast<uint8_t>(i)));
  const Bytes coded = mwr::EncodeTokens(tokens);
  const MW_SERVICES s = Services();
  Bytes out(kMwDecompContentMax, 0);
  int32_t produced = 0;
  EXPECT_EQ(MwDecompDecode(kMwDecompContentMax, coded.data(), static_cast<int32_t>(coded.size()), out.data(),
                           &produced, &s),
            kDecompInputEnded);
  // Each symbol takes at least one bit, each writes at most 257 bytes.
  EXPECT_GE(produced, 203);
  EXPECT_LE(produced, 203 + 8 * (kMwDecompInputSlack + 1) * 257);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 3), (Bytes{0xAB, 0xB0, 0xA0}));

  // The same stream with its true size decodes, the slack unused.
  Bytes exact;
  EXPECT_EQ(Decompress(mwr::Container(coded, 203), &exact), 0);
  EXPECT_EQ(exact.size(), 203u + 9);
}

}  // namespace
