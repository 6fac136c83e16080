// Raster dumps for debugging, written when an image-dump folder exists: per
// page an index file in INI form and one raw data file per head ("HT[%d]"
// halftone dumps, one writer per output group) or per conversion ("INK[%d]"
// ink dumps of spool type 2). The file names begin with the logger's
// image-dump prefix. A writer that is not enabled, or has no prefix (no
// image-dump folder was accepted), does nothing and succeeds; a name that
// does not fit in 260 characters skips that page's dump.
//
// Halftone dump lines hold the inks' rows one after the other, each of
// (width x bits + 7) / 8 bytes; ink dump lines hold rows of the width at 8
// bits a pixel, or 16 (little-endian) where the conversion hands out 16-bit
// ink amounts (the gray table's).
// The halftone dumps get zero rows when their page closes: no band row is
// written into them.
#pragma once

#include <cstdint>
#include <vector>

#include "common/logger.h"
#include "common/status.h"
#include "kolo/kolo_records.h"

class RasterDumpWriter {
 public:
  static constexpr int32_t kHeadMax = 20;

  RasterDumpWriter();
  virtual ~RasterDumpWriter();
  RasterDumpWriter(const RasterDumpWriter&) = delete;
  RasterDumpWriter& operator=(const RasterDumpWriter&) = delete;

  // Switched at job start; the page counter restarts.
  virtual void Enable(int32_t flag);
  // Halftone dump page: `ink_codes` holds ink_num codes; width in pixels,
  // height in lines, `bits` per pixel. 0x0A000000 for a null text or list,
  // 0x09000000 without memory, 0x0D000000 when a file cannot be made.
  virtual KOLO_RESULT OpenHalftonePage(const char* prefix, const char* name, int32_t h_res,
                                       int32_t v_res, int32_t width, int32_t height,
                                       int32_t ink_num, const int32_t* ink_codes,
                                       int32_t head_num, int32_t bits);
  // Ink dump page of one conversion, `bits` (8 or 16, else 0x0A000000) per
  // pixel.
  virtual KOLO_RESULT OpenInkPage(const char* prefix, const char* name, int32_t h_res,
                                  int32_t v_res, int32_t width, int32_t height, int32_t ink_num,
                                  const int32_t* ink_codes, int32_t conv_index, int32_t bits);
  // line_count lines from first_line on: ink k's row of each line starts at
  // data + k * ink_offset and moves by row_bytes per line. Lines outside the
  // page are not written.
  virtual KOLO_RESULT WriteInkLines(const uint8_t* data, int32_t first_line, int32_t row_bytes,
                                    int32_t line_count, int32_t ink_num, int32_t ink_offset);
  // Fills the lines after the last one written with zero rows.
  virtual KOLO_RESULT ClosePage();

  int32_t PageCounter() const { return page_; }

 private:
  enum DataType : int32_t { kHalftoneDump = 0, kInkDump = 1 };

  KOLO_RESULT OpenPage(const char* prefix, const char* name, int32_t h_res, int32_t v_res,
                       int32_t width, int32_t height, int32_t ink_num, const int32_t* ink_codes,
                       int32_t head_num, int32_t bits, int32_t conv_index, DataType type);
  // Writes `lines` zero lines from `first` into one data file.
  KOLO_RESULT WriteZeroLines(const char* path, int64_t first, int64_t lines);

  char data_paths_[kHeadMax][CLogger::kPathLength];
  char index_path_[CLogger::kPathLength];
  int32_t enabled_ = 0;
  DataType data_type_ = kHalftoneDump;
  int16_t h_res_ = 0;
  int16_t v_res_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int16_t ink_num_ = 0;
  int32_t ink_codes_[KOLO_INK_NUM_MAX];
  int16_t head_num_ = 0;
  int16_t bits_ = 0;
  int32_t row_bytes_ = 0;    // per ink ("byte_p_next_color", "byte_width_p_color")
  int64_t line_bytes_ = 0;   // row bytes x inks ("byte_p_next_line")
  int32_t page_ = 0;
  std::vector<uint8_t> zero_row_;
  int32_t lines_written_ = 0;
  bool page_open_ = false;   // false too for a page whose names did not fit
};
