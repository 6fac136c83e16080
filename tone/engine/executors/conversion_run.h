// The RGB and CMYK conversions: the choice of a job's kernel pairs when the
// conversion is created, and the executors that run the chosen kernel on
// every band line pair.
#pragma once

#include <cstdint>

#include "tone/engine/base/qce_engine.h"
#include "tone/kernels/kernel_types.h"
#include "tone/kernels/noise.h"

// LUT types of the dense-table conversions.
constexpr int32_t kLutTypeRgb = 3;
constexpr int32_t kLutTypeCmyk = 4;
// Per-ink level values of a job: two sets (kinds 256 and 257) of twelve.
constexpr int32_t kLevelValueCount = 2 * kConvertInkMax;

// The job's values a conversion record is made from.
struct LUT_CONVERSION_VALUES {
  int32_t lut_type;         // kLutTypeRgb or kLutTypeCmyk
  int32_t ink_count;        // inks of the job's ink set (N)
  int32_t white_ink_index;  // buffer-order index of ink code 16, -1 none
  const int32_t* level_values;      // kLevelValueCount values; a job is limited when one lies in 1..255
  int32_t white_clear;              // the kind-258 value (CMYK)
  int32_t half_h_edge;              // the kind-17 value
  const W_PRINT_PARAMS* w_print;    // the job's W-print block
  const QCE_IMAGE* image;
  int32_t h_expansion;
};

// Fills a record from the job's values: the first pair (or, for RGB with a
// W-print output mode, the W-print pair and the white ink's index, whose
// weight and cap are cleared), the tag pair, the image values, the factor and
// the W-print block; the LUT_PAIR stays empty. 1 when a value is missing, N
// is not positive, the type is unknown, W-print has no white ink, or a kernel
// lookup fails (no kernels for N, the factor or the options).
int32_t LutConversion_FillRecord(CONVERSION_RECORD* record, const LUT_CONVERSION_VALUES* values);

// Converts one line pair: h_size pixels from h_offset of v_size (1 or 2) rows
// at raster line v_position. input_rows holds v_size x 3 (CMYK 4) plane
// pointers, row-major; tag_rows v_size tag-row pointers (unread without a tag
// plane). 0 after one kernel call; 1 when refused: a null record, buffer,
// noise or table, a negative offset or size, a range past the record's
// widest line, an odd range at half width, another row count or a null row.
int32_t RgbConversion_Run(const CONVERSION_RECORD* record, QCE_LINE_BUF* buffer, QCE_NOISE* noise,
                          const uint8_t* const* input_rows, const uint8_t* const* tag_rows, int32_t h_size,
                          int32_t h_offset, int32_t v_size, int32_t v_position);
int32_t CmykConversion_Run(const CONVERSION_RECORD* record, QCE_LINE_BUF* buffer, QCE_NOISE* noise,
                           const uint8_t* const* input_rows, const uint8_t* const* tag_rows, int32_t h_size,
                           int32_t h_offset, int32_t v_size, int32_t v_position);

// The kind-17 value and the input step; 0 for a null record.
int32_t LutConversion_GetKind17Value(const CONVERSION_RECORD* record);
int32_t LutConversion_GetInputStep(const CONVERSION_RECORD* record);
// Nodes per axis of the conversion's dense table; 0 for a null record.
int32_t RgbConversion_GetGridNodes(const CONVERSION_RECORD* record);
int32_t CmykConversion_GetGridNodes(const CONVERSION_RECORD* record);
