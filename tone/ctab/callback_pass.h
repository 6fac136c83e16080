// The callback pass: for every grid node, in LUT order, and every output
// channel with a registered callback, in table order, the callback supplies
// the node's new value of that channel; later channels of the same node see
// the values already changed. Only the file object's LUT changes.
#pragma once

#include <cstdint>

#include "tone/ctab/color_table_object.h"

class CColorTableFile;

class CChannelCallbackPass {
 public:
  enum : int32_t {
    kErrNoCallback = 0x400001,
    kErrTable = 0x400002,   // no LUT or channel ids, a failing callback or write-back
    kErrMemory = 0x400003,
  };

  CChannelCallbackPass(void* owner, const CtabChannelEntry* channels, uint32_t count)
      : owner_(owner), channels_(channels), count_(count) {}

  // 0 or one of the codes above; the LUT is unchanged unless it succeeds.
  int32_t Run(CColorTableFile& file) const;

 private:
  void* owner_;
  const CtabChannelEntry* channels_;
  uint32_t count_;
};
