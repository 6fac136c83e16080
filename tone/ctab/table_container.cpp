/*
 * Reads, edits and writes a colour-table file held as a header block, a tag table and an array of
 * tag blocks. Slot i belongs to table entry i, and the methods that add, remove or load tags keep
 * the two in step. Loading runs from LoadFile through Parse to CreateTag, with the header read
 * first because its version can affect a tag's layout. Saving needs GetSize before Write: GetSize
 * stores the offsets in the table, and Write places the tags by them.
 */
#include "tone/ctab/table_container.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "common/byte_reader.h"

namespace {

// Byte 15 is the one format mark the container checks.
constexpr uint32_t kMarkOffset = 15;

}  // namespace

CTableContainer::CTableContainer() : header_(CTagBlock::NewHeader()), table_(CTagBlock::NewTagTable()) {
  // The factories report lack of memory as null. Throwing here lets the other methods use both
  // blocks without checking them.
  if (!header_ || !table_) throw std::bad_alloc();
}

CTableContainer::~CTableContainer() = default;

int32_t CTableContainer::Parse(int32_t size, const uint8_t* data, int32_t flag) {
  if (flag != 0 || data == nullptr || size <= 0) return 0;
  const uint32_t length = static_cast<uint32_t>(size);
  const ByteReader in(data, length);
  // The length test comes first because the marks are read straight from data. Nothing changes
  // until they match, so a foreign file leaves the current table as it was.
  if (length <= kMarkOffset || data[0] != 'K' || data[1] != 'R' || data[kMarkOffset] != '5') return 0;
  Clear();
  if (!header_->Parse(data, 0, length)) return 0;
  if (length <= CTagBlock::kHeaderLength) return 0;
  const uint32_t rest = length - CTagBlock::kHeaderLength;
  if (!table_->Parse(data + CTagBlock::kHeaderLength, 0, rest)) return 0;
  const uint32_t n = table_->EntryCount();
  if (n > static_cast<uint32_t>(kMaxTags)) {
    Clear();  // never a table with more entries than slots
    return 0;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t offset = table_->EntryOffset(i);
    // The tag's own code decides its layout: it must lie within the data.
    if (!in.Fits(offset, 4)) return 0;
    slots_[i] = CreateTag(in.Le32At(offset));
    // No length is stored for a tag, so it is offered all bytes up to the end of the image and its
    // layout decides how many it takes.
    if (!slots_[i] || !slots_[i]->Parse(data + offset, 0, length - offset)) return 0;
  }
  return 1;
}

int32_t CTableContainer::LoadFile(const char* path, int32_t flags) {
  if ((flags & 1) != 0 || path == nullptr) return 0;
  std::ifstream file(path, std::ios::binary);
  if (!file) return 0;
  file.seekg(0, std::ios::end);
  const std::streamoff end = file.tellg();
  // A failed tellg gives -1 and is turned away here like an empty file; the upper limit is what
  // Parse's int32_t size can hold.
  if (end <= 0 || end > INT32_MAX) return 0;
  file.seekg(0, std::ios::beg);
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(end));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (!file.read(reinterpret_cast<char*>(bytes.data()), end)) return 0;
  return Parse(static_cast<int32_t>(end), bytes.data(), 0);
}

int32_t CTableContainer::SaveFile(const char* path, int32_t flags) {
  if ((flags & 1) != 0 || path == nullptr) return 0;
  int32_t size = 0;
  if (!GetSize(&size)) return 0;
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(size));
    const std::string temporary = std::string(path) + ".tmp";
    // The image is complete in memory before the temporary file is opened, so a layout that Write
    // refuses leaves no file behind.
    if (!Write(size, bytes.data())) return 0;
    {
      std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
      if (!file) return 0;
      file.write(reinterpret_cast<const char*>(bytes.data()), size);
      // Buffered bytes may be written only on close, so the state is tested after it, before the
      // rename.
      file.close();
      if (!file) {
        std::remove(temporary.c_str());
        return 0;
      }
    }
    if (std::rename(temporary.c_str(), path) != 0) {
      std::remove(temporary.c_str());
      return 0;
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

CTagBlock* CTableContainer::AddTag(uint32_t entry_code, uint32_t tag_code) {
  // Built before the table is touched, so a failure here adds no entry without a tag.
  std::unique_ptr<CTagBlock> tag = CreateTag(tag_code);
  if (!tag) return nullptr;
  if (table_->FindEntry(entry_code) < 0 && table_->EntryCount() >= static_cast<uint32_t>(kMaxTags)) return nullptr;
  const int32_t index = table_->AddEntry(entry_code);
  if (index < 0) return nullptr;
  // Destroys the tag an existing entry had. The container keeps ownership; the returned pointer is
  // good until the tag is replaced, removed or cleared.
  slots_[index] = std::move(tag);
  return slots_[index].get();
}

void CTableContainer::RemoveTag(uint32_t code) {
  const int32_t index = table_->FindEntry(code);
  if (index < 0) return;
  table_->RemoveEntry(index);
  // Removing entry 1 of 3 puts the tag of entry 2 in slot 1. The reset after the loop matters for
  // index 63, where the loop does not run.
  for (int32_t i = index; i + 1 < kMaxTags; ++i) slots_[i] = std::move(slots_[i + 1]);
  slots_[kMaxTags - 1].reset();
}

void CTableContainer::Clear() {
  for (std::unique_ptr<CTagBlock>& slot : slots_) slot.reset();
  table_->SetEntryCount(0);
  header_->ResetHeader();
}

int32_t CTableContainer::TagCount() const { return static_cast<int32_t>(table_->EntryCount()); }

uint32_t CTableContainer::TagCodeAt(int32_t index) const {
  return index >= 0 && index < TagCount() ? table_->EntryCode(static_cast<uint32_t>(index)) : 0;
}

CTagBlock* CTableContainer::FindTag(uint32_t code) const {
  const int32_t index = table_->FindEntry(code);
  return index < 0 || index >= kMaxTags ? nullptr : slots_[index].get();
}

int32_t CTableContainer::GetSize(int32_t* size) {
  if (size == nullptr) return 0;
  uint64_t pos = static_cast<uint64_t>(header_->GetLength()) + table_->GetLength();
  const uint32_t n = table_->EntryCount();
  for (uint32_t i = 0; i < n && i < static_cast<uint32_t>(kMaxTags); ++i) {
    if (pos > INT32_MAX) return 0;
    table_->SetEntryOffset(i, static_cast<uint32_t>(pos));
    // Rounds up to a multiple of 4: a tag of 5 bytes at 32 ends at 37 and the next starts at 40.
    // An entry without a tag takes no space.
    if (slots_[i]) pos = (pos + slots_[i]->GetLength() + 3) & ~static_cast<uint64_t>(3);
  }
  if (pos == 0 || pos > INT32_MAX) return 0;
  *size = static_cast<int32_t>(pos);
  return 1;
}

int32_t CTableContainer::Write(int32_t size, uint8_t* buffer) const {
  if (buffer == nullptr || size <= 0) return 0;
  const uint64_t length = static_cast<uint32_t>(size);
  std::memset(buffer, 0, static_cast<size_t>(length));
  const uint32_t head = header_->GetLength();
  if (length <= head || head + static_cast<uint64_t>(table_->GetLength()) > length) return 0;
  header_->Write(buffer);
  table_->Write(buffer + head);
  const uint32_t n = table_->EntryCount();
  for (uint32_t i = 0; i < n && i < static_cast<uint32_t>(kMaxTags); ++i) {
    const uint32_t offset = table_->EntryOffset(i);
    if (offset >= length) return 0;
    if (!slots_[i]) continue;
    // The offsets date from the last GetSize, so a tag that has grown since could otherwise reach
    // past the buffer.
    if (offset + static_cast<uint64_t>(slots_[i]->GetLength()) > length) return 0;
    slots_[i]->Write(buffer + offset);
  }
  return 1;
}

std::unique_ptr<CTagBlock> CTableContainer::CreateTag(uint32_t code) const {
  if (CTableTag::IsKnownCode(code)) return CTableTag::New(code, header_->Version());
  return CTagBlock::NewCodeOnly(code);
}
