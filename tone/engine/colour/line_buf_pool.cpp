// The line buffer and noise generator of a job's converter, taken from the
// job's pool.
#include <cstdint>

#include "tone/engine/base/engine_pool.h"
#include "tone/kernels/line_buf.h"
#include "tone/kernels/noise.h"

// Computes the data size first, then takes the object and its data as two separate pool blocks, so
// that LineBuf_Init is handed memory that is already there.
QCE_LINE_BUF* LineBuf_Create(int32_t ink_count, int32_t width, int32_t cell_bytes, int32_t tag_flag,
                             const int32_t* channel_map, int32_t white_clear_ink, QCE_POOL* pool) {
  const size_t size = LineBuf_DataSize(ink_count, width, cell_bytes, tag_flag);
  // The size is cast to a signed 32-bit count for Pool_Alloc below, which a larger value would not
  // survive.
  if (size == 0 || size > static_cast<size_t>(INT32_MAX)) return nullptr;
  auto* buffer = Pool_New<QCE_LINE_BUF>(pool);
  auto* data = buffer ? static_cast<uint8_t*>(Pool_Alloc(pool, static_cast<int32_t>(size))) : nullptr;
  if (!data) return nullptr;
  return LineBuf_Init(buffer, ink_count, width, cell_bytes, tag_flag, channel_map, white_clear_ink, data) == 0
             ? buffer
             : nullptr;
}

QCE_NOISE* Noise_Create(QCE_POOL* pool) { return Pool_New<QCE_NOISE>(pool); }
