// Stand-in for the black handling of CMYK links until it is built: every
// call answers that nothing was done.
#include <cstring>

#include "tone/cmm/cmm_black.h"

int32_t CmmAdjustCmykLink(int32_t, CMM_SAMPLED_CLUT*, CMM_SAMPLED_CLUT*, const CMM_INK_LIMIT*, int32_t) {
  return CMM_ERR_OTHER;
}

int32_t CmmPreserveLinkPrimaries(uint32_t, CMM_SAMPLED_CLUT*, CMM_SAMPLED_CLUT*, int32_t) { return CMM_ERR_OTHER; }

int32_t CmmFindMaxInkNode(const CMM_PIPELINE*, CMM_INK_LIMIT* out) {
  if (out) std::memset(out, 0, sizeof(*out));
  return CMM_ERR_OTHER;
}
