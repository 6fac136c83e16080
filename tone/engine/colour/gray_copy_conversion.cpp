// The gray and channel-copy conversion records and their executors.
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/base/qce_engine.h"
#include "tone/engine/colour/gray_lut.h"
#include "tone/engine/executors/gray_copy.h"
#include "tone/kernels/line_buf.h"
#include "tone/kernels/noise.h"

namespace {

constexpr int32_t kHalfWidthFactor = 0x10000;  // factors above it are fractions

// The checks every executor makes, and the rows and tags it hands its kernel:
// row 1 repeats row 0 for a single row; without a tag plane both tag
// pointers are null. `channels` pointers per row; a null one is refused
// unless `null_rows` allows it (the copy disables that line instead).
struct Rows {
  // Row 1 starts at index `channels`, not at kConvertInkMax: with 3 channels the two rows fill
  // planes[0..2] and planes[3..5], and later elements stay unset.
  const uint8_t* planes[2 * kConvertInkMax];
  const uint8_t* tags[2];
  bool shared;
};

// Fills `out` only after the checks pass, so its contents mean nothing when this returns false. A
// null tag_rows is accepted only with a tag_step of 0.
bool TakeRows(Rows* out, int32_t channels, bool null_rows, const uint8_t* const* input_rows,
              const uint8_t* const* tag_rows, int32_t tag_step, int32_t v_size) {
  if ((v_size != 1 && v_size != 2) || !input_rows || channels < 1 || channels > kConvertInkMax) return false;
  for (int32_t i = 0; i < v_size * channels; ++i)
    if (!input_rows[i] && !null_rows) return false;
  if (tag_step != 0) {
    if (!tag_rows) return false;
    for (int32_t i = 0; i < v_size; ++i)
      if (!tag_rows[i]) return false;
  }
  for (int32_t ch = 0; ch < channels; ++ch) {
    out->planes[ch] = input_rows[ch];
    // With v_size 1 the row factor is 0 and this reads row 0 again; with v_size 2 and 3 channels,
    // ch 1 reads input_rows[4].
    out->planes[channels + ch] = input_rows[(v_size - 1) * channels + ch];
  }
  out->tags[0] = tag_step != 0 ? tag_rows[0] : nullptr;
  out->tags[1] = tag_step != 0 ? tag_rows[v_size - 1] : nullptr;
  // Compares pointers rather than testing v_size, so two rows given with identical pointers also
  // count as one shared row.
  out->shared = out->tags[0] == out->tags[1];
  for (int32_t ch = 0; ch < channels; ++ch) out->shared = out->shared && out->planes[ch] == out->planes[channels + ch];
  return true;
}

CONVERSION_STEPS Steps(const QCE_IMAGE* image, int32_t factor) {
  // The values are matched by position, so their order has to follow the members of
  // CONVERSION_STEPS.
  return {image->pixel_offset, image->element_size, image->intent_offset, image->h_size_max, factor};
}

// The sum is taken in 64 bits because two large int32_t values could overflow and seem to fit.
// Once it is within h_size_max, the executors can form h_offset + h_size in 32 bits.
bool RangeFits(int32_t h_size, int32_t h_offset, int32_t h_size_max) {
  return h_size >= 0 && h_offset >= 0 && static_cast<int64_t>(h_size) + h_offset <= h_size_max;
}

}  // namespace

// Slot 0 serves two distinct rows and slot 1 a shared row, which is how GrayConversion_Run indexes
// them. Factor 0x10001 puts half_width in both slots, factor 3 puts block in both, and factor 2
// gives block and row. A null kernel in either slot fails the lookup.
int32_t GrayKernel_Lookup(int32_t factor, GrayKernel slots[2]) {
  if (!slots) return 1;
  if (factor > kHalfWidthFactor) {
    slots[0] = slots[1] = GrayKernels.half_width;
  } else if (factor % 2 != 0) {
    slots[0] = slots[1] = GrayKernels.block;
  } else {
    slots[0] = GrayKernels.block;
    slots[1] = GrayKernels.row;
  }
  return slots[0] && slots[1] ? 0 : 1;
}

// The table must end with a row whose n is -1, the only thing that stops the walk besides a match.
// The first row for n decides: if its kernel for this factor is null, later rows are not tried and
// the result is 1.
int32_t CopyKernel_Lookup(const COPY_KERNEL_ROW* table, int32_t n, int32_t factor, CopyKernel* out) {
  if (!table || !out) return 1;
  *out = nullptr;
  for (; table->n != -1; ++table)
    if (table->n == n) {
      *out = factor > kHalfWidthFactor ? table->half_width : table->copy;
      break;
    }
  return *out ? 0 : 1;
}

GRAY_CONVERSION* GrayConversion_Create(const QCE_IMAGE* image, int32_t factor, const QCE_INK_SET* ink_set,
                                       QCE_POOL* pool) {
  if (!image || !ink_set) return nullptr;
  auto* record = Pool_New<GRAY_CONVERSION>(pool);
  if (!record || InkSet_GetCount(ink_set) <= 0 || GrayKernel_Lookup(factor, record->slot) != 0) return nullptr;
  record->steps = Steps(image, factor);
  return record;
}

// Keeps the pointers without copying the tables, so both LUTs must outlive their use through the
// record. Without a second LUT, index 1 returns the first one.
int32_t GrayConversion_SetLuts(GRAY_CONVERSION* record, const QCE_GRAY_LUT* first, const QCE_GRAY_LUT* second) {
  if (!record || !first) return 1;
  record->luts[0] = first;
  record->luts[1] = second ? second : first;
  return 0;
}

const QCE_GRAY_LUT* GrayConversion_GetLut(const GRAY_CONVERSION* record, int32_t i) {
  return record && (i == 0 || i == 1) ? record->luts[i] : nullptr;
}

const int32_t* GrayConversion_GetLutTable(const GRAY_CONVERSION* record, int32_t i) {
  const QCE_GRAY_LUT* lut = GrayConversion_GetLut(record, i);
  return lut ? lut->table : nullptr;
}

// The gray path needs exactly three planes per row and refuses a null one. Range and rows are
// checked before the buffer or noise is touched, so a refused call leaves both as they were.
int32_t GrayConversion_Run(const GRAY_CONVERSION* record, QCE_LINE_BUF* buffer, QCE_NOISE* noise,
                           const uint8_t* const* input_rows, const uint8_t* const* tag_rows, int32_t h_size,
                           int32_t h_offset, int32_t v_size, int32_t v_position) {
  if (!record || !buffer || !noise) return 1;
  const CONVERSION_STEPS& st = record->steps;
  Rows rows;
  if (!RangeFits(h_size, h_offset, st.h_size_max) || !TakeRows(&rows, 3, false, input_rows, tag_rows, st.tag_step, v_size))
    return 1;
  if (LineBuf_SetSingleLine(buffer, rows.shared ? 1 : 0) != 0) return 1;
  // Halving gives both lines of a pair the same seed: positions 6 and 7 both seed with 3.
  Noise_Seed(noise, static_cast<uint32_t>(v_position / 2));
  // The kernel takes the address of a row pointer, and &rows.planes would be a pointer to an
  // array, a different type; hence this local.
  const uint8_t** planes = rows.planes;
  record->slot[rows.shared ? 1 : 0](buffer, st.input_step, st.sample_type, st.factor, &planes, rows.tags, h_offset,
                                     h_offset + h_size);
  return 0;
}

// `which` selects the table: 0 for CopyKernels, 1 for CopyIntent7Kernels. The ink count must have
// a row there, and it later sets how many plane pointers CopyConversion_Run expects per row.
COPY_CONVERSION* CopyConversion_Create(int32_t which, const QCE_IMAGE* image, int32_t factor,
                                       const QCE_INK_SET* ink_set, QCE_POOL* pool) {
  if (!image || !ink_set || (which != 0 && which != 1)) return nullptr;
  auto* record = Pool_New<COPY_CONVERSION>(pool);
  const int32_t n = InkSet_GetCount(ink_set);
  if (!record || n <= 0) return nullptr;
  if (CopyKernel_Lookup(which == 0 ? CopyKernels : CopyIntent7Kernels, n, factor, &record->kernel) != 0)
    return nullptr;
  record->channels = n;
  record->steps = Steps(image, factor);
  return record;
}

COPY_CONVERSION* NColorConversion_Create(const QCE_IMAGE* image, int32_t factor, const QCE_INK_SET* ink_set,
                                         QCE_POOL* pool) {
  return CopyConversion_Create(0, image, factor, ink_set, pool);
}

COPY_CONVERSION* NColorIntent7Conversion_Create(const QCE_IMAGE* image, int32_t factor, const QCE_INK_SET* ink_set,
                                                QCE_POOL* pool) {
  return CopyConversion_Create(1, image, factor, ink_set, pool);
}

int32_t CopyConversion_Run(const COPY_CONVERSION* record, QCE_LINE_BUF* buffer, QCE_NOISE* noise,
                           const uint8_t* const* input_rows, const uint8_t* const* tag_rows, int32_t h_size,
                           int32_t h_offset, int32_t v_size, int32_t v_position) {
  (void)v_position;  // the copy uses no noise
  if (!record || !buffer || !noise) return 1;
  const CONVERSION_STEPS& st = record->steps;
  const int32_t n = record->channels;
  Rows rows;
  if (!RangeFits(h_size, h_offset, st.h_size_max) || !TakeRows(&rows, n, true, input_rows, tag_rows, st.tag_step, v_size))
    return 1;
  if (LineBuf_SetSingleLine(buffer, rows.shared ? 1 : 0) != 0) return 1;
  // A line is enabled where its row pointer is given; a single row disables
  // line 1 of every ink.
  const int32_t inks = buffer->ink_count;
  int32_t flags[2 * kConvertInkMax] = {};
  for (int32_t l = 0; l < v_size; ++l)
    for (int32_t k = 0; k < n && k < inks; ++k) flags[l * inks + k] = input_rows[l * n + k] != nullptr ? 1 : 0;
  if (LineBuf_SetEnabled(buffer, flags, v_size) != 0) return 1;
  const uint8_t** planes = rows.planes;
  record->kernel(n, rows.shared ? 1 : 0, buffer, st.input_step, st.sample_type, st.factor, &planes, rows.tags,
                 st.tag_step, h_offset, h_offset + h_size);
  return 0;
}

// Creation refuses counts below 1, so 0 here means a null record.
int32_t CopyConversion_GetChannelCount(const COPY_CONVERSION* record) { return record ? record->channels : 0; }

int32_t CopyConversion_GetSampleType(const COPY_CONVERSION* record) { return record ? record->steps.sample_type : 0; }
