#include "common/utf.h"

#include <cstdint>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// Sequence length and payload bits of a lead byte; 0 for 0xFE and 0xFF.
int LeadLength(uint8_t b, uint32_t* payload) {
  if ((b & 0xE0) == 0xC0) { *payload = b & 0x1F; return 2; }
  if ((b & 0xF0) == 0xE0) { *payload = b & 0x0F; return 3; }
  if ((b & 0xF8) == 0xF0) { *payload = b & 0x07; return 4; }
  if ((b & 0xFC) == 0xF8) { *payload = b & 0x03; return 5; }
  if ((b & 0xFE) == 0xFC) { *payload = b & 0x01; return 6; }
  return 0;
}

}  // namespace

int Utf8ToUtf16(const std::string& text, std::vector<char16_t>& out) {
  const size_t size = text.size();
  size_t pos = 0;
  auto at = [&](size_t i) -> uint8_t { return i < size ? static_cast<uint8_t>(text[i]) : 0; };
  while (pos < size) {
    uint8_t b = at(pos++);
    // Stray continuation bytes are skipped; running out while skipping fails.
    while (IsContinuation(b)) {
      b = at(pos++);
      if (pos >= size) return 0;
    }
    uint32_t code_point;
    if (b < 0x80) {
      code_point = b;
    } else {
      int length = LeadLength(b, &code_point);
      if (length == 0) {
        out.push_back(kReplacement);
        continue;
      }
      for (int i = 1; i < length; ++i) {
        uint8_t next = at(pos++);
        if (!IsContinuation(next)) break;  // consumed, ends the sequence early
        code_point = (code_point << 6) | (next & 0x3F);
      }
      if (pos > size) pos = size;
    }
    if (code_point >= 0x10000 && code_point <= 0x10FFFF) {
      code_point -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 | (code_point >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 | (code_point & 0x3FF)));
    } else if (code_point > 0x10FFFF) {
      out.push_back(kReplacement);
    } else {
      out.push_back(static_cast<char16_t>(code_point));
    }
  }
  return 1;
}
