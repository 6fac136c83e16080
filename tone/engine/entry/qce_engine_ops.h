// The engine's fifteen interface functions as the table the front end binds.
#pragma once

#include "tone/engine/base/qce_engine.h"

const QCE_ENGINE_OPS* QceEngineOps();
