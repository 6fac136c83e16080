// UTF-8 to UTF-16 conversion.
#pragma once

#include <string>
#include <vector>

// Appends the UTF-16 units of text to out. 1 on success, 0 when the text
// ends inside a run of stray continuation bytes. Code points above 0x10FFFF,
// and the bytes 0xFE and 0xFF, become U+FFFD.
int Utf8ToUtf16(const std::string& text, std::vector<char16_t>& out);
