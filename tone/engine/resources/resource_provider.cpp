#include "tone/engine/resources/resource_provider.h"

#include "tone/engine/base/engine_pool.h"
#include "tone/engine/resources/resource_unpack.h"

namespace {

// Zero bytes behind every copy, so text resources end in a terminator and
// short reads past a field stay inside the block.
constexpr int32_t kCopySlack = 24;

}  // namespace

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
  if (host_size < 0 || host_size > INT32_MAX - kCopySlack) {
    provider->release(provider->user_data, host);
    return nullptr;
  }
  const uint8_t* usable = nullptr;
  int32_t usable_size = 0;
  if (Resource_Unpack(provider->work, static_cast<const uint8_t*>(host), host_size, &usable, &usable_size,
                      provider->pool) != 0) {
    provider->release(provider->user_data, host);
    return nullptr;
  }
  uint8_t* data = const_cast<uint8_t*>(usable);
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
  if (node) {
    node->next = provider->cache;
    node->id = id;
    node->data = data;
    node->size = usable_size;
    provider->cache = node;
  }
  if (size) *size = usable_size;
  return data;
}

int32_t Provider_Destroy(QCE_PROVIDER* provider) {
  if (!provider) return kProviderErrNull;
  QCE_POOL* pool = provider->pool;
  Decoder_FreeWork(provider->work, pool);
  QCE_CACHE_NODE* node = provider->cache;
  while (node) {
    QCE_CACHE_NODE* next = node->next;
    Pool_Free(pool, node->data);
    Pool_Free(pool, node);
    node = next;
  }
  Pool_Free(pool, provider);
  return 0;
}
