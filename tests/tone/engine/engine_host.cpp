/*
 * Builds the service table through which the engine under test gets memory, resources and text
 * functions, all backed by the C library. Allocations pass through process-wide atomic counters,
 * so a test can count live blocks or set a failure point across hosts and threads. Resource copies
 * are counted per host in held_ instead, without a lock, so a host belongs to one thread at a
 * time.
 */
#include "tests/tone/engine/engine_host.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "common/strings.h"
#include "tone/engine/base/engine_pool.h"

namespace engine_test {
namespace {

// Shared by the hosts of tests that run jobs on several threads.
std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_allowed{-1};

// Blocks are zero-filled, and a zero count or size is raised to 1, so an empty request still
// yields a real block. Negative sizes return null without using up the allowance.
void* Allocate(int32_t count, int32_t size) {
  if (count < 0 || size < 0) return nullptr;
  int64_t allowed = g_allowed.load();
  // A failed exchange reloads allowed and the loop tests it again. With one allocation left and
  // two threads, the winner leaves 0, and the loser reads that 0 and gets null.
  while (allowed > 0 && !g_allowed.compare_exchange_weak(allowed, allowed - 1)) {
  }
  if (allowed == 0) return nullptr;
  void* p = std::calloc(static_cast<size_t>(count) ? static_cast<size_t>(count) : 1,
                        static_cast<size_t>(size) ? static_cast<size_t>(size) : 1);
  if (p) ++g_live;
  return p;
}

void Free(void* block) {
  if (block) --g_live;
  std::free(block);
}

void* CopyMemory(void* d, const void* s, int32_t n) { return std::memcpy(d, s, static_cast<size_t>(n)); }
void* FillMemory(void* b, int32_t v, int32_t n) { return std::memset(b, v, static_cast<size_t>(n)); }
int32_t CompareMemory(const void* a, const void* b, int32_t n) {
  return std::memcmp(a, b, static_cast<size_t>(n));
}
char* CopyText(char* d, const char* s) { return std::strcpy(d, s); }
int32_t CompareTexts(const char* a, const char* b) { return std::strcmp(a, b); }
int32_t CompareN(const char* a, const char* b, int32_t n) { return std::strncmp(a, b, static_cast<size_t>(n)); }
int32_t TextLength(const char* t) { return static_cast<int32_t>(std::strlen(t)); }

}  // namespace

// The initialisers are positional and must follow the field order of QCE_SERVICES. The table holds
// this as user data, so the host must outlive the jobs that use it.
EngineHost::EngineHost() {
  services_ = QCE_SERVICES{Allocate,     Free,        GetResource,  ReleaseResource, this,
                           CopyMemory,   FillMemory,  CompareMemory, CopyText,       CompareTexts,
                           CompareN,     TextLength,  StrToInt};
}

EngineHost::~EngineHost() = default;

void EngineHost::AddResource(int32_t id, std::vector<uint8_t> bytes) { resources_[id] = std::move(bytes); }
void EngineHost::RemoveResource(int32_t id) { resources_.erase(id); }

int64_t EngineHost::LiveBlocks() { return g_live; }
void EngineHost::FailAllocationsAfter(int64_t n) { g_allowed = n; }

// The request is recorded before the lookup, so fetches of unknown ids show up in Requests() too;
// for those, size is left untouched.
void* EngineHost::GetResource(void* user_data, int32_t* size, int32_t id, int32_t kind) {
  auto* host = static_cast<EngineHost*>(user_data);
  host->requests_.emplace_back(id, kind);
  auto it = host->resources_.find(id);
  if (it == host->resources_.end()) return nullptr;
  // A copy per fetch, so a release of the wrong block or a second release
  // shows up under the sanitizers.
  auto* copy = static_cast<uint8_t*>(std::malloc(it->second.size() + 1));
  if (!it->second.empty()) std::memcpy(copy, it->second.data(), it->second.size());
  *size = static_cast<int32_t>(it->second.size());
  ++host->held_;
  return copy;
}

void EngineHost::ReleaseResource(void* user_data, void* data) {
  auto* host = static_cast<EngineHost*>(user_data);
  if (data) --host->held_;
  std::free(data);
}

int32_t BlockCount(const QCE_POOL* pool) {
  int32_t n = 0;
  for (const QCE_POOL_BLOCK* b = pool ? pool->first : nullptr; b; b = b->next) ++n;
  return n;
}

std::vector<uint8_t> IndexText(const std::string& ink_set) {
  std::string t = "//\r\n-\r\nCMM-ID SMB-ID ubec_dither ubec_vinfo ink_set Halftone media H-RES V-RES DocType "
                  "subType OUT_BIT cDbG0 cDbG255 mDbg0 mDbg255\r\n";
  // In the list below, counted from 0, "ordered" is at position 1 and "diffusion" at 5, which are
  // the halftone types the two rows serve.
  for (const char* halftone : {"ordered", "diffusion"})
    t += "100 200 300 310 " + ink_set + " " + halftone + " plain 720 720 std 0 2 100 100 100 100\r\n";
  t += "//\r\nnone ordered h2 h3 h4 diffusion\r\nplain\r\nstd alt\r\nmono\r\n";
  std::vector<uint8_t> b(t.begin(), t.end());
  b.push_back(0);
  return b;
}

}  // namespace engine_test
