// Loading the library does nothing: an instance is set up at HTIF_Initialize.
// kolotone runs on the colour engine it is built with, adjusts colour tables
// through its edit layer, and runs their profile pass through its
// colour-matching module.
#include "tone/ctab/cmm_row_runner.h"
#include "tone/engine/entry/qce_engine_ops.h"
#include "tone/front/lut_resource_edit.h"
#include "tone/front/qce_proxy.h"

namespace {

const bool g_engine_bound = (BindQceEngine(QceEngineOps()), true);
const bool g_edit_layer_bound = (BindResourceEdit(MakeLutResourceEdit), true);
const bool g_profile_rows_bound = (BindProfileRowRunner(RunProfileRowThroughCmm), true);

}  // namespace
