// Writes microweave resources: the band record of key 768, the compressed
// container of key 256 (with a compatible encoder), and the TDFF file of
// kind "MWR" that holds them; also deliberately broken ones for the
// readers' tests. The sample-resource generator writes s4's file with it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mwr {

// The band record of the simple transform engine.
struct BandRecord {
  uint8_t version = 1;
  uint8_t second = 0;
  std::array<uint8_t, 3> kept = {0, 0, 0};
  int32_t band_height = 128;
  int8_t min_run = 2;
  std::vector<uint8_t> input_codes;   // the page's halftone ink codes
  std::vector<uint8_t> output_codes;  // the colour codes of the raster headers
  int32_t code_count = -1;            // written in place of the real count when 0 or more
};
std::vector<uint8_t> BandRecordBytes(const BandRecord& record);
// The band record of a microweave resource file (throws when it has none or
// the library refuses it).
BandRecord ReadBandRecord(const std::string& path);

// One step of a coded stream. A match copies `length` bytes (3 to 257) from
// `distance` bytes back (1 to 16383); 0 in either reuses the previous value
// through its class 0.
struct Token {
  enum Type { kLiteral, kMatch, kEnd };
  Type type = kLiteral;
  uint8_t byte = 0;
  uint32_t distance = 0;
  uint32_t length = 0;

  static Token Literal(uint8_t b) { return Token{kLiteral, b, 0, 0}; }
  static Token Match(uint32_t distance, uint32_t length) { return Token{kMatch, 0, distance, length}; }
  static Token End() { return Token{kEnd, 0, 0, 0}; }
};

// The coded stream of the tokens, adapting its code as the decoder does.
std::vector<uint8_t> EncodeTokens(const std::vector<Token>& tokens);
// Literals and greedy matches that reproduce the content.
std::vector<Token> TokensFor(const std::vector<uint8_t>& content);
// The container: 4 carried bytes, the mark 1, the size S (bytes 7, 5, 8, 6
// from the most significant), then the coded stream. S is content_size
// unless given.
std::vector<uint8_t> Container(const std::vector<uint8_t>& coded, uint32_t content_size,
                               const std::array<uint8_t, 4>& carried = {0, 0, 0, 0});
// The content compressed into a container.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& content, const std::array<uint8_t, 4>& carried = {0, 0, 0, 0});

// A microweave resource file: the kind text and, in group 0x40000016, one
// byte value per key.
class FileBuilder {
 public:
  FileBuilder& Kind(const std::string& kind);
  FileBuilder& Value(int32_t key, const std::vector<uint8_t>& bytes);
  // Writes the file (throws on failure) and returns its path.
  std::string Save(const std::string& path) const;

 private:
  std::string kind_ = "MWR";
  std::map<int32_t, std::vector<uint8_t>> values_;
};

}  // namespace mwr
