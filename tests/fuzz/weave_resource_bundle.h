// The input of weave_resource_fuzz: a job and the resources it finds by
// key. Byte 0: paper source (low 3 bits, modulo 5) and the skip flag (bit
// 3); byte 1: the unit; bytes 2-3: the page length (LE16, 1 and up); then
// resources, each a key (LE32), a size (LE16) and that many bytes. Bytes
// that do not make a whole resource are key 256.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace weave_fuzz {

struct Bundle {
  uint8_t job = 0;
  uint8_t unit = 0;
  uint16_t page_length = 1000;
  std::map<int32_t, std::vector<uint8_t>> resources;
};

inline std::vector<uint8_t> Encode(const Bundle& b) {
  std::vector<uint8_t> out = {b.job, b.unit, static_cast<uint8_t>(b.page_length),
                              static_cast<uint8_t>(b.page_length >> 8)};
  for (const auto& [key, bytes] : b.resources) {
    for (int32_t i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(key) >> (8 * i)));
    out.push_back(static_cast<uint8_t>(bytes.size()));
    out.push_back(static_cast<uint8_t>(bytes.size() >> 8));
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

inline Bundle Decode(const uint8_t* data, size_t size) {
  Bundle b;
  if (size < 4) return b;
  b.job = data[0];
  b.unit = data[1];
  b.page_length = static_cast<uint16_t>(data[2] | data[3] << 8);
  size_t at = 4;
  while (at + 6 <= size) {
    const int32_t key =
        static_cast<int32_t>(data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<uint32_t>(data[at + 3]) << 24);
    const size_t n = data[at + 4] | data[at + 5] << 8;
    if (at + 6 + n > size) break;
    b.resources[key].assign(data + at + 6, data + at + 6 + n);
    at += 6 + n;
  }
  if (at < size) b.resources[256].assign(data + at, data + size);
  return b;
}

}  // namespace weave_fuzz
