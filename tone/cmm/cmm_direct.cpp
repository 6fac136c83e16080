/*
 * Converts pixels one at a time through all stages of a pipeline, in fixed point with a sample's
 * full range just under 2^28. One run context serves the whole call: the source samples go into
 * the first stage's inputs and the result is read from the last stage's outputs. The context is
 * zeroed before anything is allocated, so a preparation that fails halfway can hand it to the same
 * release routine.
 */
#include <cstring>

#include "tone/cmm/cmm_transform.h"

namespace {

bool SampleBits(int32_t bits) { return bits == 8 || bits == 16; }

}  // namespace

int32_t CmmRunPipelinePixels(const CMM_PIPELINE* pipeline, const CMM_RUN_FORMAT* format, int32_t pixels,
                             const void* src, void* dst) {
  if (!pipeline || !format || pipeline->count < 1) return CMM_ERR_SAMPLING_MEMORY;
  // Only 8- and 16-bit samples exist; any other width is refused before a
  // pixel is touched.
  if (!SampleBits(format->in_bits) || !SampleBits(format->out_bits)) return CMM_ERR_2200;
  CMM_RUN_CONTEXT context;
  int32_t status = CmmPrepareRunContext(pipeline, &context);
  // A failed preparation has already released its context, so returning at once leaks nothing.
  if (status != CMM_OK) return status;
  int32_t in_count = 0, out_count = 0;
  CmmStageChannels(pipeline, 0, &in_count, nullptr);
  CmmStageChannels(pipeline, pipeline->count - 1, nullptr, &out_count);
  // Both widths are shifted up to one scale: 8-bit 255 becomes 255 << 20 and 16-bit 65535 becomes
  // 65535 << 12.
  const int32_t in_shift = 28 - format->in_bits;
  const int32_t out_shift = 28 - format->out_bits;
  // Half an output step, so the shift down rounds to nearest: 2^19 for 8-bit output, whose step is
  // 2^20.
  const int64_t round = int64_t{1} << (27 - format->out_bits);
  const int32_t top = format->out_bits == 8 ? 255 : 65535;
  const CMM_RUN_OPTIONS options{CMM_EVAL_KEEP_NEGATIVE, 1, 0, 0};
  CMM_STAGE_WORK* work = context.work;
  const int32_t* result = work[pipeline->count - 1].outputs;
  for (int64_t p = 0; p < pixels; ++p) {
    const int64_t in_at = p * format->in_step, out_at = p * format->out_step;
    for (int32_t k = 0; k < in_count; ++k) {
      const int32_t v = format->in_bits == 8 ? static_cast<const uint8_t*>(src)[in_at + k]
                                             : static_cast<const uint16_t*>(src)[in_at + k];
      work[0].inputs[k] = v << in_shift;
    }
    CmmRunStages(pipeline, work, &options);
    for (int32_t k = 0; k < out_count; ++k) {
      // The sum is 64-bit because adding the rounding term to a result near the int32 limit would
      // overflow. The clamp then catches both ends: a result of 2^28 gives 256 and is stored as
      // 255.
      int64_t v = (int64_t{result[k]} + round) >> out_shift;
      v = v < 0 ? 0 : (v > top ? top : v);
      if (format->out_bits == 8)
        static_cast<uint8_t*>(dst)[out_at + k] = static_cast<uint8_t>(v);
      else
        static_cast<uint16_t*>(dst)[out_at + k] = static_cast<uint16_t>(v);
    }
  }
  CmmFreeRunContext(pipeline, &context);
  return CMM_OK;
}

int32_t CmmPrepareRunContext(const CMM_PIPELINE* pipeline, CMM_RUN_CONTEXT* out) {
  std::memset(out, 0, sizeof(*out));
  if (!pipeline || pipeline->count < 1) return CMM_ERR_SAMPLING_MEMORY;
  out->in_counts = static_cast<int32_t*>(CmmAllocZeroed(pipeline->count, sizeof(int32_t)));
  out->out_counts = static_cast<int32_t*>(CmmAllocZeroed(pipeline->count, sizeof(int32_t)));
  out->work = static_cast<CMM_STAGE_WORK*>(CmmAllocZeroed(pipeline->count, sizeof(CMM_STAGE_WORK)));
  if (!out->in_counts || !out->out_counts || !out->work) {
    CmmFreeRunContext(pipeline, out);
    return CMM_ERR_SAMPLING_MEMORY;
  }
  for (int32_t i = 0; i < pipeline->count; ++i) CmmStageChannels(pipeline, i, &out->in_counts[i], &out->out_counts[i]);
  out->buffer = static_cast<int32_t*>(CmmAllocZeroed(kCmmMaxChannels, sizeof(int32_t)));
  if (!out->buffer || CmmPrepareStageWork(pipeline, out->work) != CMM_OK) {
    CmmFreeRunContext(pipeline, out);
    return CMM_ERR_SAMPLING_MEMORY;
  }
  return CMM_OK;
}

int32_t CmmFreeRunContext(const CMM_PIPELINE* pipeline, CMM_RUN_CONTEXT* context) {
  if (!context) return CMM_OK;
  // The stage work goes first, because its release is handed the array that the next call frees.
  if (pipeline && context->work) CmmFreeStageWork(pipeline, context->work);
  CmmFree(context->work);
  CmmFree(context->in_counts);
  CmmFree(context->out_counts);
  CmmFree(context->buffer);
  std::memset(context, 0, sizeof(*context));
  return CMM_OK;
}
