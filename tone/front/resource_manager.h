// The resource manager of one instance: it serves the colour engine's
// resource requests from the halftone resource file (and, for print modes
// above 100000000, the per-print-mode overlay file), optionally through an
// edit layer that adjusts colour tables.
//
// This is the manager's interface as the instance and the engine's service
// table use it. Reading resource files and the edit layer are not built yet:
// the manager serves no resource (every request answers null) and never has
// an edit layer, so it never asks for a rebuild.
#pragma once

#include <cstdint>

#include "common/status.h"

class CHtParam;
class CInkLimiter;

class CResourceManager {
 public:
  static constexpr uint8_t kModeEdit = 255;   // requests pass through the edit layer
  static constexpr uint8_t kModeDirect = 0;   // requests bypass it
  static constexpr int32_t kResourceKey = 0x40000015;
  static constexpr int32_t kOverlayPrintModeMin = 100000001;

  CResourceManager() = default;
  CResourceManager(const CResourceManager&) = delete;
  CResourceManager& operator=(const CResourceManager&) = delete;

  // Print-mode index, resource path (kept by the caller for the manager's
  // life), overlay folder or null. 0x0A000000 for a null path.
  KOLO_RESULT Init(int32_t print_mode, const char* path, const char* folder, const CHtParam& param);
  // The resource {0x40000015, id}, or null; *size its length.
  void* GetResource(int32_t id, int32_t* size);
  // The value {key, id}, or null.
  void* Get(int32_t key, int32_t id, int32_t* size);
  // Gives back a block from GetResource or Get; null is allowed.
  void Release(void* data);

  // 1 when the instance must make the manager (and its engine) again.
  int32_t NeedsRebuild(const CHtParam& param) const;
  // 1 when the engine must be made twice: RGB or CMYK input with edited
  // colour tables (parameter 820) or a total-ink limit (parameter 1628).
  int32_t DualNeeded(const CHtParam& param) const;

  // Values for the edit layer; nothing happens without one.
  void SetDoubleGamma(int32_t count, const int32_t dg0[], const int32_t dg255[]);
  void SetColorOrder(int32_t count, const uint8_t codes[]);
  void SetMultiDuty(int32_t count, const int32_t values[]);
  void SetInkLimiter(const CInkLimiter* limiter);

  void SetMode(uint8_t mode) { mode_ = mode; }
  uint8_t Mode() const { return mode_; }
  bool HasEditLayer() const { return false; }
  int32_t PrintMode() const { return print_mode_; }

 private:
  uint8_t mode_ = kModeEdit;
  int32_t print_mode_ = 0;
  [[maybe_unused]] const char* path_ = nullptr;
  [[maybe_unused]] const char* folder_ = nullptr;
};
