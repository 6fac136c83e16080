/*
 * Builds microweave resources and reads a band record back through the library's own parser.
 * Compress runs the coding path: TokensFor splits content into literals and matches, EncodeTokens
 * turns them into bits through CodeWriter, and Container puts a nine-byte head in front.
 * CodeWriter holds the decoder's own state, so writer and reader stay in step only while both
 * count and rebuild after the same symbols. A second shared state is the previous distance and
 * length, which TokensFor tracks to know when a 0 may stand for them.
 */
#include "tools/writers/mwr_builder.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "core/pmi/pmi_layout.h"
#include "tools/writers/tdff_builder.h"
#include "weave/mw_decompress.h"
#include "weave/mw_resource_cache.h"
#include "weave/simple_res.h"

namespace mwr {

namespace {

void PutLe32(std::vector<uint8_t>* out, int32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

// Zero has width 0, so class 0 stays free to mean "as before"; 1 gives 1 and 5 gives 3.
int32_t BitWidth(uint32_t v) {
  int32_t n = 0;
  while (v != 0) {
    ++n;
    v >>= 1;
  }
  return n;
}

// The bits of a coded stream, most significant first, and the adaptive
// code: the decoder's own construction, counted at the same points.
class CodeWriter {
 public:
  CodeWriter() : state_(new MW_DECOMP_STATE()) {
    // Starting the counts at 1 gives symbols not yet written a frequency too. The counter is set
    // after the first build, so it holds its start value when the first symbol arrives.
    for (uint16_t& f : state_->frequency) f = 1;
    Rebuild();
    state_->symbol_counter = kMwDecompCounterStart;
  }

  // The symbol goes out under the current code and is counted afterwards, because a decoder can
  // count it only once it has read it. A rebuild here therefore changes the code from the next
  // symbol on.
  void Symbol(int32_t symbol) {
    Bits(code_[symbol], state_->code_length[symbol]);
    ++state_->frequency[symbol];
    if (++state_->symbol_counter == kMwDecompCounterLimit) Rebuild();
  }

  // Bits of the last byte that are not reached stay 0, and a count of 0 writes nothing. On an
  // empty writer, value 5 with count 3 leaves the byte 0xA0.
  void Bits(uint32_t value, int32_t count) {
    for (int32_t i = count - 1; i >= 0; --i) {
      if (used_ == 0) bytes_.push_back(0);
      if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> used_);
      used_ = (used_ + 1) & 7;
    }
  }

  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  // Each symbol's code is where its run in the lookup table begins.
  void Rebuild() {
    MwDecompBuildCode(state_.get(), kMwDecompSymbols);
    bool seen[kMwDecompSymbols] = {};
    for (int32_t i = 0; i < (1 << kMwDecompCodeBits); ++i) {
      const int16_t symbol = state_->lookup[i];
      if (seen[symbol]) continue;
      seen[symbol] = true;
      // A code two bits shorter than kMwDecompCodeBits fills four neighbouring entries; shifting
      // the first index right by 2 drops the free bits and leaves the code.
      code_[symbol] = static_cast<uint32_t>(i) >> (kMwDecompCodeBits - state_->code_length[symbol]);
    }
  }

  std::unique_ptr<MW_DECOMP_STATE> state_;
  uint32_t code_[kMwDecompSymbols] = {};
  std::vector<uint8_t> bytes_;
  int32_t used_ = 0;  // bits used of the last byte
};

}  // namespace

std::vector<uint8_t> BandRecordBytes(const BandRecord& r) {
  if (r.input_codes.size() != r.output_codes.size()) throw std::invalid_argument("code lists differ in length");
  std::vector<uint8_t> out = {r.version, r.second, r.kept[0], r.kept[1], r.kept[2]};
  PutLe32(&out, r.band_height);
  out.push_back(static_cast<uint8_t>(r.min_run));
  // The override changes the count field alone. With code_count 4 and two codes per list, the
  // record claims 4 and still carries 2 + 2 code bytes.
  const int32_t count = r.code_count >= 0 ? r.code_count : static_cast<int32_t>(r.input_codes.size());
  out.push_back(static_cast<uint8_t>(count));
  out.push_back(static_cast<uint8_t>(count >> 8));
  out.insert(out.end(), r.input_codes.begin(), r.input_codes.end());
  out.insert(out.end(), r.output_codes.begin(), r.output_codes.end());
  return out;
}

BandRecord ReadBandRecord(const std::string& path) {
  CMwResourceCache cache;
  cache.SetPath(path.c_str());
  int32_t size = 0;
  void* data = cache.Load(768, &size);
  if (!data) throw std::runtime_error("no band record in " + path);
  MW_SERVICES services;
  MwFillServices(&services);
  SIMPLE_RES parsed = {};
  const int32_t status = SimpleResParse(&services, static_cast<const uint8_t*>(data), size, &parsed);
  // Released before the status is looked at, so a refused record does not skip it.
  cache.Release(data);
  if (status != 0) throw std::runtime_error("band record refused: " + std::to_string(status));
  BandRecord r;
  r.version = parsed.version;
  r.second = parsed.second;
  r.kept = {parsed.byte2, parsed.byte3, parsed.byte4};
  r.band_height = parsed.band_height;
  r.min_run = parsed.min_run;
  // The lists are copied before the parsed record is freed. code_count is not carried over: it
  // stays -1, and BandRecordBytes counts the lists again.
  r.input_codes.assign(parsed.input_codes, parsed.input_codes + parsed.code_count);
  r.output_codes.assign(parsed.output_codes, parsed.output_codes + parsed.code_count);
  SimpleResFreeRecord(&services, &parsed);
  return r;
}

// No end symbol is added beyond those in the list. TokensFor produces none, so Compress states the
// length through the container's size instead.
std::vector<uint8_t> EncodeTokens(const std::vector<Token>& tokens) {
  CodeWriter w;
  for (const Token& t : tokens) {
    switch (t.type) {
      case Token::kLiteral:
        w.Symbol(t.byte);
        break;
      case Token::kEnd:
        w.Symbol(kMwDecompEndSymbol);
        break;
      case Token::kMatch: {
        // The limits keep both classes in range: 16383 has 14 bits, and length 257 gives value 255
        // with 8 bits, the highest r that fits in steps of 9.
        if (t.distance > 16383 || (t.length != 0 && (t.length < 3 || t.length > 257)))
          throw std::invalid_argument("match out of range");
        const uint32_t value = t.length != 0 ? t.length - 2 : 0;
        const int32_t q = BitWidth(t.distance);
        const int32_t r = BitWidth(value);
        // The two widths form one symbol, and the leading 1 bit of each number is implied by its
        // width, so it is not sent. Distance 5 and length 6 give q = 3, value 4 and r = 3: symbol
        // kMwDecompFirstMatch + 30, then 01 and 00 as extra bits.
        w.Symbol(kMwDecompFirstMatch + 9 * q + r);
        if (q > 1) w.Bits(t.distance - (1u << (q - 1)), q - 1);
        if (r > 1) w.Bits(value - (1u << (r - 1)), r - 1);
        break;
      }
    }
  }
  return w.Take();
}

std::vector<Token> TokensFor(const std::vector<uint8_t>& content) {
  std::vector<Token> tokens;
  std::unordered_map<uint32_t, std::vector<size_t>> seen;  // positions of each 3-byte prefix
  // Value 1 stands for length 3, so a first match at distance 1 or of length 3 already goes out as
  // 0; the decoder has to start from the same pair.
  uint32_t previous_distance = 1;
  uint32_t previous_value = 1;
  const size_t n = content.size();
  auto key = [&](size_t i) { return uint32_t{content[i]} << 16 | uint32_t{content[i + 1]} << 8 | content[i + 2]; };
  for (size_t i = 0; i < n;) {
    size_t best_length = 0;
    size_t best_distance = 0;
    if (i + 3 <= n) {
      auto found = seen.find(key(i));
      if (found != seen.end()) {
        const std::vector<size_t>& at = found->second;
        int checked = 0;
        // The newest positions come first, so distances grow and the loop can stop at the first
        // one too far away. Among equal lengths the nearest wins, and the cap of 64 bounds the
        // work on repetitive content.
        for (auto it = at.rbegin(); it != at.rend() && checked < 64; ++it, ++checked) {
          const size_t distance = i - *it;
          if (distance > 16383) break;
          // A match may run into the bytes it produces. Five equal bytes become one literal and a
          // match of distance 1 and length 4.
          size_t length = 0;
          while (length < 257 && i + length < n && content[*it + length] == content[i + length]) ++length;
          if (length > best_length) {
            best_length = length;
            best_distance = distance;
          }
        }
      }
    }
    const size_t step = best_length >= 3 ? best_length : 1;
    if (best_length >= 3) {
      // Class 0 whenever it applies, so both forms are exercised.
      const auto distance = static_cast<uint32_t>(best_distance);
      const auto value = static_cast<uint32_t>(best_length - 2);
      tokens.push_back(Token::Match(distance == previous_distance ? 0 : distance,
                                    value == previous_value ? 0 : static_cast<uint32_t>(best_length)));
      // The real values are kept, not the 0 that may have been sent.
      previous_distance = distance;
      previous_value = value;
    } else {
      tokens.push_back(Token::Literal(content[i]));
    }
    // Positions inside a match are indexed too, so later matches can start there.
    for (size_t j = i; j < i + step; ++j)
      if (j + 3 <= n) seen[key(j)].push_back(j);
    i += step;
  }
  return tokens;
}

std::vector<uint8_t> Container(const std::vector<uint8_t>& coded, uint32_t S, const std::array<uint8_t, 4>& carried) {
  std::vector<uint8_t> out(carried.begin(), carried.end());
  out.push_back(1);
  // S = 0x01020304 is stored as 02 04 01 03.
  out.push_back(static_cast<uint8_t>(S >> 16));
  out.push_back(static_cast<uint8_t>(S));
  out.push_back(static_cast<uint8_t>(S >> 24));
  out.push_back(static_cast<uint8_t>(S >> 8));
  out.insert(out.end(), coded.begin(), coded.end());
  return out;
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& content, const std::array<uint8_t, 4>& carried) {
  return Container(EncodeTokens(TokensFor(content)), static_cast<uint32_t>(content.size()), carried);
}

FileBuilder& FileBuilder::Kind(const std::string& kind) {
  kind_ = kind;
  return *this;
}

FileBuilder& FileBuilder::Value(int32_t key, const std::vector<uint8_t>& bytes) {
  // Setting a key again replaces its bytes, and Save writes the keys in ascending order.
  values_[key] = bytes;
  return *this;
}

std::string FileBuilder::Save(const std::string& path) const {
  TdffBuilder b;
  b.Text(pmi_tag::kKindText, kind_);
  b.Group(kMwResourceGroup);
  for (const auto& [key, bytes] : values_) b.Bytes(key, bytes);
  b.End();
  b.SaveFile(path);
  return path;
}

}  // namespace mwr
