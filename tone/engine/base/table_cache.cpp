#include "tone/engine/base/table_cache.h"

#include <atomic>
#include <cstring>
#include <new>

#include "platform/lock.h"
#include "tone/engine/base/engine_pool.h"

namespace {

constexpr int32_t kBuilding = 0;
constexpr int32_t kReady = 1;
constexpr int32_t kFailed = 2;

}  // namespace

struct QCE_TABLE_ENTRY {
  QCE_TABLE_ENTRY* next;
  int32_t kind;
  uint64_t digest;
  const uint8_t* key;  // the parts one after another, in the entry's pool
  int32_t key_size;
  int32_t refs;        // jobs holding it, and jobs waiting for its build
  // Final once the build lock is left: the builder stores it before, so a
  // waiter that has passed the build lock reads it without the cache's lock
  // (the builder never takes the cache's lock while it builds).
  std::atomic<int32_t> state;
  bool listed;
  void* object;
  QCE_POOL* pool;
  QCE_FREE_FUNC free;
  // Held by the builder until the build is done; a job that finds the entry
  // building waits on it.
  platform::CriticalSection build_lock;
};

namespace {

struct TableCache {
  platform::CriticalSection lock;
  QCE_TABLE_ENTRY* first = nullptr;
  int32_t count = 0;
  std::atomic<int64_t> builds{0};
  TableCache() { lock.Init(); }
};

TableCache& Cache() {
  static TableCache cache;
  return cache;
}

uint64_t Mix(uint64_t h, uint64_t word) {
  h ^= word * 0x9E3779B97F4A7C15ULL;
  h = (h << 31 | h >> 33) * 0xBF58476D1CE4E5B9ULL;
  return h;
}

uint64_t Digest(int32_t kind, const QCE_KEY_PART* parts, int32_t count) {
  uint64_t h = Mix(0x2545F4914F6CDD1DULL, static_cast<uint64_t>(kind));
  for (int32_t p = 0; p < count; ++p) {
    const auto* bytes = static_cast<const uint8_t*>(parts[p].bytes);
    const size_t size = static_cast<size_t>(parts[p].size);
    h = Mix(h, size);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
      uint64_t word;
      std::memcpy(&word, bytes + i, 8);
      h = Mix(h, word);
    }
    uint64_t tail = 0;
    if (i < size) std::memcpy(&tail, bytes + i, size - i);
    h = Mix(h, tail);
  }
  return h ^ (h >> 29);
}

bool SameKey(const QCE_TABLE_ENTRY* e, const QCE_KEY_PART* parts, int32_t count) {
  int64_t at = 0;
  for (int32_t p = 0; p < count; ++p) {
    const size_t size = static_cast<size_t>(parts[p].size);
    if (size > 0 && std::memcmp(e->key + at, parts[p].bytes, size) != 0) return false;
    at += parts[p].size;
  }
  return true;
}

QCE_TABLE_ENTRY* Find(TableCache& c, int32_t kind, uint64_t digest, const QCE_KEY_PART* parts, int32_t count,
                      int32_t size) {
  for (QCE_TABLE_ENTRY* e = c.first; e; e = e->next)
    if (e->kind == kind && e->digest == digest && e->key_size == size &&
        e->state.load(std::memory_order_acquire) != kFailed && SameKey(e, parts, count))
      return e;
  return nullptr;
}

void Unlink(TableCache& c, QCE_TABLE_ENTRY* e) {
  if (!e->listed) return;
  for (QCE_TABLE_ENTRY** link = &c.first; *link; link = &(*link)->next)
    if (*link == e) {
      *link = e->next;
      break;
    }
  e->listed = false;
  --c.count;
}

void FreeEntry(QCE_TABLE_ENTRY* e) {
  QCE_FREE_FUNC free = e->free;
  if (e->pool) Pool_Destroy(e->pool);
  e->build_lock.Delete();
  e->~QCE_TABLE_ENTRY();
  free(e);
}

// A new entry with its own pool and a copy of the key; null without memory.
QCE_TABLE_ENTRY* NewEntry(int32_t kind, uint64_t digest, const QCE_KEY_PART* parts, int32_t count, int32_t size,
                          QCE_ALLOC_FUNC allocate, QCE_FREE_FUNC free) {
  void* block = allocate(static_cast<int32_t>(sizeof(QCE_TABLE_ENTRY)), 1);
  if (!block) return nullptr;
  auto* e = new (block) QCE_TABLE_ENTRY{};
  e->free = free;
  e->pool = Pool_Create(allocate, free);
  auto* key = e->pool ? static_cast<uint8_t*>(Pool_Alloc(e->pool, size)) : nullptr;
  if (!key || !e->build_lock.Init()) {
    FreeEntry(e);
    return nullptr;
  }
  int64_t at = 0;
  for (int32_t p = 0; p < count; ++p) {
    if (parts[p].size > 0) std::memcpy(key + at, parts[p].bytes, static_cast<size_t>(parts[p].size));
    at += parts[p].size;
  }
  e->kind = kind;
  e->digest = digest;
  e->key = key;
  e->key_size = size;
  e->refs = 1;
  e->state.store(kBuilding, std::memory_order_relaxed);
  return e;
}

void Release(QCE_TABLE_ENTRY* e) {
  TableCache& c = Cache();
  bool last = false;
  {
    platform::SectionGuard guard(&c.lock);
    last = --e->refs == 0;
    if (last) Unlink(c, e);
  }
  if (last) FreeEntry(e);
}

}  // namespace

const void* TableCache_Acquire(int32_t kind, const QCE_KEY_PART* parts, int32_t part_count, QCE_ALLOC_FUNC allocate,
                               QCE_FREE_FUNC free, QCE_TABLE_BUILD build, void* context, QCE_POOL* job_pool,
                               QCE_TABLE_HOLD** holds) {
  if (!parts || part_count <= 0 || !allocate || !free || !build || !job_pool || !holds) return nullptr;
  int64_t total = 0;
  for (int32_t p = 0; p < part_count; ++p) {
    if (parts[p].size < 0 || (parts[p].size > 0 && !parts[p].bytes)) return nullptr;
    total += parts[p].size;
  }
  if (total > INT32_MAX) return nullptr;
  const auto size = static_cast<int32_t>(total);
  auto* hold = Pool_New<QCE_TABLE_HOLD>(job_pool);
  if (!hold) return nullptr;
  const uint64_t digest = Digest(kind, parts, part_count);

  TableCache& c = Cache();
  QCE_TABLE_ENTRY* e = nullptr;
  bool builder = false;
  {
    platform::SectionGuard guard(&c.lock);
    e = Find(c, kind, digest, parts, part_count, size);
    if (e) {
      ++e->refs;
    } else if ((e = NewEntry(kind, digest, parts, part_count, size, allocate, free)) != nullptr) {
      builder = true;
      e->build_lock.Enter();
      e->next = c.first;
      c.first = e;
      e->listed = true;
      ++c.count;
    }
  }
  if (!e) {
    Pool_Free(job_pool, hold);
    return nullptr;
  }

  int32_t state = kBuilding;
  if (builder) {
    void* object = build(context, e->pool);
    c.builds.fetch_add(1);
    e->object = object;
    state = object ? kReady : kFailed;
    e->state.store(state, std::memory_order_release);
    e->build_lock.Leave();
    if (!object) {
      // A failed build is not found again; its waiters build privately.
      platform::SectionGuard guard(&c.lock);
      Unlink(c, e);
    }
  } else {
    // The builder leaves the lock once the state is final.
    e->build_lock.Enter();
    e->build_lock.Leave();
    state = e->state.load(std::memory_order_acquire);
  }
  if (state != kReady) {
    Release(e);
    Pool_Free(job_pool, hold);
    return nullptr;
  }
  hold->entry = e;
  hold->next = *holds;
  *holds = hold;
  return e->object;
}

void TableCache_ReleaseAll(QCE_TABLE_HOLD** holds) {
  if (!holds) return;
  for (QCE_TABLE_HOLD* hold = *holds; hold; hold = hold->next)
    if (hold->entry) Release(hold->entry);
  *holds = nullptr;
}

struct QCE_TABLE_HOLDER {
  QCE_FREE_FUNC free;
  int32_t count;
  QCE_TABLE_ENTRY* entries[1];  // count of them
};

QCE_TABLE_HOLDER* TableCache_Hold(const QCE_TABLE_HOLD* holds, QCE_ALLOC_FUNC allocate, QCE_FREE_FUNC free) {
  if (!allocate || !free) return nullptr;
  int32_t count = 0;
  for (const QCE_TABLE_HOLD* hold = holds; hold; hold = hold->next) ++count;
  if (count == 0) return nullptr;
  const size_t bytes = sizeof(QCE_TABLE_HOLDER) + sizeof(QCE_TABLE_ENTRY*) * static_cast<size_t>(count - 1);
  if (bytes > INT32_MAX) return nullptr;
  auto* holder = static_cast<QCE_TABLE_HOLDER*>(allocate(static_cast<int32_t>(bytes), 1));
  if (!holder) return nullptr;
  holder->free = free;
  holder->count = count;
  TableCache& c = Cache();
  platform::SectionGuard guard(&c.lock);
  int32_t i = 0;
  for (const QCE_TABLE_HOLD* hold = holds; hold; hold = hold->next, ++i) {
    holder->entries[i] = hold->entry;
    ++hold->entry->refs;
  }
  return holder;
}

void TableCache_FreeHolder(QCE_TABLE_HOLDER* holder) {
  if (!holder) return;
  for (int32_t i = 0; i < holder->count; ++i) Release(holder->entries[i]);
  holder->free(holder);
}

int32_t TableCache_EntryCount() {
  TableCache& c = Cache();
  platform::SectionGuard guard(&c.lock);
  return c.count;
}

int64_t TableCache_BuildCount() { return Cache().builds.load(); }
