#include "common/trace_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/file.h"

namespace {

constexpr int32_t kValuesPerLine = 16;
constexpr int32_t kValueLines = 10;

// One formatted piece; longer ones (a host's path) go through the heap.
template <typename Put>
void FormatPiece(const char* format, va_list args, Put&& put) {
  char small[512];
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(small, sizeof(small), format, copy);
  va_end(copy);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof(small)) {
    put(small, static_cast<size_t>(n));
    return;
  }
  std::string large(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(&large[0], large.size(), format, args);
  put(large.data(), static_cast<size_t>(n));
}

}  // namespace

void TraceText::Put(const char* text, size_t length) {
  if (dropped_) return;
  try {
    text_.append(text, length);
  } catch (...) {
    dropped_ = true;
  }
}

void TraceText::Put(size_t count, char c) {
  if (dropped_) return;
  try {
    text_.append(count, c);
  } catch (...) {
    dropped_ = true;
  }
}

void TraceText::AddV(const char* format, va_list args) {
  try {
    FormatPiece(format, args, [this](const char* text, size_t length) { Put(text, length); });
  } catch (...) {
    dropped_ = true;
  }
}

void TraceText::Add(const char* format, ...) {
  va_list args;
  va_start(args, format);
  AddV(format, args);
  va_end(args);
}

void TraceText::Line(int32_t tabs, const char* format, ...) {
  if (tabs > 0) Put(static_cast<size_t>(tabs), '\t');
  va_list args;
  va_start(args, format);
  AddV(format, args);
  va_end(args);
}

void TraceText::Ints(const int32_t* values, int32_t count, int32_t max) {
  if (!values) {
    Put("NULL", 4);
    return;
  }
  for (int32_t i = 0; i < count && i < max; ++i) Add("%d ", values[i]);
}

void TraceText::Values(const uint8_t* data, int32_t count, bool bytes, const char* continuation) {
  const int32_t shown = count < kValuesPerLine * kValueLines ? count : kValuesPerLine * kValueLines;
  for (int32_t i = 0; i < shown; ++i) {
    if (i > 0 && i % kValuesPerLine == 0) Add("\n%s", continuation);
    if (bytes) {
      Add("%02X ", data[i]);
    } else {
      int32_t v;
      std::memcpy(&v, data + static_cast<size_t>(i) * 4, 4);
      Add("%d ", v);
    }
  }
  Put("\n", 1);
  if (count > shown) Add("%s...(more data exist)\n", continuation);
}

void TraceText::AppendTo(const char* path) const {
  if (!path || !path[0] || text_.empty() || dropped_) return;
  CFile file;
  file.Init(path, kFileModeAppendText);
  if (file.Open()) file.Write(text_.data(), static_cast<int32_t>(text_.size()));
}
