/*
 * Picks the index rows of a job's one or two planes and turns their ids into parsed objects, using
 * one pool. ResSet_Create comes first, then ResSet_LoadIndex, which builds one entry per plane,
 * then ResSet_LoadResources, which fetches and parses what the entries name. The second plane
 * borrows the first plane's pointers where ids agree, so ResSet_Release must not free them twice.
 * A load stops at its first error and returns that code; the set then still needs ResSet_Release.
 */
#include "tone/engine/resources/resource_set.h"

#include "tone/engine/base/engine_pool.h"
#include "tone/engine/resources/color_res.h"
#include "tone/engine/resources/dither_set.h"
#include "tone/engine/resources/dot_resources.h"
#include "tone/engine/resources/resource_provider.h"

namespace {

constexpr int32_t kErrNoProvider = 9023;
constexpr int32_t kErrIndexNullSet = 4101;
constexpr int32_t kErrNoIndex = 4102;
constexpr int32_t kErrIndexParse = 4103;
constexpr int32_t kErrLoadNull = 4111;
constexpr int32_t kErrNoPlane = 4112;
constexpr int32_t kErrNoEntry = 4113;
constexpr int32_t kErrColorFetch = 4114;
constexpr int32_t kErrColorParse = 4115;
constexpr int32_t kErrDotFetch = 4116;
constexpr int32_t kErrDotParse = 4117;
constexpr int32_t kErrDot2Fetch = 4118;
constexpr int32_t kErrDot2Parse = 4119;
constexpr int32_t kErrInkFetch = 4120;
constexpr int32_t kErrInkParse = 4121;
constexpr int32_t kErrDither = 4122;
constexpr int32_t kErrKeyed = 4124;
constexpr int32_t kErrColorShared = 4125;
constexpr int32_t kErrDotShared = 4126;
constexpr int32_t kErrDot2Shared = 4127;
constexpr int32_t kErrInkShared = 4128;
constexpr int32_t kErrDitherShared = 4129;
constexpr int32_t kErrNoRow = 4131;
constexpr int32_t kErrRows = 4132;
constexpr int32_t kErrEntry = 4133;
constexpr int32_t kErrSearchNull = 4136;
constexpr int32_t kErrReleaseNull = 4141;
// The kLast codes go to QCE_SetError beside the returned code: a missing row returns 4131 for
// either plane, and 4151 or 4153 tells which plane it was.
constexpr int32_t kLastNoRowPlane0 = 4151;
constexpr int32_t kLastRows = 4152;
constexpr int32_t kLastNoRowPlane1 = 4153;
constexpr int32_t kLastShared = 4154;

// The six job fields and the intent must all agree. The intent is compared with doc_color or
// doc_mono, as output_type selects, so one row can serve different intents in colour and in mono.
bool RowMatches(const QCE_INDEX_ROW& row, const QCE_HALFTONE& key, int32_t intent) {
  const int32_t doc = key.output_type != 0 ? row.doc_color : row.doc_mono;
  return key.media_type == row.media && key.cm_sub_type == row.sub_type && key.ht_type == row.halftone &&
         key.h_resolution == row.h_res && key.v_resolution == row.v_res && key.bit_per_color == row.out_bit &&
         intent == doc;
}

int32_t BuildEntry(QCE_RESOURCE_SET* set, const QCE_INDEX_ROW& row, bool color, QCE_PLANE_ENTRY** out) {
  auto* e = Pool_New<QCE_PLANE_ENTRY>(set->pool);
  if (!e) return kErrEntry;
  e->color_id = row.cmm_id;
  e->ink_id = row.ink_id;
  // smb_id overrides the ids per mode: smb_id 7 gives 7 in both, while smb_id 0, c_smb_id 12 and
  // m_smb_id 15 give 12 in colour and 15 in mono.
  e->dot_id = row.smb_id > 0 ? row.smb_id : (color ? row.c_smb_id : row.m_smb_id);
  // Zero and negative ids become -1, the value LoadPlane0 and LoadPlane1 test for no second dot
  // resource.
  e->dot2_id = row.b_smb_id > 0 ? row.b_smb_id : -1;
  e->dither_id = row.ubec_dither;
  e->origin_id = row.ubec_vinfo;
  set->text.copy(e->ink_set, row.ink_set);
  set->text.copy(e->micro, row.micro);
  e->ink0_code = set->text.to_integer(e->ink_set);
  e->dg0 = color ? row.c_dg0 : row.m_dg0;
  e->dg255 = color ? row.c_dg255 : row.m_dg255;
  *out = e;
  return 0;
}

// Finds the one row of a plane; 0, 4131 or 4132 (with their last errors).
int32_t FindRow(const QCE_RESOURCE_SET* set, const QCE_HALFTONE& key, int32_t intent, int32_t plane,
                const QCE_INDEX_ROW** out) {
  if (!set || !set->index) return kErrSearchNull;
  const QCE_INDEX_ROW* first = nullptr;
  int32_t matches = 0;
  // Goes through all rows instead of stopping at the first match, because a second match makes the
  // choice ambiguous and is refused.
  for (int32_t r = 0; r < set->index->count; ++r) {
    if (!RowMatches(set->index->rows[r], key, intent)) continue;
    if (!first) first = &set->index->rows[r];
    ++matches;
  }
  if (matches == 0) {
    QCE_SetError(plane == 0 ? kLastNoRowPlane0 : kLastNoRowPlane1);
    return kErrNoRow;
  }
  if (matches > 1) {
    QCE_SetError(kLastRows);
    return kErrRows;
  }
  *out = first;
  return 0;
}

const uint8_t* Fetch(QCE_RESOURCE_SET* set, int32_t id, int32_t kind, int32_t* size) {
  return Provider_GetResource(set->provider, id, kind, size);
}

// A resource without data and one that does not parse get different codes, 4114 and 4115; LoadDot
// and LoadInk split them the same way.
int32_t LoadColor(QCE_RESOURCE_SET* set, int32_t id, QCE_COLOR_RES** out) {
  int32_t size = 0;
  const uint8_t* data = Fetch(set, id, kResKindColor, &size);
  if (!data) return kErrColorFetch;
  *out = ColorRes_Parse(data, size, set->text.compare_n, set->text.to_integer, set->text.compare_memory, set->pool);
  return *out ? 0 : kErrColorParse;
}

int32_t LoadDot(QCE_RESOURCE_SET* set, int32_t id, bool second, QCE_SMB_RES** out) {
  int32_t size = 0;
  const uint8_t* data = Fetch(set, id, kResKindDot, &size);
  if (!data) return second ? kErrDot2Fetch : kErrDotFetch;
  *out = SmbRes_Parse(data, size, set->text.compare_n, set->pool);
  if (*out) return 0;
  return second ? kErrDot2Parse : kErrDotParse;
}

int32_t LoadInk(QCE_RESOURCE_SET* set, int32_t id, QCE_INK_RES** out) {
  int32_t size = 0;
  const uint8_t* data = Fetch(set, id, kResKindInk, &size);
  if (!data) return kErrInkFetch;
  *out = InkRes_Parse(data, size, set->text.compare_n, set->pool);
  return *out ? 0 : kErrInkParse;
}

// DitherSet_Create receives the provider, not fetched data, so a failure of any kind inside it
// comes back as the single code 4122.
int32_t LoadDither(QCE_RESOURCE_SET* set, const QCE_PLANE_ENTRY& e, const QCE_INK_SET* ink_set,
                   QCE_DITHER_SET** out) {
  *out = DitherSet_Create(e.dither_id, e.origin_id, ink_set, set->text.compare_n, set->provider, set->pool);
  return *out ? 0 : kErrDither;
}

// Each step runs only while r is 0: the first failure decides the result, and objects loaded
// before it stay in the plane for ResSet_Release.
int32_t LoadPlane0(QCE_RESOURCE_SET* set, const QCE_INK_SET* ink_set) {
  const QCE_PLANE_ENTRY& e = *set->entries[0];
  QCE_RESOURCE_PLANE& p = set->planes[0];
  int32_t r = LoadColor(set, e.color_id, &p.color);
  if (r == 0) r = LoadDot(set, e.dot_id, false, &p.dot);
  // The second dot and the ink resource are optional, and id -1 leaves their pointers null.
  // Colour, dot and dither are loaded without such a test.
  if (r == 0 && e.dot2_id != -1) r = LoadDot(set, e.dot2_id, true, &p.dot2);
  if (r == 0 && e.ink_id != -1) r = LoadInk(set, e.ink_id, &p.ink);
  if (r == 0) r = LoadDither(set, e, ink_set, &p.dither);
  return r;
}

// The second plane shares each object whose id equals the first plane's,
// and loads another only where the kind allows it.
int32_t LoadPlane1(QCE_RESOURCE_SET* set, const QCE_INK_SET* ink_set) {
  const QCE_PLANE_ENTRY& e0 = *set->entries[0];
  const QCE_PLANE_ENTRY& e1 = *set->entries[1];
  const QCE_RESOURCE_PLANE& p0 = set->planes[0];
  QCE_RESOURCE_PLANE& p1 = set->planes[1];
  auto refuse = [](int32_t code) {
    QCE_SetError(kLastShared);
    return code;
  };
  int32_t r = 0;

  // Equal ids copy the pointer without another fetch or parse, so plane 0 must already be loaded
  // and stays the owner.
  if (e1.color_id == e0.color_id) {
    p1.color = p0.color;
  } else {
    if (DitherSet_GetSharePolicy(kResKindColor) != 1) return kErrColorShared;
    if ((r = LoadColor(set, e1.color_id, &p1.color)) != 0) return r;
  }

  if (e1.dot_id == e0.dot_id) {
    p1.dot = p0.dot;
  } else {
    if (DitherSet_GetSharePolicy(kResKindDot) != 1) return refuse(kErrDotShared);
    if ((r = LoadDot(set, e1.dot_id, false, &p1.dot)) != 0) return r;
  }

  // Equal ids share, also when both are -1 and the pointer is null. An id of -1 in the second
  // plane alone leaves null without asking the policy; another id needs policy 1. The ink below
  // works alike.
  if (e1.dot2_id == e0.dot2_id) {
    p1.dot2 = p0.dot2;
  } else if (e1.dot2_id != -1) {
    if (DitherSet_GetSharePolicy(kResKindDot) != 1) return refuse(kErrDot2Shared);
    if ((r = LoadDot(set, e1.dot2_id, true, &p1.dot2)) != 0) return r;
  }

  if (e1.ink_id == e0.ink_id) {
    p1.ink = p0.ink;
  } else if (e1.ink_id != -1) {
    if (DitherSet_GetSharePolicy(kResKindInk) != 1) return refuse(kErrInkShared);
    if ((r = LoadInk(set, e1.ink_id, &p1.ink)) != 0) return r;
  }

  const bool same_dither = e1.dither_id == e0.dither_id;
  const bool same_origin = e1.origin_id == e0.origin_id;
  if (same_dither && same_origin) {
    p1.dither = p0.dither;
    return 0;
  }
  const bool matrices_may_differ = DitherSet_GetSharePolicy(kResKindMatrix) == 1;
  const bool origins_may_differ = DitherSet_GetSharePolicy(kResKindOrigins) == 1;
  // Each id that differs needs its own policy to be 1. With dither ids 5 and 5 but origins 2 and
  // 3, only the origins policy counts; with 5 and 6, 2 and 3, both must be 1. The new set is built
  // from both ids even if just one differs.
  if ((matrices_may_differ && same_origin) || (origins_may_differ && same_dither) ||
      (matrices_may_differ && origins_may_differ))
    return LoadDither(set, e1, ink_set, &p1.dither);
  return refuse(kErrDitherShared);
}

// While plane_count is 0 no plane passes, so the getters that use this answer null or -1 before an
// index is loaded.
bool ValidPlane(const QCE_RESOURCE_SET* set, int32_t plane) {
  return set && plane >= 0 && plane < set->plane_count;
}

}  // namespace

QCE_RESOURCE_SET* ResSet_Create(const QCE_SERVICES* services, QCE_POOL* pool) {
  if (!services || !pool) return nullptr;
  // ResSet_Release tells loaded parts from absent ones by null pointers, so the set has to start
  // zeroed.
  auto* set = Pool_New<QCE_RESOURCE_SET>(pool);
  if (!set) return nullptr;
  set->provider = Provider_Create(services->get_resource, services->release_resource, services->user_data,
                                  services->copy_memory, pool);
  if (!set->provider) {
    QCE_SetError(kErrNoProvider);
    Pool_Free(pool, set);
    return nullptr;
  }
  // The services are assigned by position, so this order must follow the field order of
  // QCE_TEXT_SERVICES.
  set->text = QCE_TEXT_SERVICES{services->compare_n_characters, services->compare_texts, services->text_to_integer,
                                services->copy_text,            services->compare_memory, services->text_length};
  set->pool = pool;
  return set;
}

int32_t ResSet_LoadIndex(QCE_RESOURCE_SET* set, const QCE_HALFTONE* halftone, const int32_t intents[2]) {
  if (!set) return kErrIndexNullSet;
  if (!halftone || !intents) return kErrSearchNull;
  int32_t size = 0;
  const uint8_t* text = Provider_GetResource(set->provider, kResIndexId, kResKindIndex, &size);
  if (!text) return kErrNoIndex;
  set->index = Index_Parse(reinterpret_cast<const char*>(text), size, &set->text, set->pool);
  if (!set->index) return kErrIndexParse;

  QCE_HALFTONE key = *halftone;
  // The count grows only after a plane's entry is built, so it does not cover a plane without one.
  // If the second plane fails, the first stays counted although the call returns the error.
  set->plane_count = 0;
  for (int32_t plane = 0; plane < 2; ++plane) {
    // As intents[0], -1 gives no planes and result 0; ResSet_LoadResources then answers 4112.
    if (intents[plane] == -1) break;
    // A second intent equal to the halftone's own intent_type adds no plane: with intent_type 2,
    // intents {2, 2} ask for one plane and {2, 3} for two.
    if (plane == 1 && intents[1] == halftone->intent_type) break;
    key.intent_type = intents[plane];
    const QCE_INDEX_ROW* row = nullptr;
    int32_t r = FindRow(set, key, intents[plane], plane, &row);
    if (r != 0) return r;
    r = BuildEntry(set, *row, halftone->output_type != 0, &set->entries[plane]);
    if (r != 0) return r;
    set->plane_count = plane + 1;
  }
  return 0;
}

int32_t ResSet_GetInkZeroCode(const QCE_RESOURCE_SET* set) {
  return set && set->plane_count > 0 && set->entries[0] ? set->entries[0]->ink0_code : -1;
}

int32_t ResSet_LoadResources(QCE_RESOURCE_SET* set, const QCE_INK_SET* ink_set) {
  if (!set || !ink_set) return kErrLoadNull;
  if (set->plane_count < 1) return kErrNoPlane;
  for (int32_t p = 0; p < set->plane_count; ++p)
    if (!set->entries[p]) return kErrNoEntry;
  int32_t r = LoadPlane0(set, ink_set);
  if (r == 0 && set->plane_count > 1) r = LoadPlane1(set, ink_set);
  if (r != 0) return r;

  int32_t size = 0;
  const uint8_t* keyed = Provider_GetResource(set->provider, kResKeyedId, kResKindKeyed, &size);
  // The keyed table is optional: without data for its id, set->keyed stays null and the load
  // succeeds, but data that does not parse gives 4124.
  if (keyed) {
    set->keyed = Keyed_Parse(keyed, size, set->text.compare_n, set->pool);
    if (!set->keyed) return kErrKeyed;
  }
  return 0;
}

int32_t ResSet_Release(QCE_RESOURCE_SET* set) {
  if (!set) return kErrReleaseNull;
  QCE_POOL* pool = set->pool;
  int32_t result = Provider_Destroy(set->provider);
  // Keeps the first non-zero result while the remaining parts are still freed.
  auto keep = [&result](int32_t r) {
    if (result == 0) result = r;
  };
  if (set->index) keep(Index_Free(set->index, pool));
  QCE_RESOURCE_PLANE& p0 = set->planes[0];
  QCE_RESOURCE_PLANE& p1 = set->planes[1];
  // The second plane's shared objects are the first plane's: free them once.
  if (p1.color == p0.color) p1.color = nullptr;
  // Comparing pointers is enough, since sharing copies them and a separate load makes its own
  // object. Two nulls also compare equal and stay null.
  if (p1.dot == p0.dot) p1.dot = nullptr;
  if (p1.dot2 == p0.dot2) p1.dot2 = nullptr;
  if (p1.ink == p0.ink) p1.ink = nullptr;
  if (p1.dither == p0.dither) p1.dither = nullptr;
  for (int32_t p = 0; p < 2; ++p) {
    QCE_RESOURCE_PLANE& plane = set->planes[p];
    if (set->entries[p]) keep(Pool_Free(pool, set->entries[p]));
    if (plane.color) keep(ColorRes_Free(plane.color, pool));
    if (plane.dot) keep(SmbRes_Free(plane.dot, pool));
    if (plane.dot2 && plane.dot2 != plane.dot) keep(SmbRes_Free(plane.dot2, pool));
    if (plane.ink) keep(InkRes_Free(plane.ink, pool));
    if (plane.dither) keep(DitherSet_Destroy(plane.dither, pool));
    plane = QCE_RESOURCE_PLANE{};
    set->entries[p] = nullptr;
  }
  if (set->keyed) keep(Keyed_Free(set->keyed, pool));
  keep(Pool_Free(pool, set));
  return result;
}

int32_t ResSet_GetPlaneCount(const QCE_RESOURCE_SET* set) { return set ? set->plane_count : 0; }

QCE_COLOR_RES* ResSet_GetColorRes(const QCE_RESOURCE_SET* set, int32_t plane) {
  return ValidPlane(set, plane) ? set->planes[plane].color : nullptr;
}

// Null can also mean that the plane has no second dot resource, or that `which` is neither 0 nor
// 1.
QCE_SMB_RES* ResSet_GetDotRes(const QCE_RESOURCE_SET* set, int32_t plane, int32_t which) {
  if (!ValidPlane(set, plane)) return nullptr;
  return which == 0 ? set->planes[plane].dot : which == 1 ? set->planes[plane].dot2 : nullptr;
}

QCE_INK_RES* ResSet_GetInkRes(const QCE_RESOURCE_SET* set, int32_t plane) {
  return ValidPlane(set, plane) ? set->planes[plane].ink : nullptr;
}

QCE_DITHER_SET* ResSet_GetDitherSet(const QCE_RESOURCE_SET* set, int32_t plane) {
  return ValidPlane(set, plane) ? set->planes[plane].dither : nullptr;
}

// One keyed table serves both planes; the plane number is only checked against the count.
QCE_KEYED_TABLE* ResSet_GetKeyedTable(const QCE_RESOURCE_SET* set, int32_t plane) {
  return ValidPlane(set, plane) ? set->keyed : nullptr;
}

// The text lies inside the plane's entry, so the pointer must not be used after ResSet_Release.
const char* ResSet_GetInkSetText(const QCE_RESOURCE_SET* set, int32_t plane) {
  return ValidPlane(set, plane) && set->entries[plane] ? set->entries[plane]->ink_set : nullptr;
}

const char* ResSet_GetMicroText(const QCE_RESOURCE_SET* set, int32_t plane) {
  return ValidPlane(set, plane) && set->entries[plane] ? set->entries[plane]->micro : nullptr;
}

int32_t ResSet_GetEntryDg0(const QCE_RESOURCE_SET* set, int32_t plane) {
  return ValidPlane(set, plane) && set->entries[plane] ? set->entries[plane]->dg0 : -1;
}

int32_t ResSet_GetEntryDg255(const QCE_RESOURCE_SET* set, int32_t plane) {
  return ValidPlane(set, plane) && set->entries[plane] ? set->entries[plane]->dg255 : -1;
}
