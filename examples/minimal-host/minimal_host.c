/* minimal-host: the whole call sequence of a host for one page, with every
 * status checked. It prints a 256 x 192 colour ramp in the printer's
 * default print mode and writes the printer stream into OUT.
 *
 *   minimal-host KOLO.INI OUT
 *
 * Built against an installed kolo, with pkg-config:
 *   cc minimal_host.c $(pkg-config --cflags --libs kolocore) -o minimal-host
 * or with CMake (CMakeLists.txt beside this file): find_package(kolo 2.0
 * CONFIG REQUIRED) and the target kolo::kolocore. */
#include <stdio.h>

#include <kolo/kolocore.h>

enum { kWidth = 256, kHeight = 192, kBand = 64 };
/* Public parameter ids: the selected print mode; a print mode's
 * resolution and the colour reproductions it takes. */
enum { kIdPrintMode = 102, kIdResolutionX = 302, kIdResolutionY = 303, kIdReproductions = 622 };

static int32_t Spool(void* user_data, const unsigned char* data, int32_t size) {
  return fwrite(data, 1, (size_t)size, (FILE*)user_data) == (size_t)size;
}

/* 1 when the call succeeded; otherwise reports its status and the line of
 * the error log the instance gives (empty unless the INI names a log folder). */
static int Ok(KOLOHANDLE h, const char* call, KOLO_RESULT r) {
  const char* line = NULL;
  if (r == 0) return 1;
  if (h != NULL) KOLO_GetErrDetails(h, NULL, NULL, &line);
  fprintf(stderr, "minimal-host: %s failed with status 0x%08X %s\n", call, (unsigned)r, line ? line : "");
  return 0;
}

/* The first value of a print mode's entry `id`. */
static int PmValue(KOLOHANDLE h, int32_t mode, int32_t id, int32_t* value) {
  int32_t values[KOLO_INK_NUM_MAX];
  int32_t count = KOLO_INK_NUM_MAX;
  if (!Ok(h, "KOLO_GetPmInfoValue", KOLO_GetPmInfoValue(h, mode, id, values, &count)) || count < 1) return 0;
  *value = values[0];
  return 1;
}

int main(int argc, char** argv) {
  static uint8_t rows[kBand][kWidth * 3];
  KOLOHANDLE h = NULL;
  int32_t mode = 0, count = 1, channel = KOLO_CH_RGB, all_inks = KOLO_CH_SRC_ALL_INKS;
  BASE_INFO base = {0};
  IMAGE_INFO image = {0};
  CONV_INFO conv = {0};
  FILE* out;
  int ok, top, x, y;
  if (argc != 3 || (out = fopen(argv[2], "wb")) == NULL) {
    fprintf(stderr, "usage: minimal-host KOLO.INI OUT (OUT must be writable)\n");
    return 2;
  }
  ok = Ok(NULL, "KOLO_CreateInstance2",
          KOLO_CreateInstance2(&h, argv[1], KOLO_SPOOL_PLAIN, (KOLO_SPOOL_PROC)Spool, out)) &&
       Ok(h, "KOLO_GetValue", KOLO_GetValue(h, kIdPrintMode, &mode, &count)) &&
       PmValue(h, mode, kIdResolutionX, &image.image_res_x) && PmValue(h, mode, kIdResolutionY, &image.image_res_y) &&
       PmValue(h, mode, kIdReproductions, &conv.color_reproduction);
  /* One RGB image at the printer's resolution, converted into all its inks. */
  base.paper_size_x = image.image_size_x = kWidth;
  base.paper_size_y = image.image_size_y = kHeight;
  image.data_type = KOLO_DATA_TYPE_RGB;
  image.data_ch_num = 1;
  image.p_data_ch_code = &channel;
  image.bytes_for_next_pixel = 3;
  conv.out_ink_num = 1;
  conv.p_out_ink_code = &all_inks;
  ok = ok && Ok(h, "KOLO_StartJob", KOLO_StartJob(h)) &&
       Ok(h, "KOLO_StartPage", KOLO_StartPage(h, &base, 1, &image, 1, &conv));
  for (top = 0; ok && top < kHeight; top += kBand) {
    AREA_INFO area = {{0, 0, kWidth, 0}, {-1, -1, -1, -1}};
    BANDBMP_INFO bitmap = {&rows[0][0], kWidth * 3, 0};
    area.band_rect.top = top;
    area.band_rect.bottom = top + kBand;
    for (y = 0; y < kBand; ++y)
      for (x = 0; x < kWidth; ++x) {
        rows[y][3 * x] = (uint8_t)x;
        rows[y][3 * x + 1] = (uint8_t)((top + y) * 255 / (kHeight - 1));
        rows[y][3 * x + 2] = (uint8_t)(255 - x / 2);
      }
    ok = Ok(h, "KOLO_BandOut", KOLO_BandOut(h, 1, &area, 1, &bitmap));
  }
  ok = ok && Ok(h, "KOLO_EndPage", KOLO_EndPage(h, 0)) && Ok(h, "KOLO_EndJob", KOLO_EndJob(h));
  if (h != NULL && !Ok(h, "KOLO_DeleteInstance", KOLO_DeleteInstance(h))) ok = 0;
  if (fclose(out) != 0) ok = 0;
  return ok ? 0 : 1;
}
