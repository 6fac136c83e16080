// A small writer of TDFF files and memory images for tests and the
// sample-resource generator, over the library's own tree document.
//
//   TdffBuilder b;
//   b.U32(0x10, {7})
//    .Group(0x100)
//      .Text(0x1, "name")
//      .U16(0x2, {1, 2, 3})
//    .End();
//   std::vector<uint8_t> image = b.Image(kTdffBigEndian);
//   b.SaveFile("/tmp/x/res.tdf");
//
// Values are given in host order and texts in clear; the library does the
// byte order and the text mask. A failing call throws std::runtime_error
// naming the TDFF code, so fixture mistakes surface at once.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tdff/tdff_document.h"

class TdffBuilder {
 public:
  TdffBuilder();
  TdffBuilder(TdffBuilder&&) = default;
  TdffBuilder& operator=(TdffBuilder&&) = default;

  // Enters the group with the tag (creating it empty when missing); End
  // leaves it. Values set meanwhile go into that group.
  TdffBuilder& Group(int32_t tag);
  TdffBuilder& End();

  TdffBuilder& Bytes(int32_t tag, const std::vector<uint8_t>& values,
                     int32_t type = TDFF_TYPE_8BIT_A);
  TdffBuilder& U16(int32_t tag, const std::vector<uint16_t>& values,
                   int32_t type = TDFF_TYPE_16BIT_A);
  TdffBuilder& U32(int32_t tag, const std::vector<uint32_t>& values,
                   int32_t type = TDFF_TYPE_32BIT_A);
  TdffBuilder& I32(int32_t tag, const std::vector<int32_t>& values,
                   int32_t type = TDFF_TYPE_32BIT_B);
  TdffBuilder& U64(int32_t tag, const std::vector<uint64_t>& values,
                   int32_t type = TDFF_TYPE_64BIT_A);
  // A text of count size + 1 (its NUL included).
  TdffBuilder& Text(int32_t tag, const std::string& text);
  TdffBuilder& Record(int32_t tag, const std::array<uint16_t, 6>& record);
  TdffBuilder& Undefined(int32_t tag, const std::vector<uint8_t>& bytes);
  // Any value given as raw host-order bytes, for types the helpers above
  // do not cover or counts they cannot express.
  TdffBuilder& Value(int32_t tag, int32_t type, uint32_t count, const void* data);

  // The whole document as a file image in the byte order given.
  std::vector<uint8_t> Image(uint16_t byte_order = kTdffLittleEndian);
  void SaveFile(const std::string& path, uint16_t byte_order = kTdffLittleEndian);

  // The tree document underneath, for what the helpers do not offer.
  TdffDocument& Document() { return *doc_; }
  // The tag path from the root to the current group, ended by -1.
  std::vector<int32_t> Path(int32_t tag) const;

 private:
  void Check(int code, const char* what) const;

  std::unique_ptr<TdffDocument> doc_;
  std::vector<int32_t> groups_;
};
