#include "core/output/command_resource.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "common/byte_reader.h"
#include "common/file.h"
#include "core/output/print_data_writer.h"

namespace {

// The version digits: an optional '-', then digits up to the first other
// character.
int32_t ParseVersion(const uint8_t text[3]) {
  int32_t i = 0;
  bool negative = false;
  if (text[0] == '-') {
    negative = true;
    i = 1;
  }
  int32_t value = 0;
  for (; i < 3 && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  return negative ? -value : value;
}

// A length read from the file must lie within what is left of it.
bool ReadBytes(ByteReader* in, int32_t length, std::vector<uint8_t>* out) {
  const uint8_t* p = length >= 0 ? in->Take(static_cast<uint64_t>(length)) : nullptr;
  if (!p) return false;
  out->assign(p, p + length);
  return true;
}

bool ReadElement(ByteReader* in, int32_t version, int32_t own_index, void* store, PARAM_GET_VALUE_FUNC get_value,
                 std::unique_ptr<CommandElement>* out) {
  const int32_t kind = in->SLe32();
  const int32_t format = in->SLe32();
  const int32_t optional = version == CommandResource::kVersion101 ? in->SLe32() : 0;
  if (!in->ok()) return false;
  switch (kind) {
    case kCommandLiteral: {
      const int32_t length = in->SLe32();
      std::vector<uint8_t> bytes;
      if (!in->ok() || !ReadBytes(in, length, &bytes)) return false;
      out->reset(new LiteralCommandElement(format, optional, std::move(bytes)));
      return true;
    }
    case kCommandParam: {
      const int32_t id = in->SLe32();
      const int32_t width = in->SLe32();
      const uint8_t render_when_absent = in->U8();
      const uint8_t pad = in->U8();
      if (!in->ok()) return false;
      out->reset(new ParamCommandElement(format, optional, store, get_value, id, width, render_when_absent, pad));
      return true;
    }
    case kCommandComputed: {
      const int32_t sub_kind = in->SLe32();
      const int32_t first = in->SLe32();
      const int32_t last = in->SLe32();
      if (!in->ok()) return false;
      if (sub_kind == kCommandLength)
        out->reset(new LengthCommandElement(format, optional, first, last, own_index));
      else if (sub_kind == kCommandChecksum)
        out->reset(new ChecksumCommandElement(format, optional, first, last, own_index));
      else
        return false;
      return true;
    }
    case kCommandRepeat: {
      const int32_t length = in->SLe32();
      const int32_t count = in->SLe32();
      std::vector<uint8_t> bytes;
      if (!in->ok() || !ReadBytes(in, length, &bytes)) return false;
      out->reset(new RepeatCommandElement(format, optional, std::move(bytes), count));
      return true;
    }
    default:
      return false;
  }
}

bool ReadBody(ByteReader* in, int32_t version, void* store, PARAM_GET_VALUE_FUNC get_value,
              std::vector<CommandGroup>* groups) {
  // Every count is consumed from the file as it is read, so a count larger
  // than the file ends the load at the first short read.
  const int32_t group_count = in->SLe32();
  if (!in->ok()) return false;
  for (int32_t g = 0; g < group_count; ++g) {
    const int32_t id = in->SLe32();
    if (!in->ok() || id == -1) return false;
    const int32_t sequence_count = in->SLe32();
    if (!in->ok()) return false;
    groups->emplace_back(id);
    std::vector<CommandSequence>& sequences = groups->back().Sequences();
    for (int32_t s = 0; s < sequence_count; ++s) {
      const int32_t element_count = in->SLe32();
      if (!in->ok()) return false;
      sequences.emplace_back();
      CommandElementList& elements = sequences.back().Elements();
      for (int32_t e = 0; e < element_count; ++e) {
        std::unique_ptr<CommandElement> element;
        if (!ReadElement(in, version, e, store, get_value, &element)) return false;
        elements.push_back(std::move(element));
      }
    }
  }
  return true;
}

// The whole file, or false when it cannot be opened or read.
bool ReadFile(const char* path, std::vector<uint8_t>* bytes) {
  CFile file;
  file.Init(path, kFileModeReadBinary);
  if (!file.Open()) return false;
  if (file.Seek(0, SEEK_END) != 0) return false;
  int64_t size = file.Tell();
  if (size < 0 || size > INT32_MAX || file.Seek(0, SEEK_SET) != 0) return false;
  bytes->resize(static_cast<size_t>(size));
  return size == 0 || file.Read(bytes->data(), static_cast<int32_t>(size)) == size;
}

}  // namespace

int32_t CommandResource::Load(const char* path, void* store, PARAM_GET_VALUE_FUNC get_value) {
  groups_.clear();
  version_ = 0;
  file_readable_ = 1;
  try {
    std::vector<uint8_t> bytes;
    if (!path || !ReadFile(path, &bytes)) return 0;
    if (bytes.size() < static_cast<size_t>(kMagicLength) + 3 ||
        std::memcmp(bytes.data(), kMagic, kMagicLength) != 0) {
      file_readable_ = 0;
      return 0;
    }
    int32_t version = ParseVersion(bytes.data() + kMagicLength);
    if (version != kVersion100 && version != kVersion101) {
      file_readable_ = 0;
      return 0;
    }
    version_ = version;
    ByteReader in(bytes.data() + kMagicLength + 3, bytes.size() - kMagicLength - 3);
    std::vector<CommandGroup> groups;
    if (!ReadBody(&in, version, store, get_value, &groups)) return 0;
    groups_ = std::move(groups);
    return 1;
  } catch (const std::bad_alloc&) {
    groups_.clear();
    return 0;
  }
}

KOLO_RESULT CommandResource::Emit(int32_t command_id, PrintDataWriter* writer) const {
  const CommandGroup* group = nullptr;
  for (const CommandGroup& g : groups_)
    if (g.Id() == command_id) {
      group = &g;
      break;
    }
  if (!group) return KOLO_OK;
  if (!writer) return KOLO_ERR_PARAM;

  int64_t largest = 0;
  for (const CommandSequence& s : group->Sequences()) {
    int64_t size = s.Size();
    if (size > largest) largest = size;
  }
  std::unique_ptr<uint8_t[]> buffer;
  if (largest > 0) {
    buffer.reset(new (std::nothrow) uint8_t[static_cast<size_t>(largest)]);
    if (!buffer) return KOLO_ERR_MEMORY;
  }
  try {
    for (const CommandSequence& s : group->Sequences()) {
      int32_t bytes = s.Render(buffer.get(), static_cast<int32_t>(largest));
      if (bytes <= 0) continue;
      if (writer->Write(buffer.get(), bytes) == 0) return KOLO_ERR_OUTPUT;
    }
  } catch (const std::bad_alloc&) {
    return KOLO_ERR_MEMORY;
  }
  return KOLO_OK;
}
