// The MW_ operations: their own checks, and the dispatch by the engine kind
// in the context's first byte.
#include "weave/mw_engine.h"
#include "weave/mw_full_engine.h"
#include "weave/mw_pass_logic_ops.h"
#include "weave/mw_status.h"
#include "weave/mw_weave_parts.h"
#include "weave/simple_engine.h"

namespace {

using namespace mw_status;

// Null selects the built-in parts. Only the pointer is kept, so a table that is set must outlive
// its use.
const MW_WEAVE_PARTS* g_weave_parts = nullptr;

// The built-in parts: the full engine, the resource and the pass logic.
const MW_WEAVE_PARTS* BuiltInParts() {
  static const MW_WEAVE_PARTS parts = {MwFullEngineOps(), MwPassLogicOps()};
  return &parts;
}

// Relies on each context having its kind in its first byte; the pointer must not be null.
uint8_t Kind(const void* handle) { return *static_cast<const uint8_t*>(handle); }

SIMPLE_ENGINE* Simple(void* handle) { return static_cast<SIMPLE_ENGINE*>(handle); }

}  // namespace

const MW_WEAVE_PARTS* MwWeaveParts() { return g_weave_parts ? g_weave_parts : BuiltInParts(); }

namespace {

// The full engine of a context of kind 0; null while there is none (no such
// context can then exist).
const MW_FULL_ENGINE_OPS* Full() {
  // A table without start_job counts as having no full engine. Contexts of kind 0 are then
  // answered with kApiUnknownKind, and MW_EndJob leaves them alone.
  const MW_FULL_ENGINE_OPS* ops = &MwWeaveParts()->engine;
  return ops->start_job ? ops : nullptr;
}

}  // namespace

// The table is looked up again on each call, so a change while a full engine context is open sends
// that context to the new functions. Null goes back to the built-in parts.
void MwSetWeaveParts(const MW_WEAVE_PARTS* parts) { g_weave_parts = parts; }

int32_t MW_StartJob(void** handle, const MW_IDENTIFIER* p_identifier, const MW_PRINTDATA_INFO* p_printdata_info,
                    const MW_OPTION* p_option, MW_VALUE* p_value, const MW_SERVICES* services) {
  if (!handle || !p_option) return kApiBadStart;
  const int32_t instruction = p_option->instruction;
  void* context = nullptr;
  int32_t r = 0;
  // Flag 0x8 alone starts the simple engine; 0x18 also needs the pass logic parts, and 0xC is
  // refused. Without 0x8 the logic flag is refused, while the skip flag goes through to the full
  // engine.
  if ((instruction & MW_INSTRUCTION_SIMPLE) != 0) {
    if ((instruction & MW_INSTRUCTION_SKIP) != 0) return kApiBadStart;
    if ((instruction & MW_INSTRUCTION_LOGIC) != 0 && !MwWeaveParts()->logic.resource_create) return kApiBadStart;
    r = SimpleStartJob(&context, p_identifier, p_printdata_info, p_option, p_value, services);
    if (r == 0) *static_cast<uint8_t*>(context) = MW_KIND_SIMPLE;
  } else {
    if ((instruction & MW_INSTRUCTION_LOGIC) != 0 || !Full()) return kApiBadStart;
    r = Full()->start_job(&context, p_identifier, p_printdata_info, p_option, p_value, services);
    // The kind is written only after a successful start, and the later operations dispatch on it.
    if (r == 0) *static_cast<uint8_t*>(context) = MW_KIND_MICROWEAVE;
  }
  // On failure the caller's handle keeps its old value.
  if (r == 0) *handle = context;
  return r;
}

void MW_EndJob(void* handle) {
  if (!handle) return;
  switch (Kind(handle)) {
    case MW_KIND_SIMPLE:
      SimpleEndJob(Simple(handle));
      break;
    case MW_KIND_MICROWEAVE:
      if (Full()) Full()->end_job(handle);
      break;
    default:
      break;
  }
}

int32_t MW_StartPage(void* handle, int32_t leftoffset, const uint8_t* p_ink) {
  if (!handle) return kNullStartPage;
  // Page and ink arguments are passed on unchecked; the engines judge them.
  if (Kind(handle) == MW_KIND_SIMPLE) return SimpleStartPage(Simple(handle), leftoffset, p_ink);
  if (Kind(handle) == MW_KIND_MICROWEAVE && Full()) return Full()->start_page(handle, leftoffset, p_ink);
  return kApiUnknownKind;
}

int32_t MW_EndPage(void* handle) {
  if (!handle) return kNullEndPage;
  if (Kind(handle) == MW_KIND_SIMPLE) return SimpleEndPage(Simple(handle));
  if (Kind(handle) == MW_KIND_MICROWEAVE && Full()) return Full()->end_page(handle);
  return kApiUnknownKind;
}

int32_t MW_DrawData(void* handle, const MW_RASTERDATA* p_rasterdata) {
  if (!handle) return kNullDrawData;
  if (Kind(handle) == MW_KIND_SIMPLE) return SimpleDrawData(Simple(handle), p_rasterdata);
  if (Kind(handle) == MW_KIND_MICROWEAVE && Full()) return Full()->draw_data(handle, p_rasterdata);
  return kApiUnknownKind;
}

int32_t MW_GetValue(void* handle, int32_t kind, void* record) {
  if (!handle || !record) return kNullGetValue;
  if (Kind(handle) == MW_KIND_SIMPLE) return SimpleGetValue(Simple(handle), kind, record);
  if (Kind(handle) != MW_KIND_MICROWEAVE || !Full()) return kApiUnknownKind;
  // Tested before the range, so that this kind gets its own status instead of the general one.
  if (kind == MW_VALUE_LAYERS_INK_CODE) return kApiLayersOnFullEngine;
  if (kind < 0 || kind > 9) return kNullGetValue;
  return Full()->get_value(handle, kind, record);
}

int32_t MW_SetValue(void* handle, int32_t kind, const void* value) {
  if (!handle || !value) return kNullSetValue;
  if (Kind(handle) == MW_KIND_SIMPLE) return SimpleSetValue(Simple(handle), kind, value);
  if (Kind(handle) != MW_KIND_MICROWEAVE || !Full()) return kApiUnknownKind;
  // Get and set number their kinds separately: 2 is a valid query of the full engine, but as a
  // setting it belongs to the simple engine alone. Kinds 0 and 1 go on to the full engine.
  if (kind == MW_VALUE_BITLEN || kind == MW_VALUE_ESCI_FORM) return kApiSimpleEngineOnly;
  if (kind != MW_VALUE_UNITRASTER && kind != MW_VALUE_PAGE_LENGTH) return kNullSetValue;
  return Full()->set_value(handle, kind, value);
}
