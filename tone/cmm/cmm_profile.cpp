/*
 * Turns a stream of big-endian profile bytes into a CMM_PROFILE and answers questions about it.
 * Opening checks the magic, converts the header and reads the tag directory twice: the plain
 * directory serves the walk and the seek, while the tag table serves lookups and loads a tag's
 * bytes on demand under a reference count. CmmFindTag goes through CmmReadTag, which bounds the
 * size, copies the raw bytes out of the table and decodes them in two passes. Header queries read
 * the stream again, and they share its one position with tag loading, so a position set by a seek
 * does not survive them.
 */
#include "tone/cmm/cmm_profile.h"

#include <cstring>

#include "common/byte_reader.h"
#include "tone/cmm/cmm_tag_types.h"

namespace {

// A signature as the number whose big-endian bytes are its characters.
uint32_t SignatureNumber(const char s[4]) { return ByteReader(s, 4).Be32At(0); }

// Takes the same header in two forms: f supplies the fields already split out, and raw supplies
// the ones f holds in pieces. The flags, for instance, are 16 single bits and a 16-bit rest in f,
// so the whole 32-bit number is taken from byte 44 of raw.
void HeaderToHost(const CMM_HEADER_FIELDS& f, const uint8_t* raw, CMM_PROFILE_HEADER* out) {
  std::memset(out, 0, sizeof(*out));
  ByteReader header(raw, kCmmHeaderSize);
  out->size = f.size;
  out->cmm_type = SignatureNumber(f.cmm_type);
  header.Seek(8);
  header.Read(out->version, 4);
  out->device_class = SignatureNumber(f.device_class);
  out->color_space = SignatureNumber(f.color_space);
  out->connection_space = SignatureNumber(f.connection_space);
  std::memcpy(out->date, f.date, sizeof(out->date));
  out->magic = SignatureNumber(f.magic);
  out->platform = SignatureNumber(f.platform);
  out->flags = header.Be32At(44);
  out->manufacturer = SignatureNumber(f.manufacturer);
  out->model = SignatureNumber(f.model);
  std::memcpy(out->attributes, f.attributes, 8);
  out->intent = header.Be32At(64);
  std::memcpy(out->illuminant, f.illuminant, sizeof(out->illuminant));
  out->creator = SignatureNumber(f.creator);
  std::memcpy(out->profile_id, f.profile_id, 16);
  std::memcpy(out->reserved, f.reserved_100, 28);
}

int32_t HostTagCount(const CMM_PROFILE* profile) { return profile->directory.count; }

struct CodeRow {
  const char* signature;
  int32_t code;
};

// Rows are compared as four exact bytes, so letter case and trailing blanks count. Several
// three-channel spaces share code 7, so a code does not lead back to one signature. From 8 on, the
// code is the channel count plus 4, which CmmColorChannels relies on.
const CodeRow kColorCodes[] = {
    {"RGB ", 1},  {"GRAY", 2},  {"Lab ", 3},  {"CMYK", 4},  {"XYZ ", 5},  {"2CLR", 6},  {"Luv ", 7},
    {"YCbr", 7},  {"Yxy ", 7},  {"HSV ", 7},  {"HLS ", 7},  {"CMY ", 7},  {"3CLR", 7},  {"4CLR", 8},
    {"5CLR", 9},  {"6CLR", 10}, {"7CLR", 11}, {"8CLR", 12}, {"9CLR", 13}, {"ACLR", 14}, {"BCLR", 15},
    {"CCLR", 16}, {"DCLR", 17}, {"ECLR", 18}, {"FCLR", 19},
};

// The position in this list is the CMM_CLASS_* number that CmmDeviceClassOf returns, so the order
// must follow that enum.
const char* const kClasses[7] = {"scnr", "mntr", "prtr", "link", "spac", "abst", "nmcl"};

// The list has no end mark: n must match its length, and each text must hold at least four
// characters.
bool InList(const char sig[4], const char* const* list, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (std::memcmp(sig, list[i], 4) == 0) return true;
  return false;
}

int32_t ReadHeader(CMM_PROFILE* profile, CMM_HEADER_FIELDS* h) {
  return CMM_NormalizeStatus(CmmProfileGetHeader(profile, h));
}

// One step of the directory walk from profile->walk.
int32_t WalkStep(CMM_PROFILE* profile, uint32_t* signature, uint32_t* size) {
  const CMM_TAG_DIRECTORY& dir = profile->directory;
  // At the end, signature, size and walk stay as they are, so further steps keep returning 1 until
  // WalkFirst puts walk back to 0.
  if (profile->walk < 0 || profile->walk >= dir.count) return 1;
  const CMM_TAG_DIRECTORY_ENTRY& e = dir.entries[profile->walk++];
  *signature = SignatureNumber(e.signature);
  *size = e.size;
  return 0;
}

int32_t WalkFirst(CMM_PROFILE* profile, uint32_t* signature, uint32_t* size) {
  profile->walk = 0;
  return WalkStep(profile, signature, size);
}

int32_t SeekToTag(CMM_PROFILE* profile, const char signature[4]) {
  const CMM_TAG_DIRECTORY& dir = profile->directory;
  for (int32_t i = 0; i < dir.count; ++i) {
    const CMM_TAG_DIRECTORY_ENTRY& e = dir.entries[i];
    // The first entry of the name decides: if its bounds fail, a later entry with the same
    // signature is not tried.
    if (std::memcmp(e.signature, signature, 4) != 0) continue;
    const int64_t length = profile->stream->length(profile->stream);
    // The offset is tested before the subtraction, so length - e.offset cannot fall below zero. In
    // a 1000-byte stream an entry at offset 900 passes the stream test with size 100 and fails it
    // with size 101.
    if (e.size > profile->header.size || length < 0 || e.offset > length || e.size > length - e.offset) return 1;
    return profile->stream->seek(profile->stream, e.offset, CMM_SEEK_START) == 0 ? 0 : 1;
  }
  return 1;
}

// Reads the directory at offset 128. A count whose entries cannot all lie in
// the stream fails before anything is allocated.
int32_t ReadDirectory(CMM_STREAM* stream, int64_t length, CMM_TAG_DIRECTORY* out) {
  uint8_t word[4];
  if (CmmStreamReadExact(stream, kCmmHeaderSize, word, 4) != 0) return -1;
  const uint32_t count = ByteReader(word, 4).Be32At(0);
  // Entries begin after the header and the 4-byte count. A 200-byte stream leaves 68 bytes, which
  // is room for 5 entries of 12 bytes, so a count of 6 is refused.
  const int64_t room = (length - kCmmHeaderSize - 4) / kCmmTagEntrySize;
  if (count > 0x7FFFFFFFu || static_cast<int64_t>(count) > room) return -1;
  out->count = 0;
  out->entries = nullptr;
  // An empty directory is a success with null entries; the loops over count then do nothing, and
  // CmmFree accepts the null.
  if (count == 0) return 0;
  auto* raw = static_cast<uint8_t*>(CmmAlloc(count, kCmmTagEntrySize));
  auto* entries = static_cast<CMM_TAG_DIRECTORY_ENTRY*>(CmmAlloc(count, sizeof(CMM_TAG_DIRECTORY_ENTRY)));
  // One allocation may have succeeded where the other failed, so both pointers are freed; the null
  // one is ignored.
  if (!raw || !entries ||
      CmmStreamReadExact(stream, kCmmHeaderSize + 4, raw, int64_t{count} * kCmmTagEntrySize) != 0) {
    CmmFree(raw);
    CmmFree(entries);
    return -1;
  }
  ByteReader table(raw, int64_t{count} * kCmmTagEntrySize);
  for (uint32_t i = 0; i < count; ++i) {
    table.Read(entries[i].signature, 4);
    entries[i].offset = table.Be32();
    entries[i].size = table.Be32();
  }
  CmmFree(raw);
  out->count = static_cast<int32_t>(count);
  out->entries = entries;
  return 0;
}

// Reads the directory into a temporary of its own and fills *table after the last step that can
// fail. On failure the table stays as it came in, which for a freshly zeroed profile means null
// entries that FreeTagTable skips.
int32_t BuildTagTable(CMM_STREAM* stream, int64_t length, CMM_TAG_TABLE* table) {
  CMM_TAG_DIRECTORY dir{};
  if (ReadDirectory(stream, length, &dir) != 0) return -1;
  const int32_t capacity = dir.count + 5;
  auto* entries = static_cast<CMM_TAG_ENTRY*>(CmmAllocZeroed(capacity, sizeof(CMM_TAG_ENTRY)));
  if (!entries) {
    CmmFree(dir.entries);
    return -1;
  }
  for (int32_t i = 0; i < dir.count; ++i) {
    CMM_TAG_ENTRY& e = entries[i];
    std::memcpy(e.signature, dir.entries[i].signature, 4);
    e.size = dir.entries[i].size;
    e.data = nullptr;
    e.offset = dir.entries[i].offset;  // the profile is read from base 0
    e.external = 0;
    // Each entry points back at its table, so the table must stay at this address while the
    // entries live. It does inside a CMM_PROFILE, which is allocated once and handled by pointer.
    e.table = table;
    e.references = 0;
  }
  CmmFree(dir.entries);
  table->stream = stream;
  table->count = dir.count;
  table->entries = entries;
  table->capacity = capacity;
  table->length = length;
  return 0;
}

// Frees loaded blocks whatever their reference counts say, so entries obtained from CmmTagTableGet
// must not be used after the profile is closed. External bytes are left to their owner.
void FreeTagTable(CMM_TAG_TABLE* table) {
  if (!table->entries) return;
  for (int32_t i = 0; i < table->count; ++i) {
    CMM_TAG_ENTRY& e = table->entries[i];
    if (e.data && !e.external) CmmFreeBlock(e.data);
    e.data = nullptr;
  }
  CmmFree(table->entries);
  table->entries = nullptr;
  table->count = 0;
}

}  // namespace

int32_t CmmStreamReadExact(CMM_STREAM* stream, int64_t offset, void* buffer, int64_t n) {
  auto* out = static_cast<uint8_t*>(buffer);
  while (n > 0) {
    // Seeking before every read makes the result independent of where the stream stood, and lets a
    // short read continue at the advanced offset.
    if (stream->seek(stream, offset, CMM_SEEK_START) != 0) return -1;
    int64_t got = stream->read(stream, out, n);
    // A read of 0 bytes counts as failure too; otherwise a stream that ends early would keep this
    // loop running forever.
    if (got <= 0) return -1;
    offset += got;
    out += got;
    n -= got;
  }
  return 0;
}

// Unpacks the 128 bytes strictly in file order, so the sequence of reads is the layout: dropping
// or resizing one shifts every field after it. The magic, for example, is reached after 36 bytes,
// the same offset CmmProfileOpen probes.
int32_t CmmReadHeader(CMM_STREAM* stream, int64_t base, CMM_HEADER_FIELDS* out) {
  uint8_t raw[kCmmHeaderSize];
  if (CmmStreamReadExact(stream, base, raw, kCmmHeaderSize) != 0) return -1;
  std::memset(out, 0, sizeof(*out));
  ByteReader r(raw, kCmmHeaderSize);
  out->size = r.Be32();
  r.Read(out->cmm_type, 4);
  // Each version byte holds two 4-bit digits: bytes 0x04 0x20 give major 4, minor 2 and fix 0.
  const uint8_t major = r.U8(), minor = r.U8();
  out->major_high = major >> 4;
  out->major = major & 0xF;
  out->minor = minor >> 4;
  out->fix = minor & 0xF;
  r.Read(out->reserved_10, 2);
  r.Read(out->device_class, 4);
  r.Read(out->color_space, 4);
  r.Read(out->connection_space, 4);
  for (uint16_t& v : out->date) v = r.Be16();
  r.Read(out->magic, 4);
  r.Read(out->platform, 4);
  const uint8_t flags_low = r.U8(), flags_next = r.U8();
  // Index 0 is the lowest bit of its byte: a byte 44 of 0x02 sets flag_bits[1] alone.
  for (int i = 0; i < 8; ++i) out->flag_bits[i] = (flags_low >> i) & 1;
  for (int i = 0; i < 8; ++i) out->flag_bits[8 + i] = (flags_next >> i) & 1;
  out->flags_high = r.Be16();
  r.Read(out->manufacturer, 4);
  r.Read(out->model, 4);
  r.Read(out->attributes, 8);
  r.Read(out->intent, 4);
  for (uint16_t& v : out->illuminant) v = r.Be16();
  r.Read(out->creator, 4);
  r.Read(out->profile_id, 16);
  r.Read(out->reserved_100, 28);
  return r.ok() ? 0 : -1;
}

// On success the caller owns *out and ends it with CmmProfileClose; on failure *out is null and
// nothing stays open. The magic is probed before the profile is allocated, so data that is no
// profile is turned away early.
int32_t CmmProfileOpen(const CMM_PROFILE_SOURCE* source, CMM_PROFILE** out) {
  if (out) *out = nullptr;
  if (!source || !out) return CMM_ERR_ARGUMENT;
  CMM_STREAM* stream = CmmStreamOpen(source, 1, 0);
  if (!stream) return CMM_ERR_STREAM;
  char magic[4];
  if (CmmStreamReadExact(stream, 36, magic, 4) != 0 || std::memcmp(magic, "acsp", 4) != 0) {
    CmmStreamClose(stream);
    return CMM_ERR_PROFILE;
  }
  auto* profile = static_cast<CMM_PROFILE*>(CmmAllocZeroed(1, sizeof(CMM_PROFILE)));
  if (!profile) {
    CmmStreamClose(stream);
    return CMM_ERR_MEMORY;
  }
  profile->source = *source;
  // From here the profile owns the stream, so later failures go through CmmProfileClose instead of
  // closing the stream directly. That works on a half-built profile because its memory was zeroed
  // and null tables are skipped.
  profile->stream = stream;
  uint8_t raw[kCmmHeaderSize];
  CMM_HEADER_FIELDS fields;
  // The header is read both as fields and as raw bytes because HeaderToHost needs the two forms.
  if (CmmReadHeader(stream, 0, &fields) != 0 || std::memcmp(fields.magic, "acsp", 4) != 0 ||
      CmmStreamReadExact(stream, 0, raw, kCmmHeaderSize) != 0) {
    CmmProfileClose(profile);
    return CMM_ERR_PROFILE;
  }
  HeaderToHost(fields, raw, &profile->header);
  const int64_t length = stream->length(stream);
  // The directory is read twice: once as the directory, once into the table.
  if (length < 0 || ReadDirectory(stream, length, &profile->directory) != 0 ||
      BuildTagTable(stream, length, &profile->tags) != 0) {
    CmmProfileClose(profile);
    return CMM_ERR_STREAM;
  }
  profile->tag_count = HostTagCount;
  profile->first_tag = WalkFirst;
  profile->next_tag = WalkStep;
  profile->seek_tag = SeekToTag;
  // The check looks at profile->header, so it has to come after HeaderToHost. Named-colour
  // profiles end here, although CmmDeviceClassOf has a number for them.
  if (CmmProfileCheckClass(profile) != 0) {
    CmmProfileClose(profile);
    return CMM_ERR_UNSUPPORTED;
  }
  *out = profile;
  return CMM_OK;
}

// The profile block goes last, since the table, the directory and the stream are all reached
// through it.
int32_t CmmProfileClose(CMM_PROFILE* profile) {
  if (!profile) return CMM_ERR_ARGUMENT;
  FreeTagTable(&profile->tags);
  CmmFree(profile->directory.entries);
  CmmStreamClose(profile->stream);
  CmmFree(profile);
  return CMM_OK;
}

int32_t CmmProfileCheckClass(const CMM_PROFILE* profile) {
  if (!profile) return CMM_ERR_ARGUMENT;
  return profile->header.device_class == 0x6E6D636Cu ? CMM_ERR_UNSUPPORTED : CMM_OK;
}

// Reads the stream anew instead of using profile->header, and so moves it away from where
// CmmProfileSeekTag left it.
int32_t CmmProfileGetHeader(const CMM_PROFILE* profile, CMM_HEADER_FIELDS* out) {
  if (!profile || !out) return CMM_ERR_ARGUMENT;
  // The stream was read in full at opening; a failure now means it changed.
  return CmmReadHeader(profile->stream, 0, out) == 0 ? CMM_OK : CMM_ERR_STREAM;
}

int32_t CmmProfileTagCount(const CMM_PROFILE* profile, int32_t* out) {
  if (!profile || !out) return CMM_ERR_ARGUMENT;
  *out = profile->tag_count(profile);
  return CMM_OK;
}

int32_t CmmProfileGetTagInfo(const CMM_PROFILE* profile, int32_t index, CMM_TAG_INFO* out) {
  if (!profile || !out || index < 0 || index >= profile->tags.count) return CMM_ERR_ARGUMENT;
  const CMM_TAG_ENTRY& e = profile->tags.entries[index];
  std::memcpy(out->signature, e.signature, 4);
  out->zero = 0;
  // A stored size above 0x7FFFFFFF turns negative here; CmmProfileTagBytes and CmmProfileCopyTag
  // both refuse sizes of 0 or less.
  out->size = static_cast<int32_t>(e.size);
  out->offset = static_cast<uint32_t>(e.offset);
  return CMM_OK;
}

int32_t CmmProfileFirstTag(CMM_PROFILE* profile, uint32_t* signature, uint32_t* size) {
  if (!profile || !signature || !size) return CMM_ERR_ARGUMENT;
  return profile->first_tag(profile, signature, size);
}

// Continues from profile->walk, which is 0 in a fresh profile, so a first call without
// CmmProfileFirstTag starts at entry 0. There is one walk per profile: two interleaved walks would
// disturb each other.
int32_t CmmProfileNextTag(CMM_PROFILE* profile, uint32_t* signature, uint32_t* size) {
  if (!profile || !signature || !size) return CMM_ERR_ARGUMENT;
  return profile->next_tag(profile, signature, size);
}

int32_t CmmProfileSeekTag(CMM_PROFILE* profile, const char signature[4]) {
  if (!profile || !signature) return CMM_ERR_ARGUMENT;
  return profile->seek_tag(profile, signature);
}

int32_t CmmProfileTagBytes(const CMM_PROFILE* profile, const CMM_TAG_INFO* info) {
  if (!profile || !info || info->size <= 0) return 0;
  for (int32_t i = 0; i < profile->tags.count; ++i) {
    const CMM_TAG_ENTRY& e = profile->tags.entries[i];
    if (std::memcmp(e.signature, info->signature, 4) != 0) continue;
    // The sum is formed in 64 bits, so a large offset plus a large size cannot wrap around and
    // look small.
    if (e.offset + int64_t{e.size} > profile->tags.length) return 0;
    // If info states 500 bytes and the first tag of the name has 200, the result is 200. The cast
    // holds because the tag's size is chosen only when it does not exceed info's positive int32.
    return info->size < static_cast<int64_t>(e.size) ? info->size : static_cast<int32_t>(e.size);
  }
  return 0;
}

// dst must have room for the smaller of info's size and the first matching tag's size, which
// CmmProfileTagBytes tells beforehand. The bytes come through the tag table, loaded from the
// stream if they are not there yet.
int32_t CmmProfileCopyTag(CMM_PROFILE* profile, const CMM_TAG_INFO* info, void* dst) {
  if (!profile || !info || !dst || info->size <= 0) return CMM_ERR_ARGUMENT;
  CMM_TAG_ENTRY* entry = CmmTagTableFind(&profile->tags, info->signature);
  if (!entry) return CMM_ERR_STREAM;
  int64_t n = info->size < static_cast<int64_t>(entry->size) ? info->size : entry->size;
  CmmCopy(dst, entry->data, n);
  // Must follow the copy: dropping the last reference frees entry->data.
  CmmTagTableRelease(entry);
  return CMM_OK;
}

// Meant to be called twice with the same bytes: once without out to learn the size, then with a
// buffer of that size. The header is read from the stream each time because the tag type functions
// take it along with the bytes.
int32_t CmmProfileDecodeTag(CMM_PROFILE* profile, int32_t length, const void* data, int32_t* size,
                            CMM_DECODED_TAG* out) {
  if (!profile || !data || !size || length <= 0 || (out && *size <= 0)) return CMM_ERR_ARGUMENT;
  CMM_HEADER_FIELDS header;
  if (CmmReadHeader(profile->stream, 0, &header) != 0) return CMM_ERR_UNSUPPORTED;
  const auto* bytes = static_cast<const uint8_t*>(data);
  const int32_t needed = CmmFindTagTypeSize(&header, bytes, length);
  if (!out) {
    *size = needed;
    return CMM_OK;
  }
  // A buffer smaller than its record would be written past its end.
  if (*size < needed) return CMM_ERR_ARGUMENT;
  CmmFindTagTypeDecode(&header, bytes, length, out);
  return CMM_OK;
}

// Loads the tag's bytes if they are not held yet and counts one reference. Each non-null result
// needs a matching CmmTagTableRelease. The entry belongs to the table and must not be freed by the
// caller.
CMM_TAG_ENTRY* CmmTagTableGet(CMM_TAG_TABLE* table, int32_t index) {
  if (!table || index < 0 || index >= table->count) return nullptr;
  CMM_TAG_ENTRY* e = &table->entries[index];
  if (!e->data && !e->external) {
    // Bytes beyond the stream would never arrive: refuse before allocating.
    if (e->size == 0 || e->offset + int64_t{e->size} > table->length) return nullptr;
    auto* block = static_cast<uint8_t*>(CmmLockBlock(CmmAllocBlock(e->size, 1)));
    if (!block) return nullptr;
    if (CmmStreamReadExact(table->stream, e->offset, block, e->size) != 0) {
      CmmUnlockBlock(block);
      CmmFreeBlock(block);
      return nullptr;
    }
    // Set only after a complete read, so a failed load leaves the entry empty and a later call can
    // try again.
    e->data = block;
  }
  ++e->references;
  return e;
}

CMM_TAG_ENTRY* CmmTagTableFind(CMM_TAG_TABLE* table, const char signature[4]) {
  if (!table) return nullptr;
  for (int32_t i = 0; i < table->count; ++i)
    if (std::memcmp(table->entries[i].signature, signature, 4) == 0) return CmmTagTableGet(table, i);
  return nullptr;
}

void CmmTagTableRelease(CMM_TAG_ENTRY* entry) {
  if (!entry) return;
  // The last release gives the block back but keeps the entry, so the next CmmTagTableGet reads
  // the bytes from the stream again.
  if (--entry->references <= 0 && !entry->external && entry->data) {
    CmmUnlockBlock(entry->data);
    CmmFreeBlock(entry->data);
    entry->data = nullptr;
    entry->references = 0;
  }
}

// ---- What a profile is and holds ----------------------------------------

const char* CmmTableTagName(int32_t intent, int32_t direction) {
  // Intents 0 and 2 have their own tags; every other value falls through to the \"1\" pair. Any
  // direction except CMM_DEVICE_TO_PCS names a B2A tag.
  if (intent == 0) return direction == CMM_DEVICE_TO_PCS ? "A2B0" : "B2A0";
  if (intent == 2) return direction == CMM_DEVICE_TO_PCS ? "A2B2" : "B2A2";
  return direction == CMM_DEVICE_TO_PCS ? "A2B1" : "B2A1";
}

int32_t CmmColorCode(const char signature[4]) {
  for (const CodeRow& row : kColorCodes)
    if (std::memcmp(row.signature, signature, 4) == 0) return row.code;
  return CMM_COLOR_NONE;
}

// Returns 0 for CMM_COLOR_NONE and for codes outside the table, so callers can take 0 as unknown.
// Code 9 (5CLR) gives 9 - 4 = 5 channels, and code 19 (FCLR) gives 15.
int32_t CmmColorChannels(int32_t code) {
  switch (code) {
    case 2: return 1;
    case 6: return 2;
    case 1:
    case 3:
    case 5:
    case 7: return 3;
    case 4:
    case 8: return 4;
    default: return code >= 9 && code <= 19 ? code - 4 : 0;
  }
}

// Gives 1 for equal, the reverse of memcmp, and reads four bytes from each side without looking
// for a terminator.
int32_t CmmCompareSignature(const char* a, const char* b) { return std::memcmp(a, b, 4) == 0 ? 1 : 0; }

int32_t CmmDeviceClassOf(const char signature[4]) {
  for (int32_t i = 0; i < 7; ++i)
    if (std::memcmp(signature, kClasses[i], 4) == 0) return i;
  return -1;
}

int32_t CmmCheckOpenedProfile(CMM_PROFILE* profile) {
  CMM_HEADER_FIELDS h;
  int32_t status = ReadHeader(profile, &h);
  if (status != CMM_OK) return status;
  static const char* const kClassList[] = {"scnr", "mntr", "prtr", "spac", "abst", "link"};
  static const char* const kDataList[] = {"Lab ", "RGB ", "CMYK", "3CLR", "4CLR", "GRAY", "5CLR", "6CLR",
                                          "7CLR", "8CLR", "9CLR", "ACLR", "BCLR", "CCLR", "DCLR", "ECLR", "FCLR"};
  static const char* const kConnectionList[] = {"XYZ ", "Lab ", "RGB ", "CMYK", "GRAY", "3CLR", "4CLR",
                                                "5CLR", "6CLR", "7CLR", "8CLR", "9CLR"};
  // The numbers are the lengths of the three lists and must change with them. The lists are
  // narrower than kColorCodes: an XYZ, HSV or 2CLR data space has a colour code but is refused
  // here.
  if (!InList(h.device_class, kClassList, 6) || !InList(h.color_space, kDataList, 17) ||
      !InList(h.connection_space, kConnectionList, 12))
    return CMM_ERR_UNSUPPORTED;
  return CMM_OK;
}

// what selects the answer: 0 the device class, 1 the data space, 2 the connection space. An
// unknown class is an error, whereas an unknown space succeeds with CMM_COLOR_NONE.
int32_t CmmProfileInfo(CMM_PROFILE* profile, int32_t, int32_t what, int32_t* out) {
  CMM_HEADER_FIELDS h;
  int32_t status = ReadHeader(profile, &h);
  if (status != CMM_OK) return status;
  switch (what) {
    case 0: {
      const int32_t c = CmmDeviceClassOf(h.device_class);
      if (c < 0) return CMM_ERR_PROFILE;
      *out = c;
      break;
    }
    case 1: *out = CmmColorCode(h.color_space); break;
    case 2: *out = CmmColorCode(h.connection_space); break;
    // Any other selector returns CMM_OK with *out untouched, so the caller's earlier value
    // remains.
    default: break;
  }
  return CMM_OK;
}

int32_t CmmProfileClass(CMM_PROFILE* profile, int32_t* out) { return CmmProfileInfo(profile, 0, 0, out); }

int32_t CmmProfileVersion(CMM_PROFILE* profile, int32_t* out) {
  CMM_HEADER_FIELDS h;
  int32_t status = ReadHeader(profile, &h);
  if (status == CMM_OK) *out = h.major;
  return status;
}

CMM_DECODED_TAG* CmmReadTag(CMM_PROFILE* profile, const CMM_TAG_INFO* info) {
  // A tag beyond the stream is never read, so no block of its size is made.
  // The copy comes from the first tag of the name, which a later entry of
  // the same name may claim to be larger than: only the bytes copied are
  // allocated and decoded.
  const int32_t length = CmmProfileTagBytes(profile, info);
  if (length <= 0) return nullptr;
  void* raw = CmmAlloc(length, 1);
  if (!raw) return nullptr;
  CMM_TAG_INFO copied = *info;
  copied.size = length;
  CMM_DECODED_TAG* decoded = nullptr;
  int32_t size = 0;
  // The first decode call asks for the size alone; a size of 0 means no reader takes the bytes,
  // and the result stays null. The second call fills the zeroed buffer.
  if (CMM_NormalizeStatus(CmmProfileCopyTag(profile, &copied, raw)) == CMM_OK &&
      CMM_NormalizeStatus(CmmProfileDecodeTag(profile, length, raw, &size, nullptr)) == CMM_OK && size > 0) {
    decoded = static_cast<CMM_DECODED_TAG*>(CmmAllocZeroed(size, 1));
    if (decoded && CMM_NormalizeStatus(CmmProfileDecodeTag(profile, length, raw, &size, decoded)) != CMM_OK) {
      CmmFree(decoded);
      decoded = nullptr;
    }
  }
  // The raw copy goes on every path, so a decoded record must not keep pointers into it.
  CmmFree(raw);
  return decoded;
}

// On success the caller owns *out and frees it with CmmFree. A missing tag and one that cannot be
// loaded or decoded both give CMM_ERR_PROFILE; CmmHasTag tells the two apart.
int32_t CmmFindTag(CMM_PROFILE* profile, const char signature[4], CMM_DECODED_TAG** out) {
  *out = nullptr;
  int32_t count = 0;
  int32_t status = CMM_NormalizeStatus(CmmProfileTagCount(profile, &count));
  if (status != CMM_OK) return status;
  for (int32_t i = 0; i < count; ++i) {
    CMM_TAG_INFO info;
    status = CMM_NormalizeStatus(CmmProfileGetTagInfo(profile, i, &info));
    if (status != CMM_OK) return status;
    if (std::memcmp(info.signature, signature, 4) != 0) continue;
    *out = CmmReadTag(profile, &info);
    return *out ? CMM_OK : CMM_ERR_PROFILE;
  }
  return CMM_ERR_PROFILE;
}

// Looks at signatures only and loads nothing, so 1 does not promise that the tag can be read or
// decoded. A null profile gives 0.
int32_t CmmHasTag(CMM_PROFILE* profile, const char signature[4]) {
  int32_t count = 0;
  if (!profile || CmmProfileTagCount(profile, &count) != CMM_OK) return 0;
  for (int32_t i = 0; i < count; ++i) {
    CMM_TAG_INFO info;
    if (CmmProfileGetTagInfo(profile, i, &info) != CMM_OK) return 0;
    if (std::memcmp(info.signature, signature, 4) == 0) return 1;
  }
  return 0;
}

int32_t CmmHasTableTag(CMM_PROFILE* profile, int32_t intent, int32_t direction) {
  return CmmHasTag(profile, CmmTableTagName(intent, direction));
}

// The order sets the preference: a table wins over a matrix, and a matrix over a gray curve. Only
// the intent 0 table counts, so a profile with A2B1 but no A2B0 is not a table model here. Matrix
// and gray use the same tags in both directions.
int32_t CmmProfileModel(CMM_PROFILE* profile, int32_t direction) {
  if (direction != CMM_DEVICE_TO_PCS && direction != CMM_PCS_TO_DEVICE) return CMM_MODEL_NONE;
  if (CmmHasTag(profile, direction == CMM_DEVICE_TO_PCS ? "A2B0" : "B2A0")) return CMM_MODEL_TABLE;
  if (CmmHasTag(profile, "rXYZ") && CmmHasTag(profile, "gXYZ") && CmmHasTag(profile, "bXYZ"))
    return CMM_MODEL_MATRIX;
  if (CmmHasTag(profile, "kTRC")) return CMM_MODEL_GRAY;
  return CMM_MODEL_NONE;
}
