// A host service table for engine tests: memory from the C heap with a
// live-block count and an optional failure point, resources served from
// memory by id, and the text services of the utility module.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tone/engine/base/qce_engine.h"

struct QCE_POOL;

namespace engine_test {

class EngineHost {
 public:
  EngineHost();
  ~EngineHost();
  EngineHost(const EngineHost&) = delete;
  EngineHost& operator=(const EngineHost&) = delete;

  // The table; its user data is this host.
  const QCE_SERVICES& Services() const { return services_; }
  QCE_SERVICES& MutableServices() { return services_; }

  // Serves bytes for an id (any kind); replaces an earlier resource.
  void AddResource(int32_t id, std::vector<uint8_t> bytes);
  void RemoveResource(int32_t id);

  // Blocks handed out and not yet freed, over all hosts.
  static int64_t LiveBlocks();
  // The next `n` allocations succeed, later ones fail; -1 lifts the limit.
  static void FailAllocationsAfter(int64_t n);
  // Resources fetched and not yet released.
  int32_t HeldResources() const { return held_; }
  // (id, kind) of every fetch, in order.
  const std::vector<std::pair<int32_t, int32_t>>& Requests() const { return requests_; }

 private:
  static void* GetResource(void* user_data, int32_t* size, int32_t id, int32_t kind);
  static void ReleaseResource(void* user_data, void* data);

  QCE_SERVICES services_;
  std::map<int32_t, std::vector<uint8_t>> resources_;
  std::vector<std::pair<int32_t, int32_t>> requests_;
  int32_t held_ = 0;
};

// An index text of rows for halftone types 1 (ordered) and 5 (diffusion),
// both on plain paper at 720 dpi, 2 bits, colour document type "std": colour
// resource 100, dot resource 200, dither resources 300 and 310, the given
// ink_set text and double-gamma pairs of 100, 100.
std::vector<uint8_t> IndexText(const std::string& ink_set = "0");

// Blocks in a pool's chain.
int32_t BlockCount(const QCE_POOL* pool);

}  // namespace engine_test
