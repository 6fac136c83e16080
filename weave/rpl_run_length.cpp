#include "weave/rpl_run_length.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/vector_code.h"
#include "weave/mw_services.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A literal stretch's bytes. Most stretches of halftoned rows are a few
// bytes long, where a call costs more than the copy: those are copied in
// place by two overlapping words that stay inside both buffers; longer ones
// go through the services.
inline void CopyLiteral(const MW_SERVICES* services, uint8_t* dst, const uint8_t* src, int32_t length) {
  if (length >= 16) {
    services->mem_copy(dst, src, length);
  } else if (length >= 8) {
    uint64_t a, b;
    std::memcpy(&a, src, 8);
    std::memcpy(&b, src + length - 8, 8);
    std::memcpy(dst, &a, 8);
    std::memcpy(dst + length - 8, &b, 8);
  } else if (length >= 4) {
    uint32_t a, b;
    std::memcpy(&a, src, 4);
    std::memcpy(&b, src + length - 4, 4);
    std::memcpy(dst, &a, 4);
    std::memcpy(dst + length - 4, &b, 4);
  } else {
    dst[0] = src[0];
    dst[length >> 1] = src[length >> 1];
    dst[length - 1] = src[length - 1];
  }
}

inline int32_t FirstByte(uint64_t nonzero) { return __builtin_ctzll(nonzero) >> 3; }

// Bytes equal to p[0] at the start of p[0..n), at most 128.
inline int32_t MeasureRun(const uint8_t* p, int32_t n) {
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

// The coder asks three things of a line: the run at a position, the first
// window of M equal bytes in a range, and where the run through a position
// ends. Two scanners answer them: one that reads the line's bytes a word at
// a time, and one over a bit map of equal neighbours, built once per line,
// that needs no loop over the bytes of a stretch.

// kM fixes M at compile time (0: M as given).
template <int32_t kM>
class WordScanner {
 public:
  static constexpr bool kNear = false;

  WordScanner(const uint8_t* p, int32_t n, int32_t M) : p_(p), n_(n), M_(kM != 0 ? kM : M) {}

  int32_t RunAt(int32_t pos) const { return MeasureRun(p_ + pos, n_ - pos); }

  // Eight positions per step: a zero lane of the OR of neighbour
  // differences marks a window (exact for the lowest one, the one wanted).
  // The caller keeps limit + M - 1 within the line.
  int32_t FindWindow(int32_t q, int32_t limit) const {
    const int32_t M = kM != 0 ? kM : M_;
    for (; q + 8 <= limit; q += 8) {
      uint64_t previous = Load64(p_ + q);
      uint64_t differ = 0;
      for (int32_t j = 1; j < M; ++j) {
        const uint64_t next = Load64(p_ + q + j);
        differ |= previous ^ next;
        previous = next;
      }
      const uint64_t zero = (differ - kOnes) & ~differ & kHighs;
      if (zero != 0) return q + FirstByte(zero);
    }
    for (; q < limit; ++q) {
      int32_t j = 1;
      while (j < M && p_[q + j] == p_[q]) ++j;
      if (j == M) return q;
    }
    return limit;
  }

  int32_t RunEnd(int32_t from) const {
    int32_t end = from + 1;
    while (end < n_ && p_[end] == p_[end - 1]) ++end;
    return end;
  }

 private:
  const uint8_t* p_;
  int32_t n_;
  int32_t M_;
};

// Bit i set when p[i] == p[i + 1]; the bits past the line are clear, so
// runs and windows end with it by themselves. The bits are read 56 at a
// time by one unaligned load from any bit position. The map is built from
// words of eight bytes, or with the vector code on x86-64 sixteen at a time.
template <int32_t kM>
class MaskScanner {
 public:
  static constexpr int32_t kMaxBytes = 32768;
  static constexpr bool kNear = kM >= 2;

  MaskScanner(const uint8_t* p, int32_t n, int32_t M) : M_(kM != 0 ? kM : M) {
    int32_t i = 0;
    uint8_t* out = bits_;
#if defined(__SSE2__)
    // Sixteen neighbour compares per step; SSE2 is in every x86-64.
    if (VectorCodeEnabled()) {
      for (; i + 17 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
        const auto lanes = static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
        std::memcpy(out, &lanes, sizeof(lanes));
        out += sizeof(lanes);
      }
    }
#endif
    for (; i + 9 <= n; i += 8) *out++ = EqualLanes(Load64(p + i) ^ Load64(p + i + 1));
    uint32_t last = 0;
    for (int32_t j = i; j + 1 < n; ++j) last |= uint32_t{p[j] == p[j + 1]} << (j - i);
    *out++ = static_cast<uint8_t>(last);
    // Reads reach a window (up to 128 bits) and a load beyond the line.
    std::memset(out, 0, kTail);
  }

  int32_t RunAt(int32_t pos) const { return 1 + Ones(pos, kMaxRun - 1); }

  int32_t FindWindow(int32_t q, int32_t limit) const {
    const int32_t M = kM != 0 ? kM : M_;
    for (; q < limit; q += kSpan) {
      uint64_t window = kSpanMask;
      for (int32_t j = 0; j + 1 < M; ++j) window &= At(q + j);
      if (limit - q < kSpan) window &= (uint64_t{1} << (limit - q)) - 1;
      if (window != 0) return q + __builtin_ctzll(window);
    }
    return limit;
  }

  int32_t RunEnd(int32_t from) const { return from + 1 + Ones(from, 1 << 30); }

  // Stretches and runs that lie wholly within 56 bits of the map, read from
  // one register, which moves on to the token that crosses its end; stops
  // at a token longer than that or the line's end, which the caller then
  // codes step by step. Advances pos and o.
  template <bool kVariantB, bool kWrite>
  void CodeNear(const MW_SERVICES* services, const uint8_t* p, int32_t n, uint8_t* out, int32_t room,
                int32_t* pos_io, int32_t* o_io) const {
    static_assert(kM >= 2, "a fixed minimum run of 2 or more");
    constexpr int32_t kWindowBits = kSpan - (kM - 2);
    int32_t pos = *pos_io;
    int32_t o = *o_io;
    for (;;) {
      const uint64_t equal = At(pos);
      // Windows of kM equal bytes, valid where all their pairs are.
      uint64_t window = equal;
      for (int32_t j = 1; j + 1 < kM; ++j) window &= equal >> j;
      window &= (uint64_t{1} << kWindowBits) - 1;
      int32_t d = 0;
      for (;;) {
        const int32_t ones = __builtin_ctzll(~(equal >> d));
        if (d + ones >= kSpan) break;
        const int32_t run = ones + 1;
        if (run >= kM) {
          if (kWrite) {
            out[o] = static_cast<uint8_t>(1 - run);
            out[o + 1] = p[pos + d];
          }
          o += 2;
          d += run;
          continue;
        }
        const int32_t start = d + (kVariantB ? run : kM);
        if (start >= kWindowBits) break;
        const uint64_t found = window >> start;
        if (found == 0) break;
        const int32_t q = start + __builtin_ctzll(found);
        const int32_t length = q - d;
        if (kWrite) {
          out[o] = static_cast<uint8_t>(length - 1);
          // Sixteen bytes at once where both sides have them to spare.
          if (length <= 16 && o + 17 <= room && pos + d + 16 <= n) {
            std::memcpy(out + o + 1, p + pos + d, 16);
          } else {
            CopyLiteral(services, out + o + 1, p + pos + d, length);
          }
        }
        o += length + 1;
        d = q;
      }
      // No token ended in this register: the next one is long, or the line
      // ends.
      if (d == 0 || n - (pos + d) < kSpan) {
        *pos_io = pos + d;
        *o_io = o;
        return;
      }
      pos += d;
    }
  }

 private:
  static constexpr int32_t kSpan = 56;
  static constexpr uint64_t kSpanMask = (uint64_t{1} << kSpan) - 1;
  static constexpr size_t kTail = 40;
  static constexpr int32_t kBytes = kMaxBytes / 8 + 1 + kTail;

  // One bit per zero lane of x, lane k to bit k.
  static uint8_t EqualLanes(uint64_t x) {
    const uint64_t zero = ~(((x & ~kHighs) + ~kHighs) | x) & kHighs;
    return static_cast<uint8_t>((zero >> 7) * 0x0102040810204080ULL >> 56);
  }

  // 56 bits from bit i on.
  uint64_t At(int32_t i) const { return Load64(bits_ + (i >> 3)) >> (i & 7) & kSpanMask; }

  // Set bits from i on, at most `max`.
  int32_t Ones(int32_t i, int32_t max) const {
    int32_t count = 0;
    for (;;) {
      const uint64_t clear = ~At(i + count) & kSpanMask;
      if (clear != 0) {
        count += __builtin_ctzll(clear);
        return count < max ? count : max;
      }
      count += kSpan;
      if (count >= max) return max;
    }
  }

  int32_t M_;
  uint8_t bits_[kBytes];
};

// Both variants, coding or only counting. The coder measures one run at a
// time and grows a literal stretch over runs shorter than M; the window
// search finds where such a stretch ends without visiting its runs one by
// one, since the first window of M equal bytes always starts a run.
template <bool kVariantB, bool kWrite, int32_t kM, typename Scanner>
int32_t Code(const MW_SERVICES* services, const uint8_t* p, uint8_t* out, int32_t n, int32_t runtime_m,
             int32_t room, const Scanner& scan) {
  const int32_t M = kM != 0 ? kM : runtime_m;
  int32_t pos = 0;
  int32_t o = 0;
  int32_t run = 0;  // run length at pos when already known, else 0
  while (n - pos >= M) {
    if constexpr (Scanner::kNear) {
      if (run == 0) {
        scan.template CodeNear<kVariantB, kWrite>(services, p, n, out, room, &pos, &o);
        if (n - pos < M) break;
      }
    }
    const int32_t rest = n - pos;
    if (run == 0) run = scan.RunAt(pos);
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
      const int32_t q = start < limit ? scan.FindWindow(start, limit) : limit;
      if (q < limit) {
        // The stretch and the run of M or more that ends it, at once.
        length = q - pos;
        run = scan.RunAt(q);
        if (kWrite) {
          out[o] = static_cast<uint8_t>(length - 1);
          CopyLiteral(services, out + o + 1, p + pos, length);
          out[o + length + 1] = static_cast<uint8_t>(1 - run);
          out[o + length + 2] = p[q];
        }
        o += length + 3;
        pos = q + run;
        run = 0;
        continue;
      }
      if (rest <= kMaxLiteral) {
        length = rest;
        run = 0;
      } else {
        // The run that crosses the 128th byte: what lies past the 127th
        // begins the next stretch.
        length = kMaxLiteral;
        run = scan.RunEnd(pos + kMaxLiteral) - (pos + kMaxLiteral);
      }
    }
    if (kWrite) {
      out[o] = static_cast<uint8_t>(length - 1);
      CopyLiteral(services, out + o + 1, p + pos, length);
    }
    o += length + 1;
    pos += length;
  }
  if (pos < n) {
    const int32_t length = n - pos;
    if (kWrite) {
      out[o] = static_cast<uint8_t>(length - 1);
      CopyLiteral(services, out + o + 1, p + pos, length);
    }
    o += length + 1;
  }
  return o;
}

template <bool kVariantB, bool kWrite, int32_t kM>
int32_t CodeWith(const MW_SERVICES* services, const uint8_t* src, uint8_t* dst, int32_t n, int32_t M, int32_t room) {
  if (n <= MaskScanner<kM>::kMaxBytes) {
    const MaskScanner<kM> scan(src, n, M);
    return Code<kVariantB, kWrite, kM>(services, src, dst, n, M, room, scan);
  }
  return Code<kVariantB, kWrite, kM>(services, src, dst, n, M, room, WordScanner<kM>(src, n, M));
}

// One instance per variant and the common minimum runs.
template <bool kVariantB, bool kWrite>
int32_t CodeAny(const MW_SERVICES* services, const uint8_t* src, uint8_t* dst, int32_t n, int32_t M, int32_t room) {
  switch (M) {
    case 1:
      return CodeWith<kVariantB, kWrite, 1>(services, src, dst, n, M, room);
    case 2:
      return CodeWith<kVariantB, kWrite, 2>(services, src, dst, n, M, room);
    case 3:
      return CodeWith<kVariantB, kWrite, 3>(services, src, dst, n, M, room);
    case 4:
      return CodeWith<kVariantB, kWrite, 4>(services, src, dst, n, M, room);
    default:
      return CodeWith<kVariantB, kWrite, 0>(services, src, dst, n, M, room);
  }
}

}  // namespace

int32_t RplMeasureRun(const uint8_t* p, int32_t n) { return n > 0 ? MeasureRun(p, n) : 0; }

RplCoder RplCoderFor(int32_t m) {
  if (m == 0) return nullptr;
  return m > 0 ? CodeAny<false, true> : CodeAny<true, true>;
}

int32_t RplRunLengthEncode(const MW_SERVICES* services, const uint8_t* src, uint8_t* dst, int32_t n, int32_t m) {
  const RplCoder coder = RplCoderFor(m);
  if (!coder) return -1;
  return n > 0 ? coder(services, src, dst, n, std::abs(m), 0) : 0;
}

int32_t RplRunLengthSizeOf(const uint8_t* src, int32_t n, int32_t m) {
  if (m == 0) return kNoCoding;
  if (n <= 0) return 0;
  return m > 0 ? CodeAny<false, false>(nullptr, src, nullptr, n, m, 0) : CodeAny<true, false>(nullptr, src, nullptr, n, -m, 0);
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
