// Dither sets: the threshold matrices and matrix origins of one entry of the
// resource set, built from resource kinds 5, 6 and 7 through the provider.
// The part the resource set calls.
#pragma once

#include <cstdint>

#include "tone/engine/qce_engine.h"

struct QCE_POOL;
struct QCE_PROVIDER;
struct QCE_INK_SET;
struct QCE_DITHER_SET;

// Null on failure (the cause is in the last-error word).
QCE_DITHER_SET* DitherSet_Create(int32_t dither_id, int32_t origin_id, const QCE_INK_SET* ink_set,
                                 QCE_STRNCMP_FUNC compare_n, QCE_PROVIDER* provider, QCE_POOL* pool);
// 0, 4801 for null, or the first pool error.
int32_t DitherSet_Destroy(QCE_DITHER_SET* set, QCE_POOL* pool);
// 1 when the second plane may use another resource of this kind than the
// first, 0 when it must use the same, -1 for an unknown kind.
int32_t DitherSet_GetSharePolicy(int32_t kind);
