// A fake of the black handling of CMYK links: records its calls and answers
// what the test sets.
#pragma once

#include <cstdint>

#include "tone/cmm/cmm_black.h"

struct CmmBlackFake {
  int32_t adjust_status = 0;
  int32_t primaries_status = 0;
  int32_t adjust_calls = 0;
  int32_t primaries_calls = 0;
  int32_t last_method = -1;
  uint32_t last_options = 0;
  int32_t last_version = 0;
  const CMM_SAMPLED_CLUT* last_src = nullptr;
  const CMM_SAMPLED_CLUT* last_link = nullptr;
  const CMM_INK_LIMIT* last_limit = nullptr;
  CMM_INK_LIMIT max_ink = {1, 2, 3, 4, 10};
};

// The one fake every call goes to; reset by each test.
CmmBlackFake& BlackFake();
