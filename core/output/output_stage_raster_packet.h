// The output stages of spool types 6 and 7: no koloweave; the stage writes
// the halftoned rows itself through the print-data writer, between the
// command groups of its command resource (INI key "CD" or "CU").
//
// For every line of the page and every ink of the ink list (internal 2345)
// the stream holds one row, in list order:
// - type 6 (RasterPacketOutputStage): a 12-byte packet header (int32 257,
//   int32 4, the ink's packet id from 2348) followed by the row's bits
//   packed into 32-bit words, first pixel in the lowest bit (one block of
//   kind 513 at 1 bit a pixel; a block of the high bits, 1025, and one of
//   the low bits, 1026, at 2 bits); blocks that are all zero are left out.
// - type 7 (AlignedRasterPacketOutputStage): the row padded with zeros to
//   the width of 2347, which each page start sets to the printer row
//   rounded up to a multiple of 4 bytes.
// Lines the bands skip are written as empty rows; type 6 also writes them
// to the page's last line at page end. Numbers are little-endian.
#pragma once

#include <cstdint>
#include <vector>

#include "core/output/output_stage_base.h"

class RasterPacketStage : public OutputStageBase {
 public:
  KOLO_RESULT StartPage(CPRTInfoSet* job_info, int32_t ink_num, const int32_t* ink_codes, const uint8_t* order,
                        int32_t reserved, int32_t banner_mode) override;
  KOLO_RESULT EndPage(int32_t terminate, int32_t banner_mode) override;
  KOLO_RESULT EndJob() override;
  KOLO_RESULT WriteBand(int32_t rect_num, const RECT_INFO* rects, int32_t ink_raster_num,
                        const INK_RASTER_INFO* ink_rasters, int32_t head_raster_num,
                        const HEAD_RASTER_INFO* head_rasters, int32_t flag) override;
  KOLO_RESULT WriteRaster(const HTIF_DO_OUTPUT* rasters, int32_t raster_num, int32_t start_line, int32_t reserved,
                          int32_t lines, int32_t ink_num, const int32_t* ink_codes, int32_t flag) override;

  // The lines of the page already output.
  int32_t LinesWritten() const { return lines_written_; }

 protected:
  // Page set-up of the stage, after the sync of the page start.
  virtual KOLO_RESULT PreparePage(CPRTInfoSet* job_info);
  // The rows from the lines written up to start_line - 1 (empty) and the
  // band's rows, into out_.
  virtual KOLO_RESULT ComposeBand(const HTIF_DO_OUTPUT& raster, int32_t start_line, int32_t lines,
                                  const int32_t* inks, int32_t ink_num) = 0;
  // The rest of the page at its end, into out_.
  virtual KOLO_RESULT ComposePageEnd();

  // An int32 list of the table; false without values.
  bool ReadList(int32_t id, std::vector<int32_t>* values);
  // Bytes of one ink's row in the band raster; 0x7F000000 for a raster
  // without inks.
  static KOLO_RESULT RowBytes(const HTIF_DO_OUTPUT& raster, int32_t* bytes);
  // The row of ink `code` in line `line` of the raster, null when the raster
  // lacks the ink.
  static const uint8_t* Row(const HTIF_DO_OUTPUT& raster, int32_t code, int32_t line, int32_t row_bytes);
  void PutInt(int32_t value);
  void PutBytes(const uint8_t* data, size_t size);
  void PutZeros(size_t size);
  // Writes out_ through the writer and empties it: 0 or 0x0D000000.
  KOLO_RESULT Flush();

  int32_t lines_written_ = 0;
  std::vector<uint8_t> out_;
};

class RasterPacketOutputStage final : public RasterPacketStage {
 public:
  // The job text (internal 1302, UTF-8) becomes UTF-16LE in 2343 and its
  // unit count in 2344, then the base job start.
  KOLO_RESULT StartJob() override;

 private:
  KOLO_RESULT ComposeBand(const HTIF_DO_OUTPUT& raster, int32_t start_line, int32_t lines, const int32_t* inks,
                          int32_t ink_num) override;
  KOLO_RESULT ComposePageEnd() override;
  void PutHeader(int32_t packet_id);
  // The row's blocks: its bits packed into words, the empty blocks left out.
  void PutPacked(const uint8_t* row, int32_t bytes, int32_t bits);
  void PutBlock(int32_t kind, const std::vector<uint32_t>& words);

  std::vector<uint32_t> high_;
  std::vector<uint32_t> low_;
};

class AlignedRasterPacketOutputStage final : public RasterPacketStage {
 private:
  KOLO_RESULT PreparePage(CPRTInfoSet* job_info) override;
  KOLO_RESULT ComposeBand(const HTIF_DO_OUTPUT& raster, int32_t start_line, int32_t lines, const int32_t* inks,
                          int32_t ink_num) override;
};
