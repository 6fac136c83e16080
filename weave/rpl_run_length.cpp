#include "weave/rpl_run_length.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "weave/mw_services.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the word scans read the lowest address first");

namespace {

constexpr int32_t kMaxRun = 128;
constexpr int32_t kMaxLiteral = 127;
constexpr int32_t kNoCoding = 2147483647;
constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighs = 0x8080808080808080ULL;

inline uint64_t Load64(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof(w));
  return w;
}

inline int32_t FirstByte(uint64_t nonzero) { return __builtin_ctzll(nonzero) >> 3; }

// The first q in [q, limit) where p[q..q + M) are all equal, or limit. The
// caller keeps limit + M - 1 within the line. Eight positions per step: a
// zero lane of the OR of neighbour differences marks a window.
int32_t FindWindow(const uint8_t* p, int32_t q, int32_t limit, int32_t M) {
  for (; q + 8 <= limit; q += 8) {
    uint64_t previous = Load64(p + q);
    uint64_t differ = 0;
    for (int32_t j = 1; j < M; ++j) {
      const uint64_t next = Load64(p + q + j);
      differ |= previous ^ next;
      previous = next;
    }
    // Exact for the lowest zero lane, which is the one wanted.
    const uint64_t zero = (differ - kOnes) & ~differ & kHighs;
    if (zero != 0) return q + FirstByte(zero);
  }
  for (; q < limit; ++q) {
    int32_t j = 1;
    while (j < M && p[q + j] == p[q]) ++j;
    if (j == M) return q;
  }
  return limit;
}

// Both variants, coding or only counting. The coder measures one run at a
// time and grows a literal stretch over runs shorter than M; the window
// search finds where such a stretch ends without visiting its runs one by
// one, since the first window of M equal bytes always starts a run.
template <bool kVariantB, bool kWrite>
int32_t Code(const MW_SERVICES* services, const uint8_t* p, uint8_t* out, int32_t n, int32_t M) {
  int32_t pos = 0;
  int32_t o = 0;
  int32_t run = 0;  // run length at pos when already known, else 0
  while (n - pos >= M) {
    const int32_t rest = n - pos;
    if (run == 0) run = RplMeasureRun(p + pos, rest);
    if (run >= M) {
      if (kWrite) {
        out[o] = static_cast<uint8_t>(1 - run);
        out[o + 1] = p[pos];
      }
      o += 2;
      pos += run;
      run = 0;
      continue;
    }
    int32_t length;
    if (!kVariantB && rest == M) {
      length = M;
      run = 0;
    } else {
      const int32_t start = pos + (kVariantB ? run : M);
      const int32_t limit = pos + kMaxRun < n - M + 1 ? pos + kMaxRun : n - M + 1;
      const int32_t q = start < limit ? FindWindow(p, start, limit, M) : limit;
      if (q < limit) {
        length = q - pos;
        run = RplMeasureRun(p + q, n - q);
      } else if (rest <= kMaxLiteral) {
        length = rest;
        run = 0;
      } else {
        // The run that crosses the 128th byte: what lies past the 127th
        // begins the next stretch.
        int32_t end = pos + kMaxRun;
        while (end < n && p[end] == p[end - 1]) ++end;
        length = kMaxLiteral;
        run = end - (pos + kMaxLiteral);
      }
    }
    if (kWrite) {
      out[o] = static_cast<uint8_t>(length - 1);
      services->mem_copy(out + o + 1, p + pos, length);
    }
    o += length + 1;
    pos += length;
  }
  if (pos < n) {
    const int32_t length = n - pos;
    if (kWrite) {
      out[o] = static_cast<uint8_t>(length - 1);
      services->mem_copy(out + o + 1, p + pos, length);
    }
    o += length + 1;
  }
  return o;
}

int32_t CodeA(const MW_SERVICES* services, const uint8_t* src, uint8_t* dst, int32_t n, int32_t M) {
  return Code<false, true>(services, src, dst, n, M);
}

int32_t CodeB(const MW_SERVICES* services, const uint8_t* src, uint8_t* dst, int32_t n, int32_t M) {
  return Code<true, true>(services, src, dst, n, M);
}

}  // namespace

int32_t RplMeasureRun(const uint8_t* p, int32_t n) {
  if (n <= 0) return 0;
  const int32_t cap = n < kMaxRun ? n : kMaxRun;
  const uint64_t pattern = p[0] * kOnes;
  int32_t i = 1;
  for (; i + 8 <= cap; i += 8) {
    const uint64_t differ = Load64(p + i) ^ pattern;
    if (differ != 0) return i + FirstByte(differ);
  }
  while (i < cap && p[i] == p[0]) ++i;
  return i;
}

RplCoder RplCoderFor(int32_t m) {
  if (m == 0) return nullptr;
  return m > 0 ? CodeA : CodeB;
}

int32_t RplRunLengthEncode(const MW_SERVICES* services, const uint8_t* src, uint8_t* dst, int32_t n, int32_t m) {
  const RplCoder coder = RplCoderFor(m);
  if (!coder) return -1;
  return n > 0 ? coder(services, src, dst, n, std::abs(m)) : 0;
}

int32_t RplRunLengthSizeOf(const uint8_t* src, int32_t n, int32_t m) {
  if (m == 0) return kNoCoding;
  if (n <= 0) return 0;
  return m > 0 ? Code<false, false>(nullptr, src, nullptr, n, m) : Code<true, false>(nullptr, src, nullptr, n, -m);
}

int32_t RplWhiteCode(uint8_t* dst, int32_t n, int32_t m) {
  const int32_t M = std::abs(m);
  int32_t o = 0;
  for (int32_t k = n / kMaxRun; k > 0; --k) {
    dst[o++] = static_cast<uint8_t>(1 - kMaxRun);
    dst[o++] = 0;
  }
  const int32_t r = n % kMaxRun;
  if (r >= M) {
    dst[o++] = static_cast<uint8_t>(1 - r);
    dst[o++] = 0;
  } else if (r > 0) {
    dst[o++] = static_cast<uint8_t>(r - 1);
    for (int32_t i = 0; i < r; ++i) dst[o++] = 0;
  }
  return o;
}

int32_t RplWhiteSize(int32_t n, int32_t m) {
  const int32_t M = std::abs(m);
  const int32_t r = n % kMaxRun;
  return (n / kMaxRun) * 2 + (r >= M ? 2 : (r > 0 ? r + 1 : 0));
}
