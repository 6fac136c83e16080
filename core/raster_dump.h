// Raster dumps for debugging: per page an index file in INI form and one raw
// data file per head ("HT[%d]" halftone dumps, one writer per output group)
// or per conversion ("INK[%d]" ink dumps). A writer that is not enabled does
// nothing and succeeds.
#pragma once

#include <cstdint>

#include "common/status.h"

class RasterDumpWriter {
 public:
  virtual ~RasterDumpWriter() = default;

  // Switched at job start; the page counter restarts.
  virtual void Enable(int32_t flag) = 0;
  // Halftone dump page: `ink_codes` holds ink_num codes; width in pixels,
  // height in lines, `bits` per pixel.
  virtual KOLO_RESULT OpenHalftonePage(const char* prefix, const char* name, int32_t h_res,
                                       int32_t v_res, int32_t width, int32_t height,
                                       int32_t ink_num, const int32_t* ink_codes,
                                       int32_t head_num, int32_t bits) = 0;
  // Ink dump page of one conversion, 8 bits per pixel.
  virtual KOLO_RESULT OpenInkPage(const char* prefix, const char* name, int32_t h_res,
                                  int32_t v_res, int32_t width, int32_t height, int32_t ink_num,
                                  const int32_t* ink_codes, int32_t conv_index) = 0;
  // line_count lines from first_line on: ink k's row of each line starts at
  // data + k * ink_offset and moves by row_bytes per line.
  virtual KOLO_RESULT WriteInkLines(const uint8_t* data, int32_t first_line, int32_t row_bytes,
                                    int32_t line_count, int32_t ink_num, int32_t ink_offset) = 0;
  // Fills the lines not written with zero rows.
  virtual KOLO_RESULT ClosePage() = 0;
};
