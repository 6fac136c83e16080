// The profile pass's rows through the colour-matching module: the profile is
// opened from memory, a one-profile transform and an engine of the row's
// pixel format are built, the row runs, and everything is deleted again.
#pragma once

#include <cstdint>

#include "tone/ctab/profile_pass.h"

// 0 when the row was converted, else the module's (negative) status or -1
// for a job it cannot express.
int32_t RunProfileRowThroughCmm(const ProfileRowJob& job);
