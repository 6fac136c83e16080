// Resources by id and kind from the host's get-resource service, unpacked
// when packed and kept in a cache of pool copies for the rest of job start.
// With a job's table holds (Provider_ShareUnpacked), packed binary
// resources are unpacked once per process into the table cache and read
// there by every job that asks for the same bytes: the jobs of the other
// halftone workers then start without unpacking them again.
#pragma once

#include <cstdint>

#include "tone/engine/base/qce_engine.h"

struct QCE_POOL;
struct QCE_DECODER_WORK;
struct QCE_TABLE_HOLD;

// Resource kinds of the requests.
constexpr int32_t kResKindIndex = 0;
constexpr int32_t kResKindColor = 1;
constexpr int32_t kResKindDot = 2;
constexpr int32_t kResKindInk = 3;
constexpr int32_t kResKindKeyed = 4;
constexpr int32_t kResKindDitherIds = 5;
constexpr int32_t kResKindMatrix = 6;
constexpr int32_t kResKindOrigins = 7;
constexpr int32_t kResIndexId = 0;
constexpr int32_t kResKeyedId = 991;

struct QCE_CACHE_NODE {
  QCE_CACHE_NODE* next;
  int32_t id;
  uint8_t* data;
  int32_t size;
  bool shared;  // data lives in the table cache, not in the pool
};

struct QCE_PROVIDER {
  QCE_CACHE_NODE* cache;  // newest first
  QCE_DECODER_WORK* work;
  QCE_GET_RESOURCE_FUNC get;
  QCE_RELEASE_RESOURCE_FUNC release;
  QCE_MEMCPY_FUNC copy;
  void* user_data;
  QCE_POOL* pool;
  // The table cache's services and the job's holds; null holds: no sharing.
  QCE_ALLOC_FUNC share_allocate;
  QCE_FREE_FUNC share_free;
  QCE_TABLE_HOLD** share_holds;
};

constexpr int32_t kProviderErrNull = 3203;

// Null when get, release, copy or pool is null, or without memory.
QCE_PROVIDER* Provider_Create(QCE_GET_RESOURCE_FUNC get, QCE_RELEASE_RESOURCE_FUNC release, void* user_data,
                              QCE_MEMCPY_FUNC copy, QCE_POOL* pool);
// Lets the provider take packed binary resources from the table cache,
// held by `holds` (the job's, kept until the job is deleted).
void Provider_ShareUnpacked(QCE_PROVIDER* provider, QCE_ALLOC_FUNC allocate, QCE_FREE_FUNC free,
                            QCE_TABLE_HOLD** holds);
// The resource's bytes in the pool (or in the table cache) (at least 24 zero bytes follow them) and,
// through size when given, their count; null when the host has none or it
// cannot be unpacked. The cache keys on the id alone.
const uint8_t* Provider_GetResource(QCE_PROVIDER* provider, int32_t id, int32_t kind, int32_t* size);
// 0 after freeing every cached resource and the provider; 3203 for null.
int32_t Provider_Destroy(QCE_PROVIDER* provider);
