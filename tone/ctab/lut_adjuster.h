// Rewrites one colour table of the halftone resources before the colour
// engine uses it, through one colour-table object and up to three passes,
// always in this order, each starting from the previous one's result:
//   1. the profile pass: every grid node through an ICC profile;
//   2. the ink-limit pass: the total-ink limiter applied to every node;
//   3. the total-ink pass: the channel of code 22 recomputed at every node
//      from the densities of the other channels.
// The result stays packed whenever packing makes it smaller. Every operation
// returns a kolotone status; an adjuster is used by one thread at a time.
//
// Use: construct, SetTable, SetChannelTable and the settings (id 7 before
// the per-channel ids), GetResult without a buffer (runs the passes and
// reports the size), GetResult with a buffer of that size, Release.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/status.h"
#include "tone/ctab/ctab.h"

class CInkCurve;
class CInkLimiter;

struct CtabStatusMapEntry {
  int32_t ctab;
  KOLO_RESULT kolo;
};

// CTAB statuses as kolotone statuses, searched in order; anything not
// listed is KOLO_ERR_INTERNAL.
extern const CtabStatusMapEntry CtabStatusMap[10];

class CLutAdjuster {
 public:
  // Settings of SetValue.
  enum : int32_t {
    kIdTable = 0,          // table bytes, as CTAB_PROP_TABLE
    kIdTotalInk = 1,       // one int: the total-ink factor (percent); nonzero runs pass 3
    kIdProfile = 2,        // ICC profile bytes, plain or packed; nonzero runs pass 1
    kIdMultiDuty = 3,      // ints, one per channel: duty factors, 1024 for 1.0
    kIdDg0 = 4,            // ints: double-gamma value at 0
    kIdDg255 = 5,          // ints: double-gamma value at 255
    kIdChannelCodes = 6,   // ints: ink code of each channel
    kIdChannelCount = 7,   // one int, at most 20
    kIdValues200 = 8,      // doubles, one per channel: the one at code 200 scales pass 3
    kIdValues224 = 9,      // doubles: the one at code 224 (else the first) divides it
    kIdInkLimiter = 10,    // the CInkLimiter itself as the data pointer; runs pass 2
  };
  static constexpr int32_t kMaxChannels = 20;  // one curve each
  static constexpr int32_t kRecordWidth = 12;  // inks the ink-limit pass handles
  static constexpr uint8_t kTotalInkCode = 22;
  static constexpr uint8_t kScaleCode = 200;
  static constexpr uint8_t kDivisorCode = 224;

  CLutAdjuster();
  ~CLutAdjuster();
  CLutAdjuster(const CLutAdjuster&) = delete;
  CLutAdjuster& operator=(const CLutAdjuster&) = delete;

  // Creates the table object from a colour-table file (plain or packed).
  KOLO_RESULT SetTable(const uint8_t* bytes, int32_t length);
  // The output channels: count pairs {ink-set value, channel code}.
  KOLO_RESULT SetChannelTable(int32_t count, const int32_t values[], const uint8_t codes[]);
  KOLO_RESULT SetValue(int32_t id, int32_t length, const void* data);
  // Kind 0 only. Without a buffer: runs the passes the settings ask for and
  // sets *size to the adjusted table's size (0 when none ran). With one:
  // copies the adjusted table, or the table as set when no pass produced
  // one; *size must be its size.
  KOLO_RESULT GetResult(int32_t kind, int32_t* size, void* buffer);
  // Destroys the table object.
  KOLO_RESULT Release();

  static KOLO_RESULT MapStatus(int32_t ctab_status);

 private:
  struct ChannelPair {
    int32_t value;
    uint8_t code;
  };
  using Record = std::array<int32_t, kRecordWidth>;

  KOLO_RESULT InspectTable(const uint8_t* bytes, int32_t length);
  KOLO_RESULT SetChannelArray(std::unique_ptr<int32_t[]>* array, int32_t length, const void* data);
  int32_t CodePosition(uint8_t code) const;
  KOLO_RESULT ResultLength(int32_t* size);
  KOLO_RESULT FeedResultBack();
  KOLO_RESULT SetCallback(uint8_t code, CTAB_CHANNEL_CALLBACK callback);
  KOLO_RESULT ExecuteCallbacks();
  KOLO_RESULT RunProfilePass(int32_t* size);
  KOLO_RESULT RunInkLimitPass(int32_t* size);
  KOLO_RESULT RecordLimitedValues();
  KOLO_RESULT WriteBackLimitedValues();
  KOLO_RESULT RunTotalInkPass(int32_t* size);

  static int32_t InkLimitCallback(uint8_t channel_id, uint8_t channel_count, const uint8_t* channel_ids,
                                  const int32_t* node_values, int32_t* answer, void* owner);
  static int32_t TotalInkCallback(uint8_t channel_id, uint8_t channel_count, const uint8_t* channel_ids,
                                  const int32_t* node_values, int32_t* answer, void* owner);
  int32_t LimitChannelValue(uint8_t channel_id, uint8_t channel_count, const uint8_t* channel_ids,
                            const int32_t* node_values, int32_t* answer);
  KOLO_RESULT ComputeTotalInk(uint8_t channel_count, const uint8_t* channel_ids, const int32_t* node_values,
                              int32_t* answer);

  CColorTableObject* table_ = nullptr;
  CTAB_CHANNEL_CALLBACK total_ink_callback_ = nullptr;
  CTAB_CHANNEL_CALLBACK ink_limit_callback_ = nullptr;
  std::unique_ptr<CInkCurve> curves_[kMaxChannels];
  int32_t channel_count_ = 0;
  std::unique_ptr<int32_t[]> channel_codes_;
  std::unique_ptr<int32_t[]> multi_duty_;
  std::unique_ptr<int32_t[]> dg0_;
  std::unique_ptr<int32_t[]> dg255_;
  int32_t total_ink_factor_ = 0;
  const CInkLimiter* ink_limiter_ = nullptr;
  double value_at_200_ = 0.0;
  double value_at_224_ = 0.0;
  int32_t code22_position_ = -1;
  std::vector<int32_t> channel_map_;
  std::vector<ChannelPair> channel_table_;
  int32_t record_mode_ = 0;
  int32_t records_made_ = 0;
  std::vector<int32_t> read_positions_;
  std::vector<Record> records_;
  // What the channel passes need to know of the table before they read it
  // by its low bytes into 12-value records.
  int32_t table_channels_ = 0;
  bool table_wide_ = false;
};
