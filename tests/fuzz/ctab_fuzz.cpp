// libFuzzer target over the colour-table readers: the table file parser, the
// unpacker and the CTAB object, each on the same input, with the round trips
// they promise checked on whatever they accept.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tone/ctab/byte_buffer.h"
#include "tone/ctab/color_table_file.h"
#include "tone/ctab/ctab.h"
#include "tone/ctab/packed_table.h"

namespace {

// Aborts instead of using assert, so a failed check also stops a build with NDEBUG and libFuzzer
// keeps the input that caused it.
void Check(bool condition) {
  if (!condition) std::abort();
}

// The table written again in its own layout; empty when it does not parse.
std::vector<uint8_t> Canonical(const uint8_t* data, size_t size) {
  CColorTableFile file;
  if (!file.Parse(static_cast<int32_t>(size), data)) return {};
  int32_t length = 0;
  // GetSize must succeed and report a positive length for whatever parsed, since the buffer below
  // is sized from it and an empty result means "did not parse".
  Check(file.GetSize(&length) && length > 0);
  std::vector<uint8_t> out(static_cast<size_t>(length));
  Check(file.Serialise(out.data(), length, CColorTableFile::kSerialiseAsIs));
  return out;
}

bool StartsPacked(const std::vector<uint8_t>& b) {
  // The size test comes first because the comparisons read eight bytes. Seven are common to both
  // signatures and the eighth may come from either.
  return b.size() >= 8 && std::memcmp(b.data(), kPackedTableSignature, 7) == 0 &&
         (b[7] == kPackedTableSignature[7] || b[7] == kPackedTableSignatureReordered[7]);
}

// Packing then unpacking gives the bytes back, for plain data and for
// tables in their own layout.
void CheckPackRoundTrip(const std::vector<uint8_t>& plain) {
  // Three cases end quietly: eight bytes or fewer, data that already looks packed, and data
  // PackTable refuses. Once packing succeeds, unpacking must succeed too.
  if (plain.size() <= 8 || StartsPacked(plain)) return;
  CByteBuffer packed;
  if (PackTable(plain.data(), static_cast<uint32_t>(plain.size()), packed) != 0) return;
  CByteBuffer back;
  Check(UnpackTable(packed.Data(), packed.Length(), back) == 0);
  Check(back.Length() == plain.size() && std::memcmp(back.Data(), plain.data(), plain.size()) == 0);
}

int32_t Halve(uint8_t, uint8_t, const uint8_t*, const int32_t* values, int32_t* answer, void*) {
  *answer = values[0] / 2;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The cap of 1 MiB lets the size pass through the int32_t and uint32_t casts below unchanged.
  if (size == 0 || size > (1u << 20)) return 0;

  const std::vector<uint8_t> canonical = Canonical(data, size);
  if (!canonical.empty()) {
    // The first rewrite may differ from the input, but rewriting the result must change nothing.
    Check(Canonical(canonical.data(), canonical.size()) == canonical);
    CheckPackRoundTrip(canonical);
  }

  CByteBuffer plain;
  if (UnpackTable(data, static_cast<uint32_t>(size), plain) == 0) {
    const std::vector<uint8_t> bytes(plain.Data(), plain.Data() + plain.Length());
    // Unpacked bytes that start with "KR" skip this round trip, but a table parsed from them is
    // still checked below.
    if (bytes.size() < 2 || bytes[0] != 'K' || bytes[1] != 'R') CheckPackRoundTrip(bytes);
    const std::vector<uint8_t> table = Canonical(bytes.data(), bytes.size());
    if (!table.empty()) CheckPackRoundTrip(table);
  }

  CColorTableObject* object = nullptr;
  if (CTAB_Create(&object, static_cast<int32_t>(size), data, nullptr) == CTAB_OK) {
    const uint8_t* ids = nullptr;
    CColorTableFile file;
    CByteBuffer unpacked;
    if (UnpackTable(data, static_cast<uint32_t>(size), unpacked) == 0 &&
        file.Parse(static_cast<int32_t>(unpacked.Length()), unpacked.Data())) {
      ids = file.GetChannelIds();
    }
    if (ids != nullptr) {
      CTAB_CHANNEL_CALLBACK callback = Halve;
      const uint8_t* pointer = nullptr;
      // The property takes a byte pointer, so the function's address itself is copied into one.
      // memcpy does this without a cast between function and object pointers.
      std::memcpy(&pointer, &callback, sizeof pointer);
      CTAB_SetProperty(object, CTAB_PROP_CHANNEL_CALLBACK, ids[0], sizeof callback, pointer);
    }
    // The same object runs first without and then with callbacks. A refused run is skipped, while
    // a successful one must give a result that unpacks and parses.
    for (int32_t flags : {int32_t{0}, int32_t{CTAB_EXEC_CALLBACKS}}) {
      if (CTAB_Execute(object, flags) != CTAB_OK) continue;
      int32_t length = 0;
      // A null buffer asks only for the length; the second call fills a buffer of that size.
      Check(CTAB_GetProperty(object, CTAB_PROP_RESULT, &length, nullptr) == CTAB_OK);
      std::vector<uint8_t> result(static_cast<size_t>(length));
      Check(CTAB_GetProperty(object, CTAB_PROP_RESULT, &length, result.data()) == CTAB_OK);
      CByteBuffer back;
      Check(UnpackTable(result.data(), static_cast<uint32_t>(result.size()), back) == 0);
      Check(!Canonical(back.Data(), back.Length()).empty());
    }
    CTAB_Destroy(&object);
  }
  return 0;
}
