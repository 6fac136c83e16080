// Where kolo-print puts what the core hands back, by spool type: the
// printer stream (types 0 and 1) or the raster packets (6 and 7) into one
// file, or the halftoned planes (type 3) as one PGM file per page and ink
// in a folder, "page<P>_ink<CODE>.pgm". A PGM pixel is the dot size taken
// from white (maximum value (1 << bits) - 1: no dot; 0: the largest dot),
// so the file looks like the print.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "kolo/kolocore.h"

namespace kolo_print {

class OutputSink {
 public:
  explicit OutputSink(int32_t spool_type) : spool_type_(spool_type) {}
  ~OutputSink();
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;

  // Creates the file, or the folder for the planes.
  bool Open(const std::string& path, std::string* error);
  // The callback of the spool type and its user data, for creation.
  KOLO_SPOOL_PROC Callback() const;
  void* UserData() { return this; }

  // Completes the current page's plane files; the next planes start page
  // `page` + 1.
  bool EndPage(std::string* error);
  // Closes the stream file.
  bool Close(std::string* error);

  // Bytes the core handed over: stream bytes, or plane bytes.
  int64_t Bytes() const { return bytes_; }
  // Why a callback failed, empty when none did.
  const std::string& Error() const { return error_; }

 private:
  struct PlaneFile {
    std::FILE* file = nullptr;
    int32_t width = 0;
    int64_t rows = 0;
    int64_t height_at = 0;  // offset of the header's height field
  };

  static int32_t TakeBytes(void* user_data, const unsigned char* data, int32_t size);
  static int32_t TakeBytesWithPhase(void* user_data, const unsigned char* data, int32_t size, int32_t phase);
  static int32_t TakePlanes(void* user_data, unsigned char** planes, int32_t ink_num, const int32_t* ink_codes,
                            const RECT_INFO* rect, int32_t bits, int32_t bytes_for_next_line, int32_t layer);
  int32_t Write(const unsigned char* data, int32_t size);
  bool WritePlanes(unsigned char** planes, int32_t ink_num, const int32_t* ink_codes, const RECT_INFO& rect,
                   int32_t bits, int32_t bytes_for_next_line);
  PlaneFile* PlaneFileOf(int32_t ink_code, int32_t width, int32_t bits);
  bool WriteWhiteRows(PlaneFile* plane, int64_t rows, int32_t bits);
  // Keeps the first failure; false.
  bool Fail(const std::string& what);

  int32_t spool_type_;
  std::string path_;
  std::FILE* stream_ = nullptr;
  int32_t page_ = 1;
  std::map<int32_t, PlaneFile> planes_;  // by ink code, of the current page
  std::vector<uint8_t> row_;
  int64_t bytes_ = 0;
  std::string error_;
};

}  // namespace kolo_print
