// Run-time binding of kolotone and koloweave: kolocore does not link against
// them; it loads each from the path the INI file gives ("HT", "MW") and
// resolves every export by name. The halftone controller owns the kolotone
// binding, the microweave output stage the koloweave binding; a library is
// unloaded when its binding is destroyed.
#pragma once

#include <cstdint>
#include <memory>

#include "common/htif_records.h"
#include "common/mwif_records.h"
#include "common/status.h"

// The 18 kolotone exports, in bind order.
struct HTIF_FUNCTIONS {
  KOLO_RESULT (*Initialize)(void** handle, const HTIF_INIT_PARAM* init);
  KOLO_RESULT (*StartPage)(void* handle, const HTIF_SWITCH_POS* switch_pos);
  KOLO_RESULT (*GetInkBufferSize)(void* handle, int32_t* size, int32_t lines, int32_t ink_num);
  KOLO_RESULT (*GetOutputBufferSize)(void* handle, int32_t* size, int32_t lines, int32_t ink_num);
  KOLO_RESULT (*GetVPosition)(void* handle, int32_t* position);
  KOLO_RESULT (*SetVPosition)(void* handle, int32_t position);
  KOLO_RESULT (*GetUnprocessedLineNum)(void* handle, int32_t* count);
  KOLO_RESULT (*DoConvertColor)(void* handle, const HTIF_DO_PARAM* param, HTIF_DO_OUTPUT* output);
  KOLO_RESULT (*DoHalftone)(void* handle, const HTIF_DO_PARAM* param, HTIF_DO_OUTPUT* output);
  KOLO_RESULT (*Remaind)(void* handle, HTIF_DO_OUTPUT* output);
  KOLO_RESULT (*EndPage)(void* handle);
  KOLO_RESULT (*Terminate)(void* handle, int32_t unused);
  KOLO_RESULT (*ReInitCheck)(void* handle, const HTIF_INIT_PARAM* init, int32_t* need);
  KOLO_RESULT (*GetDoubleGamma)(void* handle, int32_t count, int32_t* dblg0, int32_t* dblg255);
  KOLO_RESULT (*GetOutBufSizeInHtBuf)(void* handle, int32_t* size, int32_t* lines);
  KOLO_RESULT (*GetProcessLine)(void* handle, int32_t* lines);
  KOLO_RESULT (*GetInkOrder)(void* handle, int32_t* ink_num, unsigned char** order);
  KOLO_RESULT (*GetMsshtInfo)(void* handle, int32_t* mssht, int32_t* head_num);
};

// The 4 koloweave exports, in bind order.
struct MWIF_FUNCTIONS {
  KOLO_RESULT (*Initialize)(MWHANDLE* handle, const MWIF_INIT_PARAM* init);
  KOLO_RESULT (*DoMicroWeave)(MWHANDLE handle, const MWIF_DO_PARAM* param);
  KOLO_RESULT (*MoveDown)(MWHANDLE handle, int32_t lines, int32_t position);
  KOLO_RESULT (*Terminate)(MWHANDLE handle, int32_t flag);
};

// Results of LibraryModule::Bind.
constexpr int32_t kBindOk = 0;
constexpr int32_t kBindNotLoaded = -1;   // the library could not be loaded from its path
constexpr int32_t kBindNameMissing = -2; // an export did not resolve

// One loaded library with its exports resolved by name.
class LibraryModule {
 public:
  virtual ~LibraryModule() = default;
  // Loads the library (once) and resolves every name of its table, all of
  // them even after a missing one: kBindOk, kBindNotLoaded or
  // kBindNameMissing.
  virtual int32_t Bind() = 0;
  // The loader's text of the last failure, for the error-log line; empty
  // when there is none.
  virtual const char* LoaderText() const = 0;
};

class HalftoneLibrary : public LibraryModule {
 public:
  // Valid after Bind returned kBindOk.
  virtual const HTIF_FUNCTIONS& Functions() const = 0;
};

class MicroweaveLibrary : public LibraryModule {
 public:
  virtual const MWIF_FUNCTIONS& Functions() const = 0;
};

// ---------------------------------------------------------------------------
// Creating and loading the bindings.

class CApiTraceLog;
class CParamStore;

// A binding over the library at `path` (the text is copied); nothing is
// loaded before Bind. Null when memory runs out.
std::unique_ptr<HalftoneLibrary> NewHalftoneLibrary(const char* path);
std::unique_ptr<MicroweaveLibrary> NewMicroweaveLibrary(const char* path);

// Loads and binds kolotone from the store's "HT" path and checks that the
// "HR" resource is a halftone resource. The binding is handed to *binding as
// soon as it exists, so a failed bind stays owned by the caller. Each
// failure writes its line to the error log of `log` (none when null):
// 0x06100000 for a missing path or a library that does not load, 0x07100000
// for an export that does not resolve, the resource check's code | 0x100000.
KOLO_RESULT LoadHalftoneModule(const CParamStore* store, CApiTraceLog* log,
                               std::unique_ptr<HalftoneLibrary>* binding);
// The same for koloweave from "MW" (category 0x20); the "MR" resource is
// checked only when it is set.
KOLO_RESULT LoadMicroweaveModule(const CParamStore* store, CApiTraceLog* log,
                                 std::unique_ptr<MicroweaveLibrary>* binding);
