#include "core/binding/library_binding.h"

#include <cstdarg>
#include <cstring>
#include <new>
#include <string>

#include "common/strings.h"
#include "core/params/param_store.h"
#include "core/pmi/pm_info_reader.h"
#include "core/trace/api_trace_log.h"
#include "platform/dynlib.h"

namespace {

constexpr int32_t kParamHalftoneModule = 263;     // "HT"
constexpr int32_t kParamHalftoneResource = 264;   // "HR"
constexpr int32_t kParamMicroweaveModule = 265;   // "MW"
constexpr int32_t kParamMicroweaveResource = 266; // "MR"

// The loaded library and the resolution of its names. Loading happens once;
// the first loader failure is kept for the error-log line.
class ModuleLoader {
 public:
  explicit ModuleLoader(const char* path) : path_(path != nullptr ? path : "") {}

  bool Load() {
    if (library_.IsOpen()) return true;
    if (path_.empty()) {
      Keep("no library path");
      return false;
    }
    std::string error;
    if (library_.Open(path_.c_str(), &error)) return true;
    Keep(error);
    return false;
  }

  // Resolves `name` into *slot; false (slot null) when it does not resolve.
  template <typename Function>
  bool Take(Function* slot, const char* name) {
    std::string error;
    void* address = library_.Symbol(name, &error);
    *slot = reinterpret_cast<Function>(address);
    if (address != nullptr) return true;
    Keep(error);
    return false;
  }

  const char* Text() const { return text_.c_str(); }

 private:
  void Keep(const std::string& error) {
    if (text_.empty()) text_ = error;
  }

  std::string path_;
  platform::DynLib library_;
  std::string text_;
};

class HalftoneBinding final : public HalftoneLibrary {
 public:
  explicit HalftoneBinding(const char* path) : loader_(path) { std::memset(&functions_, 0, sizeof(functions_)); }

  int32_t Bind() override {
    if (!loader_.Load()) return kBindNotLoaded;
    // Every name is resolved, also after a missing one.
    bool all = true;
    all &= loader_.Take(&functions_.Initialize, "HTIF_Initialize");
    all &= loader_.Take(&functions_.StartPage, "HTIF_StartPage");
    all &= loader_.Take(&functions_.GetInkBufferSize, "HTIF_GetInkBufferSize");
    all &= loader_.Take(&functions_.GetOutputBufferSize, "HTIF_GetOutputBufferSize");
    all &= loader_.Take(&functions_.GetVPosition, "HTIF_GetVPosition");
    all &= loader_.Take(&functions_.SetVPosition, "HTIF_SetVPosition");
    all &= loader_.Take(&functions_.GetUnprocessedLineNum, "HTIF_GetUnprocessedLineNum");
    all &= loader_.Take(&functions_.DoConvertColor, "HTIF_DoConvertColor");
    all &= loader_.Take(&functions_.DoHalftone, "HTIF_DoHalftone");
    all &= loader_.Take(&functions_.Remaind, "HTIF_Remaind");
    all &= loader_.Take(&functions_.EndPage, "HTIF_EndPage");
    all &= loader_.Take(&functions_.Terminate, "HTIF_Terminate");
    all &= loader_.Take(&functions_.ReInitCheck, "HTIF_ReInitCheck");
    all &= loader_.Take(&functions_.GetDoubleGamma, "HTIF_GetDoubleGamma");
    all &= loader_.Take(&functions_.GetOutBufSizeInHtBuf, "HTIF_GetOutBufSizeInHtBuf");
    all &= loader_.Take(&functions_.GetProcessLine, "HTIF_GetProcessLine");
    all &= loader_.Take(&functions_.GetInkOrder, "HTIF_GetInkOrder");
    all &= loader_.Take(&functions_.GetMsshtInfo, "HTIF_GetMsshtInfo");
    return all ? kBindOk : kBindNameMissing;
  }
  const char* LoaderText() const override { return loader_.Text(); }
  const HTIF_FUNCTIONS& Functions() const override { return functions_; }

 private:
  ModuleLoader loader_;
  HTIF_FUNCTIONS functions_;
};

class MicroweaveBinding final : public MicroweaveLibrary {
 public:
  explicit MicroweaveBinding(const char* path) : loader_(path) { std::memset(&functions_, 0, sizeof(functions_)); }

  int32_t Bind() override {
    if (!loader_.Load()) return kBindNotLoaded;
    bool all = true;
    all &= loader_.Take(&functions_.Initialize, "MWIF_Initialize");
    all &= loader_.Take(&functions_.DoMicroWeave, "MWIF_DoMicroWeave");
    all &= loader_.Take(&functions_.MoveDown, "MWIF_MoveDown");
    all &= loader_.Take(&functions_.Terminate, "MWIF_Terminate");
    return all ? kBindOk : kBindNameMissing;
  }
  const char* LoaderText() const override { return loader_.Text(); }
  const MWIF_FUNCTIONS& Functions() const override { return functions_; }

 private:
  ModuleLoader loader_;
  MWIF_FUNCTIONS functions_;
};

// The text of a path parameter; false when it has none (an empty text
// counts as none: it would name no library).
bool ReadPath(const CParamStore* store, int32_t id, std::string* out) {
  out->clear();
  const PARAM_ENTRY* entry = store != nullptr ? store->FindEntry(id) : nullptr;
  if (entry == nullptr || ParamElementBytes(entry->type) != 1 || entry->count <= 0 || entry->values == nullptr)
    return false;
  const char* text = static_cast<const char*>(entry->values);
  out->assign(text, strnlen(text, static_cast<size_t>(entry->count)));
  return !out->empty();
}

void Report(CApiTraceLog* log, const char* format, ...) __attribute__((format(printf, 2, 3)));

void Report(CApiTraceLog* log, const char* format, ...) {
  if (log == nullptr) return;
  char message[kMessageSize];
  va_list args;
  va_start(args, format);
  const int32_t written = FormatV(message, kMessageSize, format, args);
  va_end(args);
  if (written >= 0) log->WriteError(message);
}

// The names and codes that differ between the two libraries.
struct ModuleTexts {
  int32_t module_id;
  int32_t resource_id;
  bool resource_required;
  int32_t resource_kind;
  KOLO_RESULT category;
  const char* no_path;
  const char* no_memory;
  const char* not_loaded;
  const char* name_missing;
  const char* no_resource;
  const char* wrong_resource;
};

const ModuleTexts kHalftoneTexts = {
    kParamHalftoneModule,
    kParamHalftoneResource,
    true,
    kResourceKindHalftone,
    KOLO_CAT_HALFTONE,
    "HalftoneModule path = KR_NULL\n",
    "new fail(Halftone Module)\n",
    "Halftone module path wrong [%.1024s] %.512s\n",
    "Halftone module wrong [%.1024s] %.512s\n",
    "Halftone resource path = KR_NULL\n",
    "Halftone resource file or path wrong [%.1024s]\n",
};

const ModuleTexts kMicroweaveTexts = {
    kParamMicroweaveModule,
    kParamMicroweaveResource,
    false,
    kResourceKindMicroweave,
    KOLO_CAT_MICROWEAVE,
    "MicroweaveModule path = KR_NULL\n",
    "new fail(Microweave Module)\n",
    "Microweave module path wrong [%.1024s] %.512s\n",
    "Microweave module wrong [%.1024s] %.512s\n",
    nullptr,
    "Microweave resource file or path wrong [%.1024s]\n",
};

template <typename Library, typename Factory>
KOLO_RESULT LoadModule(const CParamStore* store, CApiTraceLog* log, const ModuleTexts& texts,
                       Factory make, std::unique_ptr<Library>* binding) {
  if (binding == nullptr) return KOLO_ERR_PARAM;
  std::string path;
  if (!ReadPath(store, texts.module_id, &path)) {
    Report(log, "%s", texts.no_path);
    return KOLO_ERR_FILE_OPEN | texts.category;
  }
  *binding = make(path.c_str());
  if (!*binding) {
    Report(log, "%s", texts.no_memory);
    return KOLO_ERR_MEMORY | texts.category;
  }
  switch ((*binding)->Bind()) {
    case kBindOk:
      break;
    case kBindNotLoaded:
      Report(log, texts.not_loaded, path.c_str(), (*binding)->LoaderText());
      return KOLO_ERR_FILE_OPEN | texts.category;
    default:
      Report(log, texts.name_missing, path.c_str(), (*binding)->LoaderText());
      return KOLO_ERR_FILE_READ | texts.category;
  }

  std::string resource;
  if (!ReadPath(store, texts.resource_id, &resource)) {
    if (!texts.resource_required) return KOLO_OK;
    Report(log, "%s", texts.no_resource);
    return KOLO_ERR_FILE_OPEN | texts.category;
  }
  const KOLO_RESULT kind = CPmInfoReader::CheckResourceFileKind(resource.c_str(), texts.resource_kind);
  if (kind != KOLO_OK) {
    Report(log, texts.wrong_resource, resource.c_str());
    return kind | texts.category;
  }
  return KOLO_OK;
}

}  // namespace

// Copying the path may run out of memory as well as the object itself.
std::unique_ptr<HalftoneLibrary> NewHalftoneLibrary(const char* path) {
  try {
    return std::unique_ptr<HalftoneLibrary>(new HalftoneBinding(path));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::unique_ptr<MicroweaveLibrary> NewMicroweaveLibrary(const char* path) {
  try {
    return std::unique_ptr<MicroweaveLibrary>(new MicroweaveBinding(path));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

KOLO_RESULT LoadHalftoneModule(const CParamStore* store, CApiTraceLog* log,
                               std::unique_ptr<HalftoneLibrary>* binding) {
  try {
    return LoadModule(store, log, kHalftoneTexts, NewHalftoneLibrary, binding);
  } catch (const std::bad_alloc&) {
    return KOLO_ERR_MEMORY | KOLO_CAT_HALFTONE;
  }
}

KOLO_RESULT LoadMicroweaveModule(const CParamStore* store, CApiTraceLog* log,
                                 std::unique_ptr<MicroweaveLibrary>* binding) {
  try {
    return LoadModule(store, log, kMicroweaveTexts, NewMicroweaveLibrary, binding);
  } catch (const std::bad_alloc&) {
    return KOLO_ERR_MEMORY | KOLO_CAT_MICROWEAVE;
  }
}
