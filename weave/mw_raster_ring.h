// The full engine's raster line buffer: every received line of every ink
// stays in a ring of band_height lines until the last pass that prints it
// has gone out. At the moment a line is stored it is split into column
// phases (the columns one pass prints, optionally packed to the pass's
// resolution) and shifted to the page's left offset; per line a bit mask
// records which inks carry dots, so the scheduler can look for ink without
// touching the bytes. Status codes 401-407.
//
// Terms: B bits per pixel, G the group size (input bytes per byte of a
// packed phase line), P the column phases, N ring lines, h bytes of one
// input line of one ink, Pb = B * B * G the period in input bytes, and
// Lb = (h + Pb + G - 2) / G + 2 the bytes of one phase line.
#pragma once

#include <cstdint>

#include "weave/mw_engine.h"
#include "weave/mw_logic.h"
#include "weave/mw_resource.h"

struct MwRasterBuffer;
using MwSplitKernel = void (*)(const MwRasterBuffer* rb, const uint8_t* src, int32_t h, uint8_t* dst);

struct MwRasterBuffer {
  const MW_SERVICES* services;
  const MW_PRINTDATA_INFO* info;
  int32_t* left_white[kMwMaxInks];   // P x N: element slot + j * N for phase j
  int32_t* right_white[kMwMaxInks];
  int32_t ring_lines;                // N
  int32_t remainder_byte_offset;
  uint32_t* line_ink;                // N masks of stored-ink indices with dots
  uint32_t feature_ink_mask;
  uint8_t store_selected;
  uint32_t selected_mask;
  int32_t run_length;
  int32_t Lb;
  uint8_t* ring[kMwMaxInks];         // P sub-rings of N x Lb bytes
  int32_t sub_ring_size;
  int32_t base_offset;               // pixels
  int32_t Pb;
  int16_t G;
  int32_t group_offset;
  int32_t phase_offset;
  int32_t sub_byte;                  // 1 when the left offset shifts inside a byte
  int32_t split_size;                // bytes
  uint16_t* split;                   // G x P x 256 entries; block (j, n) at (j * G + n) * 256
  const MwRasterBufferTable* table;
  MwSplitKernel kernel;
  int32_t P;
  int32_t B;
  // With G = 1 every phase's entry is (v AND mask) << shift: the split
  // then runs without the table.
  uint8_t plain;
  uint8_t plain_mask[16];
  int8_t plain_shift[16];
};

int32_t MwRasterBufferCreate(MwRasterBuffer** out, const MW_PRINTDATA_INFO* info, int32_t ring_lines,
                             const MwResource* resource, int32_t* Lb, const MW_SERVICES* services);
void MwRasterBufferDestroy(MwRasterBuffer* rb);
int32_t MwRasterBufferStartPage(MwRasterBuffer* rb, int32_t left_offset, int32_t store_selected, uint32_t selected_mask,
                                uint32_t feature_ink_mask, int32_t run_length, int32_t* sub_byte_shift);
int32_t MwRasterBufferStoreLine(MwRasterBuffer* rb, int32_t line, int32_t ink_step, const uint8_t* first,
                                uint32_t* line_mask);
void MwRasterBufferStoreBlank(MwRasterBuffer* rb, int32_t line);

const uint8_t* MwRasterBufferSubLine(const MwRasterBuffer* rb, int32_t line, int32_t ink, int32_t phase);
bool MwRasterBufferSubLineExtent(const MwRasterBuffer* rb, int32_t line, int32_t ink, int32_t phase, int32_t* left,
                                 int32_t* right);
int32_t MwRasterBufferFindAnyInk(const MwRasterBuffer* rb, int32_t start, int32_t count);
int32_t MwRasterBufferFindMaskedInk(const MwRasterBuffer* rb, int32_t start, int32_t count);
int32_t MwRasterBufferFindMaskFreeRun(const MwRasterBuffer* rb, int32_t start, int32_t count);
int32_t MwRasterBufferCountInkFree(const MwRasterBuffer* rb, int32_t start, int32_t count, int32_t ink);
// Bits by which a sub-byte shift a moves phase j's pixels inside its line.
int32_t MwRasterBufferPhaseShift(const MwRasterBuffer* rb, int32_t phase, int32_t a);
int32_t MwRasterBufferGetBaseOffset(const MwRasterBuffer* rb);
int32_t MwRasterBufferGetGroupSize(const MwRasterBuffer* rb);
int32_t MwRasterBufferAlignStart(const MwRasterBuffer* rb, int32_t a);
int32_t MwRasterBufferDataSpan(const MwRasterBuffer* rb, int32_t a, int32_t right_white, int32_t* first,
                               int32_t* length);
