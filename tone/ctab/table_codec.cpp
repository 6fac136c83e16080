/*
 * Compresses and expands byte blocks with window matches and an adaptive prefix code. PackBytes
 * runs a CTableEncoder, which finds matches through hash rows over a ring of recent input and
 * turns them and the literals into symbols. UnpackBytes recognises a packed block, sizes the
 * context's buffer and hands the stream to DecodeStream, which looks symbols up by their next 12
 * bits. Each side holds its own CAdaptiveCode, and both must count the same symbols in the same
 * order or the rest of the stream falls out of step. A context serves one decode at a time, since
 * code, table and buffer live in it.
 */
#include "tone/ctab/table_codec.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "common/byte_reader.h"
#include "tone/ctab/codec_memory.h"
#include "tone/ctab/packed_table.h"

namespace {

constexpr int32_t kSymbols = 392;
constexpr int32_t kReservedSymbol = 256;
constexpr int32_t kFirstMatch = 257;
constexpr int32_t kLengthClasses = 9;
constexpr int32_t kMaxCodeLength = 12;
constexpr int32_t kRebuildAt = 4096;
constexpr int32_t kFirstCounter = 3000;
// Stands for an exhausted queue in Build, so it must exceed any real weight; the counts sum to at
// most 392 + 3704 = 4096.
constexpr int32_t kSentinelWeight = 32767;

constexpr uint32_t kWindow = 16384;
constexpr uint32_t kWindowMask = kWindow - 1;
constexpr uint32_t kLookahead = 256;
// 16384 - 256 - 1. A distance of 16128 would name the slot 256 ahead of the current position,
// which Insert overwrites with new input.
constexpr uint32_t kMaxDistance = 16127;  // older bytes may already hold lookahead
constexpr uint32_t kHashRows = 1024;
constexpr int32_t kHashSlots = 30;

int32_t BitLength(uint32_t v) {
  int32_t n = 0;
  while (v != 0) {
    ++n;
    v >>= 1;
  }
  return n;
}

// The adaptive code both sides keep: a count per symbol, rebuilt into a
// canonical code of at most 12 bits whenever the symbol counter reaches
// 4096. Encoder and decoder must rebuild identically, so every step below
// (sort, tree, length limit, hand-out) is fixed.
class CAdaptiveCode {
 public:
  // Every count 1, the code built, the counter at 3000.
  void Start() {
    for (int32_t& c : counts_) c = 1;
    Build();
    // Set after Build, which leaves the counter at 392. From 3000 the first rebuild comes after
    // 1096 symbols, later ones after 3704.
    counter_ = kFirstCounter;
  }

  // Counts one use of the symbol; true when that rebuilt the code.
  bool Count(int32_t symbol) {
    ++counts_[symbol];
    if (++counter_ < kRebuildAt) return false;
    Build();
    return true;
  }

  uint16_t CodeOf(int32_t symbol) const { return codes_[symbol]; }
  uint8_t LengthOf(int32_t symbol) const { return lengths_[symbol]; }

 private:
  struct Entry {
    int32_t symbol;
    int32_t count;
  };
  struct Node {
    int32_t weight;
    int32_t child[2];  // below kSymbols a list position's leaf, else kSymbols + node
  };

  void Build() {
    for (int32_t s = 0; s < kSymbols; ++s) list_[s] = {s, counts_[s]};
    // Largest count first; equal counts never swap.
    for (int32_t gap = kSymbols / 2; gap > 0; gap /= 2) {
      for (int32_t i = 0; i + gap < kSymbols; ++i) {
        // Ties end up in an order that depends on the gap sequence 196, 98, 49, 24, 12, 6, 3, 1.
        // That order decides which symbol gets which code, so another sorting method would make
        // existing streams undecodable.
        for (int32_t j = i; j >= 0 && list_[j].count < list_[j + gap].count; j -= gap) {
          std::swap(list_[j], list_[j + gap]);
        }
      }
    }

    int32_t next_leaf = kSymbols - 1;  // smallest counts at the end
    int32_t oldest = 0;
    for (int32_t n = 0; n < kSymbols - 1; ++n) {
      Node& node = nodes_[n];
      node.weight = 0;
      for (int32_t& child : node.child) {
        // Two queues do the work of a heap: unused leaves from the end of the list and finished
        // nodes in creation order, both in rising weight. The lighter head becomes the next child;
        // on a tie the leaf wins, a choice that can affect code lengths.
        const int32_t node_weight = oldest < n ? nodes_[oldest].weight : kSentinelWeight;
        const int32_t leaf_weight = next_leaf >= 0 ? list_[next_leaf].count : kSentinelWeight;
        if (node_weight < leaf_weight || next_leaf < 0) {
          child = kSymbols + oldest++;
          node.weight += node_weight;
        } else {
          child = next_leaf--;
          node.weight += leaf_weight;
        }
      }
    }

    // Leaves per depth, walking from the root.
    int32_t per_depth[kSymbols + 1] = {};
    struct Visit {
      int32_t node;
      int32_t depth;
    };
    Visit stack[kSymbols];
    int32_t top = 0;
    stack[top++] = {kSymbols - 2, 0};
    int32_t deepest = 0;
    while (top > 0) {
      const Visit v = stack[--top];
      for (int32_t c = 1; c >= 0; --c) {
        const int32_t child = nodes_[v.node].child[c];
        if (child < kSymbols) {
          ++per_depth[v.depth + 1];
          deepest = std::max(deepest, v.depth + 1);
        } else {
          stack[top++] = {child - kSymbols, v.depth + 1};
        }
      }
    }

    // Length limit: a sibling pair at the deepest level moves up and a
    // shallower leaf splits, which keeps the code complete.
    while (deepest > kMaxCodeLength) {
      // The deepest pair collapses into one leaf at deepest - 1, and a leaf at depth m becomes a
      // node with two leaves at m + 1, so the leaf total holds: -2 + 1 - 1 + 2 = 0. With a deepest
      // level of 13 the search for m starts at 11.
      int32_t m = deepest - 2;
      while (m > 0 && per_depth[m] == 0) --m;
      if (m <= 0) break;
      per_depth[deepest] -= 2;
      per_depth[deepest - 1] += 1;
      per_depth[m] -= 1;
      per_depth[m + 1] += 2;
      while (deepest > 0 && per_depth[deepest] == 0) --deepest;
    }

    // Canonical codes handed out along the sorted list, shortest first.
    uint32_t code = 0;
    // After Start all counts are equal, giving 120 codes of 8 bits and 272 of 9. Symbols 0 to 119
    // get 0 to 119, the shift turns 120 into 240, and symbols 120 to 391 get 240 to 511, which
    // uses up the 9-bit range exactly.
    int32_t position = 0;
    for (int32_t length = 1; length <= deepest; ++length) {
      for (int32_t k = 0; k < per_depth[length] && position < kSymbols; ++k, ++position) {
        const int32_t symbol = list_[position].symbol;
        lengths_[symbol] = static_cast<uint8_t>(length);
        codes_[symbol] = static_cast<uint16_t>(code++);
      }
      code <<= 1;
    }

    // Counts restart at 1, not 0, so a symbol that does not occur still gets a code next time. The
    // counter restarts at their sum.
    for (int32_t& c : counts_) c = 1;
    counter_ = kSymbols;
  }

  int32_t counts_[kSymbols];
  int32_t counter_ = 0;
  uint16_t codes_[kSymbols];
  uint8_t lengths_[kSymbols];
  Entry list_[kSymbols];
  Node nodes_[kSymbols - 1];
};

// ---- Encoder --------------------------------------------------------------

class CTableEncoder {
 public:
  CTableEncoder(const uint8_t* data, uint32_t length, uint8_t* output, uint32_t capacity)
      : in_(data), in_end_(data + length), out_(output), capacity_(capacity) {}

  // c is the ring position of the next byte to code, and lookahead the number of input bytes held
  // from there on. A turn of the main loop codes one literal or one match and passes each position
  // it covers to Insert once.
  uint32_t Run(uint32_t length) {
    for (int32_t shift = 0; shift < 32; shift += 8) Emit(static_cast<uint8_t>(length >> shift));
    code_.Start();

    uint32_t lookahead = std::min(kLookahead, length);
    std::memcpy(ring_, in_, lookahead);
    in_ += lookahead;
    uint32_t c = 0;
    while (lookahead >= 3) {
      const uint32_t row = Hash(c);
      uint32_t candidates[kHashSlots];
      int32_t found = 0;
      for (int32_t s = 0; s < kHashSlots; ++s) {
        // An unused slot holds 0 and reads as position 0, and different triples can share a row,
        // so only the distance test and the three-byte comparison decide whether a slot counts.
        const uint32_t q = rows_[row].position[s];
        const uint32_t d = (c - q) & kWindowMask;
        if (d >= 1 && d <= kMaxDistance && At(q) == At(c) && At(q + 1) == At(c + 1) && At(q + 2) == At(c + 2)) {
          candidates[found++] = d;
        }
      }
      if (found == 0) PutLiteral(At(c));
      Insert(c, &lookahead);
      if (found == 0) {
        c = (c + 1) & kWindowMask;
        continue;
      }

      const uint32_t p = c + 1;
      const uint32_t best = Probe(p, lookahead);
      // The candidates that run longest from p on; u the nearest of them.
      uint32_t t = 0;
      uint32_t u = 0;
      for (int32_t k = 0; k < found; ++k) {
        const uint32_t d = candidates[k];
        uint32_t run = 0;
        while (run < lookahead && At(p + run - d) == At(p + run)) ++run;
        if (k == 0 || run > t || (run == t && d < u)) {
          t = run;
          u = d;
        }
      }
      // The match at c covers t + 1 bytes. With t = 4 it gives way to a run of 6 at p and, when
      // its distance is 256 or more, already to a run of 5; c then goes out as a literal.
      if (t + 1 < best || (u >= kLookahead && t < best)) {
        PutLiteral(At(c));
        c = p & kWindowMask;
        continue;
      }
      PutMatch(u, t - 1);
      // c is already in its row. Adding the other t positions lets later matches start inside this
      // one and moves the lookahead past it.
      for (uint32_t k = 1; k <= t; ++k) Insert(c + k, &lookahead);
      c = (c + t + 1) & kWindowMask;
    }
    for (uint32_t k = 0; k < lookahead; ++k) PutLiteral(At(c + k));
    if (bits_ > 0) Emit(static_cast<uint8_t>(accumulator_ << (8 - bits_)));
    return stored_;
  }

 private:
  struct Row {
    uint16_t position[kHashSlots];
    uint8_t slot;
  };

  uint8_t At(uint32_t i) const { return ring_[i & kWindowMask]; }

  uint32_t Hash(uint32_t p) const { return ((At(p + 1) * 2u) ^ (At(p) * 3u) ^ At(p + 2)) & (kHashRows - 1); }

  // Stores position p in its hash row, then reads the next input byte into
  // the lookahead, or shortens the lookahead once the input is exhausted.
  void Insert(uint32_t p, uint32_t* lookahead) {
    // Positions must be passed in order without gaps: each call fills the ring slot 256 past p, so
    // a skipped one would leave a hole in the lookahead.
    Row& row = rows_[Hash(p)];
    row.position[row.slot] = static_cast<uint16_t>(p & kWindowMask);
    row.slot = static_cast<uint8_t>(row.slot + 1 == kHashSlots ? 0 : row.slot + 1);
    if (in_ < in_end_) {
      ring_[(p + kLookahead) & kWindowMask] = *in_++;
    } else {
      --*lookahead;
    }
  }

  // The longest run at p among the stored positions of p's row, a run of 2
  // or less counting as 1; 0 when the row holds no usable position.
  uint32_t Probe(uint32_t p, uint32_t lookahead) const {
    const Row& row = rows_[Hash(p)];
    uint32_t best = 0;
    for (int32_t s = 0; s < kHashSlots; ++s) {
      const uint32_t q = row.position[s];
      const uint32_t d = (p - q) & kWindowMask;
      if (d < 1 || d > kMaxDistance) continue;
      uint32_t k = 0;
      while (k < kLookahead && k < lookahead + d && At(q + k) == At(p + k)) ++k;
      best = std::max(best, k <= 2 ? 1u : k);
      if (k == kLookahead) break;
    }
    return best;
  }

  void PutLiteral(uint8_t byte) { PutSymbol(byte); }

  // A match of w + 2 bytes at distance u.
  void PutMatch(uint32_t u, uint32_t w) {
    // If neither value repeats, u = 300 gives class 9 and w = 10 class 4. The symbol is 257 + 81 +
    // 4 = 342, followed by 300 - 256 = 44 in 8 bits and 10 - 8 = 2 in 3 bits. PutBits drops the
    // leading 1, which the class implies.
    const int32_t d = u == last_distance_ ? 0 : BitLength(u);
    const int32_t g = w == last_length_ ? 0 : BitLength(w);
    PutSymbol(kFirstMatch + kLengthClasses * d + g);
    if (d > 1) PutBits(u, d - 1);
    if (g > 1) PutBits(w, g - 1);
    last_distance_ = u;
    last_length_ = w;
  }

  void PutSymbol(int32_t symbol) {
    // The code goes out before the use is counted, because Count may rebuild and the decoder still
    // reads this symbol with the old code.
    PutBits(code_.CodeOf(symbol), code_.LengthOf(symbol));
    code_.Count(symbol);
  }

  // The low n bits of value, most significant first.
  void PutBits(uint32_t value, int32_t n) {
    accumulator_ = (accumulator_ << n) | (value & ((1u << n) - 1));
    bits_ += n;
    while (bits_ >= 8) {
      bits_ -= 8;
      Emit(static_cast<uint8_t>(accumulator_ >> bits_));
    }
  }

  void Emit(uint8_t byte) {
    if (stored_ < capacity_) out_[stored_++] = byte;
  }

  const uint8_t* in_;
  const uint8_t* in_end_;
  uint8_t* out_;
  uint32_t capacity_;
  uint32_t stored_ = 0;
  uint64_t accumulator_ = 0;
  int32_t bits_ = 0;
  // Both start at 1, as in DecodeStream; a first match at distance 1 is therefore sent as class 0.
  uint32_t last_distance_ = 1;
  uint32_t last_length_ = 1;
  CAdaptiveCode code_;
  uint8_t ring_[kWindow] = {};
  Row rows_[kHashRows] = {};
};

}  // namespace

uint32_t PackBytes(const uint8_t* data, uint32_t length, uint8_t* output, uint32_t capacity) {
  if (data == nullptr || output == nullptr) return length;
  auto encoder = std::make_unique<CTableEncoder>(data, length, output, capacity);
  return encoder->Run(length);
}

// ---- Decoder --------------------------------------------------------------

struct CDecoderContext {
  // A symbol is at most 391 and a length at most 12, so both fit in 16 bits: symbol 5 with an
  // 8-bit code is stored as 5 * 16 + 8 = 88.
  uint16_t table[1 << kMaxCodeLength];  // symbol << 4 | code length, by the next 12 bits
  CAdaptiveCode code;
  void* handle;  // the context's own block
  void* buffer_handle;
  uint8_t* buffer;
  uint32_t capacity;
  uint32_t length;
  bool packed;
};

namespace {

// Gives each code all entries that begin with it: the 8-bit code 5 owns the 16 entries 80 to 95.
// This has to run after Start and after each rebuild, or lookups would still follow the old code.
void FillTable(CDecoderContext* context) {
  for (int32_t s = 0; s < kSymbols; ++s) {
    const int32_t length = context->code.LengthOf(s);
    if (length == 0 || length > kMaxCodeLength) continue;
    const uint32_t span = 1u << (kMaxCodeLength - length);
    const uint32_t first = static_cast<uint32_t>(context->code.CodeOf(s)) * span;
    const uint16_t entry = static_cast<uint16_t>(s << 4 | length);
    for (uint32_t k = 0; k < span && first + k < (1u << kMaxCodeLength); ++k) context->table[first + k] = entry;
  }
}

// Reads the stream most significant bit first; bytes past its end read as
// zeros.
class CBitReader {
 public:
  CBitReader(const uint8_t* data, uint32_t length) : p_(data), end_(data + length) {}

  uint32_t Peek(int32_t n) {
    Fill(n);
    return static_cast<uint32_t>(buffer_ >> (bits_ - n)) & ((1u << n) - 1);
  }
  // Follows a Peek of at least n bits. DecodeStream peeks 12 bits but skips just the code's
  // length, so the rest is read again.
  void Skip(int32_t n) { bits_ -= n; }
  uint32_t Take(int32_t n) {
    const uint32_t v = Peek(n);
    Skip(n);
    return v;
  }

 private:
  void Fill(int32_t n) {
    while (bits_ < n) {
      buffer_ = (buffer_ << 8) | (p_ < end_ ? *p_++ : 0);
      bits_ += 8;
    }
  }

  const uint8_t* p_;
  const uint8_t* end_;
  uint64_t buffer_ = 0;
  int32_t bits_ = 0;
};

bool IsPackedSignature(const uint8_t* block) {
  return std::memcmp(block, kPackedTableSignature, 7) == 0 &&
         (block[7] == kPackedTableSignature[7] || block[7] == kPackedTableSignatureReordered[7]);
}

int32_t FreeBuffer(CDecoderContext* context) {
  if (context->buffer_handle == nullptr) return 0;
  // If the release fails, the fields stay as they are and the context still names the buffer.
  const int32_t released = CodecRelease(context->buffer_handle);
  if (released != 0) return released;
  context->buffer_handle = nullptr;
  context->buffer = nullptr;
  context->capacity = 0;
  return 0;
}

}  // namespace

int32_t CreateDecoderContext(CDecoderContext** context) {
  if (context == nullptr) return kCodecErrAlloc;
  *context = nullptr;
  void* handle = nullptr;
  void* memory = nullptr;
  const int32_t taken = CodecTake(sizeof(CDecoderContext), true, &handle, &memory);
  if (taken != 0) return taken;
  // The parentheses zero the members, so buffer_handle starts null and capacity 0, as FreeBuffer
  // and UnpackBytes expect.
  auto* created = new (memory) CDecoderContext();
  created->handle = handle;
  *context = created;
  return 0;
}

int32_t FreeDecoderContext(CDecoderContext* context) {
  if (context == nullptr) return kCodecErrFree;
  const int32_t freed = FreeBuffer(context);
  if (freed != 0) return freed;
  // Copied out first, because the handle lives inside the object destroyed on the next line.
  void* handle = context->handle;
  context->~CDecoderContext();
  return CodecRelease(handle);
}

uint32_t DecodeStream(CDecoderContext* context, const uint8_t* stream, uint32_t length, uint8_t* output,
                      uint32_t capacity) {
  if (context == nullptr || stream == nullptr || length < 4) return 0;
  const uint32_t n = LoadLe32(stream);
  if (n == 0) return length;
  if (output == nullptr) return 0;

  context->code.Start();
  FillTable(context);
  CBitReader reader(stream + 4, length - 4);
  uint32_t last_distance = 1;
  uint32_t last_length = 1;
  uint32_t written = 0;
  uint32_t remaining = n;
  while (remaining > 0) {
    const uint16_t entry = context->table[reader.Peek(kMaxCodeLength)];
    const int32_t symbol = entry >> 4;
    reader.Skip(entry & 15);
    // A rebuild must reach the table before the next lookup. The raw bits read below do not go
    // through it.
    if (context->code.Count(symbol)) FillTable(context);
    if (symbol < kReservedSymbol) {
      if (written >= capacity) return 0;
      output[written++] = static_cast<uint8_t>(symbol);
      --remaining;
      continue;
    }
    if (symbol == kReservedSymbol) return 0;
    const int32_t d = (symbol - kFirstMatch) / kLengthClasses;
    const int32_t g = (symbol - kFirstMatch) % kLengthClasses;
    // Class 9 with raw bits 44 gives 256 + 44 = 300; class 0 keeps the previous value. Distance
    // bits precede length bits in the stream, so these two lines cannot be swapped.
    if (d > 0) last_distance = (1u << (d - 1)) + (d > 1 ? reader.Take(d - 1) : 0);
    if (g > 0) last_length = (1u << (g - 1)) + (g > 1 ? reader.Take(g - 1) : 0);
    const uint32_t copy = std::min(last_length + 2, remaining);
    if (copy > capacity - written) return 0;
    // The window is the output itself; a distance before its start reads
    // the zeros the window starts with.
    for (uint32_t k = 0; k < copy; ++k, ++written) {
      // Copied byte by byte because source and target may overlap: distance 1 repeats the last
      // byte, which a block copy would not do.
      output[written] = last_distance <= written ? output[written - last_distance] : 0;
    }
    remaining -= copy;
  }
  return written;
}

// On success *result points at the caller's block or at the context's buffer; the latter holds
// until the next packed block is unpacked or the context is freed.
int32_t UnpackBytes(CDecoderContext* context, const uint8_t* block, uint32_t length, const uint8_t** result) {
  if (context == nullptr || block == nullptr || result == nullptr) return kCodecErrDecode;
  if (length < sizeof kPackedTableSignature || !IsPackedSignature(block)) {
    *result = block;
    context->packed = false;
    context->length = length;
    return 0;
  }
  // The stream must lie within the block and be long enough for its N.
  if (length < 16) return kCodecErrDecode;
  // Bytes 8 to 11 give the stream's length p, and the stream starts at 12 with N. Comparing p with
  // length - 12 avoids the overflow that p + 12 could have.
  const uint32_t p = LoadLe32(block + 8);
  if (p < 4 || p > length - 12) return kCodecErrDecode;
  const uint32_t n = LoadLe32(block + 12);
  // A symbol takes at least one bit and yields at most 257 bytes.
  if (n > kMaxUnpackedLength || n > static_cast<uint64_t>(p - 4) * 8 * 257) return kCodecErrDecode;
  if (n > context->capacity) {
    // The old buffer goes before the new one is taken. If the take fails, the context is left
    // without a buffer and with capacity 0, which a later call can start from.
    const int32_t freed = FreeBuffer(context);
    if (freed != 0) return freed;
    void* handle = nullptr;
    void* buffer = nullptr;
    const int32_t taken = CodecTake(n, false, &handle, &buffer);
    if (taken != 0) return taken;
    context->buffer_handle = handle;
    context->buffer = static_cast<uint8_t*>(buffer);
    context->capacity = n;
  }
  const uint32_t decoded = DecodeStream(context, block + 12, p, context->buffer, n);
  if (decoded == 0 || static_cast<int64_t>(decoded) == static_cast<int64_t>(p) - 12) return kCodecErrDecode;
  if (block[7] == kPackedTableSignatureReordered[7]) {
    const int32_t reordered = ReorderLutToInterleaved(context->buffer, n);
    if (reordered != 0) return reordered;
  }
  // Set only once all steps have succeeded; after a failure LastBlockPacked and LastBlockLength
  // still describe the last successful call.
  context->packed = true;
  context->length = n;
  *result = context->buffer;
  return 0;
}

bool LastBlockPacked(const CDecoderContext* context) { return context != nullptr && context->packed; }

uint32_t LastBlockLength(const CDecoderContext* context) { return context != nullptr ? context->length : 0; }
