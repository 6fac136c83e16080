/*
 * Holds the process-wide factory for edit layers and makes layers through it.
 */
#include "tone/front/resource_edit.h"

#include <atomic>

namespace {

std::atomic<ResourceEditFactory> g_edit_factory{nullptr};

}  // namespace

CResourceEdit::~CResourceEdit() = default;

void BindResourceEdit(ResourceEditFactory factory) { g_edit_factory.store(factory); }

bool HasResourceEdit() { return g_edit_factory.load() != nullptr; }

std::unique_ptr<CResourceEdit> MakeResourceEdit(CResourceBase* resource, const CHtParam& param) {
  // Loaded once, so the null test and the call see the same factory even if another is bound
  // meanwhile.
  const ResourceEditFactory factory = g_edit_factory.load();
  return factory != nullptr ? factory(resource, param) : nullptr;
}
