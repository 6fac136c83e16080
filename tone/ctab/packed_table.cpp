/*
 * Packs colour tables and profiles into compressed blocks headed by a signature, and unpacks them
 * again. Packing works on a copy: data starting with "KR" has its LUT located and turned planar,
 * then the codec's stream is placed behind the signature and its length. One delivery step hands
 * the result first to the optional file and then to the caller's buffer. Unpacking decodes through
 * a context that lives for one call. Both reorder directions rely on the same LUT search, which
 * checks every offset against the data before a byte is moved.
 */
#include "tone/ctab/packed_table.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "common/byte_reader.h"
#include "common/file.h"
#include "tone/ctab/codec_memory.h"
#include "tone/ctab/table_codec.h"

namespace {

void WriteLe32(uint8_t* p, uint32_t v) {
  for (int32_t i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool HasSignature(const uint8_t* data, uint32_t length) {
  // The two signatures differ only in their last byte, so seven bytes are compared once and the
  // eighth is tested against both; the length test comes first to keep the reads in bounds.
  return length >= 8 && std::memcmp(data, kPackedTableSignature, 7) == 0 &&
         (data[7] == kPackedTableSignature[7] || data[7] == kPackedTableSignatureReordered[7]);
}

// Where a table's LUT lies: n nodes of channels bytes each, from start.
struct LutPlace {
  uint32_t start;
  uint32_t nodes;
  uint32_t channels;
};

// The older fixed layout: grid counts at 72-74, C at 75, levels from 76.
constexpr uint32_t kOldCounts = 72;
constexpr uint32_t kOldLevels = 76;
// The tagged layout's tag: code, D, C, one byte, then the grid counts.
constexpr uint32_t kTagCounts = 7;

// Finds the LUT and checks that it lies within the data; 0 or a reorder
// refusal.
int32_t FindLut(const uint8_t* t, uint32_t length, LutPlace* place) {
  const ByteReader in(t, length);
  if (length < 2 || t[0] != 'K' || t[1] != 'R') return kReorderErrMagic;
  if (length < 16) return kReorderErrLayout;
  uint64_t start = 0;
  // Sizes stay in 64 bits until they are checked: four axes of 255 points with 255 channels exceed
  // 10^12 bytes, which 32 bits would wrap to a smaller number.
  uint64_t nodes = 1;
  uint32_t channels = 0;
  if (t[14] == ' ' || t[14] == '2') {
    if (t[15] < '1' || t[15] > '3') return kReorderErrMark;
    if (length < kOldLevels) return kReorderErrLayout;
    channels = t[kOldCounts + 3];
    start = kOldLevels;
    // Each axis adds one byte per level before the LUT. With counts 17, 17, 17 and C = 4 the LUT
    // starts at 76 + 51 = 127 and holds 4913 nodes, 19652 bytes.
    for (uint32_t a = 0; a < 3; ++a) {
      start += t[kOldCounts + a];
      nodes *= t[kOldCounts + a];
    }
  } else {
    if (t[15] != '5') return kReorderErrMark;
    if (length < 17 || t[16] != '5') return kReorderErrVersion;
    uint64_t tag = 0;
    bool found = false;
    // Searches in 4-byte steps for the name, which is followed by the tag's offset. That offset
    // comes from the data, so it is checked, and the name must appear again at the tag, before the
    // counts are read.
    for (uint32_t pos = 16; in.Fits(pos, 8); pos += 4) {
      if (std::memcmp(t + pos, "clut", 4) == 0) {
        tag = in.Le32At(pos + 4);
        found = true;
        break;
      }
    }
    if (!found) return kReorderErrNoClut;
    if (!in.Fits(tag, kTagCounts) || std::memcmp(t + tag, "clut", 4) != 0) return kReorderErrLayout;
    const uint32_t d = t[tag + 4];
    channels = t[tag + 5];
    if (d != 3 && d != 4) return kReorderErrLayout;
    if (!in.Fits(tag + kTagCounts, d)) return kReorderErrLayout;
    // C further bytes precede the LUT besides the counts and levels: D = 3, C = 4 and counts of 17
    // give tag + 7 + 3 + 4 + 51 = tag + 65.
    start = tag + kTagCounts + d + channels;
    for (uint32_t a = 0; a < d; ++a) {
      start += t[tag + kTagCounts + a];
      nodes *= t[tag + kTagCounts + a];
    }
  }
  // A LUT without channels has nothing to reorder and no node size.
  if (channels == 0 || !in.Fits(start, nodes * channels)) return kReorderErrLayout;
  *place = {static_cast<uint32_t>(start), static_cast<uint32_t>(nodes), channels};
  return 0;
}

// Value k of node i moves from i * c + k to k * n + i. With n = 2 and c = 3, a0 b0 c0 a1 b1 c1
// becomes a0 a1 b0 b1 c0 c1; a separate work buffer keeps unread values from being overwritten.
void ToPlanar(const uint8_t* lut, uint8_t* work, const LutPlace& place) {
  const uint32_t n = place.nodes;
  const uint32_t c = place.channels;
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t k = 0; k < c; ++k) work[k * n + i] = lut[i * c + k];
  }
}

void ToInterleaved(const uint8_t* lut, uint8_t* work, const LutPlace& place) {
  const uint32_t n = place.nodes;
  const uint32_t c = place.channels;
  for (uint32_t k = 0; k < c; ++k) {
    for (uint32_t i = 0; i < n; ++i) work[i * c + k] = lut[k * n + i];
  }
}

// The packed bytes to a file of their own, when a path is given.
int32_t WriteResult(const char* path, const uint8_t* bytes, uint32_t n) {
  if (path == nullptr) return 0;
  CFile file;
  file.Init(path, kFileModeWriteBinary);
  if (file.Open() != 1) return kPackErrFileOpen;
  // Flushing before the close makes a failure to write buffered bytes show up here as a write
  // error.
  const bool written = n <= INT32_MAX && file.Write(bytes, static_cast<int32_t>(n)) == static_cast<int32_t>(n) &&
                       std::fflush(file.Stream()) == 0;
  file.Close();
  return written ? 0 : kPackErrFileWrite;
}

}  // namespace

int32_t ReorderLutToPlanar(uint8_t* table, uint32_t length) {
  if (table == nullptr) return kReorderErrMagic;
  LutPlace place{};
  const int32_t found = FindLut(table, length, &place);
  if (found != 0) return found;
  const size_t bytes = static_cast<size_t>(place.nodes) * place.channels;
  // A grid count of 0 gives a LUT of no bytes, which counts as reordered.
  if (bytes == 0) return 0;
  std::unique_ptr<uint8_t[]> work(new (std::nothrow) uint8_t[bytes]);
  if (!work) return kReorderErrMemory;
  ToPlanar(table + place.start, work.get(), place);
  std::memcpy(table + place.start, work.get(), bytes);
  return 0;
}

int32_t ReorderLutToInterleaved(uint8_t* table, uint32_t length) {
  if (table == nullptr || length == 0) return kCodecErrNoTable;
  LutPlace place{};
  if (FindLut(table, length, &place) != 0) return kCodecErrNoTable;
  const size_t bytes = static_cast<size_t>(place.nodes) * place.channels;
  if (bytes == 0) return 0;
  void* handle = nullptr;
  void* work = nullptr;
  const int32_t taken = CodecTake(bytes, false, &handle, &work);
  if (taken != 0) return taken;
  ToInterleaved(table + place.start, static_cast<uint8_t*>(work), place);
  std::memcpy(table + place.start, work, bytes);
  // The table is already rewritten at this point, so a release code does not mean that it is
  // unchanged.
  return CodecRelease(handle);
}

int32_t PackTable(const uint8_t* data, uint32_t length, CByteBuffer& out) {
  return PackTableToFile(data, length, out, nullptr);
}

int32_t PackTableToFile(const uint8_t* data, uint32_t length, CByteBuffer& out, const char* path) {
  if (data == nullptr || length == 0 || length <= 8) return kPackErrArgument;
  // The file is written before out is assigned, so a file error leaves out untouched.
  const auto deliver = [&out, path](const uint8_t* bytes, uint32_t n) -> int32_t {
    const int32_t written = WriteResult(path, bytes, n);
    if (written != 0) return written;
    return out.Assign(bytes, n) ? 0 : kPackErrMemory;
  };
  try {
    if (HasSignature(data, length)) return deliver(data, length);
    std::vector<uint8_t> work(data, data + length);
    std::vector<uint8_t> packed(static_cast<size_t>(length) + 12);
    const uint8_t* signature = kPackedTableSignature;
    if (length > 2 && work[0] == 'K' && work[1] == 'R') {
      // A refusal ends the packing; there is no fallback to compressing the table in interleaved
      // order.
      const int32_t reordered = ReorderLutToPlanar(work.data(), length);
      if (reordered != 0) return reordered;
      signature = kPackedTableSignatureReordered;
    }
    std::memcpy(packed.data(), signature, 8);
    const uint32_t p = PackBytes(work.data(), length, packed.data() + 12, length);
    // Delivers data rather than work, because work may already be planar and no signature would
    // say so. Otherwise a stream of 900 bytes from 1000 gives a result of 912, 12 of them header.
    if (p >= length) return deliver(data, length);
    WriteLe32(packed.data() + 8, p);
    return deliver(packed.data(), p + 12);
  } catch (const std::bad_alloc&) {
    return kPackErrMemory;
  } catch (...) {
    return kPackErrUnexpected;
  }
}

int32_t UnpackTable(const uint8_t* data, uint32_t length, CByteBuffer& out) {
  if (data == nullptr || length == 0) return kPackErrArgument;
  out.Free();
  CDecoderContext* context = nullptr;
  if (CreateDecoderContext(&context) != 0) return kUnpackErrDecode;
  int32_t result = 0;
  const uint8_t* plain = nullptr;
  // A block that decodes to no bytes counts as a failure. The copy into out is made before the
  // context is freed.
  if (UnpackBytes(context, data, length, &plain) != 0 || LastBlockLength(context) == 0) {
    result = kUnpackErrDecode;
  } else if (!out.Assign(plain, LastBlockLength(context))) {
    result = kPackErrMemory;
  }
  // The context is freed on success and failure alike, and a code from freeing it replaces the
  // earlier result, even when out has been filled.
  const int32_t freed = FreeDecoderContext(context);
  return freed != 0 ? freed : result;
}
