// Fakes of the resource parsers later modules build: dot-size, ink and
// keyed-table resources and dither sets, and the counters of every fake.
#include "tests/tone/engine/engine_fakes.h"

#include <cstring>

#include "tone/engine/dither_set.h"
#include "tone/engine/dot_resources.h"
#include "tone/engine/engine_bytes.h"
#include "tone/engine/engine_pool.h"
#include "tone/engine/resource_provider.h"

// The fake records; the real modules define their own.
struct QCE_SMB_RES {
  // Pair answered for any code other than `code`; the code_ pair below answers for `code` itself.
  int32_t dg0;
  int32_t dg255;
  int32_t code;
  int32_t code_dg0;
  int32_t code_dg255;
};
struct QCE_INK_RES {
  int32_t unused;
};
struct QCE_KEYED_TABLE {
  int32_t unused;
};
struct QCE_DITHER_SET {
  int32_t dither_id;
  int32_t origin_id;
};

namespace engine_test {

// The static is built on the first call and shared by the whole program, so counts carry over from
// test to test unless something resets them.
FakeStages& Fakes() {
  static FakeStages fakes;
  return fakes;
}

// Writes the 14 bytes SmbRes_Parse needs: the tag, then five 16-bit values, low byte first. 300
// becomes 0x2C 0x01 and -1 becomes 0xFF 0xFF; higher bits are dropped.
std::vector<uint8_t> FakeDotResource(int32_t dg0, int32_t dg255, int32_t code, int32_t code_dg0,
                                     int32_t code_dg255) {
  std::vector<uint8_t> b = {'F', 'S', 'M', 'B'};
  for (int32_t v : {dg0, dg255, code, code_dg0, code_dg255}) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  return b;
}

// Copies exactly four characters without the terminator, so magic must have at least four.
std::vector<uint8_t> FakeTagged(const char* magic) { return std::vector<uint8_t>(magic, magic + 4); }

}  // namespace engine_test

using engine_test::Fakes;

namespace {

// Null and size are tested before the compare, which reads four bytes.
bool Tagged(const uint8_t* data, int32_t size, const char* magic, QCE_STRNCMP_FUNC compare_n) {
  return data && size >= 4 && compare_n(reinterpret_cast<const char*>(data), magic, 4) == 0;
}

}  // namespace

QCE_SMB_RES* SmbRes_Parse(const uint8_t* data, int32_t size, QCE_STRNCMP_FUNC compare_n, QCE_POOL* pool) {
  // Counted before any check, so refused parses count too.
  ++Fakes().smb_parses;
  // Tagged vouches for four bytes only; the five values need 4 + 5 x 2 = 14.
  if (!Tagged(data, size, "FSMB", compare_n) || size < 14) return nullptr;
  auto* r = Pool_New<QCE_SMB_RES>(pool);
  if (r)
    *r = {ReadSigned16(data + 4), ReadSigned16(data + 6), ReadSigned16(data + 8), ReadSigned16(data + 10),
          ReadSigned16(data + 12)};
  return r;
}
// A null record gives this parser's own code, 4501, and the pool is not called.
int32_t SmbRes_Free(QCE_SMB_RES* record, QCE_POOL* pool) { return record ? Pool_Free(pool, record) : 4501; }
int32_t SmbRes_GetDg0(const QCE_SMB_RES* record, int32_t code) {
  // With dg0 10, code 5 and code_dg0 12, asking for code 5 gives 12 and for code 6 gives 10.
  return record ? (code == record->code ? record->code_dg0 : record->dg0) : -1;
}
int32_t SmbRes_GetDg255(const QCE_SMB_RES* record, int32_t code) {
  return record ? (code == record->code ? record->code_dg255 : record->dg255) : -1;
}

QCE_INK_RES* InkRes_Parse(const uint8_t* data, int32_t size, QCE_STRNCMP_FUNC compare_n, QCE_POOL* pool) {
  ++Fakes().ink_parses;
  // The tag alone decides, so the four bytes of FakeTagged("FINK") are a complete resource.
  return Tagged(data, size, "FINK", compare_n) ? Pool_New<QCE_INK_RES>(pool) : nullptr;
}
int32_t InkRes_Free(QCE_INK_RES* record, QCE_POOL* pool) { return record ? Pool_Free(pool, record) : 4601; }

QCE_KEYED_TABLE* Keyed_Parse(const uint8_t* data, int32_t size, QCE_STRNCMP_FUNC compare_n, QCE_POOL* pool) {
  ++Fakes().keyed_parses;
  return Tagged(data, size, "FKEY", compare_n) ? Pool_New<QCE_KEYED_TABLE>(pool) : nullptr;
}
int32_t Keyed_Free(QCE_KEYED_TABLE* table, QCE_POOL* pool) { return table ? Pool_Free(pool, table) : 4701; }

QCE_DITHER_SET* DitherSet_Create(int32_t dither_id, int32_t origin_id, const QCE_INK_SET*, QCE_STRNCMP_FUNC,
                                 QCE_PROVIDER* provider, QCE_POOL* pool) {
  // Logged before the lookups, so a failed creation leaves its pair of ids here as well.
  Fakes().dither_sets.emplace_back(dither_id, origin_id);
  // Both resources must exist, but their bytes are not looked at. A missing dither id ends the
  // test before the origins are requested.
  if (!Provider_GetResource(provider, dither_id, kResKindDitherIds, nullptr) ||
      !Provider_GetResource(provider, origin_id, kResKindOrigins, nullptr))
    return nullptr;
  auto* set = Pool_New<QCE_DITHER_SET>(pool);
  if (set) *set = {dither_id, origin_id};
  return set;
}
int32_t DitherSet_Destroy(QCE_DITHER_SET* set, QCE_POOL* pool) { return set ? Pool_Free(pool, set) : 4801; }
