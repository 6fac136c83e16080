// Engine set-up from the parameter store, as the instance calls it: the
// engine's records for a new engine, the white-print values set between its
// creation and its job start, and the check whether an existing engine still
// fits a new initialisation.
//
// One set-up belongs to one instance and keeps what the check compares
// against: copies of the option values and of the colour-convert records
// the engine was made with, and the spot-colour table the engine's option
// points to.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/status.h"

class CHtInterface;
class CHtParam;

class CHtSetup {
 public:
  CHtSetup() = default;
  virtual ~CHtSetup();
  CHtSetup(const CHtSetup&) = delete;
  CHtSetup& operator=(const CHtSetup&) = delete;

  // Fills the instance's engine records (CHtInterface::Records) for a new
  // engine: image, halftone, option, services, creation mode and the bits
  // per output pixel.
  virtual KOLO_RESULT FillEngineRecords(CHtInterface& ht, const CHtParam& param);
  // The white-print values, set on the new engine before its job starts.
  virtual KOLO_RESULT SetWhitePrint(CHtInterface& ht, const CHtParam& param);
  // *need := 1 when param asks for other engine settings than those the
  // instance's engine was made with, else 0. 0x0A000000 for a null need.
  virtual KOLO_RESULT CheckReInit(CHtInterface& ht, const CHtParam& param, int32_t* need);

 private:
  // An option value as the engine was made with it.
  struct ValueCopy {
    int32_t count = 0;
    std::vector<int32_t> values;
  };
  struct CccCopy {
    int32_t image_index;
    std::vector<int32_t> conv_index;
    std::vector<int32_t> value;
  };

  KOLO_RESULT FillHalftone(CHtInterface& ht, const CHtParam& param);
  KOLO_RESULT FillOption(CHtInterface& ht, const CHtParam& param);
  KOLO_RESULT FillOptionValues(CHtInterface& ht, const CHtParam& param);
  KOLO_RESULT FillMultiDuty(CHtInterface& ht, const CHtParam& param);
  KOLO_RESULT FillSpotColors(CHtInterface& ht, const CHtParam& param);
  void CopyColorConvertChannels(const CHtParam& param);
  bool HalftoneChanged(CHtInterface& ht, const CHtParam& param) const;
  bool InputChanged(CHtInterface& ht, const CHtParam& param) const;
  bool FolderChanged(CHtInterface& ht, const CHtParam& param) const;
  bool ColorAdjustChanged(CHtInterface& ht, const CHtParam& param) const;
  bool OptionValuesChanged(const CHtParam& param) const;
  bool ColorConvertChannelsChanged(const CHtParam& param) const;
  bool SpotColorsChanged(const CHtParam& param) const;

  int32_t image_ch_num_ = 0;
  ValueCopy printer_id_;
  ValueCopy calib_table_;
  ValueCopy multi_duty_;
  ValueCopy intchg_intent_;
  std::vector<uint8_t> spot_colors_;
  bool has_spot_colors_ = false;
  std::vector<CccCopy> ccc_;
};

using HtSetupFactory = std::unique_ptr<CHtSetup> (*)();

// Binds the set-up instances made from now on get; null binds this file's
// own, the one kolotone runs with.
void BindHtSetup(HtSetupFactory factory);
// A set-up from the bound factory; null only without memory.
std::unique_ptr<CHtSetup> MakeHtSetup();
