#include "tools/resgen/s4_engine_resources.h"

#include "tools/resgen/packed_encoder.h"
#include "tools/resgen/s4_engine_ids.h"

namespace resgen {

std::vector<std::pair<int32_t, std::vector<uint8_t>>> S4EngineResources(const std::string& cmyk_profile) {
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> resources;
  const std::string index = S4IndexText();
  std::vector<uint8_t> text(index.begin(), index.end());
  text.push_back(0);
  resources.emplace_back(kS4IndexId, std::move(text));
  // Stored packed, its table channel by channel.
  resources.emplace_back(kS4ColorResourceId, PackColorResourceTransposed(S4ColorResource(cmyk_profile)));
  resources.emplace_back(kS4CmykColorResourceId, PackColorResourceTransposed(S4CmykColorResource(cmyk_profile)));
  resources.emplace_back(kS4GrayColorResourceId, S4GrayColorResource(cmyk_profile));
  for (auto& r : S4HalftoneResources()) resources.push_back(std::move(r));
  return resources;
}

}  // namespace resgen

std::vector<std::pair<int32_t, std::vector<uint8_t>>> S4EngineResources() {
  return resgen::S4EngineResources(resgen::kS4DefaultCmykProfile);
}
