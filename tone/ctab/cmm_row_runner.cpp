/*
 * Converts one row of pixels by building a chain of module objects for it and taking them down
 * again. RunProfileRowThroughCmm checks the job, then opens and closes the profile;
 * RunThroughTransform, called in between, makes and deletes the transform and the engine. Deletion
 * runs in the reverse order of creation: engine, transform, profile. A status from a deletion or
 * from the close is returned only when everything before it succeeded.
 */
#include "tone/ctab/cmm_row_runner.h"

#include "tone/cmm/cmm.h"

namespace {

constexpr int32_t kRefused = -1;

// The transform and its engine for one row; the caller closes the profile.
int32_t RunThroughTransform(CMM_PROFILE_ENTRY& entry, const ProfileRowJob& job) {
  CMM_TRANSFORM_FLAGS flags{};
  flags.flags = static_cast<uint32_t>(job.transform_flags);
  CMM_TRANSFORM* transform = nullptr;
  int32_t status = CMM_CreateTransform(&entry, 1, job.precision, &flags, &transform);
  if (status != 0) return status;
  // Both sides share one row length and one sample count; only the sample types can differ.
  const CMM_PIXEL_FORMAT format{static_cast<int32_t>(job.width), 1,           static_cast<int32_t>(job.row_bytes),
                                static_cast<int32_t>(job.row_bytes), job.in_type, job.samples,
                                job.out_type,                       job.samples};
  CMM_ENGINE* engine = nullptr;
  status = CMM_CreateTransformEngine(transform, &format, static_cast<uint32_t>(job.engine_flags), &engine);
  if (status == 0) status = CMM_TransformRows(engine, 1, job.source, job.destination);
  const int32_t deleted_engine = CMM_DeleteTransformEngine(engine);
  const int32_t deleted = CMM_DeleteTransform(transform);
  if (status == 0) status = deleted_engine != 0 ? deleted_engine : deleted;
  return status;
}

}  // namespace

int32_t RunProfileRowThroughCmm(const ProfileRowJob& job) {
  // The module's records count in signed 32-bit words.
  if (job.profile == nullptr || job.source == nullptr || job.destination == nullptr || job.width == 0 ||
      job.profile_length == 0 || job.profile_length > INT32_MAX || job.width > INT32_MAX ||
      job.row_bytes > INT32_MAX) {
    return kRefused;
  }
  const CMM_PROFILE_SOURCE source{CMM_SOURCE_MEMORY, job.profile, static_cast<int32_t>(job.profile_length), 0};
  CMM_PROFILE_ENTRY entry{nullptr, job.intent};
  int32_t status = CMM_OpenProfile(&source, &entry);
  if (status != 0) return status;
  // Set again because the open call receives the whole entry and may write to it.
  entry.intent = job.intent;
  status = RunThroughTransform(entry, job);
  const int32_t closed = CMM_CloseProfile(entry.profile);
  return status != 0 ? status : closed;
}
