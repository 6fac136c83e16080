// Loading the library does nothing: an instance is set up at HTIF_Initialize.
// kolotone runs on the colour engine it is built with.
#include "tone/engine/qce_engine_ops.h"
#include "tone/front/qce_proxy.h"

namespace {

const bool g_engine_bound = (BindQceEngine(QceEngineOps()), true);

}  // namespace
