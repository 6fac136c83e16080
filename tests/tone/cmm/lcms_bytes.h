// Profile bytes from a file and from Little CMS, for the comparisons with
// Little CMS 2 and the benchmark beside them (which builds without the test
// libraries).
#pragma once

#include <lcms2.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace cmm_lcms {

// The whole file; empty when there is no path or it does not open.
inline std::vector<uint8_t> ReadAll(const char* path) {
  std::vector<uint8_t> bytes;
  if (!path || !path[0]) return bytes;
  FILE* f = std::fopen(path, "rb");
  if (!f) return bytes;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

// The profile as Little CMS writes it.
inline std::vector<uint8_t> Save(cmsHPROFILE h) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(h, nullptr, &size);
  std::vector<uint8_t> bytes(size);
  cmsSaveProfileToMem(h, bytes.data(), &size);
  return bytes;
}

}  // namespace cmm_lcms
