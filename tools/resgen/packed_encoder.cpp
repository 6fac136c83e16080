// Greedy LZ77 over hash chains, then each literal or match is written with
// the code the decoder holds at that moment: the model below is the
// decoder's own (Decoder_BuildCode), rebuilt at the same symbol counts.
#include "tools/resgen/packed_encoder.h"

#include <cstring>
#include <memory>
#include <stdexcept>

#include "tone/engine/resources/resource_unpack.h"

namespace resgen {
namespace {

// Turns plain bytes into a block of signature, two length words and a bit stream. Encode walks the
// input once, takes at each position the longest match found on its hash chain or else a literal,
// and sends the symbol through Model to BitWriter. Model's codes change as symbols are counted, so
// symbols must be emitted in stream order, with a match's extra bits directly after its symbol.
// The colour variant reorders the table bytes first and then packs the same way.
constexpr int32_t kMinMatch = 3;
constexpr int32_t kMaxMatch = 257;
constexpr int32_t kMaxDistance = kPackWindow - 1;
constexpr int32_t kHashBits = 15;
constexpr int32_t kChainLimit = 128;
// Starting the count at 3000 puts the first rebuild after the constructor's at 1096 emitted
// symbols (4096 - 3000).
constexpr int32_t kFirstRebuildCounter = 3000;
constexpr int32_t kRebuildAt = 4096;

class BitWriter {
 public:
  // The highest bit goes first: Put(5, 3) appends 1, 0, 1.
  void Put(uint32_t value, int32_t bits) {
    for (int32_t i = bits - 1; i >= 0; --i) {
      current_ = static_cast<uint8_t>((current_ << 1) | ((value >> i) & 1));
      if (++filled_ == 8) {
        out_.push_back(current_);
        current_ = 0;
        filled_ = 0;
      }
    }
  }
  std::vector<uint8_t> Finish() {
    if (filled_ > 0) out_.push_back(static_cast<uint8_t>(current_ << (8 - filled_)));
    filled_ = 0;
    current_ = 0;
    return std::move(out_);
  }

 private:
  std::vector<uint8_t> out_;
  uint8_t current_ = 0;
  int32_t filled_ = 0;
};

class Model {
 public:
  Model() : work_(new QCE_DECODER_WORK()) {
    for (int32_t& f : work_->freq) f = 1;
    Rebuild();
    work_->counter = kFirstRebuildCounter;
  }
  // The symbol is written with the current code and counted afterwards, because a decoder can
  // count it only once it has read it; rebuilding before the write would put the two out of step.
  void Emit(BitWriter& out, int32_t symbol) {
    out.Put(codes_[symbol], work_->length[symbol]);
    ++work_->freq[symbol];
    if (++work_->counter == kRebuildAt) Rebuild();
  }

 private:
  // The canonical codes of the decoder's lengths, in its sorted order.
  void Rebuild() {
    Decoder_BuildCode(work_.get(), kPackSymbols);
    uint32_t code = 0;
    int32_t length = 0;
    for (int32_t p = 0; p < kPackSymbols; ++p) {
      const int32_t symbol = work_->order[p];
      const int32_t l = work_->length[symbol];
      if (p > 0) ++code;
      // Relies on lengths that never decrease along the order: lengths 1, 2, 2 give the codes 0,
      // 10, 11.
      code <<= (l - length);
      length = l;
      codes_[symbol] = code;
    }
  }

  std::unique_ptr<QCE_DECODER_WORK> work_;
  uint32_t codes_[kPackSymbols] = {};
};

// Field code of a distance or length value: 0 repeats the previous value,
// else the bit length of the value (its extra bits follow).
int32_t FieldCode(int32_t value, int32_t previous) {
  if (value == previous) return 0;
  int32_t c = 0;
  while ((value >> c) > 1) ++c;
  return c + 1;
}

// The code already implies the top bit: 5 has code 3 and stores 5 - 4 = 1 in two bits. Codes 0 and
// 1 have no extra bits.
void PutField(BitWriter& out, int32_t code, int32_t value) {
  if (code >= 2) out.Put(static_cast<uint32_t>(value - (1 << (code - 1))), code - 1);
}

uint32_t Hash(const uint8_t* p) {
  return ((uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]) * 2654435761u) >> (32 - kHashBits);
}

std::vector<uint8_t> Encode(const std::vector<uint8_t>& in) {
  BitWriter out;
  Model model;
  const int32_t n = static_cast<int32_t>(in.size());
  std::vector<int32_t> head(size_t{1} << kHashBits, -1);
  std::vector<int32_t> prev(in.size(), -1);
  auto insert = [&](int32_t i) {
    if (i + kMinMatch > n) return;
    uint32_t h = Hash(&in[static_cast<size_t>(i)]);
    prev[static_cast<size_t>(i)] = head[h];
    head[h] = i;
  };
  int32_t last_distance = 1;
  int32_t last_q = 1;
  int32_t i = 0;
  while (i < n) {
    int32_t best = 0;
    int32_t best_distance = 0;
    if (i + kMinMatch <= n) {
      int32_t limit = n - i < kMaxMatch ? n - i : kMaxMatch;
      int32_t candidate = head[Hash(&in[static_cast<size_t>(i)])];
      for (int32_t tries = 0; candidate >= 0 && tries < kChainLimit; ++tries) {
        int32_t distance = i - candidate;
        // The chain runs from newest to oldest, so the remaining candidates are farther still.
        if (distance > kMaxDistance) break;
        int32_t len = 0;
        while (len < limit && in[static_cast<size_t>(candidate + len)] == in[static_cast<size_t>(i + len)]) ++len;
        if (len > best) {
          best = len;
          best_distance = distance;
          if (len == limit) break;
        }
        candidate = prev[static_cast<size_t>(candidate)];
      }
    }
    if (best >= kMinMatch) {
      // q runs from 1 to 255, so its field code is 0 to 8, hence the 9 symbols per distance code
      // below. Distance 5 and length 6 after the starting values give d = 3, q = 4, c = 3 and
      // offset 30.
      const int32_t q = best - 2;
      const int32_t d = FieldCode(best_distance, last_distance);
      const int32_t c = FieldCode(q, last_q);
      model.Emit(out, kPackEndCode + 1 + d * 9 + c);
      PutField(out, d, best_distance);
      PutField(out, c, q);
      last_distance = best_distance;
      last_q = q;
      // Positions inside the match are entered too, so later matches can start there.
      for (int32_t k = 0; k < best; ++k) insert(i + k);
      i += best;
    } else {
      model.Emit(out, in[static_cast<size_t>(i)]);
      insert(i);
      ++i;
    }
  }
  return out.Finish();
}

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

std::vector<uint8_t> Pack(const std::vector<uint8_t>& plain, uint8_t signature_byte7) {
  std::vector<uint8_t> bits = Encode(plain);
  std::vector<uint8_t> block(kPackSignature, kPackSignature + 8);
  block[7] = signature_byte7;
  // L counts the stream from offset 12: the unpacked length and the bits.
  Put32(block, static_cast<uint32_t>(bits.size() + 4));
  Put32(block, static_cast<uint32_t>(plain.size()));
  block.insert(block.end(), bits.begin(), bits.end());
  return block;
}

}  // namespace

std::vector<uint8_t> PackResource(const std::vector<uint8_t>& plain) { return Pack(plain, kPackSignature[7]); }

std::vector<uint8_t> PackColorResourceTransposed(const std::vector<uint8_t>& plain) {
  size_t offset = 0, channels = 0, size = 0;
  if (Clut_LocateGrid(plain.data(), plain.size(), &offset, &channels, &size) != 0)
    throw std::runtime_error("packing: the colour resource has no table to transpose");
  std::vector<uint8_t> transposed = plain;
  const size_t points = size / channels;
  // Reads from the untouched input, as moving bytes in place would overwrite some still needed.
  // With 3 channels and 10 points, channel 1 of point 2 moves from table byte 7 to 12.
  for (size_t p = 0; p < points; ++p)
    for (size_t j = 0; j < channels; ++j) transposed[offset + j * points + p] = plain[offset + p * channels + j];
  return Pack(transposed, kPackTransposedByte7);
}

}  // namespace resgen
