// The two simple conversions: gray (conversion type 4), which writes each
// RGB pixel's luminance into ink 0 of the line buffer for the halftone
// front or the copy-out to turn into the inks of a gray LUT, and channel
// copy (types 5 and 6), which copies N input channels unchanged into N ink
// lines, blanking the inks the line buffer's channel map marks. Like the
// dense-table conversions: a small kernel table, a lookup by the horizontal
// factor, a record in the job's pool and an executor per band line pair.
#pragma once

#include <cstdint>

#include "tone/kernels/kernel_types.h"

struct QCE_POOL;
struct QCE_IMAGE;
struct QCE_INK_SET;
struct QCE_NOISE;
struct QCE_GRAY_LUT;

// Gray kernel: (buffer, input step, sample type, factor, input rows (two rows
// of R, G, B plane pointers), tag rows (ignored), start x, end x). Writes
// ink 0's cells factor x start .. factor x end.
typedef void (*GrayKernel)(QCE_LINE_BUF* buffer, int32_t input_step, int32_t sample_type, int32_t factor,
                           const uint8_t*** input_rows, const uint8_t** tag_rows, int32_t x0, int32_t x1);
// Copy kernel: (N, shared rows, buffer, input step, sample type, factor,
// input rows (row 0 channels 0..N-1, then row 1), tag rows (advanced in
// place), tag step, start x, end x).
typedef void (*CopyKernel)(int32_t n, int32_t shared, QCE_LINE_BUF* buffer, int32_t input_step,
                           int32_t sample_type, int32_t factor, const uint8_t*** input_rows,
                           const uint8_t** tag_rows, int32_t tag_step, int32_t x0, int32_t x1);

// gray = (30 R + 59 G + 11 B) / 100 of 8-bit samples (the high bytes of
// 16-bit ones). The row kernel (even factors) reads row 0 into line 0; the
// block kernel both rows into both lines; with factor 1 it fills cells in
// pairs, and the last step of an odd range repeats its pixel in the cell
// after the range, where that cell lies inside the line.
void RgbToGrayRowKernel(QCE_LINE_BUF* buffer, int32_t input_step, int32_t sample_type, int32_t factor,
                        const uint8_t*** input_rows, const uint8_t** tag_rows, int32_t x0, int32_t x1);
void RgbToGrayBlockKernel(QCE_LINE_BUF* buffer, int32_t input_step, int32_t sample_type, int32_t factor,
                          const uint8_t*** input_rows, const uint8_t** tag_rows, int32_t x0, int32_t x1);
// Sample type 1 into 8-bit lines, 2 (little-endian) into 16-bit lines; any
// other type does nothing. A channel whose line is missing (disabled) is
// skipped; tags are copied when the buffer has tag lines and a tag row is
// given.
void ChannelCopyKernel(int32_t n, int32_t shared, QCE_LINE_BUF* buffer, int32_t input_step, int32_t sample_type,
                       int32_t factor, const uint8_t*** input_rows, const uint8_t** tag_rows, int32_t tag_step,
                       int32_t x0, int32_t x1);

// Row kernel, block kernel, half-width kernel (none).
struct GRAY_KERNEL_RECORD {
  GrayKernel row;
  GrayKernel block;
  GrayKernel half_width;
};

// A table ends with N = -1.
struct COPY_KERNEL_ROW {
  int32_t n;
  CopyKernel copy;
  CopyKernel half_width;
};

extern const GRAY_KERNEL_RECORD GrayKernels;
extern const COPY_KERNEL_ROW CopyKernels[];         // conversion type 5: N = 1, 4..12
extern const COPY_KERNEL_ROW CopyIntent7Kernels[];  // conversion type 6: N = 6, 7, 8, 10, 11, 12

// What both records keep of the image and the factor.
struct CONVERSION_STEPS {
  int32_t input_step;   // the image's pixel_offset
  int32_t sample_type;  // its element_size
  int32_t tag_step;     // its intent_offset
  int32_t h_size_max;
  int32_t factor;       // h_expansion
};

struct GRAY_CONVERSION {
  GrayKernel slot[2];            // two rows, one row
  const QCE_GRAY_LUT* luts[2];   // tag class 0, 1
  CONVERSION_STEPS steps;
};

struct COPY_CONVERSION {
  CopyKernel kernel;
  int32_t channels;  // N, the ink set's ink count
  CONVERSION_STEPS steps;
};

// Factor above 0x10000: both slots the half-width kernel (none: 1); odd:
// both the block kernel; even: block and row kernel. 0, or 1 when a slot is
// empty.
int32_t GrayKernel_Lookup(int32_t factor, GrayKernel slots[2]);
// The row of N: its copy kernel, or its half-width one above 0x10000. 0, or
// 1 when there is no row or the entry is empty.
int32_t CopyKernel_Lookup(const COPY_KERNEL_ROW* table, int32_t n, int32_t factor, CopyKernel* out);

// Null for a null image or ink set, an ink set without inks, a failed lookup
// or no memory; both LUT words empty.
GRAY_CONVERSION* GrayConversion_Create(const QCE_IMAGE* image, int32_t factor, const QCE_INK_SET* ink_set,
                                       QCE_POOL* pool);
// LUT 0 = the plane-0 gray LUT, LUT 1 = the plane-1 one or LUT 0. 1 for a
// null record or no plane-0 gray LUT.
int32_t GrayConversion_SetLuts(GRAY_CONVERSION* record, const QCE_GRAY_LUT* first, const QCE_GRAY_LUT* second);
const QCE_GRAY_LUT* GrayConversion_GetLut(const GRAY_CONVERSION* record, int32_t i);  // null for null or i not 0, 1
// The table of gray LUT i (256 rows of the LUT's ink count); null as above.
const int32_t* GrayConversion_GetLutTable(const GRAY_CONVERSION* record, int32_t i);
// Converts one line pair (v_size 1 or 2 rows of R, G, B plane pointers). 1
// when refused: a null record, buffer or noise, a range past h_size_max,
// another row count, a null row, or a tag plane without tag rows.
int32_t GrayConversion_Run(const GRAY_CONVERSION* record, QCE_LINE_BUF* buffer, QCE_NOISE* noise,
                           const uint8_t* const* input_rows, const uint8_t* const* tag_rows, int32_t h_size,
                           int32_t h_offset, int32_t v_size, int32_t v_position);

// which 0: CopyKernels (NColorConversion_Create), 1: CopyIntent7Kernels
// (NColorIntent7Conversion_Create). Null for a null image or ink set, no
// inks, no kernel for the ink count at the factor, or no memory.
COPY_CONVERSION* CopyConversion_Create(int32_t which, const QCE_IMAGE* image, int32_t factor,
                                       const QCE_INK_SET* ink_set, QCE_POOL* pool);
COPY_CONVERSION* NColorConversion_Create(const QCE_IMAGE* image, int32_t factor, const QCE_INK_SET* ink_set,
                                         QCE_POOL* pool);
COPY_CONVERSION* NColorIntent7Conversion_Create(const QCE_IMAGE* image, int32_t factor, const QCE_INK_SET* ink_set,
                                                QCE_POOL* pool);
// Copies one line pair (v_size x N channel pointers, row-major). A channel
// whose pointer is null keeps its line's previous contents (the line is
// disabled). 1 when refused: a null record, buffer, noise or row array, a
// range past h_size_max, another row count, or a tag plane without tag rows.
int32_t CopyConversion_Run(const COPY_CONVERSION* record, QCE_LINE_BUF* buffer, QCE_NOISE* noise,
                           const uint8_t* const* input_rows, const uint8_t* const* tag_rows, int32_t h_size,
                           int32_t h_offset, int32_t v_size, int32_t v_position);
int32_t CopyConversion_GetChannelCount(const COPY_CONVERSION* record);  // 0 for null
int32_t CopyConversion_GetSampleType(const COPY_CONVERSION* record);    // 0 for null
