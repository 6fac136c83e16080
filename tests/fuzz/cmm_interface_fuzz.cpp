// Opens the input as an ICC profile through the CMM_ interface, builds a
// transform of it (alone, or twice in a chain) and an engine for pixel types
// of its sides, and runs one row. Reading every tag is the profile target's
// part; this one is about transforms, engines and rows. Header bytes the profile carries choose the
// direction, precision, intent, black point compensation, curve sets, black
// preservation and the sample width.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tone/cmm/cmm.h"
#include "tone/cmm/cmm_link.h"
#include "tone/cmm/cmm_stage.h"

namespace {

// The first pixel type of the width that fits the side, or -1.
int32_t TypeFor(int32_t space, int32_t bits) {
  for (int32_t type = 0; type <= 69; ++type) {
    CMM_SAMPLE_FORMAT side{};
    CmmDecodePixelType(type, &side);
    if (side.bits == bits && side.byte_order != 1 && CmmTypeFitsSpace(type, space)) return type;
  }
  return -1;
}

void RunRow(CMM_TRANSFORM* t, const uint8_t* data, size_t size, int32_t bits, uint32_t engine_flags) {
  const int32_t in_type = TypeFor(t->in_space, bits);
  const int32_t out_type = (t->flags.flags & CMM_FLAG_INDEX) ? CMM_TYPE_GRAY_8 : TypeFor(t->out_space, bits);
  if (in_type < 0 || out_type < 0) return;
  CMM_SAMPLE_FORMAT in{}, out{};
  CmmDecodePixelType(in_type, &in);
  CmmDecodePixelType(out_type, &out);
  const int32_t in_samples = CmmLayoutSamples(in.layout) > CmmSpaceChannels(t->in_space)
                                 ? CmmLayoutSamples(in.layout)
                                 : CmmSpaceChannels(t->in_space);
  const int32_t out_samples = CmmLayoutSamples(out.layout) > CmmSpaceChannels(t->out_space)
                                  ? CmmLayoutSamples(out.layout)
                                  : CmmSpaceChannels(t->out_space);
  constexpr int32_t kWidth = 7;
  const CMM_PIXEL_FORMAT f{kWidth,      1,          kWidth * in_samples * in.bits / 8, kWidth * out_samples * out.bits / 8,
                           in_type,     in_samples, out_type,                          out_samples};
  CMM_ENGINE* e = nullptr;
  if (CMM_CreateTransformEngine(t, &f, engine_flags, &e) != CMM_OK) return;
  std::vector<uint8_t> src(static_cast<size_t>(f.in_row_bytes)), dst(static_cast<size_t>(f.out_row_bytes));
  for (size_t i = 0; i < src.size(); ++i) src[i] = size ? data[(i * 7919) % size] : static_cast<uint8_t>(i);
  CMM_TransformRows(e, 1, src.data(), dst.data());
  CMM_DeleteTransformEngine(e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT32_MAX || size < 128) return 0;
  CMM_PROFILE_SOURCE source{CMM_SOURCE_MEMORY, data, static_cast<int32_t>(size), 0};
  CMM_PROFILE_ENTRY entry{nullptr, 0};
  if (CMM_OpenProfile(&source, &entry) != CMM_OK) return 0;
  // Bytes of the header's flags and rendering intent field pick the run.
  const uint8_t pick = data[66], more = data[67];
  const uint32_t directions[4] = {0, CMM_FLAG_DEVICE_TO_PCS, CMM_FLAG_PCS_TO_DEVICE,
                                  CMM_FLAG_DEVICE_TO_PCS | CMM_FLAG_PCS_LAB};
  CMM_TRANSFORM_FLAGS flags{};
  flags.flags = directions[pick & 3] | ((pick & 4) ? CMM_FLAG_BLACK_POINT_COMP : 0u) |
                ((pick & 8) ? CMM_FLAG_INPUT_CURVES | CMM_FLAG_OUTPUT_CURVES : 0u);
  if (more & 32) flags.flags |= CMM_FLAG_NO_BALANCE;
  // Sampling a transform's table (precisions 0 to 2) costs a hundred times
  // more than building it unsampled (precision 3), so one input in sixteen
  // samples. A hash of the whole input picks them, not header bits the
  // mutations inherit: the inputs that sample find new paths, and their
  // offspring would otherwise crowd the corpus and slow every run. Precision
  // 0 samples four or more inputs on 33^4 nodes and more, too slow to fuzz.
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  const bool sampled = (hash >> 28) == 0;
  int32_t precision = sampled ? (pick >> 4) & 3 : 3;
  int32_t code = 0;
  CmmProfileInfo(entry.profile, 0, 1, &code);
  if (precision == 0 && CmmColorChannels(code) >= 4) precision = 1;
  const int32_t count = (flags.flags & (CMM_FLAG_DEVICE_TO_PCS | CMM_FLAG_PCS_TO_DEVICE)) || !(more & 4) ? 1 : 2;
  // The profile twice, black preserving (the linear method) when it is CMYK.
  if (count == 2 && (more & 64)) {
    flags.flags |= CMM_FLAG_PRESERVE_BLACK;
    flags.black_method = 1;
  }
  CMM_PROFILE_ENTRY chain[2] = {{entry.profile, more & 3}, {entry.profile, more & 3}};
  CMM_TRANSFORM* t = nullptr;
  if (CMM_CreateTransform(chain, count, precision, &flags, &t) == CMM_OK) {
    const uint32_t engine_flags = (more & 8) ? (CMM_ENGINE_IN_CURVES | CMM_ENGINE_OUT_CURVES | CMM_ENGINE_DITHER) : 0u;
    RunRow(t, data, size, (more & 16) ? 16 : 8, engine_flags);
  }
  if (t) CMM_DeleteTransform(t);
  CMM_CloseProfile(entry.profile);
  return 0;
}
