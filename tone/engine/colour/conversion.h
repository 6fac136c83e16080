// The conversion of a job: its type, chosen from the image's input type and
// the halftone record's intent, and the type's conversion object (the RGB
// and CMYK conversion records of the dense-table conversions, the gray and
// channel-copy records). The converter creates it, binds its tables and runs
// it for every band.
#pragma once

#include <cstdint>

#include "tone/engine/base/qce_engine.h"
#include "tone/engine/executors/conversion_run.h"

struct QCE_POOL;
struct QCE_INK_SET;
struct QCE_JOB_PARAMS;
struct QCE_GRAY_LUT;
struct QCE_LUT;

// Conversion types.
constexpr int32_t kConvRgb = 1;
constexpr int32_t kConvCmyk = 2;
constexpr int32_t kConvGray = 4;
constexpr int32_t kConvNColor = 5;
constexpr int32_t kConvNColorIntent7 = 6;

struct QCE_CONVERSION {
  int32_t type;
  void* object;  // CONVERSION_RECORD for types 1 and 2, GRAY_CONVERSION for 4, COPY_CONVERSION for 5 and 6
};

// The tables a conversion binds, as the job's pipeline built them: the LUT
// object of planes 0 and 1 (null where a plane has none) and the job's user
// colour table (null without one).
struct CONVERSION_LUTS {
  const QCE_LUT* plane[2];
  const TAG_NODE_TABLE* user_table;
};

// 1 for the N-channel input types 101 and 104..112.
int32_t IsNColorInput(int32_t input_type);
// The conversion type of an input type under an intent; 0 for none.
int32_t Conversion_TypeFor(int32_t input_type, int32_t intent_type);

// The image must have pixel_offset, intent_offset and h_size_max of 0 or
// more and element_size 1 or 2 (last error 9001), an h_expansion of 1, 2, 4,
// 8 or 0x20001 (9011) and a conversion type (9002); a copy conversion must
// have as many inks as input channels (9003). Null on failure.
QCE_CONVERSION* Conversion_Create(const QCE_IMAGE* image, const QCE_HALFTONE* halftone, QCE_JOB_PARAMS* params,
                                  const QCE_INK_SET* ink_set, QCE_POOL* pool);
// Binds the pipeline's tables: 0, or 1 for a null conversion or tables, an
// unknown type or a failed binding.
int32_t Conversion_SetLuts(QCE_CONVERSION* conversion, const CONVERSION_LUTS* luts);
// Runs the type's executor for one band: 0, or 1 when it refuses.
int32_t Conversion_Run(const QCE_CONVERSION* conversion, QCE_LINE_BUF* buffer, QCE_NOISE* noise,
                       const uint8_t* const* input_rows, const uint8_t* const* tag_rows, int32_t h_size,
                       int32_t h_offset, int32_t v_size, int32_t v_position);

// Queries; 0 for a null conversion.
int32_t Conversion_GetType(const QCE_CONVERSION* conversion);
int32_t Conversion_GetLutType(const QCE_CONVERSION* conversion);  // 3, 4, 17 or 0
int32_t Conversion_HasLut(const QCE_CONVERSION* conversion);
int32_t Conversion_GetGridSize(const QCE_CONVERSION* conversion);
int32_t Conversion_GetCellSize(const QCE_CONVERSION* conversion);  // bytes per line-buffer cell
int32_t Conversion_GetKind17Value(const QCE_CONVERSION* conversion);
int32_t Conversion_GetInputStep(const QCE_CONVERSION* conversion);
// Gray LUT i (0, 1) of a gray conversion and its table (256 rows); null
// for other types.
const QCE_GRAY_LUT* Conversion_GetGrayLut(const QCE_CONVERSION* conversion, int32_t index);
const int32_t* Conversion_GetGrayTable(const QCE_CONVERSION* conversion, int32_t index);
// The conversion record of types 1 and 2, null otherwise.
const CONVERSION_RECORD* Conversion_GetRecord(const QCE_CONVERSION* conversion);

// The record of an RGB (LUT type 3) or CMYK (4) conversion from the job's
// values: its kernels for the ink set's count at the factor, the image's
// steps and the W-print block. Null on failure.
CONVERSION_RECORD* LutConversion_Create(int32_t lut_type, const QCE_IMAGE* image, const QCE_JOB_PARAMS* params,
                                        int32_t h_expansion, const QCE_INK_SET* ink_set, QCE_POOL* pool);
CONVERSION_RECORD* RgbConversion_Create(const QCE_IMAGE* image, const QCE_JOB_PARAMS* params, int32_t h_expansion,
                                        const QCE_INK_SET* ink_set, QCE_POOL* pool);
CONVERSION_RECORD* CmykConversion_Create(const QCE_IMAGE* image, const QCE_JOB_PARAMS* params, int32_t h_expansion,
                                         const QCE_INK_SET* ink_set, QCE_POOL* pool);
// The plane-0 table for tag class 0, the plane-1 table (or the plane-0 one
// again) for class 1, and the user colour table. 1 for a null record or
// tables, or no plane-0 table.
int32_t RgbConversion_SetLuts(CONVERSION_RECORD* record, const CONVERSION_LUTS* luts);
int32_t CmykConversion_SetLuts(CONVERSION_RECORD* record, const CONVERSION_LUTS* luts);
