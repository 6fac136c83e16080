// A service table for the engine fuzz targets: the C heap and the C text
// functions, the text-to-integer entry the utility module's saturating one.
#pragma once

#include "tone/engine/base/qce_engine.h"

const QCE_SERVICES& FuzzServices();
