/*
 * Fetches resources through the host's callbacks, unpacks them and remembers the result by id. A
 * request goes to the provider's own list first, then to the host; packed data of a shareable kind
 * is tried through the table cache, and whatever that does not supply is unpacked or copied into
 * the provider's pool. The host's block is released on every path once it has been fetched, so the
 * bytes handed out must not lie inside it. Nodes record whether their bytes are shared, which
 * tells Provider_Destroy what it has to free.
 */
#include "tone/engine/resources/resource_provider.h"

#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/table_cache.h"
#include "tone/engine/resources/resource_unpack.h"

namespace {

// Zero bytes behind every copy, so text resources end in a terminator and
// short reads past a field stay inside the block.
constexpr int32_t kCopySlack = 24;

// Kinds whose bytes are only read once unpacked; the index and keyed texts
// are parsed in place and stay the job's own.
bool Shareable(int32_t kind) { return kind != kResKindIndex && kind != kResKindKeyed; }

struct Unpacked {
  const uint8_t* data;
  int32_t size;
};

// Carries the arguments of Resource_Unpack through the untyped context pointer that BuildUnpacked
// receives.
struct UnpackBuild {
  QCE_DECODER_WORK* work;
  const uint8_t* packed;
  int32_t size;
};

// Null means there is nothing to share: no memory, a failed unpack or data that came back
// unchanged. Provider_GetResource then unpacks into its own pool.
void* BuildUnpacked(void* context, QCE_POOL* pool) {
  const auto* b = static_cast<const UnpackBuild*>(context);
  auto* out = Pool_New<Unpacked>(pool);
  if (!out || Resource_Unpack(b->work, b->packed, b->size, &out->data, &out->size, pool) != 0) return nullptr;
  // A resource that was not packed would point at the host's bytes.
  return out->data != b->packed ? out : nullptr;
}

// The packed resource's bytes unpacked in the table cache (held for the
// job), or null: then the caller unpacks them into its pool as before.
const Unpacked* SharedUnpack(QCE_PROVIDER* provider, int32_t kind, const void* host, int32_t host_size) {
  if (!provider->share_holds || !Shareable(kind) || !Resource_IsPacked(static_cast<const uint8_t*>(host), host_size))
    return nullptr;
  UnpackBuild build{provider->work, static_cast<const uint8_t*>(host), host_size};
  // The key is made from the host's block and its size; neither the id nor the kind goes into it.
  const QCE_KEY_PART parts[1] = {{host, host_size}};
  return static_cast<const Unpacked*>(TableCache_Acquire(kTableKindUnpackedResource, parts, 1,
                                                         provider->share_allocate, provider->share_free,
                                                         BuildUnpacked, &build, provider->pool,
                                                         provider->share_holds));
}

}  // namespace

// Sharing needs all three arguments. If one is null all three fields are cleared, so SharedUnpack
// can test share_holds alone. Resources already in the provider's list are not affected.
void Provider_ShareUnpacked(QCE_PROVIDER* provider, QCE_ALLOC_FUNC allocate, QCE_FREE_FUNC free,
                            QCE_TABLE_HOLD** holds) {
  if (!provider) return;
  const bool usable = allocate && free && holds;
  provider->share_allocate = usable ? allocate : nullptr;
  provider->share_free = usable ? free : nullptr;
  provider->share_holds = usable ? holds : nullptr;
}

// Null when a callback or the pool is missing or memory runs out. If the decoder work cannot be
// made, the provider block is given back first, so a failure leaves no half-built provider.
QCE_PROVIDER* Provider_Create(QCE_GET_RESOURCE_FUNC get, QCE_RELEASE_RESOURCE_FUNC release, void* user_data,
                              QCE_MEMCPY_FUNC copy, QCE_POOL* pool) {
  if (!get || !release || !copy || !pool) return nullptr;
  auto* provider = Pool_New<QCE_PROVIDER>(pool);
  if (!provider) return nullptr;
  if (Decoder_CreateWork(&provider->work, pool) != 0) {
    Pool_Free(pool, provider);
    return nullptr;
  }
  provider->get = get;
  provider->release = release;
  provider->copy = copy;
  provider->user_data = user_data;
  provider->pool = pool;
  return provider;
}

// The returned bytes stay the provider's, and the caller must not free them. The list is searched
// by id alone; kind is passed to the host and decides about sharing, so a remembered id returns
// the same bytes whatever kind is asked for.
const uint8_t* Provider_GetResource(QCE_PROVIDER* provider, int32_t id, int32_t kind, int32_t* size) {
  if (size) *size = 0;
  if (!provider) return nullptr;
  for (QCE_CACHE_NODE* node = provider->cache; node; node = node->next) {
    if (node->id != id) continue;
    if (node->data) {
      if (size) *size = node->size;
      return node->data;
    }
    break;
  }

  int32_t host_size = 0;
  void* host = provider->get(provider->user_data, &host_size, id, kind);
  if (!host) return nullptr;
  // Keeps host_size + kCopySlack within 32 bits for the copy below. Once the host has delivered a
  // block, even a refusal has to release it.
  if (host_size < 0 || host_size > INT32_MAX - kCopySlack) {
    provider->release(provider->user_data, host);
    return nullptr;
  }
  const uint8_t* usable = nullptr;
  int32_t usable_size = 0;
  if (const Unpacked* shared = SharedUnpack(provider, kind, host, host_size)) {
    // The host's block can go before the shared bytes are used, because BuildUnpacked refuses a
    // result that points into the start of that block.
    provider->release(provider->user_data, host);
    auto* node = Pool_New<QCE_CACHE_NODE>(provider->pool);
    if (node) {
      node->next = provider->cache;
      node->id = id;
      node->data = const_cast<uint8_t*>(shared->data);
      node->size = shared->size;
      // These bytes belong to the table cache, so Provider_Destroy frees the node but leaves them
      // alone.
      node->shared = true;
      provider->cache = node;
    }
    if (size) *size = shared->size;
    return shared->data;
  }
  if (Resource_Unpack(provider->work, static_cast<const uint8_t*>(host), host_size, &usable, &usable_size,
                      provider->pool) != 0) {
    provider->release(provider->user_data, host);
    return nullptr;
  }
  uint8_t* data = const_cast<uint8_t*>(usable);
  // Unpacking that returns the host's own pointer means the data was not packed. It has to be
  // copied before the release below; a 100-byte resource gets a 124-byte block, while the reported
  // size stays without the slack.
  if (usable == host) {
    data = static_cast<uint8_t*>(Pool_Alloc(provider->pool, host_size + kCopySlack));
    if (!data) {
      provider->release(provider->user_data, host);
      return nullptr;
    }
    if (host_size > 0) provider->copy(data, host, host_size);
  }
  provider->release(provider->user_data, host);

  auto* node = Pool_New<QCE_CACHE_NODE>(provider->pool);
  // Without memory for a node the data is still returned. It is just not remembered, so the next
  // request for the id goes to the host again.
  if (node) {
    node->next = provider->cache;
    node->id = id;
    node->data = data;
    node->size = usable_size;
    node->shared = false;
    provider->cache = node;
  }
  if (size) *size = usable_size;
  return data;
}

// The pool pointer is taken out first because it is needed until the provider block itself is
// freed at the end. Bytes handed out from the pool become invalid here.
int32_t Provider_Destroy(QCE_PROVIDER* provider) {
  if (!provider) return kProviderErrNull;
  QCE_POOL* pool = provider->pool;
  Decoder_FreeWork(provider->work, pool);
  QCE_CACHE_NODE* node = provider->cache;
  while (node) {
    // Read before the node is freed, as the link lies inside it.
    QCE_CACHE_NODE* next = node->next;
    if (!node->shared) Pool_Free(pool, node->data);
    Pool_Free(pool, node);
    node = next;
  }
  Pool_Free(pool, provider);
  return 0;
}
