// Black and primary handling of CMYK-to-CMYK links: what transform
// construction calls on a sampled CMYK link. The routines live in their own
// library (cmm_black_*.cpp), so tests can link a fake in their place.
#pragma once

#include <cstdint>

#include "tone/cmm/cmm_pipeline.h"
#include "tone/cmm/cmm_sampling.h"

// The destination's heaviest node and its total ink.
struct CMM_INK_LIMIT {
  int32_t c, m, y, k;
  int32_t total;
};

// Keeps black in a CMYK link: method 1 linearises the link's black, methods
// 0 and 2 preserve it; src is the source's sampled CMYK-to-PCS table.
int32_t CmmAdjustCmykLink(int32_t method, CMM_SAMPLED_CLUT* src, CMM_SAMPLED_CLUT* link, const CMM_INK_LIMIT* limit,
                          int32_t pcs_version);
// Keeps pure cyan (0x10), magenta (0x20) and yellow (0x40) pure.
int32_t CmmPreserveLinkPrimaries(uint32_t options, CMM_SAMPLED_CLUT* src, CMM_SAMPLED_CLUT* link,
                                 int32_t pcs_version);
// The heaviest node of the pipeline's last CLUT stage.
int32_t CmmFindMaxInkNode(const CMM_PIPELINE* pipeline, CMM_INK_LIMIT* out);
