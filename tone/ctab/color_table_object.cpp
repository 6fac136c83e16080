/*
 * Holds the colour table behind the interface and adjusts it on request. Creation unpacks and
 * parses the bytes once to learn the axes and channel ids, but keeps the bytes as passed; each
 * execution parses them afresh, so the passes change a temporary table and leave the input
 * property alone. The adjusted table is serialised into the result and packed unless the no-pack
 * flag is set. Failures are raised as CtabError, and Guard turns them into a status at the
 * interface functions.
 */
#include "tone/ctab/color_table_object.h"

#include <cstring>
#include <memory>
#include <new>

#include "tone/ctab/byte_buffer.h"
#include "tone/ctab/callback_pass.h"
#include "tone/ctab/color_table_file.h"
#include "tone/ctab/packed_table.h"
#include "tone/ctab/profile_pass.h"

namespace {

[[noreturn]] void Fail(int32_t code) { throw CtabError{code}; }

// Runs an object operation and turns what it raises into a CTAB status.
template <typename Operation>
int32_t Guard(Operation&& operation) noexcept {
  // Vector growth inside an operation can raise bad_alloc, which gets the memory status here;
  // whatever else is raised ends as the unexpected status, so callers see a code and no exception.
  try {
    operation();
    return CTAB_OK;
  } catch (const CtabError& e) {
    return e.code;
  } catch (const std::bad_alloc&) {
    return CTAB_ERR_MEMORY;
  } catch (...) {
    return CTAB_ERR_UNEXPECTED;
  }
}

// Replaces to only once the copy exists, so running out of memory leaves it.
void CopyInto(std::vector<uint8_t>& to, const uint8_t* data, uint32_t length) {
  std::vector<uint8_t> copy(data, data + length);
  to.swap(copy);
}

}  // namespace

void CColorTableObject::ParseTable(const uint8_t* bytes, uint32_t length, CColorTableFile& file) {
  CByteBuffer plain;
  const int32_t unpacked = UnpackTable(bytes, length, plain);
  // Running out of memory keeps its own status; other unpacking failures count as a bad table.
  if (unpacked == kPackErrMemory) Fail(CTAB_ERR_MEMORY);
  if (unpacked != 0) Fail(CTAB_ERR_TABLE);
  // Parse takes a signed size, so the length is checked before the cast could turn it negative.
  if (plain.Length() > INT32_MAX || !file.Parse(static_cast<int32_t>(plain.Length()), plain.Data())) {
    Fail(CTAB_ERR_TABLE);
  }
}

void CColorTableObject::LoadTable(int32_t length, const uint8_t* table, CColorTableFile& file) {
  if (table == nullptr || length <= 0) Fail(CTAB_ERR_TABLE);
  // Parsing comes before the copy, so bytes that do not parse never become the input.
  ParseTable(table, static_cast<uint32_t>(length), file);
  CopyInto(input_, table, static_cast<uint32_t>(length));
}

void CColorTableObject::Create(int32_t length, const uint8_t* table, void* owner) {
  // Clearing first means that nothing of an earlier table, its callbacks included, outlives a
  // failed load.
  Clear();
  CColorTableFile file;
  LoadTable(length, table, file);
  const int32_t channels = file.GetOutputCount();
  const int32_t inputs = file.GetInputCount();
  if (channels <= 0) Fail(CTAB_ERR_TABLE);
  const uint8_t* ids = file.GetChannelIds();
  if (ids == nullptr) Fail(CTAB_ERR_TABLE);
  channels_.resize(static_cast<size_t>(channels));
  // Entries follow the table's channel order and start without a callback: ids 5 and 9 give {5, 0,
  // null} and {9, 1, null}.
  for (int32_t i = 0; i < channels; ++i) channels_[i] = {ids[i], static_cast<uint8_t>(i), nullptr};
  channel_count_ = static_cast<uint32_t>(channels);
  input_count_ = static_cast<uint32_t>(inputs);
  owner_ = owner;
}

void CColorTableObject::Clear() {
  input_.clear();
  result_.clear();
  profile_.clear();
  channels_.clear();
  channel_count_ = 0;
  input_count_ = 0;
  no_pack_ = 0;
  owner_ = nullptr;
}

// Callbacks have no size here, so they can be set but not read back.
uint32_t CColorTableObject::PropertySize(int32_t property) const {
  switch (property) {
    case CTAB_PROP_TABLE:
      return static_cast<uint32_t>(input_.size());
    case CTAB_PROP_NO_PACK:
      return 1;
    case CTAB_PROP_PROFILE:
      return static_cast<uint32_t>(profile_.size());
    case CTAB_PROP_RESULT:
      return static_cast<uint32_t>(result_.size());
    default:
      Fail(CTAB_ERR_PROPERTY);
  }
}

void CColorTableObject::GetProperty(int32_t property, int32_t* length, uint8_t* buffer) const {
  const uint32_t size = PropertySize(property);
  // A size of 0 means that the profile was not set or that there is no result yet. The no-pack
  // flag is one byte long and therefore never counts as missing.
  if (size == 0) Fail(CTAB_ERR_MISSING);
  if (buffer == nullptr) {
    *length = static_cast<int32_t>(size);
    return;
  }
  // The length must match exactly; a larger buffer is refused too, so 120 offered for a 100-byte
  // property fails.
  if (*length < 0 || static_cast<uint32_t>(*length) != size) Fail(CTAB_ERR_LENGTH);
  switch (property) {
    case CTAB_PROP_TABLE:
      std::memcpy(buffer, input_.data(), size);
      break;
    case CTAB_PROP_NO_PACK:
      buffer[0] = no_pack_;
      break;
    case CTAB_PROP_PROFILE:
      std::memcpy(buffer, profile_.data(), size);
      break;
    // Only the result is left for this branch, because PropertySize has already refused unknown
    // properties.
    default:
      std::memcpy(buffer, result_.data(), size);
      break;
  }
}

void CColorTableObject::CheckPropertyLength(int32_t property, int32_t length, const uint8_t* data) const {
  switch (property) {
    case CTAB_PROP_TABLE:
      if (length <= 0) Fail(CTAB_ERR_LENGTH);
      return;
    case CTAB_PROP_NO_PACK:
      if (length != 1) Fail(CTAB_ERR_LENGTH);
      return;
    case CTAB_PROP_PROFILE:
      // A null pointer removes the profile, so its length does not matter.
      if (data != nullptr && length <= 0) Fail(CTAB_ERR_LENGTH);
      return;
    case CTAB_PROP_CHANNEL_CALLBACK:
      // The data pointer is the callback itself.
      if (length != static_cast<int32_t>(sizeof(CTAB_CHANNEL_CALLBACK))) Fail(CTAB_ERR_LENGTH);
      return;
    // The result ends up here as well, which makes it read-only for callers.
    default:
      Fail(CTAB_ERR_PROPERTY);
  }
}

void CColorTableObject::SetProperty(int32_t property, int32_t key, int32_t length, const uint8_t* data) {
  CheckPropertyLength(property, length, data);
  switch (property) {
    case CTAB_PROP_TABLE:
      ReplaceTable(length, data);
      return;
    case CTAB_PROP_NO_PACK: {
      // Null data resets the flag to 0, which turns packing on again.
      const uint8_t value = data == nullptr ? 0 : data[0];
      if (value > 1) Fail(CTAB_ERR_NO_PACK);
      no_pack_ = value;
      return;
    }
    case CTAB_PROP_PROFILE:
      if (data == nullptr) {
        profile_.clear();
      } else {
        CopyInto(profile_, data, static_cast<uint32_t>(length));
      }
      return;
    // CheckPropertyLength has let only the callback property come this far.
    default: {
      CTAB_CHANNEL_CALLBACK callback;
      static_assert(sizeof callback == sizeof data, "a callback travels as the data pointer");
      // Copying the bits turns the data pointer into a function pointer without a cast between the
      // two kinds. Data is not dereferenced, and null yields a null callback, which removes the
      // entry's callback.
      std::memcpy(&callback, &data, sizeof callback);
      for (CtabChannelEntry& entry : channels_) {
        if (entry.id == key) {
          entry.callback = callback;
          return;
        }
      }
      Fail(CTAB_ERR_CHANNEL);
    }
  }
}

void CColorTableObject::ReplaceTable(int32_t length, const uint8_t* table) {
  if (channels_.empty()) Fail(CTAB_ERR_MISSING);
  if (table == nullptr) Fail(CTAB_ERR_TABLE);
  CColorTableFile file;
  ParseTable(table, static_cast<uint32_t>(length), file);
  // The channel entries and their callbacks outlive a replacement, so the new table must have the
  // same axis count and the same channel ids in the same order. Ids 5, 9 replaced by 9, 5 are
  // refused. The stored input changes only after all these checks.
  if (file.GetInputCount() != static_cast<int32_t>(input_count_) ||
      file.GetOutputCount() != static_cast<int32_t>(channel_count_)) {
    Fail(CTAB_ERR_TABLE);
  }
  const uint8_t* ids = file.GetChannelIds();
  for (uint32_t i = 0; i < channel_count_; ++i) {
    if (ids == nullptr || ids[i] != channels_[i].id) Fail(CTAB_ERR_TABLE);
  }
  CopyInto(input_, table, static_cast<uint32_t>(length));
}

void CColorTableObject::CheckExecuteFlags(int32_t flags) {
  // Values 0 to 3 pass; any other bit, such as 4, is refused before work starts.
  if ((flags & ~(CTAB_EXEC_PROFILE | CTAB_EXEC_CALLBACKS)) != 0) Fail(CTAB_ERR_PROPERTY);
}

void CColorTableObject::ParseInput(CColorTableFile& file) const {
  if (input_.empty()) Fail(CTAB_ERR_MISSING);
  ParseTable(input_.data(), static_cast<uint32_t>(input_.size()), file);
}

void CColorTableObject::RunProfilePass(CColorTableFile& file) const {
  if (profile_.empty()) Fail(CTAB_ERR_MISSING);
  CByteBuffer plain;
  // The profile goes through the same unpacking as a table. Any failure of it, lack of memory
  // included, is reported as a profile error.
  if (UnpackTable(profile_.data(), static_cast<uint32_t>(profile_.size()), plain) != 0) Fail(CTAB_ERR_PROFILE);
  CTableGrid grid;
  if (grid.Run(file, plain.Data(), plain.Length()) != 0) Fail(CTAB_ERR_PROFILE);
}

void CColorTableObject::RunCallbackPass(CColorTableFile& file) const {
  CChannelCallbackPass pass(owner_, channels_.data(), static_cast<uint32_t>(channels_.size()));
  if (pass.Run(file) != 0) Fail(CTAB_ERR_MISSING);
}

void CColorTableObject::SerialiseResult(CColorTableFile& file) {
  int32_t size = 0;
  // The size query fixes the tag offsets that Serialise writes, so it has to follow the passes and
  // come directly before the write.
  if (!file.GetSize(&size) || size <= 0) Fail(CTAB_ERR_TABLE);
  // The old result is dropped before the new one is allocated, which keeps the two from adding up
  // in memory; if the allocation fails, no result remains.
  result_.clear();
  result_.shrink_to_fit();
  result_.resize(static_cast<size_t>(size));
  if (!file.Serialise(result_.data(), size, CColorTableFile::kSerialiseAsIs)) {
    // A partly written table must not be readable as a result.
    result_.clear();
    Fail(CTAB_ERR_TABLE);
  }
}

void CColorTableObject::PackResult() {
  if (result_.empty()) Fail(CTAB_ERR_TABLE);
  CByteBuffer packed;
  // Packing reads result_, so it writes to a separate buffer that replaces result_ afterwards.
  if (PackTable(result_.data(), static_cast<uint32_t>(result_.size()), packed) != 0) Fail(CTAB_ERR_TABLE);
  if (packed.Empty()) Fail(CTAB_ERR_MEMORY);
  CopyInto(result_, packed.Data(), packed.Length());
}

void CColorTableObject::Execute(int32_t flags) {
  CheckExecuteFlags(flags);
  CColorTableFile file;
  ParseInput(file);
  const int32_t inputs = file.GetInputCount();
  // The LUT is available as ints only for 3 or 4 axes. The check applies even with flags 0, where
  // no pass runs.
  if (inputs != 3 && inputs != 4) Fail(CTAB_ERR_TABLE);
  // With both flags set, the callbacks receive node values that the profile pass has already
  // adjusted.
  if ((flags & CTAB_EXEC_PROFILE) != 0) RunProfilePass(file);
  if ((flags & CTAB_EXEC_CALLBACKS) != 0) RunCallbackPass(file);
  SerialiseResult(file);
  if (no_pack_ != 1) PackResult();
}

// ---- The interface ------------------------------------------------------------

int32_t CTAB_Create(CColorTableObject** out, int32_t length, const uint8_t* table, void* owner) {
  if (out == nullptr) return CTAB_ERR_NULL;
  *out = nullptr;
  std::unique_ptr<CColorTableObject> object(new (std::nothrow) CColorTableObject());
  if (!object) return CTAB_ERR_MEMORY;
  const int32_t status = Guard([&] { object->Create(length, table, owner); });
  // Ownership passes to the caller only on success; otherwise the unique_ptr frees the object and
  // *out stays null.
  if (status == CTAB_OK) *out = object.release();
  return status;
}

int32_t CTAB_Destroy(CColorTableObject** object) {
  if (object == nullptr) return CTAB_ERR_NULL;
  delete *object;
  *object = nullptr;
  return CTAB_OK;
}

int32_t CTAB_GetProperty(CColorTableObject* object, int32_t property, int32_t* length, uint8_t* buffer) {
  if (object == nullptr || length == nullptr) return CTAB_ERR_NULL;
  return Guard([&] { object->GetProperty(property, length, buffer); });
}

int32_t CTAB_SetProperty(CColorTableObject* object, int32_t property, int32_t key, int32_t length,
                         const uint8_t* data) {
  if (object == nullptr) return CTAB_ERR_NULL;
  return Guard([&] { object->SetProperty(property, key, length, data); });
}

int32_t CTAB_Execute(CColorTableObject* object, int32_t flags) {
  if (object == nullptr) return CTAB_ERR_NULL;
  return Guard([&] { object->Execute(flags); });
}
