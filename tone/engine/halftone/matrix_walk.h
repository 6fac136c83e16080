// The walk over a tiled threshold matrix that the ordered-dither and the
// error-diffusion kernels share: a row that starts at pixel X (a multiple of
// four) on raster line y begins at
//   x = (x0 + X + xshift x ((y0 + y) / h)) mod w
//   r = (y0 + y + yshift x ((x0 + X) / w)) mod h
// and reads four thresholds per group from row offset r x stride + x, then
// moves on by four; past the width the row moves down by the y shift, so
// each vertical repetition of the tile moves it right by the x shift and
// each horizontal one down by the y shift.
#pragma once

#include <cstdint>

#include "tone/engine/screens/threshold_matrix.h"

namespace matrix_walk {

inline int64_t Mod(int64_t a, int64_t m) {
  const int64_t r = a % m;
  return r < 0 ? r + m : r;
}

struct Walk {
  const uint16_t* thresholds;
  int64_t row;
  int64_t step;
  int64_t wrap;
  int32_t x;
  int32_t width;

  Walk(const QCE_THRESHOLD_MATRIX* m, const QCE_ORIGIN_PAIR* o, int64_t start, int32_t y) {
    const int64_t w = m->width;
    const int64_t h = m->height;
    const int64_t ox = o->x + start;
    const int64_t oy = static_cast<int64_t>(o->y) + y;
    thresholds = m->thresholds;
    width = m->width;
    x = static_cast<int32_t>(Mod(ox + static_cast<int64_t>(m->x_shift) * (oy / h), w));
    row = Mod(oy + static_cast<int64_t>(m->y_shift) * (ox / w), h) * m->stride;
    step = Mod(m->y_shift, h) * m->stride;
    wrap = h * m->stride;
  }

  // Groups until the next wrap (at most `limit`) and where their thresholds
  // start; the walk moves past them.
  int64_t Run(int64_t limit, const uint16_t** start) {
    *start = thresholds + row + x;
    int64_t groups = (static_cast<int64_t>(width) - x + 3) / 4;
    if (groups > limit) groups = limit;
    int64_t next = x + 4 * groups;
    for (; next >= width; next -= width) {
      row += step;
      if (row >= wrap) row -= wrap;
    }
    x = static_cast<int32_t>(next);
    return groups;
  }
};

}  // namespace matrix_walk
