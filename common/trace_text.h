// Text of one trace entry, built in memory and appended to its trace file
// with one open ("at+") and close: no file stays open between entries, and a
// file that does not open is skipped. Nothing here throws: a text that runs
// out of memory is dropped whole.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

class TraceText {
 public:
  // Appends formatted text.
  void Add(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Appends `tabs` tab characters, then formatted text.
  void Line(int32_t tabs, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // Values of a list, "%d " each; "NULL" for a null list. At most `max` are
  // read, however many `count` says.
  void Ints(const int32_t* values, int32_t count, int32_t max);
  // At most 10 lines of 16 values, bytes as "%02X ", words as "%d "; each
  // line after the first starts with `continuation`, and more than 160
  // values end with the continuation and "...(more data exist)".
  void Values(const uint8_t* data, int32_t count, bool bytes, const char* continuation);

  void AppendTo(const char* path) const;
  const std::string& Text() const { return text_; }

 private:
  void AddV(const char* format, va_list args);
  void Put(const char* text, size_t length);
  void Put(size_t count, char c);

  std::string text_;
  bool dropped_ = false;
};

// Pointers as the traces show them: upper-case hex of all 64 bits.
inline unsigned long long TracePointer(const void* p) {
  return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p));
}
