/*
 * Stands in for the export, device block, channel screen and error diffusion functions, so that
 * pipeline tests can link and run without the real ones. Each fake does as little as its callers
 * need, and several note their calls in one shared record. Tests set the switches in that record
 * before a call to force a failure and read its counts and lists afterwards.
 */
#include "tests/tone/engine/halftone_fakes.h"

#include <cstring>

#include "tone/engine/base/engine_pool.h"
#include "tone/engine/halftone/error_diffusion.h"
#include "tone/engine/pipeline/job_pipeline.h"
#include "tone/engine/screens/channel_screens.h"

namespace engine_test {

// One object for the whole test program, created on first use and returned by reference; tests
// that rely on its counts must reset it.
HalftoneFakes& HtFakes() {
  static HalftoneFakes fakes;
  return fakes;
}

}  // namespace engine_test

using engine_test::HtFakes;

namespace {

// The fake's own context, handed out as the engine's opaque context.
struct FakeEdContext {
  int32_t plane_code;
  int32_t row[8];
};

// Valid only for a context made by the fake creation below, which casts the other way.
FakeEdContext* Fake(QCE_ED_CONTEXT* context) { return reinterpret_cast<FakeEdContext*>(context); }

}  // namespace

int32_t ExportBlob_Create(QCE_JOB*, QCE_RESOURCE_SET*, QCE_CONVERTER*) { return 1; }
int32_t DeviceBlock_Create(QCE_JOB*, QCE_RESOURCE_SET*) { return 1; }

QCE_CHANNEL_SCREENS* ChannelScreens_Create(const QCE_LUT*, const CURVE_STAGE*, const DITHER_STAGE*, int32_t,
                                           int32_t, int32_t, int32_t, int32_t* count, const QCE_INK_SET*,
                                           QCE_POOL* pool) {
  // Counted before the switch is looked at, so refused calls count too.
  ++HtFakes().screens_calls;
  if (!HtFakes().screens_ok) return nullptr;
  if (count) *count = HtFakes().screens_count;
  return Pool_New<QCE_CHANNEL_SCREENS>(pool);
}

QCE_ED_CONTEXT* ErrorDiffusion_CreateContext(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                             int32_t plane_code, const QCE_LEVEL_TABLE* const tables[4],
                                             const QCE_LINE_BUF*, QCE_NOISE*, QCE_POOL* pool) {
  if (!HtFakes().diffusion_ok) return nullptr;
  HtFakes().diffusion_codes.push_back(plane_code);
  // Records how many of the four table slots were filled, not which ones.
  int32_t given = 0;
  for (int32_t i = 0; i < 4; ++i) given += tables[i] != nullptr;
  HtFakes().diffusion_tables.push_back(given);
  auto* context = Pool_New<FakeEdContext>(pool);
  if (context) context->plane_code = plane_code;
  return reinterpret_cast<QCE_ED_CONTEXT*>(context);
}
int32_t ErrorDiffusion_ResetRows(QCE_ED_CONTEXT*, QCE_NOISE*, int32_t) {
  ++HtFakes().resets;
  return 0;
}
int32_t ErrorDiffusion_SetEntries(QCE_ED_CONTEXT* context, int32_t entries) {
  return context && entries >= 1 && entries <= 2 ? 0 : 1;
}
// Entries 0 and 1 get the same row, so what is written through one shows in the other.
int32_t* ErrorDiffusion_GetRow(QCE_ED_CONTEXT* context, QCE_NOISE*, int32_t, int32_t entry) {
  return context && entry < 2 ? Fake(context)->row : nullptr;
}
int32_t ErrorDiffusion_SetLastLine(QCE_ED_CONTEXT* context, int32_t line) {
  if (!context) return 1;
  HtFakes().last_lines.push_back(line);
  return 0;
}
// Marks the bytes a run would touch instead of diffusing: start 5 and count 6 cover pixels 5 to
// 10, so bytes 1 and 2 are filled whole.
int32_t ErrorDiffusion_Run(const QCE_ED_CONTEXT* context, uint8_t* out, int32_t, const uint8_t* line,
                           const uint8_t*, int32_t* row, int32_t start, int32_t count, const QCE_THRESHOLD_MATRIX*,
                           const QCE_ORIGIN_PAIR*, const QCE_LEVEL_TABLE* const[2], int32_t y) {
  if (!context) return 1;
  // Nothing to draw is a success, but leaves no entry in the list of runs.
  if (!out || !line || !row) return 0;
  HtFakes().runs.push_back(y);
  // Whole bytes of the run, 2 bits a pixel.
  std::memset(out + start / 4, engine_test::kDiffusionMark, static_cast<size_t>((start + count + 3) / 4 - start / 4));
  return 0;
}
