// The converter of a job: the noise generator, the line buffer, the
// conversion and the halftone front, built at job start and run for every
// band (the functions of job_pipeline.h).
#pragma once

#include <cstdint>

struct QCE_NOISE;
struct QCE_LINE_BUF;
struct QCE_CONVERSION;
struct HT_FRONT;

struct QCE_CONVERTER {
  QCE_NOISE* noise;
  QCE_LINE_BUF* line_buf;
  QCE_CONVERSION* conversion;
  HT_FRONT* front;
};

// The black-and-white edge pass of a half-width RGB job with kind-17 value
// 3: where a black pixel meets a white one in a pixel pair, the shared 2-bit
// output pixel becomes a medium dot of the black plane alone. 0, or 1 for
// null arguments.
int32_t EdgePass(const QCE_CONVERTER* converter, uint8_t* const* input_rows, uint8_t* const* output_rows,
                 int32_t h_size, int32_t h_offset, int32_t v_size);
