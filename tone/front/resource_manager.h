// The resource manager of one instance: it serves the colour engine's
// resource requests from the halftone resource file (and, for print modes
// above 100000000, the per-print-mode overlay file over it), through the
// edit layer when the print settings ask for edited colour tables.
#pragma once

#include <cstdint>
#include <memory>

#include "common/status.h"
#include "tone/front/resource_edit.h"
#include "tone/front/resource_file.h"

class CHtParam;
class CInkLimiter;

class CResourceManager {
 public:
  static constexpr uint8_t kModeEdit = 255;   // requests pass through the edit layer
  static constexpr uint8_t kModeDirect = 0;   // requests bypass it
  static constexpr int32_t kResourceKey = CResourceBase::kResourceKey;
  static constexpr int32_t kReductionTableKey = 0x40000021;
  static constexpr int32_t kOverlayPrintModeMin = 100000001;

  CResourceManager();
  ~CResourceManager();
  CResourceManager(const CResourceManager&) = delete;
  CResourceManager& operator=(const CResourceManager&) = delete;

  // Print-mode index, resource path and overlay folder (or null), both kept
  // by the caller for the manager's life. 0x0A000000 for a null path; the
  // failures of opening the resource and of making the edit layer
  // (0x01000000 when the settings ask for one and the library has none).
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
  // 1 when the settings ask for edited colour tables.
  static int32_t EditWanted(const CHtParam& param);

  // Values for the edit layer; nothing happens without one.
  void SetDoubleGamma(int32_t count, const int32_t dg0[], const int32_t dg255[]);
  void SetColorOrder(int32_t count, const uint8_t codes[]);
  void SetMultiDuty(int32_t count, const int32_t values[]);
  void SetInkLimiter(const CInkLimiter* limiter);

  void SetMode(uint8_t mode) { mode_ = mode; }
  uint8_t Mode() const { return mode_; }
  bool HasEditLayer() const { return edit_ != nullptr; }
  CResourceBase* ActiveResource() { return active_; }

 private:
  KOLO_RESULT CreateEdit(CResourceBase* resource, const CHtParam& param);

  std::unique_ptr<CResourceFile> file_;
  std::unique_ptr<CResourceOverlay> overlay_;
  CResourceBase* active_ = nullptr;
  std::unique_ptr<CResourceEdit> edit_;
  uint8_t mode_ = kModeEdit;
};
