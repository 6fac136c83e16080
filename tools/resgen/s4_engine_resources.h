// The colour engine's resources of the sample printer s4 (resource index
// text under id 0, colour, dot-size and dither resources under the ids
// the index names), each as the bytes the engine reads.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

std::vector<std::pair<int32_t, std::vector<uint8_t>>> S4EngineResources();  // id, bytes
