// The exported interface of koloweave, which kolocore binds by name.
#pragma once

#include <cstdint>

#include "common/mwif_records.h"
#include "kolo/kolo_export.h"
#include "kolo/kolo_result.h"

KOLO_EXPORT KOLO_RESULT MWIF_Initialize(MWHANDLE* io, const MWIF_INIT_PARAM* initParam);
KOLO_EXPORT KOLO_RESULT MWIF_DoMicroWeave(MWHANDLE handle, const MWIF_DO_PARAM* pDoParam);
KOLO_EXPORT KOLO_RESULT MWIF_MoveDown(MWHANDLE handle, int32_t lines, int32_t position);
KOLO_EXPORT KOLO_RESULT MWIF_Terminate(MWHANDLE handle, int32_t flag);
