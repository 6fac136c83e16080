/*
 * Drives a colour-table object through up to three passes over its grid: ICC profile, ink limit
 * and total ink. Settings are stored first, some in the table object and some in the adjuster; a
 * result request without a buffer then runs the configured passes and reports the size, and a
 * second request with a buffer copies the bytes. Both ink passes feed the previous result back as
 * input, so their changes add up. They work through static callbacks that receive the adjuster as
 * owner and share its recording state, curves and channel map. CTAB statuses are translated to
 * KOLO results on the way out.
 */
#include "tone/ctab/lut_adjuster.h"

#include <cmath>
#include <cstring>
#include <new>

#include "tone/ctab/byte_buffer.h"
#include "tone/ctab/color_table_file.h"
#include "tone/ctab/packed_table.h"
#include "tone/ink/ink_curve.h"
#include "tone/ink/ink_limiter.h"

// MapStatus searches this table from the top; a status without an entry becomes KOLO_ERR_INTERNAL.
const CtabStatusMapEntry CtabStatusMap[10] = {
    {CTAB_OK, KOLO_OK},
    {CTAB_ERR_UNEXPECTED, KOLO_ERR_INTERNAL},
    {CTAB_ERR_MEMORY, KOLO_ERR_MEMORY},
    {CTAB_ERR_NULL, KOLO_ERR_BUFFER},
    {CTAB_ERR_TABLE, KOLO_ERR_RESOURCE},
    {CTAB_ERR_LENGTH, KOLO_ERR_BUFFER},
    {CTAB_ERR_CHANNEL, KOLO_ERR_RESOURCE},
    {CTAB_ERR_PROPERTY, KOLO_ERR_PARAM_NOT_SUPPORT},
    {CTAB_ERR_PROFILE, KOLO_ERR_RESOURCE},
    {CTAB_ERR_MISSING, KOLO_ERR_PARAM},
};

namespace {

// trunc(v + 0.5) within 0..255; NaN gives 0.
int32_t RoundToByte(double v) {
  // The limits are applied before the cast, since converting an out-of-range double to an int is
  // undefined. 12.5 gives 13, -3.0 gives 0 and 300.0 gives 255. The negated comparison also
  // catches NaN, for which every ordering test is false.
  const double r = std::trunc(v + 0.5);
  if (!(r > 0.0)) return 0;
  return r < 255.0 ? static_cast<int32_t>(r) : 255;
}

int32_t ReadInt(const void* data) {
  int32_t v = 0;
  // Copying the bytes puts no alignment demand on the caller's buffer.
  std::memcpy(&v, data, sizeof v);
  return v;
}

double ReadDouble(const void* data, int32_t index) {
  double v = 0.0;
  std::memcpy(&v, static_cast<const uint8_t*>(data) + sizeof v * static_cast<size_t>(index), sizeof v);
  return v;
}

// The table position of a channel id, or -1.
int32_t IdPosition(uint8_t id, uint8_t count, const uint8_t* ids) {
  for (int32_t j = 0; j < count; ++j) {
    if (ids[j] == id) return j;
  }
  return -1;
}

}  // namespace

CLutAdjuster::CLutAdjuster() = default;

CLutAdjuster::~CLutAdjuster() {
  // A table object not released yet goes with the adjuster.
  Release();
}

KOLO_RESULT CLutAdjuster::MapStatus(int32_t ctab_status) {
  for (const CtabStatusMapEntry& entry : CtabStatusMap) {
    if (entry.ctab == ctab_status) return entry.kolo;
  }
  return KOLO_ERR_INTERNAL;
}

KOLO_RESULT CLutAdjuster::SetTable(const uint8_t* bytes, int32_t length) {
  // CTAB_Create overwrites the pointer, so the old object has to go first. A profile set earlier
  // goes with it, while the ink settings live in the adjuster and stay.
  Release();
  // The adjuster passes itself as owner and gets this pointer back in every callback, so it must
  // stay at its address while the table object exists.
  const KOLO_RESULT created = MapStatus(CTAB_Create(&table_, length, bytes, this));
  return created != KOLO_OK ? created : InspectTable(bytes, length);
}

// Learns the table's precision and channel count; the object has already
// accepted the bytes.
KOLO_RESULT CLutAdjuster::InspectTable(const uint8_t* bytes, int32_t length) {
  CByteBuffer plain;
  CColorTableFile file;
  // The table is parsed a second time here because the object's properties offer neither its
  // channel count nor its precision.
  if (UnpackTable(bytes, static_cast<uint32_t>(length), plain) != 0 ||
      !file.Parse(static_cast<int32_t>(plain.Length()), plain.Data())) {
    return KOLO_ERR_RESOURCE;
  }
  table_channels_ = file.GetOutputCount();
  table_wide_ = file.Kind() == CColorTableFile::kKind16Bit;
  return KOLO_OK;
}

KOLO_RESULT CLutAdjuster::SetChannelTable(int32_t count, const int32_t values[], const uint8_t codes[]) {
  if (count <= 0 || values == nullptr || codes == nullptr) return KOLO_ERR_PARAM;
  try {
    // The order of the pairs matters later: the first one names the channel whose callback does
    // the recording in the ink-limit pass.
    channel_table_.resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    channel_table_.clear();
    return KOLO_ERR_MEMORY;
  }
  for (int32_t i = 0; i < count; ++i) channel_table_[i] = {values[i], codes[i]};
  return KOLO_OK;
}

KOLO_RESULT CLutAdjuster::SetChannelArray(std::unique_ptr<int32_t[]>* array, int32_t length, const void* data) {
  // The length is in bytes, four per channel, so 6 channels need exactly 24. The channel count
  // therefore has to be set before any of these arrays.
  if (channel_count_ == 0 || data == nullptr || length != 4 * channel_count_) return KOLO_ERR_BUFFER;
  std::unique_ptr<int32_t[]> copy(new (std::nothrow) int32_t[channel_count_]);
  if (!copy) return KOLO_ERR_MEMORY;
  // The copy is complete before it replaces the old array, so a failure leaves the earlier values
  // in place.
  std::memcpy(copy.get(), data, sizeof(int32_t) * static_cast<size_t>(channel_count_));
  *array = std::move(copy);
  return KOLO_OK;
}

int32_t CLutAdjuster::CodePosition(uint8_t code) const {
  if (!channel_codes_) return -1;
  for (int32_t i = 0; i < channel_count_; ++i) {
    if (channel_codes_[i] == code) return i;
  }
  return -1;
}

KOLO_RESULT CLutAdjuster::SetValue(int32_t id, int32_t length, const void* data) {
  // Every setting, even one kept in the adjuster, needs a table to be set first.
  if (table_ == nullptr) return KOLO_ERR_PARAM;
  const auto* bytes = static_cast<const uint8_t*>(data);
  switch (id) {
    case kIdTable: {
      if (data == nullptr) return KOLO_ERR_PARAM_NOT_SUPPORT;
      const KOLO_RESULT set = MapStatus(CTAB_SetProperty(table_, CTAB_PROP_TABLE, 0, length, bytes));
      // The new table may have another precision, so the cached facts are read again after the
      // object accepts it.
      return set != KOLO_OK ? set : InspectTable(bytes, length);
    }
    case kIdTotalInk:
      if (data == nullptr || length != 4) return KOLO_ERR_BUFFER;
      total_ink_factor_ = ReadInt(data);
      return KOLO_OK;
    case kIdProfile:
      // Null succeeds without effect: a profile set earlier stays and its pass still runs.
      if (data == nullptr) return KOLO_OK;
      return MapStatus(CTAB_SetProperty(table_, CTAB_PROP_PROFILE, 0, length, bytes));
    case kIdMultiDuty:
      return SetChannelArray(&multi_duty_, length, data);
    case kIdDg0:
      return SetChannelArray(&dg0_, length, data);
    case kIdDg255:
      return SetChannelArray(&dg255_, length, data);
    case kIdChannelCodes:
      return SetChannelArray(&channel_codes_, length, data);
    case kIdChannelCount: {
      if (data == nullptr || length != 4) return KOLO_ERR_BUFFER;
      const int32_t count = ReadInt(data);
      if (count < 0 || count > kMaxChannels) return KOLO_ERR_BUFFER;
      // Setting the same count again keeps the arrays. A different one drops them, and they must
      // be set anew before the total-ink pass can run.
      if (count != channel_count_) {
        // Arrays of the old count no longer describe the channels.
        channel_codes_.reset();
        multi_duty_.reset();
        dg0_.reset();
        dg255_.reset();
      }
      channel_count_ = count;
      return KOLO_OK;
    }
    case kIdValues200:
    case kIdValues224: {
      // One double per channel is expected, so 6 channels need 48 bytes.
      if (channel_count_ == 0 || data == nullptr || length != 8 * channel_count_) return KOLO_ERR_BUFFER;
      if (id == kIdValues200) {
        const int32_t at = CodePosition(kScaleCode);
        // The value is picked by channel code, so the codes must be set before it and must contain
        // kScaleCode.
        if (at < 0) return KOLO_ERR_PARAM;
        value_at_200_ = ReadDouble(data, at);
      } else {
        const int32_t at = CodePosition(kDivisorCode);
        // Unlike the scale value, the divisor falls back to the first double when its code is not
        // listed, and a zero becomes 5.0 so that it can be divided by.
        const double v = ReadDouble(data, at < 0 ? 0 : at);
        value_at_224_ = v == 0.0 ? 5.0 : v;
      }
      return KOLO_OK;
    }
    case kIdInkLimiter:
      // Only the pointer is kept, so the limiter must outlive its use here. Null switches the
      // ink-limit pass off.
      ink_limiter_ = static_cast<const CInkLimiter*>(data);
      return KOLO_OK;
    default:
      return KOLO_ERR_PARAM;
  }
}

KOLO_RESULT CLutAdjuster::GetResult(int32_t kind, int32_t* size, void* buffer) {
  if (table_ == nullptr) return KOLO_ERR_PARAM;
  if ((kind >= 1 && kind <= 6) || kind == 8 || kind == 9) return KOLO_ERR_PARAM_NOT_SUPPORT;
  if (kind != 0 || size == nullptr) return KOLO_ERR_PARAM;
  if (buffer != nullptr) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    // No pass runs when a buffer is given. If the result cannot be copied, for example because
    // nothing was executed, the input table is tried instead; in both cases *size must equal the
    // exact size.
    if (CTAB_GetProperty(table_, CTAB_PROP_RESULT, size, bytes) == CTAB_OK) return KOLO_OK;
    return MapStatus(CTAB_GetProperty(table_, CTAB_PROP_TABLE, size, bytes));
  }
  *size = 0;
  int32_t profile_size = 0;
  // The size query serves as a test for a stored profile, as it fails when there is none.
  if (CTAB_GetProperty(table_, CTAB_PROP_PROFILE, &profile_size, nullptr) == CTAB_OK) {
    const KOLO_RESULT result = RunProfilePass(size);
    if (result != KOLO_OK) return result;
  }
  // The order matters: limiting works on the values after the profile pass, and total ink is
  // computed from the limited ones.
  if (ink_limiter_ != nullptr) {
    const KOLO_RESULT result = RunInkLimitPass(size);
    if (result != KOLO_OK) return result;
  }
  if (total_ink_factor_ != 0) return RunTotalInkPass(size);
  // When no pass is configured, this is reached with size still 0, which tells the caller that
  // there is no new result.
  return KOLO_OK;
}

KOLO_RESULT CLutAdjuster::Release() {
  if (table_ == nullptr) return KOLO_OK;
  return MapStatus(CTAB_Destroy(&table_));
}

KOLO_RESULT CLutAdjuster::ResultLength(int32_t* size) {
  const KOLO_RESULT result = MapStatus(CTAB_GetProperty(table_, CTAB_PROP_RESULT, size, nullptr));
  if (result != KOLO_OK) *size = 0;
  return result;
}

KOLO_RESULT CLutAdjuster::FeedResultBack() {
  int32_t length = 0;
  // Before the first execution there is no result, and the input is already the table to work on,
  // so this counts as success.
  if (CTAB_GetProperty(table_, CTAB_PROP_RESULT, &length, nullptr) != CTAB_OK) return KOLO_OK;
  std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[static_cast<size_t>(length)]);
  if (!copy) return KOLO_ERR_MEMORY;
  KOLO_RESULT result = MapStatus(CTAB_GetProperty(table_, CTAB_PROP_RESULT, &length, copy.get()));
  // The object takes the bytes packed or plain, and checks that the channel ids and axis count
  // still match.
  if (result == KOLO_OK) result = MapStatus(CTAB_SetProperty(table_, CTAB_PROP_TABLE, 0, length, copy.get()));
  return result;
}

KOLO_RESULT CLutAdjuster::SetCallback(uint8_t code, CTAB_CHANNEL_CALLBACK callback) {
  // The callback travels as the data pointer.
  const uint8_t* data = nullptr;
  // A null callback becomes null data, which removes the channel's callback.
  std::memcpy(&data, &callback, sizeof data);
  return MapStatus(CTAB_SetProperty(table_, CTAB_PROP_CHANNEL_CALLBACK, code,
                                    static_cast<int32_t>(sizeof(CTAB_CHANNEL_CALLBACK)), data));
}

KOLO_RESULT CLutAdjuster::ExecuteCallbacks() { return MapStatus(CTAB_Execute(table_, CTAB_EXEC_CALLBACKS)); }

KOLO_RESULT CLutAdjuster::RunProfilePass(int32_t* size) {
  const KOLO_RESULT result = MapStatus(CTAB_Execute(table_, CTAB_EXEC_PROFILE));
  if (result != KOLO_OK) {
    *size = 0;
    return result;
  }
  return ResultLength(size);
}

KOLO_RESULT CLutAdjuster::RunInkLimitPass(int32_t* size) {
  if (ink_limiter_ == nullptr) return KOLO_ERR_PARAM;
  // The limiter reads 8-bit values, and a record holds 12 of them.
  if (table_wide_) return KOLO_ERR_RESOURCE;
  if (table_channels_ > kRecordWidth) return KOLO_ERR_BUFFER;
  // The limiter needs all values of a node at once, while a callback answers for one channel and
  // sees values as adjusted so far. Writing limited values at once would feed them back into the
  // limiter for the next channel. So a first run records the limited values of every node, and a
  // second run writes them.
  KOLO_RESULT result = RecordLimitedValues();
  if (result == KOLO_OK) result = WriteBackLimitedValues();
  if (result != KOLO_OK) {
    *size = 0;
    return result;
  }
  return ResultLength(size);
}

KOLO_RESULT CLutAdjuster::RecordLimitedValues() {
  record_mode_ = 1;
  records_.clear();
  records_made_ = 0;
  KOLO_RESULT result = FeedResultBack();
  if (result == KOLO_OK && channel_table_.empty()) result = KOLO_ERR_PARAM;
  if (result == KOLO_OK) {
    // One channel's callback is enough to visit each node once and make one record per node. It
    // answers with the channel's old value, so this run leaves the table values unchanged.
    const uint8_t code = channel_table_[0].code;
    ink_limit_callback_ = InkLimitCallback;
    result = SetCallback(code, ink_limit_callback_);
    if (result == KOLO_OK) result = ExecuteCallbacks();
    // The callback is removed after a failure too, or it would still be called in a later pass.
    SetCallback(code, nullptr);
    ink_limit_callback_ = nullptr;
  }
  record_mode_ = 0;
  return result;
}

KOLO_RESULT CLutAdjuster::WriteBackLimitedValues() {
  if (static_cast<int32_t>(records_.size()) < records_made_) return KOLO_ERR_INTERNAL;
  try {
    // Each table channel gets its own read position, starting at the first record.
    read_positions_.assign(static_cast<size_t>(table_channels_), 0);
  } catch (const std::bad_alloc&) {
    return KOLO_ERR_MEMORY;
  }
  record_mode_ = 0;
  KOLO_RESULT result = FeedResultBack();
  if (result != KOLO_OK) return result;
  ink_limit_callback_ = InkLimitCallback;
  for (const ChannelPair& pair : channel_table_) {
    // The channel with kTotalInkCode keeps its value here; the total-ink pass computes it from the
    // others.
    if (pair.code != kTotalInkCode && result == KOLO_OK) result = SetCallback(pair.code, ink_limit_callback_);
  }
  if (result == KOLO_OK) result = ExecuteCallbacks();
  // Removal covers channels whose callback was never set because of an earlier failure; its status
  // is ignored so that the first error is the one returned.
  for (const ChannelPair& pair : channel_table_) {
    if (pair.code != kTotalInkCode) SetCallback(pair.code, nullptr);
  }
  ink_limit_callback_ = nullptr;
  return result;
}

int32_t CLutAdjuster::InkLimitCallback(uint8_t channel_id, uint8_t channel_count, const uint8_t* channel_ids,
                                       const int32_t* node_values, int32_t* answer, void* owner) {
  return static_cast<CLutAdjuster*>(owner)->LimitChannelValue(channel_id, channel_count, channel_ids, node_values,
                                                                answer);
}

int32_t CLutAdjuster::LimitChannelValue(uint8_t channel_id, uint8_t channel_count, const uint8_t* channel_ids,
                                        const int32_t* node_values, int32_t* answer) {
  const int32_t j = IdPosition(channel_id, channel_count, channel_ids);
  if (j < 0) return 1;
  if (ink_limiter_ == nullptr) {
    *answer = node_values[j];
    return 0;
  }
  if (record_mode_ != 0) {
    if (channel_count > kRecordWidth) return 1;
    Record limited{};
    // The limiter receives the values of the whole node, and its answers are kept in table order,
    // so column j of a record belongs to table channel j.
    if (ink_limiter_->Apply(channel_count, channel_ids, node_values, limited.data(), nullptr) != KOLO_OK) return 1;
    try {
      records_.push_back(limited);
    } catch (const std::bad_alloc&) {
      return 1;
    }
    ++records_made_;
    *answer = node_values[j];
    return 0;
  }
  if (static_cast<size_t>(j) >= read_positions_.size()) return 1;
  // Advancing per channel lets each one walk the records independently, provided nodes come in the
  // same order as in the recording run. With three nodes, channel 1 reads column 1 of records 0, 1
  // and 2. Running past the last record fails the pass.
  int32_t& position = read_positions_[j];
  if (position < 0 || static_cast<size_t>(position) >= records_.size()) return 1;
  *answer = records_[static_cast<size_t>(position++)][j];
  return 0;
}

KOLO_RESULT CLutAdjuster::RunTotalInkPass(int32_t* size) {
  // All per-channel arrays and both reference values must be present, because the callback uses
  // them without further checks.
  if (channel_count_ == 0 || !channel_codes_ || !multi_duty_ || !dg0_ || !dg255_ || value_at_200_ == 0.0 ||
      value_at_224_ == 0.0) {
    return KOLO_ERR_PARAM;
  }
  // The pass reads node values by their low bytes.
  if (table_wide_) return KOLO_ERR_RESOURCE;
  // Curves are rebuilt for every pass, so changed dg0 and dg255 values take effect.
  for (int32_t i = 0; i < channel_count_; ++i) {
    curves_[i].reset(new (std::nothrow) CInkCurve());
    if (!curves_[i]) return KOLO_ERR_MEMORY;
    curves_[i]->Build(dg0_[i], dg255_[i], 255);
  }
  KOLO_RESULT result = FeedResultBack();
  if (result == KOLO_OK) {
    total_ink_callback_ = TotalInkCallback;
    result = SetCallback(kTotalInkCode, total_ink_callback_);
    if (result == KOLO_OK) result = ExecuteCallbacks();
    SetCallback(kTotalInkCode, nullptr);
    total_ink_callback_ = nullptr;
  }
  if (result != KOLO_OK) {
    *size = 0;
    return result;
  }
  return ResultLength(size);
}

int32_t CLutAdjuster::TotalInkCallback(uint8_t channel_id, uint8_t channel_count, const uint8_t* channel_ids,
                                       const int32_t* node_values, int32_t* answer, void* owner) {
  if (channel_id != kTotalInkCode) return 0;
  auto* adjuster = static_cast<CLutAdjuster*>(owner);
  return adjuster->ComputeTotalInk(channel_count, channel_ids, node_values, answer) == KOLO_OK ? 0 : 1;
}

KOLO_RESULT CLutAdjuster::ComputeTotalInk(uint8_t channel_count, const uint8_t* channel_ids,
                                          const int32_t* node_values, int32_t* answer) {
  // The map from table position to position in the channel codes is built at the first node and
  // reused for the rest. It is filled in a local vector and swapped in only when every id is in
  // both the channel table and the codes, so a failure leaves no partial map.
  if (channel_map_.empty()) {
    std::vector<int32_t> map;
    try {
      map.resize(channel_count);
    } catch (const std::bad_alloc&) {
      return KOLO_ERR_MEMORY;
    }
    for (uint8_t i = 0; i < channel_count; ++i) {
      bool listed = false;
      for (const ChannelPair& pair : channel_table_) listed = listed || pair.code == channel_ids[i];
      map[i] = CodePosition(channel_ids[i]);
      if (!listed || map[i] < 0) return KOLO_ERR_RESOURCE;
    }
    code22_position_ = CodePosition(kTotalInkCode);
    if (code22_position_ < 0) return KOLO_ERR_RESOURCE;
    channel_map_.swap(map);
  }
  if (channel_map_.size() != channel_count) return KOLO_ERR_RESOURCE;

  int32_t sum = 0;
  for (uint8_t i = 0; i < channel_count; ++i) {
    // The channel being computed must not count towards its own total.
    if (channel_ids[i] == kTotalInkCode) continue;
    const int32_t k = channel_map_[i];
    const int32_t f = curves_[k]->ForwardLowByte(node_values[i] & 255);
    // A duty of 1024 counts a channel in full: a curve value of 200 with a duty of 512 adds 100.
    // Each share is rounded and limited to 255 before it is added, but the sum itself may exceed
    // 255.
    sum += RoundToByte(f * (multi_duty_[k] / 1024.0));
  }
  // With equal reference values a factor of 50 reproduces the sum: 0.5 * (2 * 120) * 1 gives 120.
  // A factor of 100 and a sum of 200 give 400, which is cut to 255. The inverse curve of the
  // total-ink channel then turns this amount into the value stored in the table.
  const int32_t t =
      RoundToByte(total_ink_factor_ / 100.0 * (2.0 * sum) * (value_at_200_ / value_at_224_));
  *answer = curves_[code22_position_]->InverseLowByte(t);
  return KOLO_OK;
}
