// The run-length coder: the worked byte examples, white lines, and random
// lines against a reference that measures one run at a time, for both
// variants and minimum runs 1 to 4.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "weave/mw_services.h"
#include "weave/rpl_run_length.h"

namespace {

using Bytes = std::vector<uint8_t>;

MW_SERVICES Services() {
  MW_SERVICES s;
  MwFillServices(&s);
  return s;
}

// The sign of m picks the variant and its size is the minimum run, so one number carries both.
// With a minimum run of 1, distinct bytes cost two code bytes each, which is why the buffer holds
// twice the input.
Bytes Encode(const Bytes& in, int32_t m) {
  const MW_SERVICES s = Services();
  Bytes out(2 * in.size() + 2);
  const int32_t n = RplRunLengthEncode(&s, in.data(), out.data(), static_cast<int32_t>(in.size()), m);
  EXPECT_GE(n, 0);
  out.resize(static_cast<size_t>(n));
  return out;
}

// The coder as stated, step by step: one measured run at a time.
Bytes Reference(const Bytes& p, int32_t m) {
  const bool variant_b = m < 0;
  const int32_t M = variant_b ? -m : m;
  const int32_t n = static_cast<int32_t>(p.size());
  // The limit is tested before the byte is read, so a measurement never looks past the line. It
  // also stops at 128, the longest run one control byte is used for here.
  auto measure = [&](int32_t at, int32_t limit) {
    int32_t r = 0;
    while (r < limit && r < 128 && p[at + r] == p[at]) ++r;
    return r;
  };
  Bytes out;
  int32_t pos = 0;
  int32_t run = 0;
  while (n - pos >= M) {
    const int32_t rest = n - pos;
    // A run left over from the literal stretch before starts exactly at the new pos, so it is
    // measured only when none is known; 0 marks that.
    if (run == 0) run = measure(pos, rest);
    if (run >= M) {
      // Six equal bytes give 1 - 6 = -5, stored as 0xFB. A run of one gives 0, which reads the
      // same as a literal of one byte.
      out.push_back(static_cast<uint8_t>(1 - run));
      out.push_back(p[pos]);
      pos += run;
      run = 0;
      continue;
    }
    // Variant A takes the first M bytes unseen, while variant B takes only the short run just
    // measured. For 1 5 5 5 5 and M = 3, A looks again at byte 3, finds just two fives and ends
    // with five literals; B looks at byte 1 and finds the run of four.
    int32_t L = variant_b ? run : M;
    if (variant_b || rest != M) {
      while (L < rest) {
        run = measure(pos + L, rest - L);
        if (run >= M) break;
        L += run;
        if (L >= 128) {
          // The bytes beyond 127 are the tail of the run just added, so their count is carried
          // over as the next run. With L = 126 and a run of 2, the stretch stops at 127 and a run
          // of 1 remains.
          run = L - 127;
          L = 127;
          break;
        }
      }
    }
    out.push_back(static_cast<uint8_t>(L - 1));
    out.insert(out.end(), p.begin() + pos, p.begin() + pos + L);
    pos += L;
  }
  // Fewer than M bytes are left, so they go out as literals even if they are equal.
  if (pos < n) {
    out.push_back(static_cast<uint8_t>(n - pos - 1));
    out.insert(out.end(), p.begin() + pos, p.end());
  }
  return out;
}

Bytes Decode(const Bytes& code) {
  Bytes out;
  for (size_t i = 0; i < code.size();) {
    // The control byte must be read as signed: c >= 0 announces c + 1 literal bytes, a negative c
    // one byte repeated 1 - c times. 0x81 is -127 and gives 128 copies.
    const auto c = static_cast<int8_t>(code[i++]);
    if (c >= 0) {
      out.insert(out.end(), code.begin() + i, code.begin() + i + c + 1);
      i += static_cast<size_t>(c) + 1;
    } else {
      out.insert(out.end(), static_cast<size_t>(1 - c), code[i++]);
    }
  }
  return out;
}

TEST(RunLengthTest, WorkedExamples) {
  struct Case {
    const char* what;
    Bytes in;
    int32_t m;
    Bytes code;
  } cases[] = {
      {"a run of six", {5, 5, 5, 5, 5, 5}, 2, {0xFB, 0x05}},
      {"three distinct, variant A", {1, 2, 3}, 2, {0x02, 1, 2, 3}},
      {"three distinct, variant B", {1, 2, 3}, -2, {0x02, 1, 2, 3}},
      {"variant A swallows the shortened run", {1, 5, 5, 5, 5}, 3, {0x04, 1, 5, 5, 5, 5}},
      {"variant B codes the run", {1, 5, 5, 5, 5}, -3, {0x00, 0x01, 0xFD, 0x05}},
      {"200 zeros", Bytes(200, 0), 3, {0x81, 0x00, 0xB9, 0x00}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Encode(c.in, c.m), c.code) << c.what;
    // The size query must agree with the encoder to the byte, since it foretells the length
    // without writing the code.
    EXPECT_EQ(RplRunLengthSizeOf(c.in.data(), static_cast<int32_t>(c.in.size()), c.m),
              static_cast<int32_t>(c.code.size()))
        << c.what;
  }
}

TEST(RunLengthTest, LiteralStretchesStopAt127Bytes) {
  Bytes distinct(300);
  // The remainder of 251 keeps neighbours different, also where 250 wraps to 0, so no run of two
  // appears.
  for (size_t i = 0; i < distinct.size(); ++i) distinct[i] = static_cast<uint8_t>(i % 251);
  for (int32_t m : {2, -2}) {
    const Bytes code = Encode(distinct, m);
    // The 300 bytes split into 127 + 127 + 46, each with a control byte in front: 303 in all, with
    // the control bytes at 0, 128 and 256.
    ASSERT_EQ(code.size(), 303u) << m;
    EXPECT_EQ(code[0], 126) << m;
    EXPECT_EQ(code[128], 126) << m;
    EXPECT_EQ(code[256], 45) << m;
    EXPECT_EQ(Decode(code), distinct) << m;
  }
}

TEST(RunLengthTest, WhiteLinesCodeAsZeroBytesDo) {
  uint8_t out[64];
  EXPECT_EQ(RplWhiteCode(out, 200, 3), 4);
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{0x81, 0x00, 0xB9, 0x00}));
  // 128 zeros make one full run; the last two are below the minimum run of 3 and stay literal.
  EXPECT_EQ(RplWhiteCode(out, 130, 3), 5);
  EXPECT_EQ(Bytes(out, out + 5), (Bytes{0x81, 0x00, 0x01, 0x00, 0x00}));
  for (int32_t m : {1, 2, 3, 4, -1, -2, -3, -4, 127, -128}) {
    for (int32_t n : {0, 1, 2, 3, 127, 128, 129, 130, 131, 255, 256, 257, 1000}) {
      const Bytes zeros(static_cast<size_t>(n), 0);
      Bytes white(static_cast<size_t>(2 * n + 2));
      const int32_t length = RplWhiteCode(white.data(), n, m);
      white.resize(static_cast<size_t>(length));
      EXPECT_EQ(white, Reference(zeros, m)) << "n " << n << " m " << m;
      EXPECT_EQ(RplWhiteSize(n, m), length) << "n " << n << " m " << m;
    }
  }
}

TEST(RunLengthTest, NoCodingWithMinimumRunZero) {
  const Bytes in = {1, 1, 1};
  const MW_SERVICES s = Services();
  uint8_t out[8];
  EXPECT_EQ(RplRunLengthEncode(&s, in.data(), out, 3, 0), -1);
  // The size is the largest int32_t, so no raw size can exceed it.
  EXPECT_EQ(RplRunLengthSizeOf(in.data(), 3, 0), 2147483647);
  EXPECT_EQ(RplCoderFor(0), nullptr);
}

TEST(RunLengthTest, MeasureRunStaysInsideItsBytes) {
  const Bytes p = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8};
  EXPECT_EQ(RplMeasureRun(p.data(), 0), 0);
  EXPECT_EQ(RplMeasureRun(p.data(), 3), 3);
  // The run ends at the 8, though the length given would allow 11.
  EXPECT_EQ(RplMeasureRun(p.data(), 11), 10);
  const Bytes long_run(300, 9);
  EXPECT_EQ(RplMeasureRun(long_run.data(), 300), 128);
}

// Lines like halftoned rows: stretches of white, of noise and of repeated
// bytes, with runs of every length around the minimum runs and the 127/128
// limits.
Bytes RandomLine(std::mt19937* random, size_t n) {
  Bytes line;
  std::uniform_int_distribution<int> kind(0, 3);
  std::uniform_int_distribution<int> length(1, 300);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> few(0, 2);
  while (line.size() < n) {
    const int k = kind(*random);
    // Kind 3 makes stretches of 1 to 3 bytes, close to the minimum runs; the others reach 300 and
    // so cross the 128 limit.
    const size_t l = static_cast<size_t>(k == 3 ? few(*random) + 1 : length(*random));
    for (size_t i = 0; i < l && line.size() < n; ++i) {
      if (k == 0) line.push_back(0);
      else if (k == 1) line.push_back(static_cast<uint8_t>(byte(*random)));
      else if (k == 2) line.push_back(static_cast<uint8_t>(byte(*random) & 0x03));
      else line.push_back(0x55);
    }
  }
  return line;
}

TEST(RunLengthTest, RandomLinesDecodeBackAndMatchTheReference) {
  std::mt19937 random(12345);
  // The first 400 trials have lengths from 1 to 1500, the last four 32760, 32769, 32778 and 32787.
  for (int32_t trial = 0; trial < 404; ++trial) {
    // The last lines are longer than the coder's bit map holds.
    const size_t n = trial < 400 ? static_cast<size_t>(1 + trial * 7 % 1500) : 32760 + 9 * (trial - 400);
    const Bytes line = RandomLine(&random, n);
    for (int32_t m : {1, 2, 3, 4, -1, -2, -3, -4}) {
      const Bytes code = Encode(line, m);
      ASSERT_EQ(code, Reference(line, m)) << "trial " << trial << " m " << m;
      ASSERT_EQ(Decode(code), line) << "trial " << trial << " m " << m;
      ASSERT_EQ(RplRunLengthSizeOf(line.data(), static_cast<int32_t>(line.size()), m),
                static_cast<int32_t>(code.size()))
          << "trial " << trial << " m " << m;
    }
  }
}

}  // namespace

namespace {

// The command writer's road: a buffer with room past the code, which the
// coder may use as scratch, but not past the room it was given.
TEST(RunLengthTest, RoomPastTheCodeChangesNothingAndIsKept) {
  std::mt19937 random(777);
  const MW_SERVICES s = Services();
  for (int32_t trial = 0; trial < 150; ++trial) {
    const Bytes line = RandomLine(&random, static_cast<size_t>(20 + trial * 13 % 900));
    const auto n = static_cast<int32_t>(line.size());
    for (int32_t m : {2, -2, 3, -4}) {
      const Bytes exact = Encode(line, m);
      const auto length = static_cast<int32_t>(exact.size());
      for (int32_t spare : {0, 1, 7, 15, 16, 40}) {
        // Eight guard bytes of 0xCD follow the room. Bytes between the code and the end of the
        // room may change; the guard may not.
        Bytes out(static_cast<size_t>(length + spare + 8), 0xCD);
        const int32_t room = length + spare;
        // RplCoderFor has already chosen the variant by the sign of m, so the coder itself gets
        // the plain minimum run.
        ASSERT_EQ(RplCoderFor(m)(&s, line.data(), out.data(), n, std::abs(m), room), length) << trial;
        ASSERT_EQ(Bytes(out.begin(), out.begin() + length), exact) << trial << " m " << m << " spare " << spare;
        for (size_t i = static_cast<size_t>(room); i < out.size(); ++i) ASSERT_EQ(out[i], 0xCD) << trial;
      }
    }
  }
}

}  // namespace
