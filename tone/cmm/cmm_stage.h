// Between a transform description and its stage engines: the check that a
// pixel format fits the description's colour spaces, the layouts of colour
// spaces and pixel types, the stage description of each kind of transform
// stage, the engine's curve sets, and the direct run of a precision-3 stage.
#pragma once

#include <cstdint>

#include "tone/cmm/cmm_engine.h"
#include "tone/cmm/cmm_transform.h"

// One stage of a CMM_ENGINE.
struct CMM_ENGINE_STAGE {
  CMM_STAGE_FORMAT format;
  uint8_t* row;     // the output row of an intermediate stage, owned
  CMM_STAGE_ENGINE* engine;  // null in direct mode
  void* tables;     // curve tables and matrix, or the one-dimensional table
  CMM_CURVE_SET* in_curves;   // owned by the stage
  CMM_CURVE_SET* out_curves;
};

struct CMM_ENGINE {
  int32_t stage_count;
  CMM_TRANSFORM* direct;  // precision 3: rows run through the elements
  CMM_PIXEL_FORMAT format;
  CMM_ENGINE_STAGE* stages;
  CMM_TRANSFORM* prepared;  // its auxiliary runs were prepared for this engine
};

// Colour-space codes of a transform side.
int32_t CmmSpaceChannels(int32_t space);
int32_t CmmSpaceLayout(int32_t space);
bool CmmTypeFitsSpace(int32_t type, int32_t space);
// Bits, layout and byte order of a pixel type; a type above 69 leaves side
// untouched.
void CmmDecodePixelType(int32_t type, CMM_SAMPLE_FORMAT* side);

// -2600 for a pixel type that does not fit its side, -2900 for samples or
// rows that do not fit.
int32_t CmmCheckFormat(const CMM_TRANSFORM* transform, const CMM_PIXEL_FORMAT* format);
// The size part of the check alone: samples per pixel within what each side's
// type and colour space need and at most 16, rows long enough for width
// pixels, and width x rows within bounds.
int32_t CmmCheckFormatSizes(const CMM_PIXEL_FORMAT* format, int32_t in_channels, int32_t out_channels);

int32_t CmmStageLayouts(const CMM_TRANSFORM_STAGE* stage, uint32_t engine_flags, int32_t* in_layout,
                        int32_t* out_layout);
int32_t CmmStageFormatFromPixels(const CMM_PIXEL_FORMAT* format, CMM_STAGE_FORMAT* out);

// Fills the stage description for the stage's kind; blocks it needs go into
// slot->tables. 0 or -2000.
int32_t CmmFillStageDesc(const CMM_TRANSFORM* transform, const CMM_TRANSFORM_STAGE* stage, CMM_STAGE_DESC* desc,
                         const CMM_STAGE_FORMAT* format, CMM_ENGINE_STAGE* slot);

// An engine curve set for a side of `bits` bits from a transform's curve
// set; lab_first resamples channel 0 by the entry count (version 2 Lab).
// 0, -2400 (null argument) or -2000.
int32_t CmmBuildEngineCurves(const CMM_CURVE_STAGE* curves, int32_t bits, CMM_CURVE_SET** out, int32_t lab_first);
void CmmFreeEngineCurves(CMM_CURVE_SET* set);

// A precision-3 stage over one row: 0, or the direct run's status.
int32_t CmmRunDirectStage(const CMM_TRANSFORM* transform, int32_t stage, const CMM_STAGE_FORMAT* format,
                          const void* src, void* dst);
