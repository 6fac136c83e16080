// An ICC profile, from memory or from a file: its magic, its 128-byte header,
// its tag directory, access to its tags, raw or decoded into host-order
// records, and the queries of what it is (class, spaces, version, the tags
// and model each direction has). Profile data is big-endian; everything
// handed out is either a byte copy of the file or in host order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tone/cmm/cmm_platform.h"
#include "tone/cmm/cmm_records.h"

constexpr int32_t kCmmHeaderSize = 128;
constexpr int32_t kCmmTagEntrySize = 12;
constexpr int32_t kCmmDecodedHead = 40;   // type index and warning list before the record
constexpr int32_t kCmmDecodedExtra = 44;  // what the size query adds to a record's size

// The header as the module reads it: signatures stay 4 bytes in file order
// (they compare with texts such as "acsp"), numbers are in host order.
struct CMM_HEADER_FIELDS {
  uint32_t size;
  char cmm_type[4];
  int32_t major_high : 4;  // digits of byte 8; the low one is the major version
  int32_t major : 4;
  int32_t minor : 4;  // digits of byte 9
  int32_t fix : 4;
  uint8_t reserved_10[2];
  char device_class[4];
  char color_space[4];
  char connection_space[4];
  uint16_t date[6];  // year, month, day, hours, minutes, seconds
  char magic[4];
  char platform[4];
  uint32_t flag_bits[16];  // bits 0-7 of byte 44, then of byte 45
  uint16_t flags_high;     // bytes 46-47
  char manufacturer[4];
  char model[4];
  uint8_t attributes[8];
  uint8_t intent[2][2];      // two halves as stored
  uint16_t illuminant[6];    // X, Y, Z: integer part then fraction each
  char creator[4];
  uint8_t profile_id[16];
  uint8_t reserved_100[28];
};

// The header with every 32-bit field in host order (a signature becomes the
// number whose big-endian bytes are its characters, 'nmcl' = 0x6E6D636C).
struct CMM_PROFILE_HEADER {
  uint32_t size;
  uint32_t cmm_type;
  uint8_t version[4];  // bytes 8 to 11 as stored
  uint32_t device_class;
  uint32_t color_space;
  uint32_t connection_space;
  uint16_t date[6];
  uint32_t magic;
  uint32_t platform;
  uint32_t flags;
  uint32_t manufacturer;
  uint32_t model;
  uint8_t attributes[8];
  uint32_t intent;
  uint16_t illuminant[6];
  uint32_t creator;
  uint8_t profile_id[16];
  uint8_t reserved[28];
};

struct CMM_TAG_DIRECTORY_ENTRY {
  char signature[4];
  uint32_t offset;
  uint32_t size;
};

struct CMM_TAG_DIRECTORY {
  int32_t count;
  CMM_TAG_DIRECTORY_ENTRY* entries;
};

struct CMM_TAG_TABLE;

struct CMM_TAG_ENTRY {
  char signature[4];
  uint32_t size;
  uint8_t* data;        // the tag's bytes once loaded
  int64_t offset;       // absolute offset in the stream
  int32_t external;     // set: the bytes belong to someone else
  CMM_TAG_TABLE* table;
  int32_t references;
};

struct CMM_TAG_TABLE {
  CMM_STREAM* stream;
  int32_t count;
  CMM_TAG_ENTRY* entries;  // room for capacity, count filled
  int32_t capacity;
  int64_t length;  // the stream's length: no tag is loaded from beyond it
};

struct CMM_PROFILE {
  CMM_PROFILE_SOURCE source;
  CMM_STREAM* stream;
  int32_t (*tag_count)(const CMM_PROFILE* profile);
  // The directory walk and the seek to a tag's data (CmmProfileFirstTag,
  // CmmProfileNextTag, CmmProfileSeekTag call through these).
  int32_t (*first_tag)(CMM_PROFILE* profile, uint32_t* signature, uint32_t* size);
  int32_t (*next_tag)(CMM_PROFILE* profile, uint32_t* signature, uint32_t* size);
  int32_t (*seek_tag)(CMM_PROFILE* profile, const char signature[4]);
  int32_t walk;  // the directory entry the walk gives next
  CMM_PROFILE_HEADER header;
  CMM_TAG_DIRECTORY directory;
  CMM_TAG_TABLE tags;
};

struct CMM_TAG_INFO {
  char signature[4];
  uint8_t zero;
  int32_t size;
  uint32_t offset;
};

// The buffer the tag decoder fills. The record starts at byte 40 and is
// aligned for any field it holds.
struct CMM_DECODED_TAG {
  int32_t type_index;  // row of the reader that decoded it
  int32_t warning_count;
  int32_t warnings[8];
  alignas(8) uint8_t record[8];  // the reader's record continues past here
};
static_assert(offsetof(CMM_DECODED_TAG, record) == kCmmDecodedHead, "record at byte 40");

int32_t CmmProfileOpen(const CMM_PROFILE_SOURCE* source, CMM_PROFILE** out);
int32_t CmmProfileClose(CMM_PROFILE* profile);
int32_t CmmProfileCheckClass(const CMM_PROFILE* profile);
int32_t CmmProfileGetHeader(const CMM_PROFILE* profile, CMM_HEADER_FIELDS* out);
int32_t CmmProfileTagCount(const CMM_PROFILE* profile, int32_t* out);
int32_t CmmProfileGetTagInfo(const CMM_PROFILE* profile, int32_t index, CMM_TAG_INFO* out);
// A walk over the tag directory in its order: each step gives the entry's
// signature as a host number ('wtpt' = 0x77747074) and its size; 1 when no
// entry is left (the first step of an empty directory), else 0.
int32_t CmmProfileFirstTag(CMM_PROFILE* profile, uint32_t* signature, uint32_t* size);
int32_t CmmProfileNextTag(CMM_PROFILE* profile, uint32_t* signature, uint32_t* size);
// Moves the profile's stream to the data of the first tag of the signature:
// 0 there; 1 when there is no such tag or its size passes the profile's
// stated size or what the stream holds from the tag's offset.
int32_t CmmProfileSeekTag(CMM_PROFILE* profile, const char signature[4]);
// Copies the first tag with info's signature; -1400 when its bytes cannot be
// loaded (they lie beyond the stream, or memory is short).
int32_t CmmProfileCopyTag(CMM_PROFILE* profile, const CMM_TAG_INFO* info, void* dst);
// Size query without out (*size = record size + 44, or 0 when no reader
// takes the bytes); with out, decodes into a buffer of *size bytes, which must
// be at least the queried size.
int32_t CmmProfileDecodeTag(CMM_PROFILE* profile, int32_t length, const void* data, int32_t* size,
                            CMM_DECODED_TAG* out);
// How many bytes a copy of the tag gives (info's size, at most the size of
// the first tag of its name, which is the one copied), or 0 when that tag's
// bytes do not lie within the stream.
int32_t CmmProfileTagBytes(const CMM_PROFILE* profile, const CMM_TAG_INFO* info);

// Colour-space numbers of the module.
enum : int32_t {
  CMM_COLOR_NONE = 0,
  CMM_COLOR_RGB = 1,
  CMM_COLOR_GRAY = 2,
  CMM_COLOR_LAB = 3,
  CMM_COLOR_CMYK = 4,
  CMM_COLOR_XYZ = 5,
  CMM_COLOR_2CLR = 6,
  CMM_COLOR_3CH = 7,  // Luv, YCbCr, Yxy, HSV, HLS, CMY, 3-colour
  CMM_COLOR_4CLR = 8,  // 8 to 19: 4- to 15-colour
};

enum : int32_t {
  CMM_CLASS_INPUT = 0,
  CMM_CLASS_DISPLAY = 1,
  CMM_CLASS_OUTPUT = 2,
  CMM_CLASS_LINK = 3,
  CMM_CLASS_COLORSPACE = 4,
  CMM_CLASS_ABSTRACT = 5,
  CMM_CLASS_NAMED = 6,
};

enum : int32_t { CMM_MODEL_NONE = 0, CMM_MODEL_TABLE = 1, CMM_MODEL_MATRIX = 2, CMM_MODEL_GRAY = 3 };
enum : int32_t { CMM_DEVICE_TO_PCS = 0, CMM_PCS_TO_DEVICE = 1 };

// ---- What a profile is and holds ----------------------------------------
// The header and tag queries the links and the interface ask.

int32_t CmmColorCode(const char signature[4]);
int32_t CmmColorChannels(int32_t code);
int32_t CmmCompareSignature(const char* a, const char* b);
// The device class number, or -1 for a signature of none.
int32_t CmmDeviceClassOf(const char signature[4]);

int32_t CmmCheckOpenedProfile(CMM_PROFILE* profile);
int32_t CmmProfileInfo(CMM_PROFILE* profile, int32_t ignored, int32_t what, int32_t* out);
int32_t CmmProfileClass(CMM_PROFILE* profile, int32_t* out);
int32_t CmmProfileVersion(CMM_PROFILE* profile, int32_t* out);

// A new decoded tag (free with CmmFree), or null.
CMM_DECODED_TAG* CmmReadTag(CMM_PROFILE* profile, const CMM_TAG_INFO* info);
int32_t CmmFindTag(CMM_PROFILE* profile, const char signature[4], CMM_DECODED_TAG** out);
int32_t CmmHasTag(CMM_PROFILE* profile, const char signature[4]);
int32_t CmmHasTableTag(CMM_PROFILE* profile, int32_t intent, int32_t direction);
int32_t CmmProfileModel(CMM_PROFILE* profile, int32_t direction);
// The table tag of an intent for a direction ("A2B0" ... "B2A2"; intent 3
// reads the relative colorimetric one).
const char* CmmTableTagName(int32_t intent, int32_t direction);

// Reads exactly n bytes at offset; -1 on a failed seek or a read that ends early.
int32_t CmmStreamReadExact(CMM_STREAM* stream, int64_t offset, void* buffer, int64_t n);
int32_t CmmReadHeader(CMM_STREAM* stream, int64_t base, CMM_HEADER_FIELDS* out);

CMM_TAG_ENTRY* CmmTagTableGet(CMM_TAG_TABLE* table, int32_t index);
CMM_TAG_ENTRY* CmmTagTableFind(CMM_TAG_TABLE* table, const char signature[4]);
void CmmTagTableRelease(CMM_TAG_ENTRY* entry);
