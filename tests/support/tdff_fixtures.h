// TDFF documents that the format tests and the fuzz seed writer share.
#pragma once

#include "tools/writers/tdff_builder.h"

namespace kolo_test {

// A document with a bit of everything, nested: every value family at the
// root and two groups down, an empty group and an empty text.
inline TdffBuilder RichTdffDocument() {
  TdffBuilder b;
  b.U32(1, {0xDEADBEEF, 2, 3})
      .I32(2, {-5})
      .Text(3, "print mode information")
      .Group(0x40000007)
      .Group(0x40001001)
      .U16(0x100, {7, 8, 9}, TDFF_TYPE_16BIT_B)
      .U64(0x101, {0x1122334455667788ull, 42}, TDFF_TYPE_64BIT_B)
      .Record(0x102, {1, 2, 3, 4, 5, 6})
      .End()
      .Group(0x40001002)
      .End()
      .Bytes(0x103, {9, 8, 7, 6, 5}, TDFF_TYPE_8BIT_B)
      .Undefined(0x104, {1})
      .End()
      .Text(4, "");
  return b;
}

}  // namespace kolo_test
