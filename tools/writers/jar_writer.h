// Writes a halftone resource file: a TDFF file of kind "JAR" that holds each
// engine resource as a byte block under {0x40000015, id}, the key path the
// halftone library reads its resources from.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace resgen {

// {resource id, bytes}.
using JarResources = std::vector<std::pair<int32_t, std::vector<uint8_t>>>;

// Writes the file; throws std::runtime_error for a duplicate id or a file
// that cannot be written.
void WriteJarFile(const std::string& path, const JarResources& resources);

}  // namespace resgen
