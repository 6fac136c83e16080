// Dot counting per output ink and dot size, and the ink-amount estimate made
// from the counts at the end of a page.
//
// The counts live in the parameter store's own memory for
// IDU08_J_DOT_COUNT_VALUE: per ink of the page's ink set, little-endian
// unsigned 64-bit counts: one (set bits) for 1-bit output, three (pixels of
// value 1, 2 and 3) for 2-bit output.
#pragma once

#include <cstdint>
#include <memory>

#include "common/htif_records.h"
#include "common/param_callbacks.h"
#include "common/status.h"

// A table look-up per byte with 64-bit sums; no branch per pixel.
class DotCountKernel {
 public:
  // Indexed by an output-order byte, so every byte value has an entry.
  static constexpr int32_t kChannelMapSize = 256;

  virtual ~DotCountKernel() = default;
  // Adds the dots of one row of `bytes` bytes to the counters of the ink that
  // the channel map gives for `order`.
  virtual void CountRow(uint8_t* counts, const uint8_t* row, uint8_t order, int32_t bytes) const = 0;
  // For each output ink i: the rows of every head block and line, each at its
  // row pointer + i * ink_offset. rows holds head_count * line_count pointers,
  // head by head.
  virtual void CountBlock(uint8_t* counts, const uint8_t* const* rows, int32_t head_count,
                          int32_t ink_count, const uint8_t* order_bytes, int32_t line_count,
                          int32_t bytes_per_line, int32_t ink_offset) const = 0;
  virtual void BuildTable() = 0;

  // 1 or 3.
  virtual int32_t CountersPerInk() const = 0;
  // Copies the map; entries at or beyond ink_count are not counted.
  void SetChannelMap(const int32_t* map, int32_t ink_count);

 protected:
  // The counters of the ink for an order byte, or null when it has none.
  uint8_t* InkCounters(uint8_t* counts, uint8_t order) const;

  int32_t map_[kChannelMapSize] = {};
  uint32_t table_[256] = {};
  int32_t ink_count_ = 0;
};

// Entry v: the number of set bits of v.
class OneBitDotCountKernel : public DotCountKernel {
 public:
  void CountRow(uint8_t* counts, const uint8_t* row, uint8_t order, int32_t bytes) const override;
  void CountBlock(uint8_t* counts, const uint8_t* const* rows, int32_t head_count, int32_t ink_count,
                  const uint8_t* order_bytes, int32_t line_count, int32_t bytes_per_line,
                  int32_t ink_offset) const override;
  void BuildTable() override;
  int32_t CountersPerInk() const override { return 1; }
};

// Entry v: fields of v equal to 1 | equal to 2 << 8 | equal to 3 << 16, over
// the four 2-bit fields (pixel 0 in bits 7-6).
class TwoBitDotCountKernel : public DotCountKernel {
 public:
  void CountRow(uint8_t* counts, const uint8_t* row, uint8_t order, int32_t bytes) const override;
  void CountBlock(uint8_t* counts, const uint8_t* const* rows, int32_t head_count, int32_t ink_count,
                  const uint8_t* order_bytes, int32_t line_count, int32_t bytes_per_line,
                  int32_t ink_offset) const override;
  void BuildTable() override;
  int32_t CountersPerInk() const override { return 3; }
};

class DotCounter {
 public:
  static constexpr int32_t kMaxInks = KOLO_INK_NUM_MAX;

  // counts: the stored value of IDU08_J_DOT_COUNT_VALUE, ink_count inks of
  // 8 (1 bit) or 24 (2 bits) bytes; not owned. 0x0A000000 for a null counts
  // pointer or map or an ink count outside 0 to 20, 0x09000000 for bits other
  // than 1 and 2 or no memory.
  KOLO_RESULT Setup(int32_t mode, uint8_t* counts, int32_t bits_per_pixel,
                    const int32_t map[DotCountKernel::kChannelMapSize], int32_t ink_count);
  // Adds a block of rows (see DotCountKernel::CountBlock). 0x7F000000 before
  // Setup, 0x0A000000 for arguments that describe no block.
  KOLO_RESULT Count(const uint8_t* const* rows, int32_t head_count, int32_t ink_count,
                    const uint8_t* order_bytes, int32_t line_count, int32_t bytes_per_line,
                    int32_t ink_offset);

  int32_t Mode() const { return mode_; }

 private:
  int32_t mode_ = 0;
  uint8_t* counts_ = nullptr;
  std::unique_ptr<DotCountKernel> kernel_;
};

// The page operations of the output stages, over the parameter store's
// callbacks (so they serve the store and the table in front of it alike).
struct DotCountParams {
  void* store;
  PARAM_GET_VALUE_FUNC get_value;
  PARAM_SET_VALUE_FUNC set_value;
};

// Page start with dot counting on: IDU08_J_DOT_COUNT_VALUE := zeros for the
// page's inks, the channel map from the output inks' codes and order bytes,
// then Setup. On failure "dotcount initialize error\n" is put into message.
KOLO_RESULT InitDotCount(DotCounter* counter, const DotCountParams& params, const int32_t* page_inks,
                         int32_t page_ink_count, int32_t ink_count, const int32_t* ink_codes,
                         const uint8_t* order_bytes, char* message, int32_t message_size);

// Counts every band raster (one head block each; line k at outputData +
// k * (outputLineSize / inkNum)) with the stage's output-order bytes. The
// first failing raster ends the call with its status.
KOLO_RESULT CountDots(DotCounter* counter, const HTIF_DO_OUTPUT* rasters, int32_t raster_count,
                      const uint8_t* order_bytes);

// Page start: with the ink amount on, KRIDS32_J_INKAMOUNT_DATA := one 0 per
// page ink, unless a banner job (banner mode not 0) already holds that many
// values, which then accumulate; with it off, no values.
KOLO_RESULT ResetInkAmount(const DotCountParams& params, bool ink_amount_enabled, int32_t banner_mode,
                           int32_t page_ink_count);

// Page end: adds each page ink's estimated amount to KRIDS32_J_INKAMOUNT_DATA
// from its dot counts and droplet sizes; skip_pixel is the thinning step of
// calculation mode 2 (0 otherwise). 0x7F000000 and a message when a value it
// needs is missing or inconsistent.
KOLO_RESULT AddInkAmount(const DotCountParams& params, const int32_t* page_inks, int32_t page_ink_count,
                         int32_t skip_pixel, char* message, int32_t message_size);
