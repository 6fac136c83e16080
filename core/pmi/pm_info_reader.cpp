/*
 * Answers queries about print modes and parameters from two resource documents: a main one and an
 * optional additional one, whose modes are numbered from kAdditionalPrintModeBase upward. What the
 * additional document lacks for such a mode is looked up in the main document, under the base mode
 * that the additional one names. Loading has to come before the queries; it checks the kind of
 * each given image and requires both documents to have the same version. Lists and values are
 * fetched in two calls, the first without a buffer to learn the size. Document codes are folded
 * into result codes, and a common guard turns exceptions into such codes.
 */
#include "core/pmi/pm_info_reader.h"

#include <climits>
#include <cstring>
#include <new>

#include "common/exception.h"
#include "common/file.h"
#include "core/pmi/pmi_layout.h"

namespace {

// The kind number is the index into this table, so the order is fixed and kKindCount must follow
// its length.
const char* const kKindTexts[] = {"PMID", "KRMI", "JAR", "KRSP", "MWR"};
constexpr int32_t kKindCount = 5;

constexpr uint64_t Align8(uint64_t n) { return (n + 7) & ~static_cast<uint64_t>(7); }

// The boundary of each reader operation: an exhausted allocator becomes
// 0x09000000, any other exception 0x7F000000.
template <typename Operation>
KOLO_RESULT Guard(Operation&& operation) noexcept {
  // The function is noexcept, so an exception that got past these handlers would end the process;
  // the last handler catches whatever the first two do not. Guarded operations may call each
  // other, since the inner one has already turned its exception into a code.
  try {
    return operation();
  } catch (const std::bad_alloc&) {
    return KOLO_ERR_MEMORY;
  } catch (const KoloException& e) {
    return e.Code();
  } catch (...) {
    return KOLO_ERR_INTERNAL;
  }
}

KOLO_RESULT CheckKind(CResourceDocument* doc, int32_t kind) {
  // A kind outside the table is not checked, and any document that opens passes.
  if (kind < 0 || kind >= kKindCount) return KOLO_OK;
  int32_t size = 0;
  // Asks for the length first; success without a buffer would mean there is no text, so it counts
  // as a failure here.
  int rc = doc->GetKindText(nullptr, &size);
  if (rc != TDFF_ERR_INSUFFICENT_BUFFER || size <= 0) return KOLO_ERR_FILE_READ;
  std::vector<char> text(static_cast<size_t>(size));
  rc = doc->GetKindText(text.data(), &size);
  if (rc != TDFF_OK) return KoloMainCode(FoldTdffCode(rc));
  const char* expected = kKindTexts[kind];
  // The terminating NUL is part of the comparison: "JAR" needs exactly 4 bytes, so a longer text
  // that merely begins with it is refused.
  size_t length = std::strlen(expected) + 1;
  if (static_cast<size_t>(size) != length || std::memcmp(text.data(), expected, length) != 0)
    return KOLO_ERR_FILE_READ;
  return KOLO_OK;
}

// The whole file; 0x06000000 when it cannot be opened or read.
KOLO_RESULT ReadWholeFile(const char* path, std::vector<uint8_t>* out) {
  // An empty file is no error here and gives an empty vector; a read that falls short is reported
  // with the same code as a failed open.
  CFile file;
  file.Init(path, kFileModeReadBinary);
  if (!file.Open()) return KOLO_ERR_FILE_OPEN;
  int32_t size = GetFileSize(path);
  if (size < 0) return KOLO_ERR_MEMORY;  // 2 GiB or more cannot be held
  out->resize(static_cast<size_t>(size));
  if (size > 0 && file.Read(out->data(), size) != size) return KOLO_ERR_FILE_OPEN;
  return KOLO_OK;
}

// The value types that can be handed out through an int32_t buffer.
bool IsValueType(int32_t type) {
  return type == TDFF_TYPE_32BIT_A || type == TDFF_TYPE_32BIT_B || type == TDFF_TYPE_TEXT;
}

}  // namespace

CPmInfoReader::CPmInfoReader() = default;

CPmInfoReader::~CPmInfoReader() = default;

// ---------------------------------------------------------------------------
// Loading

KOLO_RESULT CPmInfoReader::CheckResourceImageKind(const void* image, uint32_t size, int32_t kind) {
  return Guard([&]() -> KOLO_RESULT {
    // An empty file carries no kind at all.
    if (image && size == 0 && kind >= 0 && kind < kKindCount) return KOLO_ERR_FILE_READ;
    // Uses a document of its own, so checking an image leaves the reader's loaded documents as
    // they are.
    CPmiDocument doc;
    int rc = doc.OpenImage(image, size, kTdffModeFile);
    if (rc != TDFF_OK) return KoloMainCode(FoldTdffCode(rc));
    return CheckKind(&doc, kind);
  });
}

KOLO_RESULT CPmInfoReader::CheckResourceFileKind(const char* path, int32_t kind) {
  return Guard([&]() -> KOLO_RESULT {
    CPmiDocument doc;
    int rc = doc.OpenFile(path, kTdffModeFile);
    if (rc != TDFF_OK) return KoloMainCode(FoldTdffCode(rc));
    return CheckKind(&doc, kind);
  });
}

KOLO_RESULT CPmInfoReader::LoadFiles(const char* main_path, const char* additional_path) {
  return Guard([&]() -> KOLO_RESULT {
    // Both files are read before either is opened, so an unreadable additional file leaves the
    // reader unchanged. The vectors end with this operation, and nothing kept afterwards may point
    // into them.
    std::vector<uint8_t> main_image, additional_image;
    if (main_path) {
      KOLO_RESULT r = ReadWholeFile(main_path, &main_image);
      if (r != KOLO_OK) return r;
    }
    if (additional_path) {
      KOLO_RESULT r = ReadWholeFile(additional_path, &additional_image);
      if (r != KOLO_OK) return r;
    }
    // An empty vector may return a null pointer, which would slip past the kind check's test for
    // an empty image. The address of this byte keeps the pointer non-null with size 0, so an empty
    // file is refused as one without a kind.
    static const uint8_t kEmpty = 0;
    const uint8_t* main = main_image.empty() ? &kEmpty : main_image.data();
    const uint8_t* additional = additional_image.empty() ? &kEmpty : additional_image.data();
    return OpenGiven(main_path != nullptr, main, static_cast<uint32_t>(main_image.size()),
                     additional_path != nullptr, additional,
                     static_cast<uint32_t>(additional_image.size()));
  });
}

KOLO_RESULT CPmInfoReader::OpenImages(const void* main_image, uint32_t main_size,
                                      const void* additional_image, uint32_t additional_size) {
  return Guard([&]() -> KOLO_RESULT {
    return OpenGiven(main_image != nullptr, main_image, main_size, additional_image != nullptr,
                     additional_image, additional_size);
  });
}

KOLO_RESULT CPmInfoReader::OpenGiven(bool has_main, const void* main_image, uint32_t main_size,
                                     bool has_additional, const void* additional_image,
                                     uint32_t additional_size) {
  // Both kinds are checked before either document is opened, so an additional image of the wrong
  // kind does not replace the main document that is loaded.
  if (has_main) {
    KOLO_RESULT r = CheckResourceImageKind(main_image, main_size, kResourceKindPmi);
    if (r != KOLO_OK) return r | KOLO_CAT_PMI;
  }
  if (has_additional) {
    KOLO_RESULT r = CheckResourceImageKind(additional_image, additional_size,
                                           kResourceKindAdditionalPmi);
    if (r != KOLO_OK) return r | KOLO_CAT_PMI;
  }
  if (has_main) {
    int rc = main_.OpenImage(main_image, main_size, kTdffModeFile);
    if (rc != TDFF_OK) return FoldTdffCode(rc);
  }
  if (has_additional) {
    int rc = additional_.OpenImage(additional_image, additional_size, kTdffModeFile);
    if (rc == TDFF_OK) {
      int32_t main_version = 0;
      int32_t additional_version = 0;
      // The comparison needs a main document that is open, from this call or an earlier one;
      // otherwise no version can be read and the additional document is rejected.
      if (main_.GetVersion(&main_version) != TDFF_OK ||
          additional_.GetVersion(&additional_version) != TDFF_OK) {
        rc = TDFF_ERR_FILE_READ;
      } else if (main_version != additional_version) {
        rc = TDFF_ERR_FILE;
      }
    }
    if (rc != TDFF_OK) {
      // A rejected additional document is dropped so that later queries do not use it. The main
      // document stays open even though the call fails.
      additional_.ResetCache();
      return FoldTdffCode(rc);
    }
  }
  return KOLO_OK;
}

// Resets only the additional document; the main one is not touched.
void CPmInfoReader::ResetCache() { additional_.ResetCache(); }

// ---------------------------------------------------------------------------
// Print modes

int32_t CPmInfoReader::GetPrintModeCount() {
  // A negative count, such as from a document that cannot answer, is taken as none: 12 and -1 give
  // 12.
  int32_t main = main_.GetPrintModeCount();
  int32_t additional = additional_.GetPrintModeCount();
  return (main > 0 ? main : 0) + (additional > 0 ? additional : 0);
}

KOLO_RESULT CPmInfoReader::GetPrintModeIndex(int32_t n, int32_t* out) {
  return Guard([&]() -> KOLO_RESULT {
    int32_t main = main_.GetPrintModeCount();
    if (main < 0) main = 0;
    // Positions run through the main modes first and then the additional ones: with 10 main modes,
    // position 12 is number 2 of the additional document.
    if (n < main) return FoldTdffCode(main_.GetPrintModeIndex(n, out));
    return FoldTdffCode(additional_.GetPrintModeIndex(n - main, out));
  });
}

KOLO_RESULT CPmInfoReader::EnumPmIndex(int32_t* buffer, int32_t capacity, int32_t* count) {
  return Guard([&]() -> KOLO_RESULT {
    if (!count) return KOLO_ERR_PARAM_NOT_SUPPORT;
    if (capacity < 0) return KOLO_ERR_PARAM_OUTRANGE;
    int32_t total = GetPrintModeCount();
    *count = total;
    // Having no print modes at all is an error, not an empty list.
    if (total <= 0) return KOLO_ERR_INTERNAL;
    // The total has already been stored, so a caller with a missing or short buffer learns how
    // much room to provide.
    if (!buffer || capacity < total) return FoldTdffCode(TDFF_ERR_INSUFFICENT_BUFFER);
    for (int32_t i = 0; i < total; ++i) {
      KOLO_RESULT r = GetPrintModeIndex(i, &buffer[i]);
      if (r != KOLO_OK) return r;
    }
    return KOLO_OK;
  });
}

KOLO_RESULT CPmInfoReader::EnumPmInfoID(int32_t* buffer, int32_t capacity, int32_t* count) {
  return Guard([&]() -> KOLO_RESULT {
    if (!count) return KOLO_ERR_PARAM_NOT_SUPPORT;
    if (capacity < 0) return KOLO_ERR_PARAM_OUTRANGE;
    // The list of ids comes from the main document alone, even when an additional one is loaded.
    return FoldTdffCode(main_.EnumPmInfoID(buffer, capacity, count));
  });
}

KOLO_RESULT CPmInfoReader::EnumPmValueID(int32_t* buffer, int32_t capacity, int32_t* count) {
  return Guard([&]() -> KOLO_RESULT {
    if (!count) return KOLO_ERR_PARAM_NOT_SUPPORT;
    if (capacity < 0) return KOLO_ERR_PARAM_OUTRANGE;
    return FoldTdffCode(main_.EnumPmValueID(buffer, capacity, count));
  });
}

// ---------------------------------------------------------------------------
// Values through the alias resolution

int CPmInfoReader::BasePrintMode(int32_t pm, int32_t* base) {
  // The base mode is itself a value of the additional mode, stored under kPmBase.
  return additional_.GetPrintModeValue(pm, pmi_tag::kPmBase, base);
}

int CPmInfoReader::ResolveValue(int32_t pm, int32_t id, int32_t* type, int32_t* count,
                                void* buffer, int32_t capacity) {
  if (pm < kAdditionalPrintModeBase)
    return main_.GetPmValue(pm, id, type, count, buffer, capacity);
  int32_t t = 0;
  int32_t c = 0;
  // This probe only finds out whether the additional document has the value. It writes to locals,
  // so the caller's type and count are not disturbed when the search moves on to the base mode.
  int rc = additional_.GetPmValue(pm, id, &t, &c, nullptr, 0);
  // A value that is present but empty counts as present and hides the one of the base mode.
  if (rc == TDFF_ERR_INSUFFICENT_BUFFER || (rc == TDFF_OK && c == 0))
    return additional_.GetPmValue(pm, id, type, count, buffer, capacity);
  int32_t base = 0;
  rc = BasePrintMode(pm, &base);
  if (rc != TDFF_OK) return rc;
  // The base is looked up directly in the main document, so there is one step of fallback and no
  // chain that could loop.
  return main_.GetPmValue(base, id, type, count, buffer, capacity);
}

KOLO_RESULT CPmInfoReader::GetPmValue(int32_t pm, int32_t id, int32_t* buffer, int32_t capacity,
                                      int32_t* count) {
  return Guard([&]() -> KOLO_RESULT {
    if (!count) return KOLO_ERR_PARAM_NOT_SUPPORT;
    if (capacity < 0) return KOLO_ERR_PARAM_OUTRANGE;
    // Starts as a type that is not a value type, so an answer that leaves it unset is refused
    // below.
    int32_t type = -1;
    int32_t n = 0;
    int rc = ResolveValue(pm, id, &type, &n, nullptr, 0);
    if ((rc == TDFF_OK || rc == TDFF_ERR_INSUFFICENT_BUFFER) && !IsValueType(type))
      return FoldTdffCode(TDFF_ERR_NOTSUPPORT);
    // Success without a buffer means an empty value, so its count is stored and the call is
    // finished. On errors the caller's count is left alone.
    if (rc != TDFF_ERR_INSUFFICENT_BUFFER) {
      if (rc == TDFF_OK) *count = n;
      return FoldTdffCode(rc);
    }
    *count = n;
    // A text's count is in bytes, so it always fits a buffer of that many items.
    if (!buffer || capacity < n) return FoldTdffCode(TDFF_ERR_INSUFFICENT_BUFFER);
    // Resolves the value anew, now with the buffer; type and count are overwritten with the same
    // answer.
    rc = ResolveValue(pm, id, &type, &n, buffer, capacity);
    return FoldTdffCode(rc);
  });
}

KOLO_RESULT CPmInfoReader::GetPmInfoValue(int32_t pm, int32_t id, int32_t* buffer,
                                          int32_t capacity, int32_t* count) {
  return Guard([&]() -> KOLO_RESULT {
    if (!count) return KOLO_ERR_PARAM_NOT_SUPPORT;
    if (capacity < 0) return KOLO_ERR_PARAM_OUTRANGE;
    int32_t n = 0;
    KOLO_RESULT r = EnumPmInfoID(nullptr, 0, &n);
    // Only "insufficient buffer" shows that there are ids to fetch; a document without any is an
    // internal error here.
    if (KoloMainCode(r) != KOLO_ERR_BUFFER || n <= 0) return KOLO_ERR_INTERNAL;
    std::vector<int32_t> ids(static_cast<size_t>(n));
    r = EnumPmInfoID(ids.data(), n, &n);
    if (r != KOLO_OK) return r;
    bool listed = false;
    for (int32_t listed_id : ids) listed = listed || listed_id == id;
    // An id missing from the list is refused even if the document holds a value under it;
    // GetPmValue has no such restriction.
    if (!listed) return FoldTdffCode(TDFF_ERR_NOTSUPPORT);
    return GetPmValue(pm, id, buffer, capacity, count);
  });
}

KOLO_RESULT CPmInfoReader::GetPmList(int32_t pm, int32_t* buffer, int32_t capacity,
                                     int32_t* count) {
  return Guard([&]() -> KOLO_RESULT {
    if (pm < kAdditionalPrintModeBase)
      return FoldTdffCode(main_.GetPmList(pm, buffer, capacity, count));
    int32_t type = 0;
    int32_t n = 0;
    // The presence of this one value decides for the whole list: it comes entirely from the
    // additional mode or entirely from its base, never mixed.
    int rc = additional_.GetPmValue(pm, kPmColorReproductionId, &type, &n, nullptr, 0);
    if (rc == TDFF_ERR_INSUFFICENT_BUFFER || (rc == TDFF_OK && n == 0))
      return FoldTdffCode(additional_.GetPmList(pm, buffer, capacity, count));
    int32_t base = 0;
    rc = BasePrintMode(pm, &base);
    if (rc != TDFF_OK) return FoldTdffCode(rc);
    return FoldTdffCode(main_.GetPmList(base, buffer, capacity, count));
  });
}

KOLO_RESULT CPmInfoReader::EnumParamGroups(std::vector<PARAM_GROUP>* groups) {
  // Parameter groups are read from the main document only; the additional one does not contribute
  // rules.
  return Guard([&]() -> KOLO_RESULT { return FoldTdffCode(main_.EnumParamGroups(groups)); });
}

KOLO_RESULT CPmInfoReader::EnumParamIDInfo(void* buffer, int32_t* count, int32_t* size) {
  return Guard(
      [&]() -> KOLO_RESULT { return FoldTdffCode(main_.EnumParamIDInfo(buffer, count, size)); });
}

KOLO_RESULT CPmInfoReader::EnumPmParamIDInfo(int32_t pm, void* buffer, int32_t* count,
                                             int32_t* size) {
  return Guard([&]() -> KOLO_RESULT {
    if (pm < kAdditionalPrintModeBase)
      return FoldTdffCode(main_.EnumPmParamIDInfo(pm, buffer, count, size));
    int rc = additional_.EnumPmParamIDInfo(pm, buffer, count, size);
    // Only "not supported" leads to the base mode. A short buffer is reported at once, so that the
    // caller's second call is answered by the same document as the first.
    if (rc != TDFF_ERR_NOTSUPPORT) return FoldTdffCode(rc);
    int32_t base = 0;
    rc = BasePrintMode(pm, &base);
    if (rc != TDFF_OK) return FoldTdffCode(rc);
    return FoldTdffCode(main_.EnumPmParamIDInfo(base, buffer, count, size));
  });
}

KOLO_RESULT CPmInfoReader::EnumPmInfoValue(int32_t pm, void* buffer, int32_t* count,
                                           int32_t* size) {
  return Guard([&]() -> KOLO_RESULT {
    int32_t n = 0;
    KOLO_RESULT r = EnumPmValueID(nullptr, 0, &n);
    if (KoloMainCode(r) != KOLO_ERR_BUFFER) {
      // Success without a buffer means that no value ids exist, which is reported as zero records
      // and zero bytes.
      if (r == KOLO_OK) {
        if (count) *count = 0;
        if (size) *size = 0;
      }
      return r;
    }
    std::vector<int32_t> ids(static_cast<size_t>(n));
    r = EnumPmValueID(ids.data(), n, &n);
    if (r != KOLO_OK) return r;
    if (!count || !size) return KOLO_ERR_PARAM;

    *count = n;
    struct Value {
      int32_t id;
      std::vector<int32_t> items;
    };
    std::vector<Value> values;
    values.reserve(ids.size());
    // Keeps the first failure of the loop, which is returned only after *count and *size have been
    // set.
    KOLO_RESULT walk = KOLO_OK;
    for (int32_t id : ids) {
      int32_t items = 0;
      walk = GetPmValue(pm, id, nullptr, 0, &items);
      // A "buffer too small" answer is normal here, since this call asks only for the number of
      // items.
      if (walk != KOLO_OK && KoloMainCode(walk) != KOLO_ERR_BUFFER) break;
      walk = KOLO_OK;
      // Each item gets four bytes, whatever its type: a text of 10 bytes, whose count is 10, takes
      // a block of 40.
      Value v{id, std::vector<int32_t>(static_cast<size_t>(items))};
      if (items > 0) {
        walk = GetPmValue(pm, id, v.items.data(), items, &items);
        if (walk != KOLO_OK) break;
      }
      values.push_back(std::move(v));
    }

    uint64_t needed = static_cast<uint64_t>(values.size()) * sizeof(PM_INFO_VALUE);
    // With two records ending at 48, values of 3 and 2 items take 48 to 60 and 64 to 72, so 72
    // bytes are needed. An empty value adds no block.
    for (const Value& v : values)
      if (!v.items.empty()) needed = Align8(needed) + v.items.size() * sizeof(int32_t);
    needed = Align8(needed);
    if (needed > static_cast<uint64_t>(INT32_MAX)) return KOLO_ERR_MEMORY;
    // *size is both input and output; the capacity must be saved before the needed size overwrites
    // it.
    const int32_t capacity = *size;
    *size = static_cast<int32_t>(needed);
    if (walk != KOLO_OK) return walk;
    if (!buffer || capacity < 0 || static_cast<uint64_t>(capacity) < needed)
      return FoldTdffCode(TDFF_ERR_INSUFFICENT_BUFFER);

    auto* base = static_cast<uint8_t*>(buffer);
    // Repeats the walk of the measuring loop above; the two must use the same order and alignment,
    // or the blocks would not fit the size computed.
    uint64_t offset = static_cast<uint64_t>(values.size()) * sizeof(PM_INFO_VALUE);
    for (size_t i = 0; i < values.size(); ++i) {
      PM_INFO_VALUE record;
      std::memset(&record, 0, sizeof(record));
      record.id = values[i].id;
      record.count = static_cast<int32_t>(values[i].items.size());
      // An empty value keeps the zeroed pointer and a count of 0.
      if (!values[i].items.empty()) {
        offset = Align8(offset);
        std::memcpy(base + offset, values[i].items.data(), values[i].items.size() * sizeof(int32_t));
        // The pointer leads into the caller's own buffer, so the records are usable only while
        // that buffer stays where it is.
        record.values = reinterpret_cast<const int32_t*>(base + offset);
        offset += values[i].items.size() * sizeof(int32_t);
      }
      std::memcpy(base + i * sizeof(PM_INFO_VALUE), &record, sizeof(record));
    }
    return KOLO_OK;
  });
}
