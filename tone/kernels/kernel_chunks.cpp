// The vector code of the shared chunk machinery (column copies, ink cell
// writer), compiled once per instruction set and chosen at the first call
// for the machine; each function leaves what does not fill a vector to the
// scalar code.
#include "tone/kernels/kernel_chunks.h"

#define HWY_TARGET_INCLUDE "tone/kernels/kernel_chunks.cpp"
#include "common/vector_targets.h"

HWY_BEFORE_NAMESPACE();
namespace kernel_chunks {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Each returns how many of the count it did.
#if HWY_TARGET == HWY_SCALAR
// One lane: the scalar writers serve.
int WriteInkCellsVector(uint8_t* const*, int, int, const uint32_t*, int, int) { return 0; }
int DeinterleaveVector(const uint8_t*, int, int, uint8_t* const*) { return 0; }
int RepeatVector(const uint8_t*, int, int, uint8_t*) { return 0; }
#else
// The writers work on 16-byte vectors on every target, so byte shuffles
// stay within one vector.
using D8 = hn::Full128<uint8_t>;
using D32 = hn::Full128<uint32_t>;

// The byte shuffles of the ink cell writer for one or two cells per block:
// byte 0 (even ink) or byte 2 (odd ink) of word w of vector v goes to cells
// cells x (4v + w) onwards.
struct CellPicks {
  alignas(16) uint8_t bytes[2][4][16];  // [odd ink][vector][cell]
};
constexpr CellPicks MakeCellPicks(int cells) {
  CellPicks picks{};
  for (int odd = 0; odd < 2; ++odd) {
    for (int v = 0; v < 4; ++v) {
      for (int i = 0; i < 16; ++i) {
        const int word = i / cells - 4 * v;
        picks.bytes[odd][v][i] = static_cast<uint8_t>(word >= 0 && word < 4 ? 4 * word + 2 * odd : 128);
      }
    }
  }
  return picks;
}
constexpr CellPicks kPicks[2] = {MakeCellPicks(1), MakeCellPicks(2)};

template <int kCells>
int WriteInkCellsOf(uint8_t* const* lines, int line_count, int inks, const uint32_t* lanes, int count) {
  const D8 d8;
  const D32 d32;
  // Sixteen cells come from four lane words (twin cells) or sixteen.
  constexpr int kVectors = 4 / kCells;
  constexpr int kBlocks = 16 / kCells;
  const int whole = count / kBlocks * kBlocks;
  for (int k = 0; k < inks; ++k) {
    const uint32_t* lane = lanes + static_cast<size_t>(k >> 1) * kPlanBlocks;
    const uint8_t(*pick)[16] = kPicks[kCells - 1].bytes[k & 1];
    for (int j = 0; j < whole; j += kBlocks) {
      auto out = hn::Zero(d8);
      for (int v = 0; v < kVectors; ++v) {
        const auto words = hn::BitCast(d8, hn::LoadU(d32, lane + j + 4 * v));
        out = hn::Or(out, hn::TableLookupBytesOr0(words, hn::Load(d8, pick[v])));
      }
      for (int l = 0; l < line_count; ++l) hn::StoreU(out, d8, lines[l * inks + k] + kCells * j);
    }
  }
  return whole;
}

int WriteInkCellsVector(uint8_t* const* lines, int line_count, int inks, const uint32_t* lanes, int count, int cells) {
  return cells == 2 ? WriteInkCellsOf<2>(lines, line_count, inks, lanes, count)
                    : WriteInkCellsOf<1>(lines, line_count, inks, lanes, count);
}

// Columns of 8-bit samples of three or four interleaved channels: position
// o of each pixel into to[o].
int DeinterleaveVector(const uint8_t* from, int count, int channels, uint8_t* const* to) {
  const hn::ScalableTag<uint8_t> d8;
  const int lanes = static_cast<int>(hn::Lanes(d8));
  int q = 0;
  if (channels == 3) {
    for (; q + lanes <= count; q += lanes) {
      hn::Vec<decltype(d8)> v0, v1, v2;
      hn::LoadInterleaved3(d8, from + 3 * q, v0, v1, v2);
      hn::StoreU(v0, d8, to[0] + q);
      hn::StoreU(v1, d8, to[1] + q);
      hn::StoreU(v2, d8, to[2] + q);
    }
  } else if (channels == 4) {
    for (; q + lanes <= count; q += lanes) {
      hn::Vec<decltype(d8)> v0, v1, v2, v3;
      hn::LoadInterleaved4(d8, from + 4 * q, v0, v1, v2, v3);
      hn::StoreU(v0, d8, to[0] + q);
      hn::StoreU(v1, d8, to[1] + q);
      hn::StoreU(v2, d8, to[2] + q);
      hn::StoreU(v3, d8, to[3] + q);
    }
  }
  return q;
}

// Sixteen columns, each kTimes times, from to on.
template <int kTimes>
inline void StoreRepeated(hn::Vec<D8> columns, uint8_t* to) {
  const D8 d8;
  if constexpr (kTimes == 1) {
    hn::StoreU(columns, d8, to);
  } else {
    StoreRepeated<kTimes / 2>(hn::InterleaveLower(d8, columns, columns), to);
    StoreRepeated<kTimes / 2>(hn::InterleaveUpper(d8, columns, columns), to + 8 * kTimes);
  }
}

template <int kTimes>
int RepeatOf(const uint8_t* from, int count, uint8_t* to) {
  const D8 d8;
  int q = 0;
  for (; q + 16 <= count; q += 16) StoreRepeated<kTimes>(hn::LoadU(d8, from + q), to + q * kTimes);
  return q;
}

int RepeatVector(const uint8_t* from, int count, int times, uint8_t* to) {
  switch (times) {
    case 2:
      return RepeatOf<2>(from, count, to);
    case 4:
      return RepeatOf<4>(from, count, to);
    case 8:
      return RepeatOf<8>(from, count, to);
    default:
      return 0;
  }
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace kernel_chunks
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kernel_chunks {

HWY_EXPORT(WriteInkCellsVector);
HWY_EXPORT(DeinterleaveVector);
HWY_EXPORT(RepeatVector);

void WriteInkCells(uint8_t* const* lines, int line_count, int inks, const uint32_t* lanes, int count, int cells) {
  const int done = KOLO_VECTOR_PART(WriteInkCellsVector, lines, line_count, inks, lanes, count, cells);
  WriteInkCellsScalar(lines, line_count, inks, lanes, done, count, cells);
}

void DeinterleaveColumns(const uint8_t* from, int count, int channels, uint8_t* const* to) {
  DeinterleaveScalar(from, KOLO_VECTOR_PART(DeinterleaveVector, from, count, channels, to), count, channels, to);
}

void RepeatColumns(const uint8_t* from, int count, int times, uint8_t* to) {
  RepeatScalar(from, KOLO_VECTOR_PART(RepeatVector, from, count, times, to), count, times, to);
}

}  // namespace kernel_chunks
#endif
