// One record of the halftone trace being written: the trace file is open
// for its pieces. A piece whose text begins with a comma or a blank
// continues the line; every other piece starts one and gets the record's
// indent. Used only by the trace's own record functions.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "tone/front/ht_logger.h"

class CHtTraceWriter {
 public:
  // Opens the trace file; with the trace off or the file not opening,
  // every piece is dropped.
  CHtTraceWriter(CHtLogger& log, int32_t indent);
  ~CHtTraceWriter();
  CHtTraceWriter(const CHtTraceWriter&) = delete;
  CHtTraceWriter& operator=(const CHtTraceWriter&) = delete;

  void Put(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A piece that continues the line whatever it begins with.
  void Continue(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Lists " name = { a, b... }\n": at most cap of count elements, and none
  // past the available ones (the elements the list really holds); "..."
  // marks the ones left out. Null lists write " name = NULL\n". The first
  // piece starts a line with the indent plus tabs; continue = true writes
  // it without any, continuing the line.
  void IntList(int32_t tabs, const char* name, const int32_t* values, int32_t count, int32_t cap, int32_t available,
               bool continue_line = false);
  void ByteList(int32_t tabs, const char* name, const uint8_t* values, int32_t count, int32_t cap,
                int32_t available);
  void PointerList(int32_t tabs, const char* name, uint8_t* const* values, int32_t count, int32_t cap,
                   int32_t available);

 private:
  enum class Element { kInt, kByte, kPointer };
  void List(Element kind, int32_t tabs, const char* name, const void* values, int32_t count, int32_t cap,
            int32_t available, bool continue_line);
  // Formats into the line buffer; false when there is nothing to write.
  bool FormatLine(const char* format, va_list args);
  void Write(int32_t tabs);

  CHtLogger& log_;
  int32_t indent_;
  CFile* file_ = nullptr;
};

// Pointers are traced as 64-bit hexadecimal numbers.
inline unsigned long long TracePointer(const void* pointer) {
  return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer));
}
