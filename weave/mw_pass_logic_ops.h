// The simple engine's view of the microweave resource and the pass logic
// under flag 0x10, over the real modules.
#pragma once

#include "weave/mw_weave_parts.h"

MW_PASS_LOGIC_OPS MwPassLogicOps();
