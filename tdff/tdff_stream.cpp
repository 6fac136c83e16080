// The typed value codec shared by both kinds of stream.
#include "tdff/tdff_stream.h"

#include <cstring>
#include <memory>
#include <new>

#include "common/byte_reader.h"
#include "tdff/tdff_guard.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "values are kept in memory little-endian, as the host stores them");

namespace {

// Byte length of `count` items of `size` bytes, for a single transfer.
uint32_t TransferLength(uint32_t count, uint32_t size) {
  uint64_t length = static_cast<uint64_t>(count) * size;
  if (length > UINT32_MAX) ThrowTdff(TDFF_ERR_PARAM);
  return static_cast<uint32_t>(length);
}

void PutBig(uint8_t* out, uint32_t value, uint32_t width) {
  for (uint32_t i = 0; i < width; ++i) out[i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
}

void PutLittle(uint8_t* out, uint32_t value, uint32_t width) {
  for (uint32_t i = 0; i < width; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// `count` items of kWidth (2 or 4) bytes, read into host order.
template <uint32_t kWidth>
int ReadItems(TdffStream* s, void* buffer, uint32_t count) {
  static_assert(kWidth == 2 || kWidth == 4, "16- or 32-bit items");
  return TdffGuard([&]() -> int {
    if (!buffer) ThrowTdff(TDFF_ERR_PARAM);
    uint32_t length = TransferLength(count, kWidth);
    int rc = s->Read(buffer, length);
    if (rc != TDFF_OK || !s->IsBigEndian()) return rc;
    auto* p = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < count; ++i, p += kWidth) {
      if constexpr (kWidth == 2) {
        const uint16_t v = LoadBe16(p);
        std::memcpy(p, &v, 2);
      } else {
        const uint32_t v = LoadBe32(p);
        std::memcpy(p, &v, 4);
      }
    }
    return TDFF_OK;
  });
}

// `count` host-order items of kWidth (2 or 4) bytes, written one at a time in
// the stream's byte order.
template <uint32_t kWidth>
int WriteItems(TdffStream* s, const void* data, uint32_t count) {
  if (!data) return TDFF_ERR_PARAM;
  const auto* p = static_cast<const uint8_t*>(data);
  for (uint32_t i = 0; i < count; ++i, p += kWidth) {
    uint32_t v = 0;
    std::memcpy(&v, p, kWidth);
    uint8_t out[kWidth];
    if (s->IsBigEndian())
      PutBig(out, v, kWidth);
    else
      PutLittle(out, v, kWidth);
    int rc = s->Write(out, kWidth);
    if (rc != TDFF_OK) return rc;
  }
  return TDFF_OK;
}

}  // namespace

TdffStream::~TdffStream() = default;

int TdffStream::ReadBytes(void* buffer, uint32_t length) {
  if (!buffer) return TDFF_ERR_PARAM;
  return Read(buffer, length);
}

int TdffStream::WriteBytes(const void* data, uint32_t length) {
  if (!data) return TDFF_ERR_PARAM;
  return Write(data, length);
}

int TdffStream::ReadU16(void* buffer, uint32_t count) {
  return ReadItems<2>(this, buffer, count);
}

int TdffStream::ReadU32(void* buffer, uint32_t count) {
  return ReadItems<4>(this, buffer, count);
}

int TdffStream::WriteU16(const void* data, uint32_t count) {
  return WriteItems<2>(this, data, count);
}

int TdffStream::WriteU32(const void* data, uint32_t count) {
  return WriteItems<4>(this, data, count);
}

// 64-bit items are pairs of 32-bit words in memory order; the halves are
// never exchanged, whatever the byte order.
int TdffStream::Read64(void* buffer, uint32_t count) {
  if (static_cast<uint64_t>(count) * 2 > UINT32_MAX) return TDFF_ERR_PARAM;
  return ReadU32(buffer, count * 2);
}

int TdffStream::Write64(const void* data, uint32_t count) {
  if (static_cast<uint64_t>(count) * 2 > UINT32_MAX) return TDFF_ERR_PARAM;
  return WriteU32(data, count * 2);
}

int TdffStream::ReadRecord(void* buffer, uint32_t count) {
  if (!buffer || count != 1) return TDFF_ERR_PARAM;
  auto* p = static_cast<uint8_t*>(buffer);
  for (uint32_t i = 0; i < kTdffRecordItems; ++i) {
    int rc = ReadU16(p + 2 * i, 1);
    if (rc != TDFF_OK) return rc;
  }
  return TDFF_OK;
}

int TdffStream::WriteRecord(const void* data, uint32_t count) {
  if (!data || count != 1) return TDFF_ERR_PARAM;
  const auto* p = static_cast<const uint8_t*>(data);
  for (uint32_t i = 0; i < kTdffRecordItems; ++i) {
    int rc = WriteU16(p + 2 * i, 1);
    if (rc != TDFF_OK) return rc;
  }
  return TDFF_OK;
}

int TdffStream::ReadText(void* buffer, uint32_t count) {
  int rc = ReadBytes(buffer, count);
  if (rc != TDFF_OK || count == 0) return rc;
  auto* p = static_cast<uint8_t*>(buffer);
  for (uint32_t i = 0; i + 1 < count; ++i) p[i] ^= kTdffTextMask;
  return TDFF_OK;
}

int TdffStream::WriteText(const void* data, uint32_t count) {
  return TdffGuard([&]() -> int {
    if (!data) ThrowTdff(TDFF_ERR_PARAM);
    if (count == 0) return Write(data, 0);
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[count]);
    if (!block) ThrowTdff(TDFF_ERR_ALLOC_MEM);
    const auto* p = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i + 1 < count; ++i) block[i] = p[i] ^ kTdffTextMask;
    block[count - 1] = 0x00;
    return Write(block.get(), count);
  });
}

int TdffStream::ReadEntryHead(int32_t* tag, int32_t* type, uint32_t* count, uint32_t* value) {
  void* targets[4] = {tag, type, count, value};
  for (void* target : targets) {
    if (!target) continue;
    int rc = ReadU32(target, 1);
    if (rc != TDFF_OK) return rc;
  }
  return TDFF_OK;
}

int TdffStream::WriteEntryHead(int32_t tag, int32_t type, uint32_t count, const uint32_t* value) {
  uint32_t words[4] = {static_cast<uint32_t>(tag), static_cast<uint32_t>(type), count,
                       value ? *value : 0};
  return WriteU32(words, value ? 4 : 3);
}

int TdffStream::ReadValue(void* buffer, int32_t type, uint32_t count) {
  if (count == 0) return TDFF_OK;
  if (!buffer) return TDFF_ERR_PARAM;
  switch (type) {
    case TDFF_TYPE_8BIT_A:
    case TDFF_TYPE_8BIT_B:
    case TDFF_TYPE_GROUP:
    case TDFF_TYPE_UNDEFINED: return ReadBytes(buffer, count);
    case TDFF_TYPE_16BIT_A:
    case TDFF_TYPE_16BIT_B: return ReadU16(buffer, count);
    case TDFF_TYPE_32BIT_A:
    case TDFF_TYPE_32BIT_B: return ReadU32(buffer, count);
    case TDFF_TYPE_64BIT_A:
    case TDFF_TYPE_64BIT_B: return Read64(buffer, count);
    case TDFF_TYPE_TEXT: return ReadText(buffer, count);
    case TDFF_TYPE_RECORD: return ReadRecord(buffer, count);
    default: return TDFF_ERR_PARAM;
  }
}

int TdffStream::WriteValue(const void* data, int32_t type, uint32_t count) {
  if (count == 0) return TDFF_OK;
  if (!data) return TDFF_ERR_PARAM;
  switch (type) {
    case TDFF_TYPE_8BIT_A:
    case TDFF_TYPE_8BIT_B:
    case TDFF_TYPE_GROUP:
    case TDFF_TYPE_UNDEFINED: return WriteBytes(data, count);
    case TDFF_TYPE_16BIT_A:
    case TDFF_TYPE_16BIT_B: return WriteU16(data, count);
    case TDFF_TYPE_32BIT_A:
    case TDFF_TYPE_32BIT_B: return WriteU32(data, count);
    case TDFF_TYPE_64BIT_A:
    case TDFF_TYPE_64BIT_B: return Write64(data, count);
    case TDFF_TYPE_TEXT: return WriteText(data, count);
    case TDFF_TYPE_RECORD: return WriteRecord(data, count);
    default: return TDFF_ERR_PARAM;
  }
}
