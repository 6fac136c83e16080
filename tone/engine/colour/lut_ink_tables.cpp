// The user colour table of the tag kernels (from the option's
// user_spec_color blob) and the duty-scaled W-print ink table.
#include <cstring>

#include "common/byte_reader.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/colour/color_adj.h"
#include "tone/engine/colour/lut_build.h"
#include "tone/kernels/kernel_services.h"

namespace {

// Both builders here check a raw table, then write a new block from the job's pool: the user
// colour blob becomes packed kernel nodes, the per-node ink bytes become a duty-scaled copy. The
// blob is read through a view, so UserColorBlob_Open has to succeed before UserColorBlob_GetEntry
// can yield values. The ink set fixes the ink count and the place of the white ink.
constexpr int32_t kErrBlobEntries = 5451;
constexpr int32_t kErrUserInkCount = 6551;
constexpr int32_t kErrWPrintLength = 20403;

constexpr int32_t kTagNodes = 256;

}  // namespace

int32_t UserColorBlob_Open(USER_COLOR_VIEW* view, const uint8_t* blob) {
  if (!view) return 1;
  *view = {0, 0, nullptr};
  if (!blob) return 1;
  const int32_t inks = blob[0];
  if (inks < 1 || inks > kConvertInkMax) return 1;
  // The count is signed: bytes 00 01 give 256, the largest accepted, while FF FF give -1 and fail
  // the range check below.
  const int32_t entries = static_cast<int16_t>(LoadLe16(blob + 2));
  if (entries < 1 || entries > kTagNodes) {
    QCE_SetError(kErrBlobEntries);
    return 1;
  }
  *view = {inks, entries, blob + 4};
  return 0;
}

int32_t UserColorBlob_GetEntry(const USER_COLOR_VIEW* view, int32_t index, int32_t* out) {
  if (!view || !out || !view->entries || index < 0 || index >= view->entry_count) return 0;
  const uint8_t* entry = view->entries + static_cast<size_t>(index) * view->ink_count;
  for (int32_t k = 0; k < view->ink_count; ++k) out[k] = entry[k];
  return view->ink_count;
}

TAG_NODE_TABLE* UserColorTable_Create(const uint8_t* blob, int32_t clear_flag, const QCE_INK_SET* ink_set,
                                      QCE_POOL* pool) {
  USER_COLOR_VIEW view;
  if (UserColorBlob_Open(&view, blob) != 0) return nullptr;
  const int32_t n = InkSet_GetBufferCount(ink_set);
  if (n < 1 || n > kConvertInkMax) return nullptr;
  const int32_t white = InkSet_FindBufferCode(ink_set, kWhiteClearInkCode);
  if (view.ink_count != n) {
    QCE_SetError(kErrUserInkCount);
    return nullptr;
  }
  const int32_t words = NodeWordCount(n);
  auto* nodes = static_cast<TAG_NODE_TABLE*>(Pool_Alloc(pool, kTagNodes * words * 4));
  if (!nodes) return nullptr;
  int32_t entry[kConvertInkMax];
  uint32_t values[kConvertInkMax];
  for (int32_t i = 0; i < view.entry_count; ++i) {
    UserColorBlob_GetEntry(&view, i, entry);
    for (int32_t k = 0; k < n; ++k) {
      // Without a white ink nothing is cleared. With white at position 2 of three inks, entry 10,
      // 20, 30 packs as 10, 20, 0 for flag 2 and as 0, 0, 30 for flag 4.
      const bool cleared = white >= 0 && ((clear_flag == 2 && k == white) ||
                                          ((clear_flag == 4 || clear_flag == 5) && k != white));
      values[k] = cleared ? 0 : static_cast<uint32_t>(entry[k]);
    }
    PackNodeBytes(nodes + i * words, values, n);
  }
  return nodes;
}

W_PRINT_INK_TABLE* WPrintInkTable_Create(const W_PRINT_INK_TABLE* source, int32_t nodes_per_axis,
                                         const int32_t* duty, const QCE_INK_SET* ink_set, QCE_POOL* pool) {
  if (!source || !source->bytes) return nullptr;
  const int32_t n = InkSet_GetBufferCount(ink_set);
  if (n <= 0) return nullptr;
  const int32_t node_bytes = n == 1 || n == 4 ? n : 8;
  // nodes_per_axis is used here as the number of all nodes: with 6 inks, 1000 of them need 8000
  // bytes. The 64-bit product cannot overflow.
  if (int64_t{source->length} != int64_t{nodes_per_axis} * node_bytes) {
    QCE_SetError(kErrWPrintLength);
    return nullptr;
  }
  auto* table = Pool_New<W_PRINT_INK_TABLE>(pool);
  auto* bytes = table ? static_cast<uint8_t*>(Pool_Alloc(pool, source->length)) : nullptr;
  if (!bytes) return nullptr;
  // The scaling works on this copy, so the source bytes stay as they were.
  std::memcpy(bytes, source->bytes, static_cast<size_t>(source->length));
  *table = {source->length, bytes};
  return ColorAdj_ScaleWPrintTable(table, duty) == 0 ? table : nullptr;
}
