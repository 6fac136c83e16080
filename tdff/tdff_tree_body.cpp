#include "tdff/tdff_tree_body.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "tdff/tdff_entry.h"
#include "tdff/tdff_guard.h"
#include "tdff/tdff_stream.h"

// State of one Load over a source. Every entry read costs 16 bytes of the
// source, so a load reads no more entries than the source holds side by side:
// directories that share data or point back at themselves cannot multiply
// the work. The directory starts of the groups being loaded catch loops.
struct TdffTreeBody::LoadContext {
  uint64_t entry_budget;
  uint64_t ancestors[kTdffMaxDepth + 1];
};

namespace {

TdffTreeBody* TreeOfHandle(const TdffGroupHandle* start, TdffTreeBody* self) {
  if (!start) return self;
  if (*start == 0) ThrowTdff(TDFF_ERR_PARAM);
  return reinterpret_cast<TdffTreeBody*>(*start);
}

TdffTreeBody* ChildOf(TdffEntry* entry) {
  if (!entry->IsGroup()) ThrowTdff(TDFF_ERR_PARAM);
  return static_cast<TdffGroupEntry*>(entry)->Child();
}

// A value word: the offset of data placed after the directory start.
uint32_t OffsetWord(uint64_t offset) {
  if (offset > UINT32_MAX) ThrowTdff(TDFF_ERR_ALLOC_MEM);
  return static_cast<uint32_t>(offset);
}

}  // namespace

TdffTreeBody::TdffTreeBody() = default;
TdffTreeBody::~TdffTreeBody() { Clear(); }

void TdffTreeBody::Clear() { entries_.clear(); }

uint64_t TdffTreeBody::ValueByteSize(const TdffEntry* entry, uint32_t count) {
  if (!entry || entry->IsGroup()) return 0;
  TdffEntry* e = const_cast<TdffEntry*>(entry);
  uint32_t n = count != 0 ? count : e->GetCount();
  return static_cast<uint64_t>(entry->ElementSize()) * n;
}

int TdffTreeBody::FindTag(int32_t tag, TdffEntry** out, uint32_t* index) {
  if (tag == kTdffPathEnd || !out) return TDFF_ERR_PARAM;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i]) return TDFF_ERR_UNKNOWN;
    if (entries_[i]->GetTag() == tag) {
      *out = entries_[i].get();
      if (index) *index = static_cast<uint32_t>(i);
      return TDFF_OK;
    }
  }
  return TDFF_ERR_NOTSUPPORT;
}

int TdffTreeBody::GetEntryAt(int32_t index, TdffEntry** out) {
  if (!out) return TDFF_ERR_PARAM;
  if (index < 0) return TDFF_ERR_UNKNOWN;
  if (static_cast<size_t>(index) >= entries_.size()) return TDFF_ERR_NOTSUPPORT;
  *out = entries_[index].get();
  return TDFF_OK;
}

// ---- loading --------------------------------------------------------------

int TdffTreeBody::Load(TdffStream* stream) {
  return TdffGuard([&]() -> int {
    if (!stream) return TDFF_ERR_PARAM;
    int64_t start = stream->Tell();
    if (start < 0) return TDFF_ERR_UNKNOWN;
    LoadContext context;
    uint64_t size = stream->Size();
    uint64_t available = size > static_cast<uint64_t>(start) ? size - start : 0;
    context.entry_budget = available / kTdffEntrySize;
    return LoadDirectory(stream, &context, 0);
  });
}

int TdffTreeBody::LoadDirectory(TdffStream* stream, LoadContext* context, int32_t depth) {
  int64_t position = stream->Tell();
  if (position < 0) return TDFF_ERR_UNKNOWN;
  const uint64_t dir = static_cast<uint64_t>(position);
  if (depth > kTdffMaxDepth) return TDFF_ERR_FILE_READ;
  for (int32_t i = 0; i < depth; ++i)
    if (context->ancestors[i] == dir) return TDFF_ERR_FILE_READ;
  context->ancestors[depth] = dir;

  uint32_t n = 0;
  int rc = stream->ReadWord(&n);
  if (rc != TDFF_OK) return rc;
  rc = stream->CheckReadable(TdffMinTableBytes(n));
  if (rc != TDFF_OK) return rc;
  if (n > context->entry_budget) return TDFF_ERR_FILE_READ;
  context->entry_budget -= n;

  for (uint32_t i = 0; i < n; ++i) {
    // Each entry is read at its own place rather than after the previous
    // value: a file may end right after its last inline value's bytes.
    rc = stream->Seek(dir + kTdffCountSize + static_cast<uint64_t>(kTdffEntrySize) * i);
    if (rc != TDFF_OK) return rc;
    int32_t tag = 0, type = 0;
    uint32_t count = 0;
    rc = stream->ReadEntryHead(&tag, &type, &count, nullptr);
    if (rc != TDFF_OK) return rc;

    TdffEntry* entry = nullptr;
    std::unique_ptr<TdffEntry> created;
    rc = FindTag(tag, &entry, nullptr);
    if (rc == TDFF_OK) {
      // A repeated tag merges into the first entry only when the value has
      // the same shape; anything else cannot be held by that entry.
      bool group = type == TDFF_TYPE_GROUP;
      if (entry->IsGroup() != group || entry->ElementSize() != TdffElementSize(type))
        return TDFF_ERR_PARAM;
    } else if (rc == TDFF_ERR_NOTSUPPORT) {
      created.reset(CreateTdffEntry(tag, type));
      if (!created) return TDFF_ERR_ALLOC_MEM;
      entry = created.get();
    } else {
      return rc;
    }

    rc = TDFF_OK;
    if (entry->IsGroup()) {
      uint32_t offset = 0;
      rc = stream->ReadWord(&offset);
      if (rc == TDFF_OK) rc = stream->Seek(dir + offset);
      if (rc == TDFF_OK) rc = ChildOf(entry)->LoadDirectory(stream, context, depth + 1);
    } else if (entry->IsHeapFor(count)) {
      uint32_t offset = 0;
      uint64_t bytes = ValueByteSize(entry, count);
      rc = stream->ReadWord(&offset);
      if (rc == TDFF_OK && bytes == 0) rc = TDFF_ERR_UNKNOWN;
      if (rc == TDFF_OK) rc = stream->Seek(dir + offset);
      if (rc == TDFF_OK) rc = stream->CheckReadable(bytes);
      if (rc == TDFF_OK) {
        std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[bytes]);
        if (!block) return TDFF_ERR_ALLOC_MEM;
        rc = stream->ReadValue(block.get(), type, count);
        if (rc == TDFF_OK) rc = entry->SetData(block.get(), count);
      }
    } else if (count > 0) {
      uint8_t value[4] = {0, 0, 0, 0};
      rc = stream->ReadValue(value, type, count);
      if (rc == TDFF_OK) rc = entry->SetData(value, count);
    }
    if (rc != TDFF_OK) return rc;
    if (created) entries_.push_back(std::move(created));
  }
  return TDFF_OK;
}

// ---- saving ---------------------------------------------------------------

int TdffTreeBody::Save(TdffStream* stream) {
  return TdffGuard([&]() -> int {
    if (!stream) return TDFF_ERR_PARAM;
    return SaveDirectory(stream, 0);
  });
}

int TdffTreeBody::SaveDirectory(TdffStream* stream, int32_t depth) {
  // What cannot be read back is not written.
  if (depth > kTdffMaxDepth) return TDFF_ERR_PARAM;
  int64_t position = stream->Tell();
  if (position < 0) return TDFF_ERR_UNKNOWN;
  const uint64_t dir = static_cast<uint64_t>(position);
  const uint32_t n = static_cast<uint32_t>(entries_.size());
  int rc = stream->WriteWord(n);
  if (rc != TDFF_OK || n == 0) return rc;

  const uint64_t entries_size = static_cast<uint64_t>(kTdffEntrySize) * n + kTdffCountSize;
  uint64_t cursor = 0;  // data-area bytes placed so far
  for (uint32_t i = 0; i < n; ++i) {
    TdffEntry* entry = entries_[i].get();
    if (!entry) return TDFF_ERR_PARAM;
    rc = stream->WriteEntryHead(entry->GetTag(), entry->GetType(), entry->GetCount(), nullptr);
    if (rc != TDFF_OK) return rc;
    const uint64_t value_word = dir + kTdffCountSize + static_cast<uint64_t>(kTdffEntrySize) * i + 12;

    if (entry->IsGroup()) {
      TdffTreeBody* child = ChildOf(entry);
      uint64_t size = 0;
      rc = child->StoredSize(&size, depth + 1);
      if (rc != TDFF_OK) return rc;
      if (size == 0) return TDFF_ERR_UNKNOWN;
      uint32_t offset = OffsetWord(entries_size + cursor);
      if ((rc = stream->Seek(dir + entries_size + cursor)) != TDFF_OK) return rc;
      if ((rc = child->SaveDirectory(stream, depth + 1)) != TDFF_OK) return rc;
      if ((rc = stream->Seek(value_word)) != TDFF_OK) return rc;
      if ((rc = stream->WriteWord(offset)) != TDFF_OK) return rc;
      cursor += size;
    } else if (entry->IsHeap()) {
      void* block = nullptr;
      entry->GetChild(&block);
      uint32_t offset = OffsetWord(entries_size + cursor);
      if ((rc = stream->Seek(dir + entries_size + cursor)) != TDFF_OK) return rc;
      if ((rc = stream->WriteValue(block, entry->GetType(), entry->GetCount())) != TDFF_OK) return rc;
      if ((rc = stream->Seek(value_word)) != TDFF_OK) return rc;
      if ((rc = stream->WriteWord(offset)) != TDFF_OK) return rc;
      cursor += ValueByteSize(entry, 0);
    } else {
      uint32_t count = entry->GetCount();
      if (count == 0) {
        rc = stream->WriteWord(0);
      } else {
        // Only the value's own bytes are written; the rest of the field
        // keeps what the target held.
        uint8_t value[4] = {0, 0, 0, 0};
        rc = entry->GetData(value, count);
        if (rc == TDFF_OK) rc = stream->WriteValue(value, entry->GetType(), count);
        if (rc == TDFF_OK) rc = stream->Seek(value_word + 4);
      }
      if (rc != TDFF_OK) return rc;
    }
  }
  return stream->Seek(dir + entries_size + cursor);
}

int TdffTreeBody::StoredSize(uint64_t* size, int32_t depth) const {
  if (depth > kTdffMaxDepth) return TDFF_ERR_PARAM;
  uint64_t total = static_cast<uint64_t>(kTdffEntrySize) * entries_.size() + kTdffCountSize;
  for (const auto& entry : entries_) {
    if (!entry) return TDFF_ERR_PARAM;
    if (entry->IsGroup()) {
      uint64_t child = 0;
      int rc = static_cast<const TdffGroupEntry*>(entry.get())->Child()->StoredSize(&child, depth + 1);
      if (rc != TDFF_OK) return rc;
      total += child;
    } else if (entry->IsHeap()) {
      total += ValueByteSize(entry.get(), 0);
    }
    // A document image must stay addressable by 32-bit offsets.
    if (total > UINT32_MAX - kTdffHeaderSize) return TDFF_ERR_ALLOC_MEM;
  }
  *size = total;
  return TDFF_OK;
}

int TdffTreeBody::GetStoredSize(uint32_t* size) {
  return TdffGuard([&]() -> int {
    if (!size) return TDFF_ERR_PARAM;
    uint64_t total = 0;
    int rc = StoredSize(&total, 0);
    if (rc == TDFF_OK) *size = static_cast<uint32_t>(total);
    return rc;
  });
}

// ---- queries --------------------------------------------------------------

// Moves *tree into the group named by the tag at **path and advances *path.
int TdffTreeBody::Descend(const int32_t** path, TdffTreeBody** tree) {
  TdffEntry* entry = nullptr;
  int rc = (*tree)->FindTag(**path, &entry, nullptr);
  if (rc != TDFF_OK) return rc;
  if (!entry->IsGroup()) return TDFF_ERR_PARAM;
  *tree = ChildOf(entry);
  ++*path;
  return TDFF_OK;
}

int TdffTreeBody::FindEntry(const int32_t* path, TdffEntry** out, const TdffGroupHandle* start) {
  return TdffGuard([&]() -> int {
    if (!path || path[0] == kTdffPathEnd || !out) return TDFF_ERR_PARAM;
    TdffTreeBody* tree = TreeOfHandle(start, this);
    while (path[1] != kTdffPathEnd) {
      int rc = Descend(&path, &tree);
      if (rc != TDFF_OK) return rc;
    }
    return tree->FindTag(path[0], out, nullptr);
  });
}

// The tree a group path names: the start tree for {-1}, else the child of
// the group entry found by the path.
int TdffTreeBody::FindGroupTree(const int32_t* group_path, const TdffGroupHandle* start,
                                TdffTreeBody** tree) {
  TdffTreeBody* base = TreeOfHandle(start, this);
  if (group_path[0] == kTdffPathEnd) {
    *tree = base;
    return TDFF_OK;
  }
  TdffEntry* entry = nullptr;
  int rc = FindEntry(group_path, &entry, start);
  if (rc != TDFF_OK) return rc;
  if (!entry->IsGroup()) return TDFF_ERR_PARAM;
  *tree = ChildOf(entry);
  return TDFF_OK;
}

int TdffTreeBody::GetValue(const int32_t* path, int32_t* type, uint32_t* count, void* buffer,
                           uint32_t buffer_count, const TdffGroupHandle* start) {
  return TdffGuard([&]() -> int {
    if (!path || !type || !count) return TDFF_ERR_PARAM;
    *type = 0;
    *count = 0;
    TdffEntry* entry = nullptr;
    int rc = FindEntry(path, &entry, start);
    if (rc != TDFF_OK) return rc;
    *type = entry->GetType();
    *count = entry->GetCount();
    if (*count == 0) return TDFF_OK;
    if (buffer && buffer_count > 0) return entry->GetData(buffer, buffer_count);
    return TDFF_ERR_INSUFFICENT_BUFFER;
  });
}

int TdffTreeBody::GetEntryInfo(const int32_t* group_path, int32_t index, int32_t* tag,
                               int32_t* type, uint32_t* count, const TdffGroupHandle* start) {
  return TdffGuard([&]() -> int {
    if (!group_path || !tag) return TDFF_ERR_PARAM;
    TdffTreeBody* tree = nullptr;
    int rc = FindGroupTree(group_path, start, &tree);
    if (rc != TDFF_OK) return rc;
    TdffEntry* entry = nullptr;
    rc = tree->GetEntryAt(index, &entry);
    if (rc != TDFF_OK) return rc;
    *tag = entry->GetTag();
    if (type) *type = entry->GetType();
    if (count) *count = entry->GetCount();
    return TDFF_OK;
  });
}

int TdffTreeBody::GetEntryCount(const int32_t* group_path, uint32_t* count,
                                const TdffGroupHandle* start) {
  return TdffGuard([&]() -> int {
    if (!group_path || !count) return TDFF_ERR_PARAM;
    TdffTreeBody* tree = nullptr;
    int rc = FindGroupTree(group_path, start, &tree);
    if (rc == TDFF_OK) *count = tree->EntryCount();
    return rc;
  });
}

int TdffTreeBody::LocateGroup(const int32_t* path, TdffGroupHandle* out) {
  return TdffGuard([&]() -> int {
    if (!path || path[0] == kTdffPathEnd || !out) return TDFF_ERR_PARAM;
    TdffEntry* entry = nullptr;
    int rc = FindEntry(path, &entry, nullptr);
    if (rc != TDFF_OK) return rc;
    if (!entry->IsGroup()) return TDFF_ERR_PARAM;
    *out = reinterpret_cast<TdffGroupHandle>(ChildOf(entry));
    return TDFF_OK;
  });
}

// ---- edits ----------------------------------------------------------------

int TdffTreeBody::SetValue(const int32_t* path, int32_t type, uint32_t count, const void* data) {
  return TdffGuard([&]() -> int {
    if (!path || (count > 0 && !data)) return TDFF_ERR_PARAM;
    TdffEntry* entry = nullptr;
    int rc = FindTag(path[0], &entry, nullptr);
    const bool last = path[0] != kTdffPathEnd && path[1] == kTdffPathEnd;
    std::unique_ptr<TdffEntry> created;
    if (rc == TDFF_ERR_NOTSUPPORT) {
      created.reset(CreateTdffEntry(path[0], last ? type : TDFF_TYPE_GROUP));
      if (!created) return TDFF_ERR_UNKNOWN;
      entry = created.get();
    } else if (rc != TDFF_OK) {
      return rc;
    }
    if (last) {
      if (entry->GetType() != type) return TDFF_ERR_PARAM;
      rc = entry->SetData(data, count);
    } else {
      if (!entry->IsGroup()) return TDFF_ERR_PARAM;
      rc = ChildOf(entry)->SetValue(path + 1, type, count, data);
    }
    if (rc == TDFF_OK && created) entries_.push_back(std::move(created));
    return rc;
  });
}

int TdffTreeBody::PutEntry(const int32_t* group_path, TdffEntry* source) {
  return TdffGuard([&]() -> int {
    if (!group_path || !source) return TDFF_ERR_PARAM;
    if (group_path[0] != kTdffPathEnd) {
      TdffEntry* entry = nullptr;
      int rc = FindTag(group_path[0], &entry, nullptr);
      if (rc == TDFF_ERR_NOTSUPPORT) {
        // Groups made on the way stay, even when the put below fails.
        std::unique_ptr<TdffEntry> group(CreateTdffEntry(group_path[0], TDFF_TYPE_GROUP));
        if (!group) return TDFF_ERR_ALLOC_MEM;
        entry = group.get();
        entries_.push_back(std::move(group));
      } else if (rc != TDFF_OK) {
        return rc;
      }
      if (!entry->IsGroup()) return TDFF_ERR_PARAM;
      return ChildOf(entry)->PutEntry(group_path + 1, source);
    }

    const int32_t tag = source->GetTag();
    const int32_t type = source->GetType();
    const uint32_t count = source->GetCount();
    TdffEntry* target = nullptr;
    int rc = FindTag(tag, &target, nullptr);
    if (rc != TDFF_OK && rc != TDFF_ERR_NOTSUPPORT) return rc;
    // An entry keeps its class when it takes another's value: only a value
    // of the same shape fits it.
    if (target && (target->IsGroup() != source->IsGroup() ||
                   target->ElementSize() != TdffElementSize(type)))
      return TDFF_ERR_PARAM;

    uint64_t bytes = static_cast<uint64_t>(TdffElementSize(type)) * count;
    if (bytes > UINT32_MAX) return TDFF_ERR_ALLOC_MEM;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[bytes > 0 ? bytes : 1]());
    if (!block) return TDFF_ERR_ALLOC_MEM;
    rc = source->GetData(block.get(), count);
    if (rc != TDFF_OK) return rc;
    if (target) return target->SetData(block.get(), count);

    std::unique_ptr<TdffEntry> created(CreateTdffEntry(tag, type));
    if (!created) return TDFF_ERR_ALLOC_MEM;
    rc = created->SetData(block.get(), count);
    if (rc == TDFF_OK) entries_.push_back(std::move(created));
    return rc;
  });
}

int TdffTreeBody::RemoveEntry(const int32_t* path) {
  return TdffGuard([&]() -> int {
    if (!path || path[0] == kTdffPathEnd) return TDFF_ERR_PARAM;
    TdffTreeBody* tree = this;
    while (path[1] != kTdffPathEnd) {
      int rc = Descend(&path, &tree);
      if (rc != TDFF_OK) return rc;
    }
    TdffEntry* entry = nullptr;
    uint32_t index = 0;
    int rc = tree->FindTag(path[0], &entry, &index);
    if (rc != TDFF_OK) return rc;
    tree->entries_.erase(tree->entries_.begin() + index);
    return TDFF_OK;
  });
}

int TdffTreeBody::MoveEntry(const int32_t* group_path, int32_t from, int32_t to) {
  return TdffGuard([&]() -> int {
    if (!group_path) return TDFF_ERR_PARAM;
    TdffTreeBody* tree = nullptr;
    int rc = FindGroupTree(group_path, nullptr, &tree);
    if (rc != TDFF_OK) return rc;
    auto& list = tree->entries_;
    if (static_cast<uint32_t>(to) >= list.size()) return TDFF_ERR_PARAM;
    if (static_cast<uint32_t>(from) >= list.size()) return TDFF_ERR_UNKNOWN;
    std::unique_ptr<TdffEntry> moving = std::move(list[from]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, std::move(moving));
    return TDFF_OK;
  });
}

int TdffTreeBody::SortEntries(const int32_t* group_path, int32_t descending) {
  return TdffGuard([&]() -> int {
    if (!group_path) return TDFF_ERR_PARAM;
    TdffTreeBody* tree = nullptr;
    int rc = FindGroupTree(group_path, nullptr, &tree);
    if (rc != TDFF_OK) return rc;
    for (const auto& e : tree->entries_)
      if (!e) return TDFF_ERR_UNKNOWN;
    auto by_tag = [descending](const std::unique_ptr<TdffEntry>& a, const std::unique_ptr<TdffEntry>& b) {
      return descending ? a->GetTag() > b->GetTag() : a->GetTag() < b->GetTag();
    };
    std::stable_sort(tree->entries_.begin(), tree->entries_.end(), by_tag);
    return TDFF_OK;
  });
}
