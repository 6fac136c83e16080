// Opens the input as an ICC profile, decodes every tag, and builds and runs
// a link of each direction (unsampled, so one input stays cheap); header
// bytes the profile carries choose the intent and black point compensation.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tone/cmm/cmm_link.h"
#include "tone/cmm/cmm_transform.h"

namespace {

void RunLink(CMM_PROFILE* profile, int32_t intent, uint32_t flags) {
  CMM_PROFILE_ENTRY entry{profile, intent};
  CMM_TRANSFORM_FLAGS f{};
  f.flags = flags;
  CMM_TRANSFORM* t = nullptr;
  if (CmmBuildTransform(&entry, 1, 3, &f, &t) != CMM_OK) return;
  const CMM_PIPELINE& p = t->stages[0].pipeline;
  int32_t in = 0, out = 0;
  CmmStageChannels(&p, 0, &in, nullptr);
  CmmStageChannels(&p, p.count - 1, nullptr, &out);
  std::vector<uint16_t> src(static_cast<size_t>(in) * 5), dst(static_cast<size_t>(out) * 5);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint16_t>(i * 16411);
  CMM_RUN_FORMAT format{16, 16, in, out};
  CmmRunPipelinePixels(&p, &format, 5, src.data(), dst.data());
  CmmDestroyTransform(t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT32_MAX) return 0;
  CMM_PROFILE_SOURCE source{CMM_SOURCE_MEMORY, data, static_cast<int32_t>(size), 0};
  CMM_PROFILE* profile = nullptr;
  if (CmmProfileOpen(&source, &profile) != CMM_OK) return 0;
  int32_t count = 0;
  CmmProfileTagCount(profile, &count);
  for (int32_t i = 0; i < count; ++i) {
    CMM_TAG_INFO info;
    if (CmmProfileGetTagInfo(profile, i, &info) != CMM_OK) continue;
    CmmFree(CmmReadTag(profile, &info));
  }
  if (CmmCheckOpenedProfile(profile) == CMM_OK) {
    const int32_t intent = data[67] & 3;
    const uint32_t bpc = (data[66] & 1) ? CMM_FLAG_BLACK_POINT_COMP : 0;
    RunLink(profile, intent, CMM_FLAG_DEVICE_TO_PCS | bpc);
    RunLink(profile, intent, CMM_FLAG_PCS_TO_DEVICE | bpc);
  }
  CmmProfileClose(profile);
  return 0;
}
