// The colour-matching module's interface: open and close ICC profiles, build
// a transform description from a chain of one to five of them, build an
// engine of the description for one pixel format, run rows of pixels through
// it, and delete everything again. Every function returns 0 or a negative
// CMM status code (cmm_records.h) and throws nothing; arguments are checked
// first, and a failed check gives -2400 before anything is written.
//
//   CMM_PROFILE_ENTRY entry{nullptr, 1};
//   CMM_OpenProfile(&source, &entry);
//   CMM_TRANSFORM_FLAGS flags{};  // flags.flags: the CMM_FLAG_* bits
//   CMM_TRANSFORM* t;  CMM_CreateTransform(&entry, 1, 2, &flags, &t);
//   CMM_ENGINE* e;     CMM_CreateTransformEngine(t, &format, 0, &e);
//   CMM_TransformRows(e, rows, src, dst);
//   CMM_DeleteTransformEngine(e); CMM_DeleteTransform(t); CMM_CloseProfile(entry.profile);
//
// Profiles may be closed as soon as the transform is built; a transform must
// outlive its engines. Each object is used by one thread at a time.
#pragma once

#include <cstdint>

#include "tone/cmm/cmm_pcs.h"
#include "tone/cmm/cmm_records.h"

struct CMM_TRANSFORM;
struct CMM_ENGINE;

// Engine flags of CMM_CreateTransformEngine.
enum : uint32_t {
  CMM_ENGINE_DITHER = 0x1,         // 8-bit results rounded with noise
  CMM_ENGINE_RESERVED = 0x2,       // passed on, no effect
  CMM_ENGINE_IN_CURVES = 0x200,    // apply the transform's input curve set
  CMM_ENGINE_OUT_CURVES = 0x400,   // apply the transform's output curve set
  CMM_ENGINE_LAB_TO_CMYK = 0x1000,  // a CMYK-to-Lab description run with Lab in, CMYK out
};

// Pixel types (CMM_PIXEL_FORMAT::in_type and out_type) the interface's
// callers use most; the full list runs 0 to 69.
enum : int32_t {
  CMM_TYPE_RGB_8 = 0,
  CMM_TYPE_RGB_16 = 4,  // host (little-endian) order
  CMM_TYPE_CMYK_8 = 9,
  CMM_TYPE_CMYK_16 = 11,
  CMM_TYPE_LAB_8 = 12,
  CMM_TYPE_LAB_16 = 14,
  CMM_TYPE_GRAY_8 = 15,
  CMM_TYPE_GRAY_16 = 21,
};

// Opens the profile into entry->profile (entry->intent is neither read nor
// written); a profile that fails the open-time check is closed again.
int32_t CMM_OpenProfile(const CMM_PROFILE_SOURCE* source, CMM_PROFILE_ENTRY* entry);
int32_t CMM_CloseProfile(CMM_PROFILE* profile);
// precision: 0 two passes ending on 33 nodes, 1 coarse, 2 medium, 3 not
// sampled (every pixel through the chain), 4 as fine as the profiles' tables.
int32_t CMM_CreateTransform(CMM_PROFILE_ENTRY* entries, int32_t count, int32_t precision, CMM_TRANSFORM_FLAGS* flags,
                            CMM_TRANSFORM** out);
int32_t CMM_DeleteTransform(CMM_TRANSFORM* transform);
int32_t CMM_CreateTransformEngine(CMM_TRANSFORM* transform, const CMM_PIXEL_FORMAT* format, uint32_t engine_flags,
                                  CMM_ENGINE** out);
// Converts `rows` rows (at most the format's rows) from src to dst.
int32_t CMM_TransformRows(CMM_ENGINE* engine, int32_t rows, const void* src, void* dst);
// Null gives 0.
int32_t CMM_DeleteTransformEngine(CMM_ENGINE* engine);

// The validators the functions above use; each gives 0 or -2400.
int32_t CMM_CheckProfileSource(const CMM_PROFILE_SOURCE* source);
int32_t CMM_CheckProfileList(uint32_t flags, const CMM_PROFILE_ENTRY* entries, int32_t count);
int32_t CMM_CheckPrecision(int32_t precision);
// Rewrites a word that holds CMM_FLAG_INDEX to exactly that bit.
int32_t CMM_CheckTransformFlags(CMM_TRANSFORM_FLAGS* flags);
int32_t CMM_CheckPixelFormat(const CMM_PIXEL_FORMAT* format);
int32_t CMM_CheckEngineFlags(uint32_t flags);
