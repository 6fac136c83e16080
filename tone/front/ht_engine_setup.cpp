#include "tone/front/ht_engine_setup.h"

#include <atomic>

namespace {

std::atomic<HtSetupFactory> g_setup_factory{nullptr};

}  // namespace

CHtSetup::~CHtSetup() = default;

void BindHtSetup(HtSetupFactory factory) { g_setup_factory.store(factory); }

std::unique_ptr<CHtSetup> MakeHtSetup() {
  const HtSetupFactory factory = g_setup_factory.load();
  return factory != nullptr ? factory() : nullptr;
}
