// Walks the export blob of a table-export job: a sequence of tagged records
// {tag, body length, body padded to 4 bytes} closed by tag 0 with length 0.
// The reader checks the framing and hands out each record's body; small
// readers turn body bytes back into numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace blob {

struct Record {
  uint32_t tag = 0;
  std::vector<uint8_t> body;  // as stored, padding included
};

// The records before the closing one. False (with a reason in *error) when a
// length is not a multiple of 4, a record runs past the end, the closing
// record is missing or bytes follow it.
bool ReadRecords(const uint8_t* data, size_t size, std::vector<Record>* out, std::string* error);

// Little-endian numbers of a body; 0 past its end.
uint32_t U8(const std::vector<uint8_t>& b, size_t at);
uint32_t U16(const std::vector<uint8_t>& b, size_t at);
uint32_t U32(const std::vector<uint8_t>& b, size_t at);

// The first record with that tag, or null.
const Record* Find(const std::vector<Record>& records, uint32_t tag);

}  // namespace blob
