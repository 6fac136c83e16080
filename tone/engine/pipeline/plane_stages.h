// The halftone pipeline of creation mode 1: per plane the kernel LUT object
// and the stage objects the halftone engine draws its levels and screens
// from, and the job's user colour table. The LUT half is built here; the
// stages come from the halftone front's modules.
#pragma once

#include <cstdint>

#include "tone/engine/colour/conversion.h"
#include "tone/kernels/kernel_types.h"

struct QCE_JOB;
struct QCE_LUT;
struct QCE_GRAY_LUT;
struct QCE_RESOURCE_SET;
struct QCE_CONVERTER;
struct CURVE_STAGE;
struct DITHER_STAGE;
struct SCREEN_STAGE;

// Members of a plane that does not exist stay null.
struct QCE_PLANE_STAGES {
  QCE_LUT* lut[2];
  CURVE_STAGE* first_curve[2];
  CURVE_STAGE* second_curve[2];
  DITHER_STAGE* dither[2];
  SCREEN_STAGE* screen[2];
  TAG_NODE_TABLE* user_table;
};

// The LUT step of the pipeline: with a conversion that has a LUT, one LUT
// object per plane whose colour resource exists (plane 0's must), then the
// user colour table when the option has a user_spec_color block; without
// one, when the halftone front screens uniformly by method 4, the tone-only
// LUTs of the double-gamma pairs. 0, or 1 when a required object fails.
int32_t PlaneStages_BuildLuts(QCE_PLANE_STAGES* stages, QCE_JOB* job, const QCE_RESOURCE_SET* resources,
                              const QCE_CONVERTER* converter);

// The tables the job's conversion binds; all null for a null pipeline.
CONVERSION_LUTS PlaneStages_GetConversionLuts(const QCE_PLANE_STAGES* stages);

// Accessors; null for a null pipeline or a plane above 1.
DENSE_LUT* PlaneStages_GetRgbLut(const QCE_PLANE_STAGES* stages, int32_t plane);
DENSE_LUT* PlaneStages_GetCmykLut(const QCE_PLANE_STAGES* stages, int32_t plane);
QCE_GRAY_LUT* PlaneStages_GetGrayLut(const QCE_PLANE_STAGES* stages, int32_t plane);
// which 0: the first curve stage, 1: the second.
CURVE_STAGE* PlaneStages_GetCurveStage(const QCE_PLANE_STAGES* stages, int32_t plane, int32_t which);
// The plane's dither stage.
DITHER_STAGE* PlaneStages_GetValue(const QCE_PLANE_STAGES* stages, int32_t plane);
const TAG_NODE_TABLE* PlaneStages_GetUserTable(const QCE_PLANE_STAGES* stages);
// 1 when the plane has a second curve stage whose level tables differ in
// shape from its first stage's (and for a null pipeline or a plane above 1);
// 0 when they agree or there is no second stage.
int32_t PlaneStages_LevelsDiffer(const QCE_PLANE_STAGES* stages, int32_t plane);
