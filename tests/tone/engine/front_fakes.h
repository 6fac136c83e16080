// Fakes of the halftone front and of the halftone pipeline's stages, for
// tests of the real converter: the front copies the converted ink lines into
// the output rows (one 8-bit row per ink and line) instead of halftoning,
// and the pipeline holds the real LUT objects and nothing else.
#pragma once

#include <cstdint>

namespace engine_test {

struct FrontFakes {
  // Results to give; 0 (or true) succeeds.
  bool create_ok = true;
  int32_t bind_result = 0;
  int32_t prepare_result = 0;
  int32_t page_result = 0;
  int32_t reset_result = 0;
  int32_t band_result = 0;
  int32_t uniform_method4 = 0;
  // What the last front was made with.
  int32_t conversion_type = 0;
  int32_t width = 0;
  int32_t cell_size = 0;
};

// Reset at the start of each test; read-only while jobs run on threads.
FrontFakes& Front();

}  // namespace engine_test
