// The edit layer kolotone binds: the colour tables that parameters 1616, 1617
// and 1618 name are run once through a CLutAdjuster (the profile pass through
// the calibration data's profile, the ink-limit pass through the instance's
// total-ink limiter) and kept in the resource-cache record that kolocore's
// store holds as parameter 1627, so every instance of the library (every
// conversion and worker thread) serves the tables the first one made.
//
// The record counts the edit layers using it; the last one destroyed frees
// the kept tables and empties the parameter. Layers of instances set up side
// by side use the record in turn (one lock for the library). A table beyond the record's 16
// is served adjusted but kept by its layer alone (and freed with it). With
// the total-ink switch (parameter 820) on, every edit is refused: the record
// never carries the per-channel values that pass needs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/htif_records.h"
#include "common/status.h"
#include "tone/front/ht_param.h"
#include "tone/front/resource_edit.h"

class CResourceBase;

// Calibration data (parameter 1612) holds a payload for the profile pass
// when it is more than 768 bytes long and begins with "KECC" or with the
// first seven bytes of the packed form. "KECC" data carries a header length
// h (offset 4) and its whole length w (offset 284): the payload is the
// w - h - 8 bytes from 8 + h, when h >= 0 and 8 + h < w <= size. Packed data
// is its own payload. Returns false (payload null, length 0) otherwise.
bool CalibrationPayload(const uint8_t* data, int32_t size, const uint8_t** payload, int32_t* length);

class CLutResourceEdit final : public CResourceEdit {
 public:
  static constexpr int32_t kCalibSnapshotSize = 768;
  static constexpr int32_t kInkMax = 12;

  CLutResourceEdit(CResourceBase* resource, const CHtParam& param);
  ~CLutResourceEdit() override;
  CLutResourceEdit(const CLutResourceEdit&) = delete;
  CLutResourceEdit& operator=(const CLutResourceEdit&) = delete;

  void* GetResource(int32_t key, int32_t id, int32_t* size) override;
  bool IsCached(const void* data) const override;
  int32_t CalibChanged(const CHtParam& param) override;
  int32_t LimitChanged(const CHtParam& param) override;
  int32_t Flag820Changed(const CHtParam& param) override;
  void SetDoubleGamma(int32_t count, const int32_t dg0[], const int32_t dg255[]) override;
  void SetColorOrder(int32_t count, const uint8_t codes[]) override;
  void SetMultiDuty(int32_t count, const int32_t values[]) override;
  void SetInkLimiter(const CInkLimiter* limiter) override;

  // The status of the last adjustment that failed (0 when none did).
  KOLO_RESULT LastError() const { return last_error_; }

 private:
  // The store's record, made when the parameter has none; null when the
  // store holds none of the record's size.
  HT_RESOURCE_CACHE* EnsureCache();
  HT_RESOURCE_CACHE* StoredRecord() const;
  bool NeedsEdit(int32_t id) const;
  KOLO_RESULT BuildSettings(HT_RESOURCE_CACHE& record) const;
  KOLO_RESULT Adjust(const uint8_t* data, int32_t size, const HT_RESOURCE_CACHE& record, HT_CACHE_ENTRY* entry) const;
  int32_t DutyChanged(const CHtParam& param) const;
  static void FreeRecordContents(HT_RESOURCE_CACHE& record);

  // The store only: the layer outlives the initialisation's page records.
  CHtParam param_;
  CResourceBase* resource_;
  bool attached_ = false;  // counted in the record's edit layers
  uint8_t calib_snapshot_[kCalibSnapshotSize];
  int32_t flag820_ = 0;
  int32_t dg0_[kInkMax] = {};
  int32_t dg255_[kInkMax] = {};
  uint8_t color_order_[kInkMax] = {};
  int32_t duty_[kInkMax];
  int32_t ink_count_ = 0;
  const CInkLimiter* limiter_ = nullptr;
  std::vector<HT_CACHE_ENTRY> own_tables_;  // adjusted tables the record has no room for
  KOLO_RESULT last_error_ = KOLO_OK;
};

// The factory kolotone binds with BindResourceEdit.
std::unique_ptr<CResourceEdit> MakeLutResourceEdit(CResourceBase* resource, const CHtParam& param);
