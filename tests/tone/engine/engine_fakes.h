// Fakes of the stages the engine core calls but later modules build: the
// converter and pipelines of job start. They answer as set in Fakes() and
// record calls.
#pragma once

#include <cstdint>
#include <vector>

namespace engine_test {

struct FakeStages {
  // Results to give; 0 (or true) succeeds.
  bool converter_ok = true;
  int32_t lut_type = 3;
  bool stages_ok = true;
  bool user_table = false;
  int32_t export_result = 0;
  int32_t device_result = 0;
  int32_t attach_result = 0;
  int32_t error_diffusion_result = 0;
  int32_t page_result = 0;
  int32_t halftone_result = 0;
  int32_t convert_result = 0;

  // What was called.
  int32_t converters = 0;
  int32_t attaches = 0;
  int32_t error_diffusion_setups = 0;
  int32_t pages = 0;
  int32_t bands = 0;
};

// Reset at the start of each test.
FakeStages& Fakes();

}  // namespace engine_test
