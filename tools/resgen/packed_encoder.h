// Packs resources into the engine's packed form: an LZ77 stream (16 KB
// window, matches of 3 to 257 bytes) coded with the same adaptive canonical
// Huffman code the engine's decoder rebuilds as it reads.
#pragma once

#include <cstdint>
#include <vector>

namespace resgen {

// The plain packed form of any resource.
std::vector<uint8_t> PackResource(const std::vector<uint8_t>& plain);
// A colour resource with its table stored channel by channel (the engine
// puts it back into point order after unpacking); throws std::runtime_error
// when the resource has no table the engine can locate.
std::vector<uint8_t> PackColorResourceTransposed(const std::vector<uint8_t>& plain);

}  // namespace resgen
