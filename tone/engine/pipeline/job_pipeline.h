// The objects job start builds from the loaded resources and the band steps
// run on: the converter (noise, line buffer, conversion, halftone front), the
// halftone pipeline of creation mode 1, the export blob (mode 2) and the
// device block (mode 4). The engine interface calls only what is declared
// here.
#pragma once

#include <cstdint>

#include "tone/engine/base/qce_engine.h"
#include "tone/engine/colour/conversion.h"
#include "tone/engine/pipeline/plane_stages.h"

struct QCE_POOL;
struct QCE_JOB;
struct QCE_JOB_PARAMS;
struct QCE_INK_SET;
struct QCE_RESOURCE_SET;
struct QCE_CONVERTER;

QCE_CONVERTER* Converter_Create(const QCE_IMAGE* image, const QCE_HALFTONE* halftone, const QCE_OPTION* option,
                                QCE_JOB_PARAMS* params, const QCE_INK_SET* ink_set, QCE_POOL* pool);
QCE_CONVERSION* Converter_GetConversion(const QCE_CONVERTER* converter);

// The halftone pipeline of mode 1, from the job's settings, the resource set
// and the converter; null on failure.
QCE_PLANE_STAGES* PlaneStages_Create(QCE_JOB* job, QCE_RESOURCE_SET* resources, QCE_CONVERTER* converter);
// Mode 2 and mode 4: build and keep the blob or block in the job; 0 or a
// failure.
int32_t ExportBlob_Create(QCE_JOB* job, QCE_RESOURCE_SET* resources, QCE_CONVERTER* converter);
int32_t DeviceBlock_Create(QCE_JOB* job, QCE_RESOURCE_SET* resources);

// 0, 8221 null converter, 8222 LUT binding failed, 8223 front refused.
int32_t Converter_Attach(QCE_CONVERTER* converter, QCE_PLANE_STAGES* stages, const QCE_INK_SET* ink_set,
                         QCE_POOL* pool);
// 0, 1 null record, 8201 null converter, 8200 set-up failed.
int32_t Converter_SetupErrorDiffusion(QCE_CONVERTER* converter, const QCE_IMAGE* image,
                                      const QCE_HALFTONE* halftone, const QCE_OPTION* option,
                                      const QCE_INK_SET* ink_set, QCE_POOL* pool);
// 0, 8241 null, 8242 front page start, 8243 noise set-up.
int32_t Converter_StartPage(QCE_CONVERTER* converter, const HTIF_SWITCH_POS* ht_switch, QCE_POOL* pool);
// 0 or 8251-8255.
int32_t Converter_Halftone(QCE_CONVERTER* converter, uint8_t** output_buffer, int32_t* generate_flag,
                           uint8_t** input_buffer, uint8_t** intent_data, int32_t h_size, int32_t h_offset,
                           int32_t v_size, int32_t v_position);
// 0 or 8261-8265.
int32_t Converter_ConvertColor(QCE_CONVERTER* converter, uint8_t** output_buffer, int32_t* start, int32_t* length,
                               uint8_t** input_buffer, uint8_t** intent_data, int32_t h_size, int32_t h_offset,
                               int32_t v_size, int32_t v_position);

// The LUT double-gamma pair from plane 0's colour resource (kept only where
// it equals the index row's) and each ink's pair from plane 0's dot resource.
void DoubleGamma_Collect(QCE_JOB* job, const QCE_RESOURCE_SET* resources, const QCE_INK_SET* ink_set);
