// The tag-type readers: one per tag type the module knows (the ICC types of
// versions 2 and 4 and the private 'grdi' and 'ebbp'), each turning the
// big-endian bytes of a tag into a host-order record inside one buffer. The
// records hold pointers into that buffer, so a decoded record is never moved
// or copied byte-wise. Every count, offset and length is checked against the
// tag's length; a tag that does not hold what it claims is refused.
#pragma once

#include <cstdint>

#include "tone/cmm/cmm_profile.h"

// A fixed-point number of a tag: integer part (signed for s15Fixed16) and
// fraction in 1/65536.
struct CMM_FIXED_PAIR {
  int16_t integer;
  uint16_t fraction;
};
struct CMM_XYZ_NUMBER {
  CMM_FIXED_PAIR x, y, z;
};
// The s15Fixed16 number of a pair and its value.
inline int32_t CmmFixedNumber(CMM_FIXED_PAIR p) { return p.integer * 65536 + p.fraction; }
inline double CmmFixedValue(CMM_FIXED_PAIR p) { return p.integer + p.fraction / 65536.0; }

// The head of every record: type signature and reserved bytes as stored.
struct CMM_TAG_HEAD {
  char signature[4];
  uint8_t reserved[4];
};

enum : int32_t {  // warning codes
  CMM_WARN_TEXT_END = 2,
  CMM_WARN_LANGUAGE = 3,
  CMM_WARN_EXPONENT = 4,
};

// Rows of CmmTagTypeReaders, in probe order.
enum : int32_t {
  CMM_TYPE_CHRM, CMM_TYPE_CLRO, CMM_TYPE_CLRT, CMM_TYPE_CRDI, CMM_TYPE_CURV, CMM_TYPE_DATA,
  CMM_TYPE_DTIM, CMM_TYPE_DEVS, CMM_TYPE_MFT2, CMM_TYPE_MFT1, CMM_TYPE_MAB, CMM_TYPE_MBA,
  CMM_TYPE_MEAS, CMM_TYPE_MLUC, CMM_TYPE_NCOL, CMM_TYPE_NCL2, CMM_TYPE_PARA, CMM_TYPE_PSEQ,
  CMM_TYPE_RCS2, CMM_TYPE_SF32, CMM_TYPE_SCRN, CMM_TYPE_SIG, CMM_TYPE_TEXT, CMM_TYPE_UF32,
  CMM_TYPE_BFD, CMM_TYPE_UI08, CMM_TYPE_UI16, CMM_TYPE_UI32, CMM_TYPE_UI64, CMM_TYPE_VIEW,
  CMM_TYPE_XYZ, CMM_TYPE_DESC, CMM_TYPE_GRDI, CMM_TYPE_EBBP, CMM_TYPE_COUNT
};

struct CMM_TAG_CHRM {
  CMM_TAG_HEAD head;
  uint16_t channels;
  uint8_t unused[2];
  uint32_t colorant;
  CMM_FIXED_PAIR xy[1][2];  // per channel
};
struct CMM_TAG_CLRO {
  CMM_TAG_HEAD head;
  uint32_t count;
  uint8_t numbers[4];
};
struct CMM_CLRT_ENTRY {
  char name[32];
  uint16_t pcs[3];
};
struct CMM_TAG_CLRT {
  CMM_TAG_HEAD head;
  uint32_t count;
  CMM_CLRT_ENTRY entries[1];
};
struct CMM_COUNTED_TEXT {
  uint32_t length;
  uint8_t bytes[4];
};
struct CMM_TAG_CRDI {
  CMM_TAG_HEAD head;
  uint32_t product_length;
  uint8_t* product;
  CMM_COUNTED_TEXT* names[4];
};
struct CMM_TAG_CURV {
  CMM_TAG_HEAD head;
  uint32_t count;
  uint16_t entries[1];
};
struct CMM_TAG_DATA {
  CMM_TAG_HEAD head;
  uint32_t flag;
  uint32_t length;
  uint8_t bytes[4];
};
struct CMM_TAG_DTIM {
  CMM_TAG_HEAD head;
  uint16_t values[6];
};
struct CMM_DEVS_SETTING {
  char signature[4];
  uint32_t value_size;
  uint32_t value_count;
  uint8_t values[4];
};
struct CMM_DEVS_COMBINATION {
  uint32_t size;
  uint32_t setting_count;
  CMM_DEVS_SETTING** settings;
};
struct CMM_DEVS_PLATFORM {
  char id[4];
  uint32_t size;
  uint32_t combination_count;
  CMM_DEVS_COMBINATION** combinations;
};
struct CMM_TAG_DEVS {
  CMM_TAG_HEAD head;
  uint32_t platform_count;
  CMM_DEVS_PLATFORM** platforms;
};
// lut16Type: values 16-bit. Input table j of channel i at j x inputs + i,
// output table k of channel o at k x outputs + o, the grid in file order.
struct CMM_TAG_MFT2 {
  CMM_TAG_HEAD head;
  uint8_t inputs, outputs, grid_points, padding;
  CMM_FIXED_PAIR matrix[9];
  uint16_t input_entries, output_entries;
  uint16_t* input_tables;
  uint16_t* grid;
  uint16_t* output_tables;
};
// lut8Type: the same with bytes and 256 entries per table.
struct CMM_TAG_MFT1 {
  CMM_TAG_HEAD head;
  uint8_t inputs, outputs, grid_points, padding;
  CMM_FIXED_PAIR matrix[9];
  uint8_t* input_tables;
  uint8_t* grid;
  uint8_t* output_tables;
};
// A curve set: one pointer per curve, each to a decoded 'curv' or 'para'.
struct CMM_TAG_CURVE_SET {
  const CMM_TAG_HEAD* curves[1];
};
struct CMM_AB_CLUT {
  uint8_t grid_points[16];
  uint8_t precision;  // 1: bytes, 2: 16-bit host values
  uint8_t padding[3];
  uint8_t data[4];
};
// Elements of lutAtoBType and lutBtoAType in processing order; the indexes
// differ between the two types.
constexpr int32_t CMM_AB_A = 0, CMM_AB_CLUT_AT = 1, CMM_AB_M = 2, CMM_AB_MATRIX_AT = 3, CMM_AB_B = 4;
constexpr int32_t CMM_BA_B = 0, CMM_BA_MATRIX_AT = 1, CMM_BA_M = 2, CMM_BA_CLUT_AT = 3, CMM_BA_A = 4;
struct CMM_TAG_LUTAB {
  CMM_TAG_HEAD head;
  uint8_t inputs, outputs;
  uint16_t padding;
  uint32_t offset_b, offset_matrix, offset_m, offset_clut, offset_a;
  void* elements[5];  // curve sets, the CLUT, the 12 matrix pairs; null when absent
};
struct CMM_TAG_MEAS {
  CMM_TAG_HEAD head;
  uint32_t observer;
  CMM_XYZ_NUMBER backing;
  uint32_t geometry;
  CMM_FIXED_PAIR flare;
  uint32_t illuminant;
};
struct CMM_MLUC_ENTRY {
  uint16_t language, country;
  uint32_t length;  // bytes
  uint16_t text[2];
};
struct CMM_TAG_MLUC {
  CMM_TAG_HEAD head;
  uint32_t count;
  uint32_t record_size;
  CMM_MLUC_ENTRY** entries;
};
struct CMM_NCOL_ENTRY {
  const uint8_t* name;
  const uint8_t* coordinates;
};
struct CMM_TAG_NCOL {
  CMM_TAG_HEAD head;
  uint32_t vendor;
  uint32_t count;
  const uint8_t* prefix;
  const uint8_t* suffix;
  CMM_NCOL_ENTRY** entries;
};
struct CMM_NCL2_ENTRY {
  char name[32];
  uint16_t pcs[3];
  uint16_t device[1];
};
struct CMM_TAG_NCL2 {
  CMM_TAG_HEAD head;
  uint32_t vendor;
  uint32_t count;
  uint32_t device_count;
  char prefix[32];
  char suffix[32];
  CMM_NCL2_ENTRY** entries;
};
struct CMM_TAG_PARA {
  CMM_TAG_HEAD head;
  uint32_t function;
  uint16_t reserved;
  CMM_FIXED_PAIR parameters[1];
};
struct CMM_PSEQ_ENTRY {
  char manufacturer[4];
  char model[4];
  uint8_t attributes[8];
  char technology[4];
  const CMM_TAG_HEAD* manufacturer_description;  // a decoded 'mluc' or 'desc'
  const CMM_TAG_HEAD* model_description;
};
struct CMM_TAG_PSEQ {
  CMM_TAG_HEAD head;
  uint32_t count;
  CMM_PSEQ_ENTRY** entries;
};
struct CMM_RCS2_POINT {
  uint16_t device;
  uint16_t reserved;
  CMM_FIXED_PAIR measurement;
};
struct CMM_RCS2_STRUCT {
  char unit[4];
  uint32_t* counts;
  CMM_XYZ_NUMBER* xyz;
  CMM_RCS2_POINT** responses;
};
struct CMM_TAG_RCS2 {
  CMM_TAG_HEAD head;
  uint16_t channels;
  uint16_t types;
  CMM_RCS2_STRUCT** structures;
};
struct CMM_TAG_NUMBERS {  // 'sf32', 'uf32'
  CMM_TAG_HEAD head;
  uint32_t count;
  CMM_FIXED_PAIR values[1];
};
struct CMM_SCRN_CHANNEL {
  CMM_FIXED_PAIR frequency;
  CMM_FIXED_PAIR angle;
  uint32_t spot;
};
struct CMM_TAG_SCRN {
  CMM_TAG_HEAD head;
  uint32_t flags;
  uint32_t channels;
  CMM_SCRN_CHANNEL entries[1];
};
struct CMM_TAG_SIG {
  CMM_TAG_HEAD head;
  char signature[4];
};
struct CMM_TAG_TEXT {  // 'text' and 'ui08'
  CMM_TAG_HEAD head;
  uint32_t length;
  uint8_t bytes[4];
};
struct CMM_TAG_BFD {
  CMM_TAG_HEAD head;
  uint32_t ucr_count;
  uint32_t bg_count;
  uint32_t unused;
  uint16_t* ucr;
  uint16_t* bg;
  uint8_t* description;
  uint32_t description_length;
};
struct CMM_TAG_UI16 {
  CMM_TAG_HEAD head;
  uint32_t count;
  uint16_t values[1];
};
struct CMM_TAG_UI32 {
  CMM_TAG_HEAD head;
  uint32_t count;
  uint32_t values[1];
};
struct CMM_TAG_UI64 {
  CMM_TAG_HEAD head;
  uint32_t count;
  uint8_t unused[4];
  uint64_t values[1];
};
struct CMM_TAG_VIEW {
  CMM_TAG_HEAD head;
  CMM_XYZ_NUMBER illuminant;
  CMM_XYZ_NUMBER surround;
  char type[4];
};
struct CMM_TAG_XYZ {
  CMM_TAG_HEAD head;
  uint32_t count;
  CMM_XYZ_NUMBER values[1];
};
struct CMM_TAG_DESC {
  CMM_TAG_HEAD head;
  uint32_t ascii_count;
  uint8_t* ascii;
  uint32_t language;
  uint32_t unicode_count;
  uint16_t* unicode;
  uint16_t script_code;
  uint8_t script_count;
  uint8_t* script;
};
struct CMM_TAG_GRDI {
  CMM_TAG_HEAD head;
  uint16_t first, second, count;
  uint8_t unused[2];
  uint16_t* values;
};
struct CMM_TAG_EBBP {
  CMM_TAG_HEAD head;
  CMM_XYZ_NUMBER points[8];  // source set 0-3, destination set 4-7
};

// One reader: the record's size, or -1 when the bytes are not of its type or
// do not hold what they claim. Without an area only the size is computed.
using CmmTagTypeReader = int64_t (*)(const CMM_HEADER_FIELDS* header, const uint8_t* data,
                                     int64_t length, uint8_t* area, int32_t* warnings);
struct CMM_TAG_TYPE_ROW {
  char signature[4];
  CmmTagTypeReader read;
};
extern const CMM_TAG_TYPE_ROW CmmTagTypeReaders[CMM_TYPE_COUNT];

// The buffer size the bytes need (record + 44), or 0 when no reader takes
// them or the size would not fit an int32.
int32_t CmmFindTagTypeSize(const CMM_HEADER_FIELDS* header, const uint8_t* data, int32_t length);
// Decodes into a buffer of at least the size above; the warning list is
// cleared first and the type index left alone when no reader takes the bytes.
void CmmFindTagTypeDecode(const CMM_HEADER_FIELDS* header, const uint8_t* data, int32_t length,
                          CMM_DECODED_TAG* out);

// Channel count of a colour-space signature (3 for one not in the table) and
// its display name.
int32_t CmmColourSpaceChannels(const char signature[4]);
const char* CmmColourSpaceName(const char signature[4]);

// The record of a decoded tag and its type row.
inline const void* CmmDecodedRecord(const CMM_DECODED_TAG* tag) { return tag->record; }
inline const CMM_TAG_HEAD* CmmDecodedHead(const CMM_DECODED_TAG* tag) {
  return reinterpret_cast<const CMM_TAG_HEAD*>(tag->record);
}
