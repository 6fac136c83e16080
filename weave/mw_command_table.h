// The command table of the microweave resource: the values of the page
// commands, the run-length setting and the raster colour-code replacements
// that the printer command writer reads. The simple transform engine owns
// one in which only min_run is set.
#pragma once

#include <cstdint>

struct MwCommandPair {
  int16_t count;
  const uint8_t* codes;         // count colour codes
  const uint8_t* replacements;  // count codes written in their place
};

struct MwCommandTable {
  uint8_t command_e;
  uint8_t command_m;
  int16_t command_string_length;
  uint8_t command_string[256];
  uint16_t base_resolution;
  uint16_t resolution_1;
  uint16_t resolution_2;
  int8_t min_run;  // > 0 variant A, < 0 variant B, 0 no coding
  uint8_t bits_per_pixel_byte;
  const MwCommandPair* command_pair;  // null when absent
  uint16_t command_flags;
};

// command_flags bits.
constexpr uint16_t kMwCommandReplaceCodes = 0x1;
constexpr uint16_t kMwCommandBlockHeaders = 0x4;  // 14-byte headers, no line buffer
