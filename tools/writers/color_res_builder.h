// Writes colour resources ("KR", version 5100): a header, a chunk directory
// and chunks of every kind the engine reads, and deliberately broken ones for
// the parser's tests. Also the colour resource of the sample printer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace colorres {

using Bytes = std::vector<uint8_t>;

// Node positions 0 .. 255 in n even steps.
std::vector<uint8_t> EvenNodes(int32_t n);

struct Clut {
  int32_t dims = 3;
  std::vector<uint8_t> codes;            // one per entry byte; its size is C
  std::vector<uint8_t> nodes;            // the node list of every axis
  std::vector<uint8_t> table;            // N^D entries of C bytes, first axis outermost
  int32_t byte6 = 0;
  std::vector<int32_t> counts;           // per-axis node counts as written; empty: N for each axis
  std::vector<std::vector<uint8_t>> lists;  // per-axis node lists as written; empty: nodes for each
};
Bytes ClutChunk(const Clut& c);
Bytes MlutChunk(int32_t entry_size, const std::vector<uint8_t>& nodes, const std::vector<uint8_t>& table,
                int32_t byte4 = 1);
struct Egry {
  std::vector<uint8_t> codes;
  std::vector<uint8_t> nodes;
  std::vector<int16_t> rows;             // N x C values
  int32_t gamma = 100;
  int32_t scale_index = 0;
  int32_t byte4 = 1;
};
Bytes EgryChunk(const Egry& e);
// "cdbg" or "mdbg".
Bytes PairChunk(const char* tag, int32_t at0, int32_t at255);
Bytes GamaChunk(int32_t gamma);
Bytes InkdChunk(const std::vector<uint8_t>& codes, const std::vector<int16_t>& values);
struct Abwp {
  int32_t form = 1;
  std::vector<uint8_t> codes;
  std::vector<uint8_t> nodes;            // its size is N unless rows_written says otherwise
  std::vector<uint16_t> rows;            // N x C values
  int32_t value = 1;
  int32_t scale_index = 0;
  int32_t rows_written = -1;             // N as written; -1: nodes.size()
};
Bytes AbwpChunk(const Abwp& a);
struct CtcnEntry {
  int32_t type;
  int16_t quad[4];
  int16_t sextet[6];
};
struct Ctcn {
  int32_t form = 1;
  int32_t values_per_quad = 4;
  std::vector<CtcnEntry> entries;
  int16_t range_first = 75;
  int16_t range_second = -75;
};
Bytes CtcnChunk(const Ctcn& c);
// Any chunk: the tag and the bytes after it.
Bytes RawChunk(const char* tag, const Bytes& body);

class Builder {
 public:
  Builder& Magic(const std::string& two) { magic_ = two; return *this; }
  Builder& Version(const std::string& four) { version_ = four; return *this; }
  // A chunk with a directory entry of its own tag.
  Builder& Add(const Bytes& chunk);
  // A chunk whose directory entry carries another tag.
  Builder& AddAs(const char* entry_tag, const Bytes& chunk);
  // A directory entry pointing at `offset` instead of a chunk of its own.
  Builder& Entry(const char* tag, uint32_t offset);
  // The chunk count as written, in place of the real one.
  Builder& Count(uint32_t count) { count_ = count; forced_count_ = true; return *this; }
  Bytes Build() const;

 private:
  struct Item {
    std::string tag;
    Bytes chunk;
    bool raw_offset;
    uint32_t offset;
  };
  std::string magic_ = "KR";
  std::string version_ = "5100";
  std::vector<Item> items_;
  uint32_t count_ = 0;
  bool forced_count_ = false;
};

}  // namespace colorres
