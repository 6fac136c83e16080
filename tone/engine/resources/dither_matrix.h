// Threshold-matrix resources (kind 6), plain or tiled, and their reads; the
// dither set's accessors forward here once they have found the matrix.
#pragma once

#include <cstdint>

#include "tone/engine/resources/dither_set.h"

// Null on failure, with the field's code in the last-error word. Besides the
// field checks the thresholds must lie inside the resource and every rank of
// a tiled matrix must name an entry of its tile.
QCE_DITHER_MATRIX* DitherMatrix_Parse(const uint8_t* data, int32_t size, QCE_STRNCMP_FUNC compare_n,
                                      QCE_POOL* pool);
int32_t DitherMatrix_Free(QCE_DITHER_MATRIX* matrix, QCE_POOL* pool);  // 0, 4901 for null

int32_t DitherMatrix_GetThreshold(const QCE_DITHER_MATRIX* m, int32_t x, int32_t y);
int32_t DitherMatrix_GetRankedThreshold(const QCE_DITHER_MATRIX* m, int32_t cell, int32_t k, int32_t cell_width,
                                        int32_t cell_height, int32_t* rank);
