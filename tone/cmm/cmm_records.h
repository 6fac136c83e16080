// Records that callers of the colour-matching module fill in, the flag bits of
// a transform request, and the status codes every layer returns, with the two
// filters that turn inner statuses into interface statuses.
#pragma once

#include <cstdint>

struct CMM_PROFILE;

// Status codes. Inner layers reuse the numbers with meanings of their own;
// CMM_NormalizeStatus and CMM_MapEngineStatus turn them into these.
enum : int32_t {
  CMM_OK = 0,
  CMM_ERR_PROFILE = -1000,        // not a usable profile, model or tag missing
  CMM_ERR_UNSUPPORTED = -1200,    // profile kind not supported
  CMM_ERR_UNSUPPORTED_2 = -1201,
  CMM_ERR_STREAM = -1400,         // stream, tag directory or tag table unreadable
  CMM_ERR_1600 = -1600,
  CMM_ERR_SAMPLING_MEMORY = -1800,
  CMM_ERR_MEMORY = -2000,
  CMM_ERR_2200 = -2200,
  CMM_ERR_ARGUMENT = -2400,
  CMM_ERR_PIXEL_TYPE = -2600,
  CMM_ERR_2800 = -2800,
  CMM_ERR_PIXEL_FORMAT = -2900,
  CMM_ERR_OTHER = -3000,
};

// Where a profile comes from.
enum : int32_t { CMM_SOURCE_MEMORY = 0, CMM_SOURCE_FILE = 1, CMM_SOURCE_MEMORY_2 = 2 };

struct CMM_PROFILE_SOURCE {
  int32_t kind;      // CMM_SOURCE_*
  const void* data;  // memory: the profile's first byte; file: NUL-terminated path
  int32_t size;      // memory: byte length; not read for a file
  int32_t reserved;  // copied, not interpreted
};

// Rendering intents.
enum : int32_t {
  CMM_INTENT_PERCEPTUAL = 0,
  CMM_INTENT_RELATIVE = 1,
  CMM_INTENT_SATURATION = 2,
  CMM_INTENT_ABSOLUTE = 3,
};

// One element of a chain.
struct CMM_PROFILE_ENTRY {
  CMM_PROFILE* profile;
  int32_t intent;
};

// Flag bits of CMM_TRANSFORM_FLAGS::flags.
enum : uint32_t {
  CMM_FLAG_BLACK_POINT_COMP = 0x1,
  CMM_FLAG_PRESERVE_BLACK = 0x2,
  CMM_FLAG_INK_LIMIT = 0x4,
  CMM_FLAG_NO_BALANCE = 0x8,
  CMM_FLAG_PRESERVE_C = 0x10,
  CMM_FLAG_PRESERVE_M = 0x20,
  CMM_FLAG_PRESERVE_Y = 0x40,
  CMM_FLAG_INDEX = 0x100,
  CMM_FLAG_INPUT_CURVES = 0x200,
  CMM_FLAG_OUTPUT_CURVES = 0x400,
  CMM_FLAG_PCS_LAB = 0x1000,
  CMM_FLAG_DEVICE_TO_PCS = 0x1000000,
  CMM_FLAG_PCS_TO_DEVICE = 0x2000000,
};
constexpr uint32_t CMM_FLAG_PRESERVE_PRIMARIES =
    CMM_FLAG_PRESERVE_C | CMM_FLAG_PRESERVE_M | CMM_FLAG_PRESERVE_Y;

struct CMM_TRANSFORM_FLAGS {
  uint32_t flags;
  int32_t ink_limit[4];     // percent, with CMM_FLAG_INK_LIMIT
  int32_t total_ink_limit;  // percent, with CMM_FLAG_INK_LIMIT
  int32_t black_method;     // with CMM_FLAG_PRESERVE_BLACK
  int32_t index_value;      // with CMM_FLAG_INDEX
  int32_t reserved;
};

struct CMM_PIXEL_FORMAT {
  int32_t width;
  int32_t rows;
  int32_t in_row_bytes;
  int32_t out_row_bytes;
  int32_t in_type;
  int32_t in_samples;
  int32_t out_type;
  int32_t out_samples;
};

// The status as the interface reports it: the interface's own codes pass,
// anything else becomes CMM_ERR_OTHER.
int32_t CMM_NormalizeStatus(int32_t status);
// A stage engine's status in the interface's terms.
int32_t CMM_MapEngineStatus(int32_t status);
