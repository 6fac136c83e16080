// Opens the input as an ICC profile, walks its tag directory, seeks to and
// decodes its tags, and asks the profile what it is: the part every input
// gets. What it may cost is capped so the target runs thousands of inputs a
// second:
// - tags are decoded until their bytes and records add up to a few times the
//   input (n bytes of directory can list n / 12 entries over the same large
//   data, which no caller reads one by one: links read the few tags they
//   need by name), and no record over 128 KiB is made (the sanitizer's
//   allocator maps and unmaps each such block);
// - a link of each direction (unsampled) is built for one input in four,
//   picked by a hash of the whole input rather than by bytes the mutations
//   inherit (so the inputs that link, whose black point estimates sample the
//   profile, do not come to fill the corpus), and only for a small profile
//   without a long stored curve (inverting one costs the square of its
//   length). Header bytes choose the intent and black point compensation.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tone/cmm/cmm_link.h"
#include "tone/cmm/cmm_transform.h"

namespace {

// The largest input that is linked, and the longest stored curve.
constexpr size_t kLinkBytes = 16384;
constexpr uint32_t kLinkCurve = 64;

// The largest record decoded.
constexpr int32_t kLargestRecord = 131072;

// The size query of the tag's decoder, as CmmReadTag asks it; 0 when no
// reader takes the tag or its bytes cannot be read.
int32_t RecordSize(CMM_PROFILE* profile, const CMM_TAG_INFO& info) {
  CMM_TAG_INFO copied = info;
  copied.size = CmmProfileTagBytes(profile, &info);
  if (copied.size <= 0) return 0;
  std::vector<uint8_t> raw(static_cast<size_t>(copied.size));
  int32_t size = 0;
  if (CmmProfileCopyTag(profile, &copied, raw.data()) != CMM_OK ||
      CmmProfileDecodeTag(profile, copied.size, raw.data(), &size, nullptr) != CMM_OK)
    return 0;
  return size;
}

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

// Reads the tags within the budget and asks every query; false when a
// stored curve is too long to link cheaply.
bool ReadAll(CMM_PROFILE* profile, size_t input_size) {
  bool cheap = true;
  uint32_t signature = 0, size = 0;
  for (int32_t step = CmmProfileFirstTag(profile, &signature, &size); step == 0;
       step = CmmProfileNextTag(profile, &signature, &size)) {
    const char name[4] = {static_cast<char>(signature >> 24), static_cast<char>(signature >> 16),
                          static_cast<char>(signature >> 8), static_cast<char>(signature)};
    CmmProfileSeekTag(profile, name);
  }
  int32_t count = 0;
  CmmProfileTagCount(profile, &count);
  int64_t budget = 4 * static_cast<int64_t>(input_size) + 65536;
  for (int32_t i = 0; i < count && budget > 0; ++i) {
    CMM_TAG_INFO info;
    if (CmmProfileGetTagInfo(profile, i, &info) != CMM_OK) continue;
    budget -= info.size > 0 ? info.size : 0;
    const int32_t record = RecordSize(profile, info);
    budget -= record;
    if (record > kLargestRecord || budget <= 0) {
      cheap = false;
      continue;
    }
    CMM_DECODED_TAG* tag = CmmReadTag(profile, &info);
    if (tag && tag->type_index == CMM_TYPE_CURV &&
        reinterpret_cast<const CMM_TAG_CURV*>(CmmDecodedRecord(tag))->count > kLinkCurve)
      cheap = false;
    CmmFree(tag);
  }
  if (budget <= 0) cheap = false;  // tags left unread may hold long curves
  int32_t value = 0;
  CmmProfileClass(profile, &value);
  CmmProfileVersion(profile, &value);
  for (int32_t what = 0; what < 3; ++what) CmmProfileInfo(profile, 0, what, &value);
  for (int32_t direction : {CMM_DEVICE_TO_PCS, CMM_PCS_TO_DEVICE}) {
    CmmProfileModel(profile, direction);
    for (int32_t intent = 0; intent < 3; ++intent) CmmHasTableTag(profile, intent, direction);
  }
  return cheap;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT32_MAX) return 0;
  CMM_PROFILE_SOURCE source{CMM_SOURCE_MEMORY, data, static_cast<int32_t>(size), 0};
  CMM_PROFILE* profile = nullptr;
  if (CmmProfileOpen(&source, &profile) != CMM_OK) return 0;
  const bool cheap = ReadAll(profile, size);
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  if ((hash >> 30) == 0 && cheap && size <= kLinkBytes && CmmCheckOpenedProfile(profile) == CMM_OK) {
    const int32_t intent = data[67] & 3;
    const uint32_t bpc = (data[66] & 1) ? CMM_FLAG_BLACK_POINT_COMP : 0;
    RunLink(profile, intent, CMM_FLAG_DEVICE_TO_PCS | bpc);
    RunLink(profile, intent, CMM_FLAG_PCS_TO_DEVICE | bpc);
  }
  CmmProfileClose(profile);
  return 0;
}
