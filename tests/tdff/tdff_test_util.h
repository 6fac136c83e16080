// Helpers shared by the TDFF tests: the shared temporary folder, whole-file
// reads and writes of bytes, and value reads.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tdff/tdff_document.h"
#include "tests/support/temp_dir.h"

using kolo_test::TempDir;

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little helpers to patch images in place.
inline void PutLe32(std::vector<uint8_t>& image, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t GetLe32(const std::vector<uint8_t>& image, size_t at) {
  return image[at] | image[at + 1] << 8 | image[at + 2] << 16 | static_cast<uint32_t>(image[at + 3]) << 24;
}

// Reads a whole value through the size-query protocol.
template <typename T>
int ReadAll(TdffDocument& doc, std::initializer_list<int32_t> path, std::vector<T>* out,
            int32_t* type = nullptr, const TdffGroupHandle* start = nullptr) {
  std::vector<int32_t> p(path);
  p.push_back(-1);
  int32_t t = 0;
  uint32_t count = 0;
  int rc = doc.GetValue(p.data(), &t, &count, nullptr, 0, start);
  if (type) *type = t;
  out->clear();
  if (rc == TDFF_OK) return rc;  // an empty value
  if (rc != TDFF_ERR_INSUFFICENT_BUFFER) return rc;
  uint64_t bytes = static_cast<uint64_t>(TdffElementSize(t)) * count;
  out->resize((bytes + sizeof(T) - 1) / sizeof(T));
  return doc.GetValue(p.data(), &t, &count, out->data(), count, start);
}
