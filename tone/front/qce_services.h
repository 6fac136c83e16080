// The host services the front end hands the colour engine: allocation, the
// resource requests answered by the instance's resource manager, and the
// memory and text functions the engine uses instead of the C library.
#pragma once

#include "common/status.h"
#include "tone/engine/base/qce_engine.h"

class CResourceManager;

// Fills all thirteen entries; the manager is the user data of the resource
// requests (null: they answer nothing). 0x0A000000 for a null table.
KOLO_RESULT HtFillServices(QCE_SERVICES* services, CResourceManager* manager);
