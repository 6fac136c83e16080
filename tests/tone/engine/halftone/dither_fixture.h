// The fixture of the halftone tests: an engine host serving the resources a
// test adds, a pool, ink set 1 at 2 bits (cyan, magenta, yellow, black at
// indices 0..3, in the dither columns 1, 2, 3, 0) and dither sets built
// through providers of their own (the provider caches by id).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "tests/tone/engine/engine_host.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/resources/dither_set.h"
#include "tone/engine/resources/resource_provider.h"

namespace engine_test {

class DitherFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    QCE_SetError(0);
    pool_ = Pool_Create(host_.Services().allocate, host_.Services().free);
    ink_set_ = InkSet_Create(1, 2, 0, pool_);
  }
  void TearDown() override {
    QCE_SetError(0);
    for (QCE_PROVIDER* p : providers_) Provider_Destroy(p);
    Pool_Destroy(pool_);
  }
  // Null when the set cannot be built; `inks` null: the fixture's ink set.
  QCE_DITHER_SET* Set(int32_t dither_id, int32_t origin_id, const QCE_INK_SET* inks = nullptr) {
    const QCE_SERVICES& s = host_.Services();
    providers_.push_back(Provider_Create(s.get_resource, s.release_resource, s.user_data, s.copy_memory, pool_));
    return DitherSet_Create(dither_id, origin_id, inks ? inks : ink_set_, s.compare_n_characters, providers_.back(),
                            pool_);
  }

  EngineHost host_;
  QCE_POOL* pool_ = nullptr;
  QCE_INK_SET* ink_set_ = nullptr;
  std::vector<QCE_PROVIDER*> providers_;
};

}  // namespace engine_test
