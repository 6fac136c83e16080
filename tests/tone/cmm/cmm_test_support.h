// Shared helpers of the colour-matching tests.
#pragma once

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

// An output profile of CMYK with Lab connection: A2B0 and B2A0 tables.
inline kolo_test::IccWriter CmykPrinter(int grid = 3) {
  kolo_test::IccWriter w;
  w.header.device_class = "prtr";
  w.header.color_space = "CMYK";
  w.header.connection_space = "Lab ";
  w.Tag("wtpt", kolo_test::IccXyz({{0.9642, 1.0, 0.82491}}));
  w.Tag("A2B0", kolo_test::IccMft2(kolo_test::IdentityLut(4, 3, grid, [](const std::vector<double>& in) {
          const double k = 1 - (in[0] + in[1] + in[2] + in[3]) / 4;
          return std::vector<double>{0.1 + 0.9 * k, 0.5, 0.5};
        })));
  w.Tag("B2A0", kolo_test::IccMft2(kolo_test::IdentityLut(3, 4, grid, [](const std::vector<double>& in) {
          const double v = 1 - in[0];
          return std::vector<double>{v, v, v, v};
        })));
  return w;
}

// An RGB input profile with a Lab connection and one table.
inline kolo_test::IccWriter RgbTableProfile(const kolo_test::Bytes& a2b0) {
  kolo_test::IccWriter w;
  w.header.device_class = "scnr";
  w.header.connection_space = "Lab ";
  w.Tag("A2B0", a2b0);
  return w;
}

inline kolo_test::Bytes LabLut(int grid, double black_l) {
  return kolo_test::IccMft2(kolo_test::IdentityLut(3, 3, grid, [=](const std::vector<double>& in) {
    const double l = black_l + (1 - black_l) * (in[0] + in[1] + in[2]) / 3;
    return std::vector<double>{l, 0.5, 0.5};
  }));
}
