// Jobs of the table-export creation modes on the sample printer's
// resources: RGB photo and draft on the table-export rows (glossy paper,
// tiled matrix) or on plain paper, CMYK on plain paper, each started
// through the engine interface.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/tone/engine/engine_host.h"
#include "tone/engine/base/qce_engine.h"
#include "tone/engine/base/qce_job.h"
#include "tools/resgen/s4_engine_ids.h"
#include "tools/resgen/s4_engine_resources.h"

namespace engine_test {

class ExportFixture : public ::testing::Test {
 protected:
  static constexpr int32_t kWidth = 48;

  void SetUp() override {
    QCE_SetError(0);
    for (const auto& r : S4EngineResources()) host_.AddResource(r.first, r.second);
    Rgb(2, resgen::kS4ExportMedia, resgen::kS4ExportIntents[0]);
    QCE_GetDefaultValue(&option_);
  }
  void TearDown() override {
    for (QCE_HANDLE j : jobs_) QCE_DeleteInstance(j);
    QCE_SetError(0);
  }
  void Rgb(int32_t bits, int32_t media, int32_t intent) {
    image_ = {3, 1, 3, 0, kWidth};
    halftone_ = {1, media, intent, 0, resgen::kS4HalftoneType, 720, 720, bits, 0, 1, 1};
  }
  void Cmyk(int32_t bits) {
    image_ = {4, 1, 4, 0, kWidth};
    halftone_ = {1, resgen::kS4Media, resgen::kS4CmykIntent, 0, resgen::kS4HalftoneType, 720, 720, bits, 0, 1, 1};
  }
  QCE_HANDLE Create(int32_t mode) {
    QCE_HANDLE job = nullptr;
    EXPECT_EQ(QCE_CreateInstanceEx(&job, &image_, &halftone_, &option_, &host_.Services(), mode), 0);
    if (job) jobs_.push_back(job);
    return job;
  }
  // A started job of that mode, or null (with the failure reported).
  QCE_HANDLE Started(int32_t mode) {
    QCE_HANDLE job = Create(mode);
    if (!job) return nullptr;
    const int32_t r = QCE_StartJob(job);
    EXPECT_EQ(r, 0) << "mode " << mode << " last error " << QCE_GetLastError(nullptr);
    return r == 0 ? job : nullptr;
  }
  static std::vector<uint8_t> Blob(const QCE_JOB* job) {
    return std::vector<uint8_t>(job->export_blob.data, job->export_blob.data + job->export_blob.size);
  }
  // Two rows of a ramp through the job's band call: the halftoned rows.
  static std::vector<std::vector<uint8_t>> Dots(QCE_HANDLE job, int32_t* status) {
    std::vector<uint8_t> rgb(static_cast<size_t>(2) * kWidth * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 37 % 256);
    std::vector<uint8_t*> planes;
    for (int32_t r = 0; r < 2; ++r)
      for (int32_t ch = 0; ch < 3; ++ch) planes.push_back(&rgb[static_cast<size_t>(r) * kWidth * 3 + ch]);
    std::vector<std::vector<uint8_t>> rows(2 * 2 * 4, std::vector<uint8_t>(kWidth, 0));
    std::vector<uint8_t*> out;
    for (auto& row : rows) out.push_back(row.data());
    *status = QCE_StartPage(job, nullptr);
    const int32_t band = QCE_Halftone(job, out.data(), nullptr, planes.data(), nullptr, kWidth, 0, 2, 0);
    if (*status == 0) *status = band;
    return rows;
  }

  EngineHost host_;
  QCE_IMAGE image_{};
  QCE_HALFTONE halftone_{};
  QCE_OPTION option_{};
  std::vector<QCE_HANDLE> jobs_;
};

}  // namespace engine_test
