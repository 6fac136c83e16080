/*
 * Copies the file object's LUT into a work array, lets the callbacks rewrite it node by node, and
 * writes it back in one call at the end. Because the work is done on a copy, an early return on a
 * failing callback leaves the table as it was.
 */
#include "tone/ctab/callback_pass.h"

#include <memory>
#include <new>

#include "tone/ctab/color_table_file.h"

int32_t CChannelCallbackPass::Run(CColorTableFile& file) const {
  bool any = false;
  for (uint32_t j = 0; j < count_; ++j) any = any || channels_[j].callback != nullptr;
  if (!any) return kErrNoCallback;

  // Without a main table both counts are -1, which the cast turns into 255; the null ids below
  // then end the run.
  const uint32_t d = static_cast<uint8_t>(file.GetInputCount());
  const uint32_t c = static_cast<uint8_t>(file.GetOutputCount());
  uint64_t nodes = 1;
  for (uint32_t a = 0; a < d; ++a) {
    const int32_t n = file.GetGridPointCount(static_cast<int32_t>(a));
    nodes *= n < 0 ? 0 : static_cast<uint64_t>(n);
  }
  const uint8_t* ids = file.GetChannelIds();
  const int32_t* lut = file.GetLutInts();
  if (ids == nullptr || lut == nullptr || c == 0) return kErrTable;
  const uint64_t values = nodes * c;
  std::unique_ptr<int32_t[]> work(new (std::nothrow) int32_t[values]);
  if (!work) return kErrMemory;
  for (uint64_t i = 0; i < values; ++i) work[i] = lut[i];

  for (uint64_t b = 0; b < nodes; ++b) {
    int32_t* node = &work[b * c];
    for (uint32_t j = 0; j < count_; ++j) {
      const CtabChannelEntry& entry = channels_[j];
      // Skipping positions past the last output channel keeps the write below inside this node's c
      // values.
      if (entry.callback == nullptr || entry.position >= c) continue;
      int32_t answer = 0;
      if (entry.callback(entry.id, static_cast<uint8_t>(c), ids, node, &answer, owner_) != 0) return kErrTable;
      node[entry.position] = answer;
    }
  }
  return file.SetLutFromInts(work.get()) ? 0 : kErrTable;
}
