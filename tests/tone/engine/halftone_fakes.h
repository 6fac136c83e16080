// Fakes of what the halftone engine calls but later modules build: error
// diffusion (a context per plane that records its calls and fills its run's
// bytes with a mark) and the multi-level maps of the screen stages; the
// export blob and device block refuse.
#pragma once

#include <cstdint>
#include <vector>

namespace engine_test {

constexpr uint8_t kDiffusionMark = 0xA5;

struct HalftoneFakes {
  // Results to give.
  bool diffusion_ok = true;    // contexts are made
  bool screens_ok = true;      // ChannelScreens_Create answers maps
  int32_t screens_count = 3;   // what it reports as built

  // What was called.
  std::vector<int32_t> diffusion_codes;  // plane code of every context made
  std::vector<int32_t> diffusion_tables;  // level tables handed to each (of four)
  int32_t resets = 0;                     // ErrorDiffusion_ResetRows calls
  std::vector<int32_t> runs;              // raster line of every ErrorDiffusion_Run
  std::vector<int32_t> last_lines;        // every ErrorDiffusion_SetLastLine
  int32_t screens_calls = 0;
};

// Reset at the start of each test.
HalftoneFakes& HtFakes();

}  // namespace engine_test
