// Tables that a job builds at job start from nothing but its settings and
// its resources are built once per process and shared, read-only, by every
// job built from the same inputs: the jobs of one conversion on all halftone
// workers, the next page's jobs, and jobs of other callers of the library
// that print with the same settings.
//
// A build is found by its kind and the bytes it is built from (compared
// whole, not only by their digest), so a changed setting or resource gives
// another build. Each job holds a reference to every build it uses and gives
// them back when it is deleted; the build no job holds is freed at once.
// Builds run in a pool of their own, through the allocation services of the
// job that asked first; a job that asks for a build in progress waits for it.
#pragma once

#include <cstdint>

#include "tone/engine/base/qce_engine.h"

struct QCE_POOL;
struct QCE_TABLE_ENTRY;

// What a build is built from: byte ranges, compared in order.
struct QCE_KEY_PART {
  const void* bytes;
  int32_t size;
};

// A job's reference to one build; the job keeps them chained.
struct QCE_TABLE_HOLD {
  QCE_TABLE_HOLD* next;
  QCE_TABLE_ENTRY* entry;
};

// Builds the object into the pool; null on failure (the cause in the
// engine's last-error word).
typedef void* (*QCE_TABLE_BUILD)(void* context, QCE_POOL* pool);

// Kinds of builds.
constexpr int32_t kTableKindDenseLut = 1;
constexpr int32_t kTableKindUnpackedResource = 2;  // a packed resource unpacked

// The object built for (kind, parts): taken from the cache or built by
// `build` (with `context`) into a new pool over the two services. A hold
// (a block of `job_pool`) is chained to *holds. Null when the object cannot
// be had from the cache (its build failed, or no memory): nothing is held
// then, and the caller builds it privately.
const void* TableCache_Acquire(int32_t kind, const QCE_KEY_PART* parts, int32_t part_count, QCE_ALLOC_FUNC allocate,
                               QCE_FREE_FUNC free, QCE_TABLE_BUILD build, void* context, QCE_POOL* job_pool,
                               QCE_TABLE_HOLD** holds);
// Gives back every hold of the chain and empties it; a build that nothing
// holds any longer is freed. The hold blocks stay in the job's pool.
void TableCache_ReleaseAll(QCE_TABLE_HOLD** holds);

// A holder of its own (allocated through `allocate`) with another reference
// to every build of the chain, so the builds outlive the job that holds the
// chain; null for an empty chain or without memory.
struct QCE_TABLE_HOLDER;
QCE_TABLE_HOLDER* TableCache_Hold(const QCE_TABLE_HOLD* holds, QCE_ALLOC_FUNC allocate, QCE_FREE_FUNC free);
// Gives the holder's references back and frees it; null does nothing.
void TableCache_FreeHolder(QCE_TABLE_HOLDER* holder);

// What the cache holds now: builds, and builds made since the process
// started (for tests and benchmarks).
int32_t TableCache_EntryCount();
int64_t TableCache_BuildCount();
