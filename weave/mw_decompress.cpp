/*
 * Unpacks a compressed resource into a caller's buffer: the header is checked and copied, then
 * MwDecompDecode turns the coded stream into content bytes. Each symbol is found by the next 12
 * bits, counted, and either stored as a byte or run as a copy from the window; the counts feed the
 * next rebuild of the code. Sorting, tie-breaking and the moment of a rebuild are part of the
 * format, since an encoder that differs in one of them would give the symbols other codes.
 */
#include "weave/mw_decompress.h"

#include <cstdint>
#include <initializer_list>

#include "weave/mw_engine.h"
#include "weave/mw_status.h"

namespace {

using namespace mw_status;

constexpr int32_t kWindowMask = kMwDecompWindow - 1;
constexpr int16_t kNoWeight = 0x7FFF;
constexpr uint8_t kContentMark[3] = {0xAB, 0xB0, 0xA0};

// Most significant bit first; bytes past the end read as 0 and are counted.
class BitReader {
 public:
  BitReader(const uint8_t* data, int32_t length) : data_(data), left_(length > 0 ? length : 0) {}

  // Loads whole bytes until at least k bits are held and leaves them unconsumed. With 3 bits held
  // and k = 12, (12 - 3 - 1) / 8 + 1 = 2 bytes are added, which makes 19 bits, so the 32-bit
  // accumulator never loses a held bit. Spent bits stay above held_ and are masked off.
  uint32_t Peek(int32_t k) {
    if (held_ < k) {
      for (int32_t n = (k - held_ - 1) / 8 + 1; n > 0; --n) {
        uint32_t byte = 0;
        if (left_ > 0) {
          byte = *data_++;
          --left_;
        } else {
          // Counted when loaded, not when used, so a complete stream can pass its end while its
          // last symbol is still being looked up.
          ++past_end_;
        }
        accumulator_ = accumulator_ << 8 | byte;
        held_ += 8;
      }
    }
    return k == 0 ? 0 : (accumulator_ >> (held_ - k)) & ((1u << k) - 1);
  }
  void Consume(int32_t k) { held_ -= k; }
  uint32_t Read(int32_t k) {
    const uint32_t v = Peek(k);
    Consume(k);
    return v;
  }
  int32_t PastEnd() const { return past_end_; }

 private:
  const uint8_t* data_;
  int32_t left_;
  int32_t past_end_ = 0;
  uint32_t accumulator_ = 0;
  int32_t held_ = 0;
};

// Shell sort into non-increasing frequency; equal frequencies never swap.
void SortByFrequency(MW_DECOMP_STATE* s, int32_t n) {
  // For 392 symbols the gaps are 196, 98, 49, 24, 12, 6, 3 and 1. A Shell sort is not stable, so
  // these gaps decide the order of equal frequencies; another sort in its place would assign
  // different codes.
  for (int32_t gap = n / 2; gap > 0; gap /= 2) {
    for (int32_t i = gap; i < n; ++i) {
      int32_t p = i;
      for (int32_t j = i - gap; j >= 0 && s->frequency[j] < s->frequency[p]; p = j, j -= gap) {
        const uint16_t f = s->frequency[j];
        s->frequency[j] = s->frequency[p];
        s->frequency[p] = f;
        const int16_t o = s->sort_order[j];
        s->sort_order[j] = s->sort_order[p];
        s->sort_order[p] = o;
      }
    }
  }
}

// Two queues, leaves from the smallest frequency up and nodes in the order
// made; a tie takes the leaf.
void BuildTree(MW_DECOMP_STATE* s, int32_t n) {
  int32_t leaf = n - 1;
  int32_t next_node = 0;
  for (int32_t made = 0; made < n - 1; ++made) {
    int16_t child[2];
    int32_t weight = 0;
    for (int16_t& c : child) {
      // kNoWeight marks an empty queue. Real weights stay below it: at a rebuild in the decoder
      // the frequencies add up to at most 4096, which also fits the 16-bit node weight.
      const int32_t leaf_weight = leaf >= 0 ? s->frequency[leaf] : kNoWeight;
      const int32_t node_weight = next_node < made ? s->nodes[next_node].weight : kNoWeight;
      if (node_weight < leaf_weight) {
        c = static_cast<int16_t>(n + next_node++);
        weight += node_weight;
      } else {
        c = static_cast<int16_t>(leaf--);
        weight += leaf_weight;
      }
    }
    s->nodes[made] = MW_DECOMP_NODE{child[0], child[1], static_cast<int16_t>(weight)};
  }
}

// The number of leaves of each length, from the root down.
void CountLengths(const MW_DECOMP_STATE* s, int32_t n, int32_t* count) {
  int16_t depth[kMwDecompSymbols - 1] = {};
  // Children are made before their parent, so walking down from the root at n - 2 sets each node's
  // depth before it is read.
  for (int32_t k = n - 2; k >= 0; --k) {
    for (const int16_t c : {s->nodes[k].first, s->nodes[k].second}) {
      if (c < n) {
        ++count[depth[k] + 1];
      } else {
        depth[c - n] = static_cast<int16_t>(depth[k] + 1);
      }
    }
  }
}

// Lengths above 12 bits folded in as in ITU-T T.81 Annex K.
void LimitLengths(int32_t* count, int32_t max_length) {
  int32_t longest = max_length;
  while (longest > 0 && count[longest] == 0) --longest;
  while (longest > kMwDecompCodeBits) {
    int32_t j = longest - 2;
    while (j > 0 && count[j] == 0) --j;
    if (j == 0 || count[longest] < 2) break;
    // A round keeps both the number of leaves and the code space. With longest = 14 and j = 11,
    // two 14-bit leaves go, one comes back at 13 bits, and one 11-bit leaf gives way to two of 12
    // bits.
    count[longest] -= 2;
    count[longest - 1] += 1;
    count[j] -= 1;
    count[j + 1] += 2;
    while (longest > 0 && count[longest] == 0) --longest;
  }
}

}  // namespace

uint32_t MwDecompContentSize(const uint8_t* header) {
  // Header bytes 5 to 8 of 00 10 00 02 give 0x00000210, a size of 528.
  return static_cast<uint32_t>(header[7]) << 24 | static_cast<uint32_t>(header[5]) << 16 |
         static_cast<uint32_t>(header[8]) << 8 | header[6];
}

void MwDecompBuildCode(MW_DECOMP_STATE* s, int32_t n) {
  for (int32_t i = 0; i < n; ++i) s->sort_order[i] = static_cast<int16_t>(i);
  SortByFrequency(s, n);
  BuildTree(s, n);
  int32_t count[kMwDecompSymbols + 1] = {};
  CountLengths(s, n, count);
  LimitLengths(count, n);

  // Canonical codes in sorted order, the shortest first.
  uint32_t code = 0;
  int32_t position = 0;
  // With 392 equal frequencies, symbols 0 to 119 get 8 bits and 120 to 391 get 9. Symbol 120 then
  // has code 240, and 240 << 3 = 1920, so it fills lookup entries 1920 to 1927: every 12-bit value
  // that begins with its code.
  for (int32_t length = 1; length <= kMwDecompCodeBits; ++length) {
    code <<= 1;
    for (int32_t c = 0; c < count[length] && position < n; ++c, ++position, ++code) {
      const int16_t symbol = s->sort_order[position];
      s->code_length[symbol] = static_cast<int16_t>(length);
      const uint32_t first = code << (kMwDecompCodeBits - length);
      const uint32_t last = (code + 1) << (kMwDecompCodeBits - length);
      for (uint32_t i = first; i < last && i < (1u << kMwDecompCodeBits); ++i) s->lookup[i] = symbol;
    }
  }
  // Counting restarts at 1 rather than 0, so a symbol that does not occur still has weight in the
  // next tree.
  for (int32_t i = 0; i < n; ++i) s->frequency[i] = 1;
  s->symbol_counter = static_cast<int16_t>(n);
}

bool MwDecompPutByte(MW_DECOMP_STATE* s, uint8_t byte) {
  if (s->write >= s->dest_end) return false;
  *s->write++ = byte;
  return true;
}

int32_t MwDecompDecode(uint32_t S, const uint8_t* coded, int32_t coded_length, uint8_t* dest, int32_t* produced,
                       const MW_SERVICES* services) {
  *produced = 0;
  auto* s = static_cast<MW_DECOMP_STATE*>(services->alloc(sizeof(MW_DECOMP_STATE)));
  if (!s) return kDecompNoMemory;
  // The cleared window matters too: a match reaching back before the first output byte copies
  // zeros.
  services->mem_set(s, 0, sizeof(*s));
  s->dest_end = dest + S;
  s->write = dest;
  if (S == 0) {
    services->free(s);
    return kDecompNoData;
  }
  for (uint16_t& f : s->frequency) f = 1;
  MwDecompBuildCode(s, kMwDecompSymbols);
  // Must follow the build, which has just set the counter to 392. The first rebuild thus comes
  // after 1096 symbols, later ones after 3704.
  s->symbol_counter = kMwDecompCounterStart;

  BitReader in(coded, coded_length);
  uint32_t distance = 1;
  uint32_t value = 1;
  int32_t window_position = 0;
  uint32_t remaining = S;
  int32_t status = 0;
  while (remaining > 0 && status == 0) {
    // A complete stream never reads more than two bytes past its end; zero
    // bits beyond that would only drive the work up to the stated size.
    if (in.PastEnd() > kMwDecompInputSlack) {
      status = kDecompInputEnded;
      break;
    }
    const int32_t symbol = s->lookup[in.Peek(kMwDecompCodeBits)];
    in.Consume(s->code_length[symbol]);
    ++s->frequency[symbol];
    // The symbol's own bits are consumed before this, because a rebuild rewrites code_length. The
    // extra bits read below are plain bits and do not depend on the code.
    if (++s->symbol_counter == kMwDecompCounterLimit) MwDecompBuildCode(s, kMwDecompSymbols);

    if (symbol == kMwDecompEndSymbol) {
      status = kDecompEndSymbol;
    } else if (symbol < kMwDecompEndSymbol) {
      const auto byte = static_cast<uint8_t>(symbol);
      if (!MwDecompPutByte(s, byte)) {
        status = kDecompOverrun;
        break;
      }
      s->window[window_position] = byte;
      window_position = (window_position + 1) & kWindowMask;
      --remaining;
    } else {
      // Symbol 286 gives t = 29, q = 3 and r = 2: the distance is 4 plus two extra bits (4 to 7),
      // the value 2 plus one extra bit (2 or 3), so 4 or 5 bytes are copied. The distance bits
      // come first in the stream.
      const int32_t t = symbol - kMwDecompFirstMatch;
      const int32_t q = t / 9;
      const int32_t r = t % 9;
      if (q != 0) distance = (1u << (q - 1)) + in.Read(q - 1);
      if (r != 0) value = (1u << (r - 1)) + in.Read(r - 1);
      // A match longer than the space left is cut to the stated size.
      uint32_t count = value + 2 < remaining ? value + 2 : remaining;
      int32_t source = (window_position - static_cast<int32_t>(distance)) & kWindowMask;
      // Byte by byte, as source and target may overlap: distance 1 repeats the last byte count
      // times.
      for (; count > 0; --count, --remaining) {
        const uint8_t byte = s->window[source];
        if (!MwDecompPutByte(s, byte)) {
          status = kDecompOverrun;
          break;
        }
        s->window[window_position] = byte;
        source = (source + 1) & kWindowMask;
        window_position = (window_position + 1) & kWindowMask;
      }
    }
  }
  const int32_t written = static_cast<int32_t>(s->write - dest);
  services->free(s);
  *produced = written;
  if (status == 0 && written == 0) status = kDecompNothingWritten;
  return status;
}

int32_t MW_GetResourceDataSize(const uint8_t* p_src, int32_t src_size, int32_t* dest_size) {
  if (!p_src || !dest_size) return kDecompSizeNullSource;
  if (src_size <= kMwDecompHeaderSize) return kDecompShortSource;
  if (p_src[4] != 1) return kDecompSizeNotCompressed;
  const uint32_t S = MwDecompContentSize(p_src);
  if (S > kMwDecompContentMax) return kDecompTooLarge;
  *dest_size = static_cast<int32_t>(S) + kMwDecompHeaderSize;
  return 0;
}

int32_t MW_DecompressResource(const uint8_t* p_src, int32_t src_size, uint8_t* p_dest, int32_t dest_size,
                              const void* p_IDCode, const MW_SERVICES* services) {
  if (p_IDCode) return kDecompIdCode;
  if (!p_src || !p_dest || !services) return kDecompNullArgument;
  if (src_size <= kMwDecompHeaderSize) return kDecompShortSource;
  const uint32_t S = MwDecompContentSize(p_src);
  // The check of the content mark below reads three bytes.
  if (S < 3) return kDecompShortContent;
  if (S > kMwDecompContentMax) return kDecompTooLarge;
  if (static_cast<uint64_t>(S) + kMwDecompHeaderSize > static_cast<uint64_t>(dest_size > 0 ? dest_size : 0))
    return kDecompDestTooSmall;
  if (p_src[4] != 1) return kDecompNotCompressed;
  services->mem_copy(p_dest, p_src, kMwDecompHeaderSize);
  int32_t produced = 0;
  const int32_t r = MwDecompDecode(S, p_src + kMwDecompHeaderSize, src_size - kMwDecompHeaderSize,
                                   p_dest + kMwDecompHeaderSize, &produced, services);
  if (r != 0) return r;
  if (static_cast<uint32_t>(produced) != S) return kDecompSizeMismatch;
  const uint8_t* content = p_dest + kMwDecompHeaderSize;
  if (content[0] != kContentMark[0] || content[1] != kContentMark[1] || content[2] != kContentMark[2])
    return kDecompBadContent;
  // Cleared last, so after a failed decode or mark check the copied header still says compressed.
  p_dest[4] = 0;
  return 0;
}
