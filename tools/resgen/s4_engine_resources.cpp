/*
 * Collects the sample printer's engine resources into one list of id and bytes: the index text
 * first, then the three colour resources made through the given CMYK profile, then the halftone
 * resources.
 */
#include "tools/resgen/s4_engine_resources.h"

#include <stdexcept>

#include "tone/ctab/packed_table.h"
#include "tools/resgen/s4_engine_ids.h"

namespace resgen {

std::vector<uint8_t> PackS4Resource(const std::vector<uint8_t>& plain) {
  CByteBuffer packed;
  // An empty result counts as a refusal too, so no zero-length resource gets into the list.
  if (PackTable(plain.data(), static_cast<uint32_t>(plain.size()), packed) != 0 || packed.Empty()) {
    throw std::runtime_error("a resource does not pack");
  }
  return std::vector<uint8_t>(packed.Data(), packed.Data() + packed.Length());
}

std::vector<std::pair<int32_t, std::vector<uint8_t>>> S4EngineResources(const std::string& cmyk_profile) {
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> resources;
  const std::string index = S4IndexText();
  std::vector<uint8_t> text(index.begin(), index.end());
  // The closing zero is part of the stored size, so the index bytes end as a C string does.
  text.push_back(0);
  resources.emplace_back(kS4IndexId, std::move(text));
  // Stored packed, their tables channel by channel.
  resources.emplace_back(kS4ColorResourceId, PackS4Resource(S4ColorResource(cmyk_profile)));
  resources.emplace_back(kS4CmykColorResourceId, PackS4Resource(S4CmykColorResource(cmyk_profile)));
  // Added as built, without PackS4Resource, so the list mixes packed and plain colour resources.
  resources.emplace_back(kS4GrayColorResourceId, S4GrayColorResource(cmyk_profile));
  for (auto& r : S4HalftoneResources()) resources.push_back(std::move(r));
  return resources;
}

}  // namespace resgen

std::vector<std::pair<int32_t, std::vector<uint8_t>>> S4EngineResources() {
  return resgen::S4EngineResources(resgen::kS4DefaultCmykProfile);
}
