// Shared helpers of the colour-matching tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/icc_writer.h"
#include "tone/cmm/cmm_profile.h"

// A profile opened over its own copy of the bytes, closed with the test.
class OpenedProfile {
 public:
  explicit OpenedProfile(kolo_test::Bytes bytes) : bytes_(std::move(bytes)) {
    CMM_PROFILE_SOURCE source{CMM_SOURCE_MEMORY, bytes_.data(), static_cast<int32_t>(bytes_.size()), 0};
    status_ = CmmProfileOpen(&source, &profile_);
  }
  explicit OpenedProfile(const kolo_test::IccWriter& writer) : OpenedProfile(writer.Build()) {}
  ~OpenedProfile() {
    if (profile_) CmmProfileClose(profile_);
  }
  OpenedProfile(const OpenedProfile&) = delete;
  OpenedProfile& operator=(const OpenedProfile&) = delete;
  int32_t status() const { return status_; }
  CMM_PROFILE* get() const { return profile_; }

 private:
  kolo_test::Bytes bytes_;
  CMM_PROFILE* profile_ = nullptr;
  int32_t status_;
};
