// Parses the input as a colour resource, reads it through every accessor and
// builds its gray LUT for a one-, four- and six-ink set, with plain and with
// every monochrome adjustment.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "tests/fuzz/engine_fuzz_host.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/colour/gray_lut.h"
#include "tone/engine/resources/color_res.h"

namespace {

void Walk(const QCE_COLOR_RES* r) {
  uint8_t bytes[256];
  int32_t values[256];
  const int32_t n = ColorRes_GetWord3(r);
  // Indices run from -1 to n inclusive, one step outside at each end, so the accessors' range
  // handling is exercised too. With n = 2 that is -1, 0, 1 and 2. The results are dropped because
  // only the reads matter.
  for (int32_t i = -1; i <= n; ++i) {
    ColorRes_GetNode(r, i);
    ColorRes_GetChannelCode(r, i);
    for (int32_t mode = 0; mode < 3; ++mode) {
      ColorRes_GetEntry3(r, i, n - 1, 0, mode, i, bytes);
      ColorRes_GetEntry4(r, 0, i, n - 1, i, mode, 0, bytes);
    }
  }
  ColorRes_GetChannelCount(r);
  for (int32_t a = -1; a <= ColorRes_GetMonoNodeCount(r); ++a) {
    ColorRes_GetMonoEntry(r, a, bytes);
    ColorRes_GetMonoNode(r, a);
  }
  for (int32_t a = -1; a <= ColorRes_GetGrayNodeCount(r); ++a) {
    ColorRes_GetGrayRow(r, a, 0, 0, values);
    ColorRes_GetGrayRow(r, a, 2, a, values);
    ColorRes_GetGrayNode(r, a);
    ColorRes_GetGrayChannelCode(r, a);
  }
  ColorRes_GetGrayChannelCount(r);
  const int32_t rows = ColorRes_GetAbwpRowCount(r);
  // The row count comes from the parsed resource, so the walk stops at index 299 however many rows
  // it reports.
  for (int32_t a = -1; a <= rows && a < 300; ++a) {
    ColorRes_GetAbwpRow(r, a, values);
    ColorRes_GetAbwpNode(r, a);
    ColorRes_GetAbwpChannelCode(r, a);
  }
  ColorRes_GetAbwpChannelCount(r);
  int32_t tone[3][6], shape[3][6];
  ColorRes_GetToneSets(r, tone, shape);
}

void GrayLuts(const QCE_COLOR_RES* r, QCE_POOL* pool) {
  const QCE_ABWP_ADJ adjustments[2] = {{0, 0, 220, 0, 0, 0, 0, 0, 0}, {-40, 50, 150, 20, -15, 10, -10, -30, 1}};
  for (int32_t id : {0, 1, 3})
    for (const QCE_ABWP_ADJ& a : adjustments) {
      // A null result is normal, as not every resource that parses can build a LUT. The LUT is
      // freed here to run GrayLut_Free as well, while the ink set made for each round stays with
      // the pool.
      QCE_GRAY_LUT* lut = GrayLut_Create(r, kGrayLutKind, &a, InkSet_Create(id, 2, 0, pool), pool);
      if (lut) GrayLut_Free(lut, pool);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // 16 MiB still fits the int32_t that the parser takes.
  if (size > (1u << 24)) return 0;
  const QCE_SERVICES& s = FuzzServices();
  QCE_POOL* pool = Pool_Create(s.allocate, s.free);
  QCE_COLOR_RES* r = ColorRes_Parse(data, static_cast<int32_t>(size), s.compare_n_characters, s.text_to_integer,
                                    s.compare_memory, pool);
  if (r) {
    Walk(r);
    GrayLuts(r, pool);
  }
  // Clears the error a rejected input may have set, so the next input in the same process starts
  // from zero.
  QCE_SetError(0);
  Pool_Destroy(pool);
  return 0;
}
