// Parameter-information and override records built from the raw entries of
// their groups and written into a caller's buffer: the records first, then
// the variable data (ranges, allowed values, count ranges, default, name) in
// the order the entries stand in each group. Every data block starts at an
// 8-byte boundary of the buffer so that no value behind the pointer-holding
// records is read unaligned.
#include <climits>
#include <cstring>

#include "core/pmi/pmi_layout.h"
#include "core/pmi/resource_document.h"

namespace {

using namespace pmi_tag;

// Rounds up to the next multiple of 8: 13 becomes 16, and 16 stays 16.
constexpr uint64_t Align8(uint64_t n) { return (n + 7) & ~static_cast<uint64_t>(7); }

// The fields of one group, with pointers to the entries that carry data.
struct Fields {
  int32_t type = 0;
  int32_t access = 0;
  int32_t check_kind = 0;
  int32_t count_check_kind = 0;
  int32_t allow_empty = 0;
  // Reported as the public id when the group has no such field.
  int32_t public_id = -9999;
  // These flags tell an absent field from one that is present with the value 0.
  bool has_check_kind = false;
  bool has_count_check_kind = false;
  // The pointers refer to elements of the caller's entry vector, which must not change until
  // packing is done. Their addresses also serve as identity when the blocks are picked out.
  const TdffRawEntry* ranges = nullptr;
  const TdffRawEntry* allowed = nullptr;
  const TdffRawEntry* count_ranges = nullptr;
  const TdffRawEntry* default_values = nullptr;
  const TdffRawEntry* name = nullptr;
};

// An empty entry passes whatever its type, since it has no item that could be misread.
bool IsInts(const TdffRawEntry& e) { return e.GetCount() == 0 || TdffElementSize(e.GetType()) == 4; }

// Takes the first item and ignores any further ones; an empty entry or one with items of another
// size is an error.
int FirstItem(const TdffRawEntry& e, int32_t* out) {
  if (TdffElementSize(e.GetType()) != 4 || e.GetCount() < 1) return TDFF_ERR_FILE;
  std::memcpy(out, e.GetData(), sizeof(int32_t));
  return TDFF_OK;
}

// Reads the fields of a parameter group (`override_group` false) or of an
// override group. Fields whose value has the wrong form fail as TDFF_ERR_FILE.
int ParseFields(const std::vector<TdffRawEntry>& entries, bool override_group, bool strict,
                Fields* f) {
  // If a tag occurs twice, the later entry replaces the earlier one, which then gets no block in
  // the buffer either.
  for (const TdffRawEntry& e : entries) {
    int rc = TDFF_OK;
    switch (e.GetTag()) {
      case kFieldType:
        // Override groups skip type, access, public id and name, so even malformed fields of these
        // kinds do not fail there.
        if (!override_group) rc = FirstItem(e, &f->type);
        break;
      case kFieldAccess:
        if (!override_group) rc = FirstItem(e, &f->access);
        break;
      case kFieldPublicId:
        if (!override_group) rc = FirstItem(e, &f->public_id);
        break;
      case kFieldName:
        if (override_group) break;
        if (e.GetType() != TDFF_TYPE_TEXT) return TDFF_ERR_FILE;
        f->name = &e;
        break;
      case kFieldCheckKind:
        rc = FirstItem(e, &f->check_kind);
        f->has_check_kind = true;
        break;
      case kFieldCountCheckKind:
        rc = FirstItem(e, &f->count_check_kind);
        f->has_count_check_kind = true;
        break;
      case kFieldAllowEmpty:
        rc = FirstItem(e, &f->allow_empty);
        break;
      case kFieldRanges:
      case kFieldCountRanges:
        // Ranges are pairs of integers, so 6 items make 3 ranges. Outside strict mode an odd count
        // is accepted: 5 items are copied whole but reported as 2 ranges.
        if (!IsInts(e) || (strict && e.GetCount() % 2 != 0)) return TDFF_ERR_FILE;
        (e.GetTag() == kFieldRanges ? f->ranges : f->count_ranges) = &e;
        break;
      case kFieldAllowed:
        if (!IsInts(e)) return TDFF_ERR_FILE;
        f->allowed = &e;
        break;
      case kFieldDefault: {
        uint32_t size = TdffElementSize(e.GetType());
        bool bytes = e.GetType() == TDFF_TYPE_8BIT_A || e.GetType() == TDFF_TYPE_8BIT_B ||
                     e.GetType() == TDFF_TYPE_TEXT;
        // A default may hold four-byte items or one of the three byte types; an empty one may have
        // any type.
        if (e.GetCount() > 0 && size != 4 && !bytes) return TDFF_ERR_FILE;
        f->default_values = &e;
        break;
      }
      default:
        break;
    }
    if (rc != TDFF_OK) return rc;
  }
  if (!override_group) {
    // In strict mode a parameter group must state its check kind, even if that is 0.
    if (strict && !f->has_check_kind) return TDFF_ERR_NOTSUPPORT;
    // Without a count check an array accepts empty values, a scalar does not.
    if (!f->has_count_check_kind) {
      // This also replaces an allow-empty field the group may carry: without a count check, only
      // the sign of the type decides, negative meaning an array.
      f->count_check_kind = 0;
      f->allow_empty = f->type < 0 ? 1 : 0;
    }
  }
  return TDFF_OK;
}

// Bytes a data entry occupies in the buffer; a name gets a NUL of its own.
uint64_t BlockBytes(const TdffRawEntry& e, const Fields& f) {
  return e.GetByteSize() + (&e == f.name ? 1 : 0);
}

// Compares addresses, not tags, so an entry replaced by a later one with the same tag is not a
// block.
bool IsBlock(const TdffRawEntry& e, const Fields& f) {
  return &e == f.ranges || &e == f.allowed || &e == f.count_ranges || &e == f.default_values ||
         &e == f.name;
}

int32_t Items(const TdffRawEntry* e) { return e ? static_cast<int32_t>(e->GetCount()) : 0; }

// Works in two passes over the same entries: the first parses and measures, the second copies.
// Both must visit the blocks in the same order and with the same alignment, or the second would
// write past the measured size. On entry *size is the buffer's capacity; on success, or when the
// buffer is too small, it becomes the size needed.
template <typename Record, typename Fill>
int Pack(const std::vector<ParamGroupEntries>& groups, bool override_group, bool strict,
         void* buffer, int32_t* size, Fill fill) {
  if (!size) return TDFF_ERR_PARAM;
  static_assert(sizeof(Record) % 8 == 0, "records keep the data blocks aligned");
  std::vector<Fields> fields(groups.size());
  uint64_t needed = static_cast<uint64_t>(groups.size()) * sizeof(Record);
  for (size_t i = 0; i < groups.size(); ++i) {
    int rc = ParseFields(*groups[i].entries, override_group, strict, &fields[i]);
    if (rc != TDFF_OK) return rc;
    // With records ending at 96, a range block of 8 bytes reaches 104 and a 5-letter name with its
    // NUL 110; a following block would start at 112.
    for (const TdffRawEntry& e : *groups[i].entries)
      if (IsBlock(e, fields[i])) needed = Align8(needed) + BlockBytes(e, fields[i]);
    if (needed > static_cast<uint64_t>(INT32_MAX)) return TDFF_ERR_ALLOC_MEM;
  }
  needed = Align8(needed);
  // No records: nothing to fill, as an empty value needs no buffer.
  if (needed == 0) {
    *size = 0;
    return TDFF_OK;
  }
  // A caller can pass a null buffer to learn the size, allocate it and call again. Nothing has
  // been written to the buffer at this point.
  if (!buffer || *size < 0 || static_cast<uint64_t>(*size) < needed) {
    *size = static_cast<int32_t>(needed);
    return TDFF_ERR_INSUFFICENT_BUFFER;
  }
  *size = static_cast<int32_t>(needed);

  auto* base = static_cast<uint8_t*>(buffer);
  uint64_t offset = static_cast<uint64_t>(groups.size()) * sizeof(Record);
  for (size_t i = 0; i < groups.size(); ++i) {
    const Fields& f = fields[i];
    const void* ranges = nullptr;
    const void* allowed = nullptr;
    const void* count_ranges = nullptr;
    const void* default_values = nullptr;
    const char* name = nullptr;
    for (const TdffRawEntry& e : *groups[i].entries) {
      if (!IsBlock(e, f)) continue;
      // The alignment is relative to the buffer's start, so blocks are aligned in memory only if
      // the caller's buffer itself begins at an 8-byte boundary.
      offset = Align8(offset);
      uint8_t* block = base + offset;
      if (e.GetByteSize() > 0) std::memcpy(block, e.GetData(), e.GetByteSize());
      if (&e == f.name) block[e.GetByteSize()] = '\0';
      offset += BlockBytes(e, f);
      // An empty entry still gets a non-null pointer here, so readers must go by the count in the
      // record and not by the pointer.
      if (&e == f.ranges) ranges = block;
      if (&e == f.allowed) allowed = block;
      if (&e == f.count_ranges) count_ranges = block;
      if (&e == f.default_values) default_values = block;
      if (&e == f.name) name = reinterpret_cast<const char*>(block);
    }
    Record record;
    // Clears the padding as well, so that no indeterminate bytes are copied into the caller's
    // buffer.
    std::memset(&record, 0, sizeof(record));
    fill(groups[i].id, f, static_cast<const int32_t*>(ranges), static_cast<const int32_t*>(allowed),
         static_cast<const int32_t*>(count_ranges), default_values, name, &record);
    // The record holds absolute pointers into this same buffer; moving or copying the buffer
    // elsewhere leaves them pointing at the old place.
    std::memcpy(base + i * sizeof(Record), &record, sizeof(Record));
  }
  return TDFF_OK;
}

}  // namespace

// Writes one record per group, in the order of the groups, each with the full description of a
// parameter.
int PackParamIdInfo(const std::vector<ParamGroupEntries>& groups, bool strict, void* buffer,
                    int32_t* size) {
  return Pack<PARAM_ID_INFO>(
      groups, false, strict, buffer, size,
      [](int32_t id, const Fields& f, const int32_t* ranges, const int32_t* allowed,
         const int32_t* count_ranges, const void* default_values, const char* name,
         PARAM_ID_INFO* r) {
        r->internal_id = id;
        r->public_id = f.public_id;
        r->type = f.type;
        r->access = f.access;
        r->check_kind = f.check_kind;
        r->ranges = ranges;
        r->range_count = Items(f.ranges) / 2;
        r->allowed_values = allowed;
        r->allowed_count = Items(f.allowed);
        r->count_check_kind = f.count_check_kind;
        r->count_ranges = count_ranges;
        r->count_range_count = Items(f.count_ranges) / 2;
        r->allow_empty = f.allow_empty;
        r->name = name;
        r->default_count = Items(f.default_values);
        r->default_values = default_values;
        // The item size tells a reader how to step through the untyped default: 4 for integers, 0
        // when there is no default entry.
        r->default_item_size =
            f.default_values ? static_cast<int32_t>(TdffElementSize(f.default_values->GetType())) : 0;
      });
}

// Packs override groups, without the strict checks. Parsing has skipped the descriptive fields, so
// the name argument is unused here.
int PackPmParamInfo(const std::vector<ParamGroupEntries>& groups, void* buffer, int32_t* size) {
  return Pack<PM_PARAM_INFO>(
      groups, true, false, buffer, size,
      [](int32_t id, const Fields& f, const int32_t* ranges, const int32_t* allowed,
         const int32_t* count_ranges, const void* default_values, const char*, PM_PARAM_INFO* r) {
        r->internal_id = id;
        // Derived from the kind, not from the field's presence: an override that states kind 0
        // looks the same as one that states none, while its ranges are still passed on.
        r->has_checks = f.check_kind != 0;
        r->check_kind = f.check_kind;
        r->ranges = ranges;
        r->range_count = Items(f.ranges) / 2;
        r->allowed_values = allowed;
        r->allowed_count = Items(f.allowed);
        r->has_count_check = f.count_check_kind != 0;
        r->count_check_kind = f.count_check_kind;
        r->count_ranges = count_ranges;
        r->count_range_count = Items(f.count_ranges) / 2;
        r->allow_empty = f.allow_empty;
        r->default_count = Items(f.default_values);
        r->has_default = r->default_count > 0;
        r->default_values = default_values;
        r->default_item_size =
            f.default_values ? static_cast<int32_t>(TdffElementSize(f.default_values->GetType())) : 0;
      });
}
