/*
 * Turns a packed block back into its plain bytes: Resource_Unpack checks the header and allocates
 * the result, Resource_Decompress decodes into it, and Clut_Untranspose reorders the grid of the
 * transposed form. Each decoded symbol raises its frequency, and Decoder_BuildCode makes a new
 * code from these at fixed symbol counts, so counting and rebuilding must keep step with the
 * packer. This state lives in one QCE_DECODER_WORK, which can serve block after block but only one
 * at a time.
 */
#include "tone/engine/resources/resource_unpack.h"

#include <cstring>

#include "common/byte_reader.h"
#include "tone/engine/base/engine_pool.h"

const uint8_t kPackSignature[8] = {0x7A, 0xCF, 0x86, 0x5C, 0x7D, 0x90, 0x3C, 0xB9};

namespace {

// Must exceed each real weight. The frequencies of one build add up to at most kRebuildAt, 4096,
// so no node reaches 32767.
constexpr int32_t kNoCandidate = 0x7FFF;
// The first code lasts 4096 - 3000 = 1096 symbols; later ones last 4096 - 392 = 3704, as each
// build sets the counter to the symbol count.
constexpr int32_t kFirstRebuildCounter = 3000;
constexpr int32_t kRebuildAt = 4096;
constexpr size_t kUnpackSlack = 24;

// MSB-first bit reader; bytes past the end of the stream read as 0.
struct BitReader {
  const uint8_t* data;
  size_t length;
  size_t pos;
  uint32_t buffer;
  int32_t bits;

  void Fill(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      buffer = (buffer << 8) | (pos < length ? data[pos] : 0u);
      ++pos;
      bits += 8;
    }
  }
  // Loads just enough bytes: t 13 with 3 bits left takes 2 bytes, giving 19, and leaves 6. With
  // the widths used here at most 20 bits are held, which the 32-bit buffer can carry.
  uint32_t Take(int32_t t) {
    if (bits < t) Fill(((t - bits - 1) >> 3) + 1);
    bits -= t;
    return (buffer >> bits) & ((1u << t) - 1);
  }
};

// A distance or length field: 0 keeps the previous value, 1 gives 1, c >= 2
// gives 2^(c-1) plus c-1 extra bits.
int32_t ReadField(BitReader& in, int32_t code, int32_t previous) {
  if (code == 0) return previous;
  if (code == 1) return 1;
  // Code 5 gives 16 plus 4 extra bits, so 16 to 31. The largest distance code, 14, ends at 16383,
  // just inside the window.
  return (1 << (code - 1)) + static_cast<int32_t>(in.Take(code - 1));
}

}  // namespace

int32_t Decoder_CreateWork(QCE_DECODER_WORK** out, QCE_POOL* pool) {
  if (!out || !pool) return kUnpackErrNull;
  *out = Pool_New<QCE_DECODER_WORK>(pool);
  return *out ? 0 : kUnpackErrNoMemory;
}

int32_t Decoder_FreeWork(QCE_DECODER_WORK* work, QCE_POOL* pool) {
  if (!work || !pool) return kUnpackErrNull;
  return Pool_Free(pool, work);
}

int32_t Decoder_PutByte(QCE_DECODER_WORK* work, uint8_t byte) {
  if (work->out_pos == work->out_end) return 0;
  *work->out_pos++ = byte;
  return 1;
}

// Needs 2 to kPackSymbols symbols. Sorting moves freq along with order, so freq[p] then belongs to
// symbol order[p] until the reset at the end.
void Decoder_BuildCode(QCE_DECODER_WORK* work, int32_t symbols) {
  const int32_t n = symbols;
  int32_t* freq = work->freq;
  int32_t* order = work->order;
  for (int32_t i = 0; i < n; ++i) order[i] = i;

  // Shell's sort, largest frequency first; ties keep what the gaps leave.
  for (int32_t gap = n >> 1; gap > 0; gap >>= 1) {
    // Another sorting method could order equal frequencies differently, give symbols other codes
    // and make existing packed data undecodable.
    for (int32_t i = gap; i < n; ++i) {
      for (int32_t j = i - gap; j >= 0 && freq[j] < freq[j + gap]; j -= gap) {
        int32_t f = freq[j];
        freq[j] = freq[j + gap];
        freq[j + gap] = f;
        int32_t o = order[j];
        order[j] = order[j + gap];
        order[j + gap] = o;
      }
    }
  }

  // Two queues: leaves from the end of the sorted list (smallest first) and
  // internal nodes in creation order; a node wins only when strictly lighter.
  int32_t next_leaf = n - 1;
  int32_t next_node = 0;
  for (int32_t k = 0; k < n - 1; ++k) {
    QCE_DECODER_NODE& node = work->nodes[k];
    node.weight = 0;
    for (int32_t c = 0; c < 2; ++c) {
      int32_t node_weight = next_node < k ? work->nodes[next_node].weight : kNoCandidate;
      int32_t leaf_weight = next_leaf >= 0 ? freq[next_leaf] : kNoCandidate;
      if (node_weight < leaf_weight) {
        node.child[c] = n + next_node++;
        node.weight += node_weight;
      } else {
        node.child[c] = next_leaf--;
        node.weight += leaf_weight;
      }
    }
  }

  // Leaves per depth. Children are always created before their parent, so
  // one pass from the root down gives every node its depth.
  int32_t depth[kPackSymbols - 1];
  int32_t count[kPackSymbols + 1] = {};
  depth[n - 2] = 0;
  int32_t longest = 0;
  for (int32_t k = n - 2; k >= 0; --k) {
    for (int32_t c = 0; c < 2; ++c) {
      int32_t child = work->nodes[k].child[c];
      if (child >= n) {
        depth[child - n] = depth[k] + 1;
      } else {
        ++count[depth[k] + 1];
        if (depth[k] + 1 > longest) longest = depth[k] + 1;
      }
    }
  }

  // Limit the lengths to 12 bits without breaking the prefix property.
  while (longest > kPackCodeBits) {
    if (count[longest] == 0) {
      --longest;
      continue;
    }
    int32_t j = longest - 2;
    while (j > 0 && count[j] == 0) --j;
    // Takes two leaves off the deepest level: one moves up a level, the other pairs with a leaf
    // from depth j, both at j + 1. Two 13-bit codes and one 11-bit code become three 12-bit codes,
    // which fill the same share of the code space.
    count[longest] -= 2;
    count[longest - 1] += 1;
    count[j + 1] += 2;
    count[j] -= 1;
  }

  // Canonical codes in sorted order.
  int32_t code = 0;
  int32_t length = 0;
  int32_t left = 0;
  for (int32_t p = 0; p < n; ++p) {
    // Moves on to the next length in use, appending a zero bit per step. One code of length 1 and
    // two of length 2 give 0, 10 and 11.
    while (left == 0 && length < kPackCodeBits) {
      ++length;
      code <<= 1;
      left = count[length];
    }
    int32_t symbol = order[p];
    work->length[symbol] = length;
    // Each 12-bit value that starts with the code maps to the symbol, so one lookup decodes it:
    // code 0011 fills 768 to 1023.
    int32_t first = code << (kPackCodeBits - length);
    int32_t span = 1 << (kPackCodeBits - length);
    for (int32_t e = first; e < first + span && e < (1 << kPackCodeBits); ++e) work->prefix[e] = symbol;
    ++code;
    --left;
  }

  // With all counts back at 1, their sum equals the counter set below.
  for (int32_t i = 0; i < n; ++i) freq[i] = 1;
  work->counter = n;
}

size_t Resource_Decompress(const uint8_t* stream, size_t stream_length, uint8_t* destination, size_t capacity,
                           QCE_DECODER_WORK* work) {
  std::memset(work->prefix, 0, sizeof(work->prefix));
  std::memset(work->length, 0, sizeof(work->length));
  std::memset(work->freq, 0, sizeof(work->freq));
  // A match may reach back before the first output byte; the zeroed window makes it read 0 there.
  std::memset(work->window, 0, sizeof(work->window));
  work->counter = 0;
  work->out_end = destination + capacity;
  work->out_pos = destination;

  if (stream_length < 4) return 0;
  size_t remaining = LoadLe32(stream);
  if (remaining == 0) return stream_length;

  for (int32_t i = 0; i < kPackSymbols; ++i) work->freq[i] = 1;
  Decoder_BuildCode(work, kPackSymbols);
  // Must follow the build, which has just set the counter to 392.
  work->counter = kFirstRebuildCounter;

  BitReader in{stream, stream_length, 4, 0, 0};
  uint32_t w = 0;
  int32_t distance = 1;
  int32_t length = 1;
  for (;;) {
    if (in.bits < kPackCodeBits) in.Fill(((kPackCodeBits - 1 - in.bits) >> 3) + 1);
    int32_t s = work->prefix[(in.buffer >> (in.bits - kPackCodeBits)) & 0xFFF];
    // Must come before the rebuild below, which replaces the lengths.
    in.bits -= work->length[s];
    ++work->freq[s];
    if (++work->counter == kRebuildAt) Decoder_BuildCode(work, kPackSymbols);

    if (s == kPackEndCode) return 0;
    if (s < kPackEndCode) {
      if (!Decoder_PutByte(work, static_cast<uint8_t>(s))) return 0;
      work->window[w] = static_cast<uint8_t>(s);
      w = (w + 1) & (kPackWindow - 1);
      if (--remaining == 0) break;
      continue;
    }
    // The 135 match symbols combine 15 distance codes with 9 length codes. Symbol 300 gives v 43,
    // so distance code 4 (8 to 15) and length code 7 (64 to 127).
    int32_t v = s - (kPackEndCode + 1);
    distance = ReadField(in, v / 9, distance);
    length = ReadField(in, v % 9, length);
    size_t count = static_cast<size_t>(length) + 2;
    // A match may run past the promised count, so it is cut. Each literal or match lowers
    // remaining by at least 1, so even a truncated stream, read on as zeros, ends.
    if (count > remaining) count = remaining;
    // The unsigned wrap and the mask give the ring position: w 2 and distance 5 give 16381.
    uint32_t from = (w - static_cast<uint32_t>(distance)) & (kPackWindow - 1);
    // Copies byte by byte because source and target may overlap: distance 1 repeats the last byte.
    for (size_t i = 0; i < count; ++i) {
      uint8_t byte = work->window[from];
      if (!Decoder_PutByte(work, byte)) return 0;
      work->window[w] = byte;
      w = (w + 1) & (kPackWindow - 1);
      from = (from + 1) & (kPackWindow - 1);
    }
    remaining -= count;
    if (remaining == 0) break;
  }
  return static_cast<size_t>(work->out_pos - destination);
}

int32_t Clut_LocateGrid(const uint8_t* data, size_t length, size_t* offset, size_t* channels, size_t* size) {
  if (!data || length < 2 || data[0] != 'K' || data[1] != 'R') return kUnpackErrNoTable;
  const ByteReader in(data, length);
  size_t start = 0;
  size_t n = 0;
  size_t points = 1;
  if (length > 15 && (data[14] == ' ' || data[14] == '2')) {
    // The older layout: a fixed header with three grid sizes.
    if (data[15] != '1' && data[15] != '2' && data[15] != '3') return kUnpackErrNoTable;
    if (length < 76) return kUnpackErrNoTable;
    n = data[75];
    start = 76;
    // Sizes 9, 9, 9 with 4 channels put the grid at 76 + 27 = 103, with 729 * 4 = 2916 bytes.
    for (int i = 0; i < 3; ++i) {
      start += data[72 + i];
      points *= data[72 + i];
    }
  } else {
    if (length < 17 || data[15] != '5' || data[16] != '5') return kUnpackErrNoTable;
    // Stays at length when no tag is found, so the Fits check below refuses the data.
    size_t chunk = length;
    for (size_t at = 16; in.Fits(at, 8); at += 4) {
      if (std::memcmp(data + at, "clut", 4) == 0) {
        chunk = in.Le32At(at + 4);
        break;
      }
    }
    if (!in.Fits(chunk, 11) || std::memcmp(data + chunk, "clut", 4) != 0)
      return kUnpackErrNoTable;
    const uint8_t* c = data + chunk;
    int dims = c[4];
    if (dims != 3 && dims != 4) return kUnpackErrNoTable;
    n = c[5];
    start = chunk + 7 + static_cast<size_t>(dims) + n;
    for (int i = 0; i < dims; ++i) {
      start += c[7 + i];
      points *= c[7 + i];
    }
  }
  size_t bytes = n * points;
  // The whole grid must lie inside the data, not only its size.
  if (n == 0 || !in.Fits(start, bytes)) return kUnpackErrNoTable;
  *offset = start;
  *channels = n;
  *size = bytes;
  return 0;
}

int32_t Clut_Untranspose(uint8_t* data, int32_t length, QCE_POOL* pool) {
  if (!data || length <= 0) return kUnpackErrNoTable;
  size_t offset = 0, n = 0, size = 0;
  if (Clut_LocateGrid(data, static_cast<size_t>(length), &offset, &n, &size) != 0) return kUnpackErrNoTable;
  auto* temp = static_cast<uint8_t*>(Pool_Alloc(pool, static_cast<int32_t>(size)));
  if (!temp) return kUnpackErrNoMemory;
  uint8_t* grid = data + offset;
  const size_t points = size / n;
  // With 3 channels and 2 points, a0 a1 b0 b1 c0 c1 becomes a0 b0 c0 a1 b1 c1.
  for (size_t j = 0; j < n; ++j)
    for (size_t i = 0; i < points; ++i) temp[i * n + j] = grid[j * points + i];
  std::memcpy(grid, temp, size);
  return Pool_Free(pool, temp);
}

// A block of 8 to 15 bytes can pass here and still be refused by Resource_Unpack for its short
// header.
bool Resource_IsPacked(const uint8_t* data, int32_t size) {
  return data && size >= 8 && std::memcmp(data, kPackSignature, 7) == 0 &&
         (data[7] == kPackSignature[7] || data[7] == kPackTransposedByte7);
}

int32_t Resource_Unpack(QCE_DECODER_WORK* work, const uint8_t* data, int32_t size, const uint8_t** out,
                        int32_t* out_size, QCE_POOL* pool) {
  if (!work || !data || !out || !out_size || !pool || size < 0) return kUnpackErrRefused;
  const size_t length = static_cast<size_t>(size);
  bool transposed = false;
  bool packed = length >= 8 && std::memcmp(data, kPackSignature, 7) == 0 &&
                (data[7] == kPackSignature[7] || (transposed = data[7] == kPackTransposedByte7));
  // The caller gets its own pointer back, so there is no new block to free.
  if (!packed) {
    *out = data;
    *out_size = size;
    return 0;
  }
  if (length < kPackHeaderSize) return kUnpackErrRefused;
  // The stream starts at offset 12 (with U); it never reaches past the block.
  size_t stream_length = LoadLe32(data + 8);
  if (stream_length > length - 12) stream_length = length - 12;
  // Offset 12 is both the header's size field and the stream's first field, so Resource_Decompress
  // reads the same count as its goal.
  size_t unpacked = LoadLe32(data + 12);
  if (unpacked > kPackMaxUnpacked) return kUnpackErrRefused;
  auto* block = static_cast<uint8_t*>(Pool_Alloc(pool, static_cast<int32_t>(unpacked + kUnpackSlack)));
  if (!block) return kUnpackErrNoMemory;
  // A refused block goes back to the pool at once rather than at job end.
  if (unpacked > 0 && Resource_Decompress(data + 12, stream_length, block, unpacked, work) != unpacked) {
    Pool_Free(pool, block);
    return kUnpackErrRefused;
  }
  if (transposed) {
    int32_t r = Clut_Untranspose(block, static_cast<int32_t>(unpacked), pool);
    if (r != 0) {
      Pool_Free(pool, block);
      return r;
    }
  }
  *out = block;
  *out_size = static_cast<int32_t>(unpacked);
  return 0;
}
