/*
 * Fills a table of captureless lambdas through which a caller holding only void pointers can drive
 * the resource and the pass logic. Res and Ctx cast those pointers back without a check, so a
 * handle must come from resource_create or logic_create of this table and go to the entries of its
 * own kind. A resource comes first, because logic_create takes one as input. Status codes pass
 * through unchanged.
 */
#include "weave/mw_pass_logic_ops.h"

#include "weave/mw_logic.h"
#include "weave/mw_resource.h"

namespace {

MwResource* Res(void* r) { return static_cast<MwResource*>(r); }
MwLogicContext* Ctx(void* l) { return static_cast<MwLogicContext*>(l); }

}  // namespace

MW_PASS_LOGIC_OPS MwPassLogicOps() {
  MW_PASS_LOGIC_OPS ops = {};
  ops.resource_create = [](void** resource, const MW_IDENTIFIER* id, const MW_SERVICES* services,
                           int32_t instruction) {
    // The typed local is needed because a void** cannot stand in for an MwResource**. The caller's
    // handle is written on status 0 alone and otherwise keeps its old value.
    MwResource* r = nullptr;
    const int32_t status = MwResourceCreate(&r, id, services, instruction);
    if (status == 0) *resource = r;
    return status;
  };
  ops.resource_destroy = [](void* r) { MwResourceDestroy(Res(r)); };
  // Hands out an address inside the head's own data, not a copy.
  ops.head_blocks = [](void* r) -> const MW_USE_HEAD* { return &Res(r)->head->use_head; };
  ops.head_source_value_1 = [](void* r) { return Res(r)->head->source_value_1; };
  ops.logic_create = [](void** logic, const MW_OPTION* option, const MW_SERVICES* services, void* resource) {
    MwLogicContext* c = nullptr;
    const int32_t status = MwLogicCreate(&c, option, services, Res(resource));
    if (status == 0) *logic = c;
    return status;
  };
  ops.logic_destroy = [](void* l) { MwLogicDestroy(Ctx(l)); };
  ops.set_inks = [](void* l, int32_t page_length, int32_t count, const uint8_t* codes, int32_t* start_offset) {
    // The table's signature has no parameter for the fifth argument, so it is always null here.
    return MwLogicSetInks(Ctx(l), page_length, count, codes, nullptr, start_offset);
  };
  ops.start_page = [](void* l, int32_t slot, int32_t* position) { return MwLogicStartPage(Ctx(l), slot, position); };
  ops.release_plan = [](void* l) { MwLogicReleasePlan(Ctx(l)); };
  ops.set_page_length = [](void* l, int32_t length) { return MwLogicSetPageLength(Ctx(l), length); };
  ops.zero_start_allowed = [](void* l) { return MwLogicZeroStartAllowed(Ctx(l)); };
  ops.upper_available = [](void* l) { return MwLogicUpperAvailable(Ctx(l)); };
  ops.lower_available = [](void* l) { return MwLogicLowerAvailable(Ctx(l)); };
  ops.auto_lower_available = [](void* l) { return MwLogicAutoLowerAvailable(Ctx(l)); };
  ops.lower_is_fixed = [](void* l) { return MwLogicLowerIsFixed(Ctx(l)); };
  ops.start_raster = [](void* l, int32_t* v) { return MwLogicStartRaster(Ctx(l), v); };
  ops.positioning_gap = [](void* l, int32_t* v) { return MwLogicPositioningGap(Ctx(l), v); };
  ops.source_value_3 = [](void* l, int32_t* v) { return MwLogicSourceValue3(Ctx(l), v); };
  ops.correct_lower_position = [](void* l, int32_t* a, int32_t* b) { return MwLogicCorrectLowerPosition(Ctx(l), a, b); };
  return ops;
}
