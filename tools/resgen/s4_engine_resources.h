// The colour engine's resources of the sample printer s4, by resource id,
// for the "JAR" file.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

std::vector<std::pair<int32_t, std::vector<uint8_t>>> S4EngineResources();
