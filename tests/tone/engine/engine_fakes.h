// Fakes of the stages the engine core calls but later modules build: the
// dot-size, ink and keyed-table parsers, dither sets, and the converter and
// pipelines of job start. They answer as set in Fakes() and record calls.
//
// Fake resources: a dot resource is "FSMB" + LE16 dg0 + LE16 dg255, an ink
// resource "FINK", a keyed table "FKEY"; anything else fails to parse. A
// dither set needs kind-5 and kind-7 resources of its two ids.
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
  int32_t smb_parses = 0;
  int32_t ink_parses = 0;
  int32_t keyed_parses = 0;
  std::vector<std::pair<int32_t, int32_t>> dither_sets;  // (dither id, origin id) of each creation
  int32_t converters = 0;
  int32_t attaches = 0;
  int32_t error_diffusion_setups = 0;
  int32_t pages = 0;
  int32_t bands = 0;
};

// Reset at the start of each test.
FakeStages& Fakes();

// Every ink's pair is (dg0, dg255) but ink `code`'s, which is (code_dg0, code_dg255).
std::vector<uint8_t> FakeDotResource(int32_t dg0, int32_t dg255, int32_t code = -1, int32_t code_dg0 = 0,
                                     int32_t code_dg255 = 0);
std::vector<uint8_t> FakeTagged(const char* magic);  // "FINK", "FKEY", or any 4 bytes

}  // namespace engine_test
