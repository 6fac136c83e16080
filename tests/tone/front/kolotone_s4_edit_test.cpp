// kolotone end to end on the sample printer's print mode photo-edit: the
// host sets the calibration data and its media profile, and the edit layer
// adjusts the RGB colour table through the data's device link and the
// instance's total-ink limit of 240 %, once for every instance.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "common/htif_records.h"
#include "core/params/param_ids.h"
#include "tests/support/s4_kolotone.h"
#include "tone/ctab/byte_buffer.h"
#include "tone/ctab/color_table_file.h"
#include "tone/ctab/packed_table.h"
#include "tone/ink/ink_limiter.h"
#include "tools/resgen/s4_engine_ids.h"
#include "tools/resgen/s4_engine_resources.h"
#include "tools/resgen/s4_print_modes.h"

namespace {

using kolo_s4::S4Kolotone;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kWidth = 96;
constexpr int32_t kRows = 8;

const HT_RESOURCE_CACHE* Record(S4Kolotone& tone) {
  void* value = nullptr;
  int32_t count = 0;
  if (tone.Store().GetValuePointer(param_id::kResourceCacheRecord, &value, 0) != KOLO_OK ||
      tone.Store().GetCount(param_id::kResourceCacheRecord, &count, 0) != KOLO_OK || count != kHtResourceCacheSize) {
    return nullptr;
  }
  return static_cast<const HT_RESOURCE_CACHE*>(value);
}

int32_t First(S4Kolotone& tone, int32_t id) {
  void* value = nullptr;
  if (tone.Store().GetValuePointer(id, &value, 0) != KOLO_OK || value == nullptr) return -9999;
  return *static_cast<const int32_t*>(value);
}

// The LUT of a table, plain or packed.
std::vector<int32_t> LutOf(const uint8_t* data, uint32_t size, int32_t* channels) {
  CByteBuffer plain;
  EXPECT_EQ(UnpackTable(data, size, plain), 0);
  CColorTableFile file;
  EXPECT_TRUE(file.Parse(static_cast<int32_t>(plain.Length()), plain.Data()));
  *channels = file.GetOutputCount();
  int32_t n = *channels;
  for (int a = 0; a < file.GetInputCount(); ++a) n *= file.GetGridPointCount(a);
  const int32_t* lut = file.GetLutInts();
  return lut ? std::vector<int32_t>(lut, lut + n) : std::vector<int32_t>();
}

// The largest change the limiter makes to any node: 0 or 1 for a table
// that keeps the limit within the rounding of its inverse curve.
int32_t MostLimited(const std::vector<int32_t>& lut, int32_t channels, const CInkLimiter& limiter) {
  int32_t most = 0;
  for (size_t node = 0; node + channels <= lut.size(); node += channels) {
    int32_t out[12] = {};
    EXPECT_EQ(limiter.Apply(channels, nullptr, &lut[node], out, nullptr), KOLO_OK);
    for (int32_t c = 0; c < channels; ++c) most = std::max(most, std::abs(out[c] - lut[node + c]));
  }
  return most;
}

}  // namespace

TEST(KolotoneS4Edit, TwoInstancesAdjustTheColourTableOnceAndAPagePrints) {
  S4Kolotone tone(kWidth, kS4PrintModePhotoEdit, 2, true);
  ASSERT_EQ(tone.Error(), "");
  EXPECT_EQ(First(tone, param_id::kCalibMatch), 1);
  const HT_RESOURCE_CACHE* record = Record(tone);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->ink_limit, 240);
  EXPECT_GT(record->payload_length, 0);
  // Both instances use the record; the second found the table the first
  // adjusted. Nothing else was edited.
  EXPECT_EQ(record->edit_layers, 2);
  ASSERT_EQ(record->cached_num, 1);
  EXPECT_EQ(record->entries[0].id, resgen::kS4ColorResourceId);

  int32_t channels = 0;
  const std::vector<int32_t> adjusted =
      LutOf(record->entries[0].table, static_cast<uint32_t>(record->entries[0].size), &channels);
  ASSERT_EQ(channels, 4);
  CInkLimiter limiter;
  const int32_t duty[4] = {1024, 1024, 1024, 1024};
  const int32_t dg[4] = {resgen::kS4DoubleGamma, resgen::kS4DoubleGamma, resgen::kS4DoubleGamma,
                         resgen::kS4DoubleGamma};
  ASSERT_EQ(limiter.Init(240, duty, dg, dg, 4), KOLO_OK);
  EXPECT_LE(MostLimited(adjusted, channels, limiter), 1);
  // The stored table goes over the limit.
  for (const auto& resource : S4EngineResources()) {
    if (resource.first != resgen::kS4ColorResourceId) continue;
    int32_t raw_channels = 0;
    const std::vector<int32_t> raw =
        LutOf(resource.second.data(), static_cast<uint32_t>(resource.second.size()), &raw_channels);
    EXPECT_GT(MostLimited(raw, raw_channels, limiter), 8);
  }

  std::vector<uint8_t> rgb;
  for (int32_t i = 0; i < kWidth * kRows; ++i) rgb.insert(rgb.end(), {20, 30, 40});
  for (int32_t slot = 0; slot < 2; ++slot) {
    std::vector<std::vector<uint8_t>> rows;
    ASSERT_EQ(tone.Band(rgb.data(), 0, kRows, &rows, slot), KOLO_OK) << slot;
    for (const auto& ink : rows) EXPECT_EQ(ink.size(), static_cast<size_t>(kRows * tone.InkLineBytes()));
  }
}
