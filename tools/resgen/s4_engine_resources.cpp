// The engine resources of s4 come with the colour engine; until then the
// halftone resource file holds none.
#include "tools/resgen/s4_engine_resources.h"

std::vector<std::pair<int32_t, std::vector<uint8_t>>> S4EngineResources() { return {}; }
