// CPmInfoReader: the main print-mode information document ("PMID") and the
// optional additional one ("KRMI") as one view. It loads and checks them,
// numbers the print modes of both (the main document's selectable print
// modes first), resolves the alias print modes of the additional document
// (indexes from 100000000 on) through the main one, and answers status
// codes: TDFF codes are folded with category 0x60 (FoldTdffCode).
#pragma once

#include <cstdint>
#include <vector>

#include "common/status.h"
#include "core/pmi/pmi_document.h"

// Resource kinds, checked against the kind text of a TDFF file.
enum RESOURCE_KIND : int32_t {
  kResourceKindPmi = 0,            // "PMID", main print-mode information
  kResourceKindAdditionalPmi = 1,  // "KRMI", additional print-mode information
  kResourceKindHalftone = 2,       // "JAR", halftone resource
  kResourceKindKrsp = 3,           // "KRSP"
  kResourceKindMicroweave = 4,     // "MWR", microweave resource
};

// One print mode's value of an id in EnumPmInfoValue's buffer: the records
// first, then each record's 32-bit items at an 8-byte boundary.
struct PM_INFO_VALUE {
  int32_t id;
  const int32_t* values;  // null without items
  int32_t count;
};

class CPmInfoReader {
 public:
  CPmInfoReader();
  ~CPmInfoReader();
  CPmInfoReader(const CPmInfoReader&) = delete;
  CPmInfoReader& operator=(const CPmInfoReader&) = delete;

  // Reads each given file whole and opens it (OpenImages).
  KOLO_RESULT LoadFiles(const char* main_path, const char* additional_path);
  // Checks the kinds, opens the given images (copied) and, with an
  // additional document, checks that both carry the same version; a failed
  // additional document is dropped.
  KOLO_RESULT OpenImages(const void* main_image, uint32_t main_size, const void* additional_image,
                         uint32_t additional_size);
  // Drops the additional document.
  void ResetCache();

  int32_t GetPrintModeCount();
  KOLO_RESULT GetPrintModeIndex(int32_t n, int32_t* out);
  // Size-query protocol: the count needed and 0x02603100 while the buffer
  // is missing or short.
  KOLO_RESULT EnumPmIndex(int32_t* buffer, int32_t capacity, int32_t* count);
  KOLO_RESULT EnumPmInfoID(int32_t* buffer, int32_t capacity, int32_t* count);
  KOLO_RESULT EnumPmValueID(int32_t* buffer, int32_t capacity, int32_t* count);
  // A print mode's value of an id, as 32-bit items (a text as its bytes);
  // values of other TDFF types answer 0x03603200.
  KOLO_RESULT GetPmValue(int32_t pm, int32_t id, int32_t* buffer, int32_t capacity, int32_t* count);
  // GetPmValue of an id that EnumPmInfoID lists.
  KOLO_RESULT GetPmInfoValue(int32_t pm, int32_t id, int32_t* buffer, int32_t capacity,
                             int32_t* count);
  // The print mode's colour-reproduction list.
  KOLO_RESULT GetPmList(int32_t pm, int32_t* buffer, int32_t capacity, int32_t* count);
  KOLO_RESULT EnumParamGroups(std::vector<PARAM_GROUP>* groups);
  KOLO_RESULT EnumParamIDInfo(void* buffer, int32_t* count, int32_t* size);
  KOLO_RESULT EnumPmParamIDInfo(int32_t pm, void* buffer, int32_t* count, int32_t* size);
  // The values of EnumPmValueID's ids in a print mode as PM_INFO_VALUE
  // records; size in bytes with the size-query protocol.
  KOLO_RESULT EnumPmInfoValue(int32_t pm, void* buffer, int32_t* count, int32_t* size);

  // 0 when the file is a TDFF file of the kind (0 to 4; other kinds are not
  // checked), else a main code (0x07000000 for another kind).
  static KOLO_RESULT CheckResourceFileKind(const char* path, int32_t kind);
  static KOLO_RESULT CheckResourceImageKind(const void* image, uint32_t size, int32_t kind);

  CPmiDocument& MainDocument() { return main_; }
  CPmiDocument& AdditionalDocument() { return additional_; }

 private:
  KOLO_RESULT OpenGiven(bool has_main, const void* main_image, uint32_t main_size,
                        bool has_additional, const void* additional_image,
                        uint32_t additional_size);
  // The base print mode of an alias print mode of the additional document.
  int BasePrintMode(int32_t pm, int32_t* base);
  // Document-level value lookup through the alias resolution (TDFF code).
  int ResolveValue(int32_t pm, int32_t id, int32_t* type, int32_t* count, void* buffer,
                   int32_t capacity);

  CPmiDocument main_;
  CPmiDocument additional_;
};
