// Fakes of the halftone front and of the halftone pipeline's stages, for
// tests of the real converter: the front copies the converted ink lines into
// the output rows (one 8-bit row per ink and line) instead of halftoning,
// and the pipeline holds the real LUT objects and nothing else.
#pragma once

#include <atomic>
#include <cstdint>

namespace engine_test {

struct FrontRecord {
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

struct FrontFakes : FrontRecord {
  // The gray table of the last band; atomic because bands run on threads.
  std::atomic<const int32_t*> gray_table{nullptr};

  FrontFakes() = default;
  FrontFakes& operator=(const FrontFakes& other) {
    FrontRecord::operator=(other);
    gray_table.store(other.gray_table.load());
    return *this;
  }
};

// Reset at the start of each test; only gray_table changes while jobs run
// on threads.
FrontFakes& Front();

}  // namespace engine_test
