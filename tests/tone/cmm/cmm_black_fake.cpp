/*
 * Records calls in one static object and answers them with values the test has set. Neither table
 * is read or changed; only their addresses are kept. Because the object outlives a test, counts
 * and statuses carry over until it is assigned afresh.
 */
#include "tests/tone/cmm/cmm_black_fake.h"

CmmBlackFake& BlackFake() {
  static CmmBlackFake fake;
  return fake;
}

int32_t CmmAdjustCmykLink(int32_t method, CMM_SAMPLED_CLUT* src, CMM_SAMPLED_CLUT* link, const CMM_INK_LIMIT* limit,
                          int32_t pcs_version) {
  CmmBlackFake& f = BlackFake();
  ++f.adjust_calls;
  f.last_method = method;
  f.last_src = src;
  f.last_link = link;
  f.last_limit = limit;
  f.last_version = pcs_version;
  return f.adjust_status;
}

int32_t CmmPreserveLinkPrimaries(uint32_t options, CMM_SAMPLED_CLUT* src, CMM_SAMPLED_CLUT* link,
                                 int32_t pcs_version) {
  CmmBlackFake& f = BlackFake();
  ++f.primaries_calls;
  f.last_options = options;
  f.last_src = src;
  f.last_link = link;
  f.last_version = pcs_version;
  return f.primaries_status;
}

int32_t CmmFindMaxInkNode(const CMM_PIPELINE*, CMM_INK_LIMIT* out) {
  *out = BlackFake().max_ink;
  return 0;
}
