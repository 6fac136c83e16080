/*
 * Checks what callers pass in, opens profiles, turns chains of them into transforms, and runs
 * pixel rows through engines built from a transform. The order is open, create transform, create
 * engine, transform rows, then delete. An engine can keep a pointer to its transform, in its
 * direct or prepared member, so the engine has to go before the transform does. An engine is a
 * list of stages that each row passes through one after another, with a row buffer between
 * neighbours. Most status codes of the lower layers are translated before they reach the caller.
 */
#include "tone/cmm/cmm.h"

#include <initializer_list>

#include "tone/cmm/cmm_link.h"
#include "tone/cmm/cmm_stage.h"

// ---- Validators ---------------------------------------------------------------

int32_t CMM_CheckProfileSource(const CMM_PROFILE_SOURCE* source) {
  if (!source) return CMM_ERR_ARGUMENT;
  // A memory source also needs a positive size; for a file source the size is not looked at.
  switch (source->kind) {
    case CMM_SOURCE_MEMORY: return source->data && source->size > 0 ? CMM_OK : CMM_ERR_ARGUMENT;
    case CMM_SOURCE_FILE: return source->data ? CMM_OK : CMM_ERR_ARGUMENT;
    default: return CMM_ERR_ARGUMENT;
  }
}

// With a one-direction flag the list must be exactly one profile, and its intent is not looked at.
// Otherwise one to five entries are accepted, or one to two in index mode, and each needs a
// profile and an intent that fits the mode.
int32_t CMM_CheckProfileList(uint32_t flags, const CMM_PROFILE_ENTRY* entries, int32_t count) {
  if (!entries || count <= 0) return CMM_ERR_ARGUMENT;
  if (flags & (CMM_FLAG_DEVICE_TO_PCS | CMM_FLAG_PCS_TO_DEVICE))
    return count == 1 && entries[0].profile ? CMM_OK : CMM_ERR_ARGUMENT;
  const bool index = (flags & CMM_FLAG_INDEX) != 0;
  if (count > (index ? 2 : 5)) return CMM_ERR_ARGUMENT;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t intent = entries[i].intent;
    const bool fits = index ? (intent == CMM_INTENT_RELATIVE || intent == CMM_INTENT_ABSOLUTE)
                            : (intent >= CMM_INTENT_PERCEPTUAL && intent <= CMM_INTENT_ABSOLUTE);
    if (!fits || !entries[i].profile) return CMM_ERR_ARGUMENT;
  }
  return CMM_OK;
}

int32_t CMM_CheckPrecision(int32_t precision) { return precision >= 0 && precision <= 4 ? CMM_OK : CMM_ERR_ARGUMENT; }

// Takes a mutable pointer because it can rewrite the caller's flag word, so code that tests the
// flags should read them after this call.
int32_t CMM_CheckTransformFlags(CMM_TRANSFORM_FLAGS* flags) {
  if (!flags) return CMM_ERR_ARGUMENT;
  const uint32_t w = flags->flags;
  if (w == 0) return CMM_OK;
  if (w & CMM_FLAG_INDEX) {
    if (w & (CMM_FLAG_DEVICE_TO_PCS | CMM_FLAG_PCS_TO_DEVICE)) return CMM_ERR_ARGUMENT;
    // Index mode drops each other bit instead of refusing it: index together with ink limit is
    // stored as index alone. The index value must be -1 or lie in 0 to 255.
    flags->flags = CMM_FLAG_INDEX;
    return flags->index_value == -1 || (flags->index_value >= 0 && flags->index_value <= 255) ? CMM_OK
                                                                                                : CMM_ERR_ARGUMENT;
  }
  bool any = (w & (CMM_FLAG_PRESERVE_BLACK | CMM_FLAG_PRESERVE_PRIMARIES)) != 0;
  // Each one-profile direction excludes the other and black preservation.
  for (uint32_t direction : {CMM_FLAG_DEVICE_TO_PCS, CMM_FLAG_PCS_TO_DEVICE}) {
    if (!(w & direction)) continue;
    if (any) return CMM_ERR_ARGUMENT;
    // Setting this in the first pass is what refuses both directions together: device-to-PCS sets
    // it, then PCS-to-device finds it set and fails.
    any = true;
  }
  const uint32_t plain = CMM_FLAG_BLACK_POINT_COMP | CMM_FLAG_INK_LIMIT | CMM_FLAG_NO_BALANCE | CMM_FLAG_INPUT_CURVES |
                         CMM_FLAG_OUTPUT_CURVES;
  return any || (w & plain) ? CMM_OK : CMM_ERR_ARGUMENT;
}

int32_t CMM_CheckPixelFormat(const CMM_PIXEL_FORMAT* f) {
  if (!f) return CMM_ERR_ARGUMENT;
  return f->width > 0 && f->rows > 0 && f->in_row_bytes > 0 && f->out_row_bytes > 0 && f->in_samples > 0 &&
                 f->out_samples > 0
             ? CMM_OK
             : CMM_ERR_ARGUMENT;
}

int32_t CMM_CheckEngineFlags(uint32_t flags) {
  const uint32_t known = CMM_ENGINE_DITHER | CMM_ENGINE_RESERVED | CMM_ENGINE_IN_CURVES | CMM_ENGINE_OUT_CURVES |
                         CMM_ENGINE_LAB_TO_CMYK;
  // One bit outside the known set is enough to refuse the whole word.
  return (flags & ~known) == 0 ? CMM_OK : CMM_ERR_ARGUMENT;
}

// ---- Profiles -------------------------------------------------------------------

int32_t CMM_OpenProfile(const CMM_PROFILE_SOURCE* source, CMM_PROFILE_ENTRY* entry) {
  int32_t status = CMM_CheckProfileSource(source);
  if (status != CMM_OK) return status;
  if (!entry) return CMM_ERR_ARGUMENT;
  status = CMM_NormalizeStatus(CmmProfileOpen(source, &entry->profile));
  if (status != CMM_OK) return status;
  status = CmmCheckOpenedProfile(entry->profile);
  // A profile that opens but fails the check is closed here and the entry cleared, so the caller
  // has no handle left to close. The check's status is returned, and that of the close is dropped.
  if (status != CMM_OK) {
    CMM_NormalizeStatus(CmmProfileClose(entry->profile));
    entry->profile = nullptr;
  }
  return status;
}

int32_t CMM_CloseProfile(CMM_PROFILE* profile) {
  if (!profile) return CMM_ERR_ARGUMENT;
  return CMM_NormalizeStatus(CmmProfileClose(profile));
}

// ---- Transforms -------------------------------------------------------------------

namespace {

constexpr uint32_t kBlackPreserving = CMM_FLAG_PRESERVE_BLACK | CMM_FLAG_PRESERVE_PRIMARIES;

// Whether both profiles of a two-entry chain hold CMYK data.
int32_t BothCmyk(CMM_PROFILE_ENTRY* entries, bool* out) {
  // Reads entries 0 and 1 without a count, so the caller must have made sure that there are two.
  // The result is written only when both queries succeed.
  int32_t codes[2];
  for (int32_t i = 0; i < 2; ++i) {
    const int32_t status = CmmProfileInfo(entries[i].profile, 0, 1, &codes[i]);
    if (status != CMM_OK) return status;
  }
  *out = codes[0] == CMM_COLOR_CMYK && codes[1] == CMM_COLOR_CMYK;
  return CMM_OK;
}

}  // namespace

int32_t CMM_CreateTransform(CMM_PROFILE_ENTRY* entries, int32_t count, int32_t precision, CMM_TRANSFORM_FLAGS* flags,
                            CMM_TRANSFORM** out) {
  if (!flags || !out) return CMM_ERR_ARGUMENT;
  int32_t status = CMM_CheckProfileList(flags->flags, entries, count);
  if (status == CMM_OK) status = CMM_CheckPrecision(precision);
  if (status == CMM_OK) status = CMM_CheckTransformFlags(flags);
  if (status != CMM_OK) return status;
  // Read after the flag check, which may have reduced the word to the index bit.
  const uint32_t w = flags->flags;
  bool cmyk_pair = false;
  if (count == 2) {
    status = BothCmyk(entries, &cmyk_pair);
    if (status != CMM_OK) return status;
    // Black preservation between two CMYK profiles sets the precision to 1, whatever the caller
    // asked for. For other chains the flags leave the precision alone.
    if ((w & kBlackPreserving) && cmyk_pair) precision = 1;
  }
  status = CmmBuildTransform(entries, count, precision, flags, out);
  if (status != CMM_OK || !(w & kBlackPreserving) || !cmyk_pair) return status;

  // The auxiliary descriptions: the destination alone sampled and direct,
  // and the whole chain direct.
  CMM_TRANSFORM_FLAGS aux{};
  // Of the caller's options only black point compensation carries over to the auxiliary builds;
  // the rest stay zero.
  aux.flags = (w & CMM_FLAG_BLACK_POINT_COMP) ? 1u : 0u;
  struct Plan {
    int32_t first;
    int32_t count;
    int32_t precision;
  };
  // Each plan is first entry, entry count, precision. {1, 1, 2} builds from entry 1 alone at
  // precision 2, and {0, 2, 3} from both entries at precision 3, the value for which BuildStages
  // takes the direct path.
  const Plan plans[3] = {{1, 1, 2}, {1, 1, 3}, {0, 2, 3}};
  CMM_TRANSFORM* built[3] = {};
  for (int32_t k = 0; k < 3; ++k) {
    CMM_PROFILE_ENTRY chain[2] = {entries[plans[k].first], plans[k].count == 2 ? entries[1] : CMM_PROFILE_ENTRY{}};
    status = CmmBuildTransform(chain, plans[k].count, plans[k].precision, &aux, &built[k]);
    if (status != CMM_OK) {
      // Only the k descriptions already finished are destroyed; the one that failed is not
      // touched.
      for (int32_t j = 0; j < k; ++j) CmmDestroyTransform(built[j]);
      return status;
    }
  }
  // Preserve-black is folded to bit 0, while preserve-primaries keeps its own bit position.
  const uint32_t combination = ((w & CMM_FLAG_PRESERVE_BLACK) ? 1u : 0u) | (w & CMM_FLAG_PRESERVE_PRIMARIES);
  return CmmCombineBlackPreserving(flags->black_method, built[0], built[1], built[2], *out, combination);
}

int32_t CMM_DeleteTransform(CMM_TRANSFORM* transform) {
  // Null is an error here, whereas CMM_DeleteTransformEngine accepts it.
  if (!transform) return CMM_ERR_ARGUMENT;
  return CmmDestroyTransform(transform);
}

// ---- Engines ----------------------------------------------------------------------

namespace {

// Frees what an engine holds; the first failure is returned.
int32_t ReleaseEngine(CMM_ENGINE* e) {
  // Also runs on a half-built engine. Slots that BuildStages never reached are still zero, so the
  // curve and memory free functions are handed null pointers and have to accept them.
  if (e->stages) {
    for (int32_t i = 0; i < e->stage_count; ++i) {
      CMM_ENGINE_STAGE& s = e->stages[i];
      CmmFreeEngineCurves(s.in_curves);
      CmmFreeEngineCurves(s.out_curves);
      // Pointers are cleared as soon as they are freed. If destroying a stage engine fails, the
      // function returns with the engine still allocated, and another call resumes there without
      // freeing anything twice.
      s.in_curves = s.out_curves = nullptr;
      if (s.engine) {
        const int32_t status = CMM_MapEngineStatus(CmmDestroyStageEngine(s.engine));
        if (status != CMM_OK) return status;
        s.engine = nullptr;
      }
      CmmFree(s.tables);
      CmmFree(s.row);
      s.tables = nullptr;
      s.row = nullptr;
    }
    CmmFree(e->stages);
    e->stages = nullptr;
  }
  if (e->prepared) {
    CMM_TRANSFORM* t = e->prepared;
    // Cleared before the count drops, so a repeated call cannot count this engine out twice. The
    // last engine to leave releases the shared runs.
    e->prepared = nullptr;
    if (--t->aux_users == 0) {
      const int32_t status = CmmReleaseAuxRuns(t);
      if (status != CMM_OK) return status;
    }
  }
  CmmFree(e);
  return CMM_OK;
}

// The stage format of stage i of n: the pixel format's sides at the ends,
// rows of width pixels of the output's samples per pixel between stages.
int32_t StageFormat(const CMM_TRANSFORM* t, const CMM_PIXEL_FORMAT* pf, uint32_t engine_flags, int32_t i, int32_t n,
                    CMM_ENGINE_STAGE* stages) {
  CMM_STAGE_FORMAT& f = stages[i].format;
  // A single stage needs no row buffer, since it reads and writes the caller's pixels directly.
  if (n == 1) return CmmStageFormatFromPixels(pf, &f);
  CMM_STAGE_FORMAT ends{};
  CmmStageFormatFromPixels(pf, &ends);
  int32_t in_layout = 0, out_layout = 0;
  CmmStageLayouts(&t->stages[i], engine_flags, &in_layout, &out_layout);
  f.width = pf->width;
  f.rows = pf->rows;
  // Takes the output side of the stage before, so formats must be filled in ascending stage order.
  f.in = i == 0 ? ends.in : stages[i - 1].format.out;
  if (i == n - 1) {
    f.out = ends.out;
    // The last stage gets a tightly packed row size, not the caller's stride: 16 bits, 100 pixels
    // and 4 samples give 800 bytes. CMM_TransformRows applies the stride itself.
    f.out.row_bytes = (f.out.bits / 8) * pf->width * pf->out_samples;
    return CMM_OK;
  }
  f.out = f.in;
  f.out.layout = out_layout;
  f.out.samples_per_pixel = pf->out_samples;
  f.out.row_bytes = (f.in.bits / 8) * pf->width * pf->out_samples;
  // One row is enough because CMM_TransformRows sends rows through singly. The slot owns the
  // buffer and ReleaseEngine frees it.
  stages[i].row = static_cast<uint8_t*>(CmmAllocZeroed(f.out.row_bytes, 1));
  return stages[i].row ? CMM_OK : CMM_ERR_MEMORY;
}

// The engine flags of stage i and, for the last stage, its ink limits.
uint32_t StageFlags(const CMM_TRANSFORM* t, uint32_t engine_flags, bool last, CMM_STAGE_DESC* desc) {
  const uint32_t w = t->flags.flags;
  uint32_t flags = 0;
  // Earlier stages start from zero flags, so the caller's engine flags and the ink limits act on
  // the final output only.
  if (last) {
    flags = engine_flags;
    if (w & CMM_FLAG_INK_LIMIT) {
      flags |= CMM_STAGE_INK_LIMITS;
      for (int32_t c = 0; c < 4; ++c) desc->ink_limit[c] = t->flags.ink_limit[c];
      desc->total_ink_limit = t->flags.total_ink_limit;
    }
  }
  const uint32_t lab = (w & CMM_FLAG_PCS_LAB) ? uint32_t{CMM_STAGE_PCS_LAB} : 0u;
  // These modes assign the flags instead of adding to them, which replaces the engine flags and
  // the ink limit flag set above.
  if (w & CMM_FLAG_INDEX) {
    flags = CMM_STAGE_INDEX;
    desc->index_value = t->flags.index_value;
  } else if (w & CMM_FLAG_DEVICE_TO_PCS) {
    flags = CMM_STAGE_TO_PCS | lab;
  } else if (w & CMM_FLAG_PCS_TO_DEVICE) {
    flags = CMM_STAGE_FROM_PCS | lab;
  }
  return flags;
}

// A direct run steps through the pixels by their layout's samples and reads
// and writes the chain's channels: the layouts must hold them.
bool DirectFits(const CMM_TRANSFORM* t, const CMM_STAGE_FORMAT& f) {
  const CMM_PIPELINE& p = t->stages[0].pipeline;
  if (p.count < 1) return false;
  int32_t in = 0, out = 0;
  // The chain's width is the input count of its first element and the output count of its last.
  // Four input channels do not fit a layout of three samples.
  CmmStageChannels(&p, 0, &in, nullptr);
  CmmStageChannels(&p, p.count - 1, nullptr, &out);
  return in <= CmmLayoutSamples(f.in.layout) && out <= CmmLayoutSamples(f.out.layout);
}

int32_t BuildStages(CMM_TRANSFORM* t, uint32_t engine_flags, CMM_ENGINE* e) {
  const int32_t n = e->stage_count;
  const uint32_t w = t->flags.flags;
  // One descriptor serves all stages and is not cleared between them.
  CMM_STAGE_DESC desc{};
  for (int32_t i = 0; i < n; ++i) {
    CMM_ENGINE_STAGE& slot = e->stages[i];
    int32_t status = StageFormat(t, &e->format, engine_flags, i, n, e->stages);
    if (status != CMM_OK) return status;
    if (t->precision == 3) {
      // Precision 3 creates no stage engines. Setting this pointer is what makes CMM_TransformRows
      // take its direct branch.
      e->direct = t;
      if (!DirectFits(t, slot.format)) return CMM_ERR_PIXEL_TYPE;
      continue;
    }
    const CMM_TRANSFORM_STAGE& stage = t->stages[i];
    status = CmmFillStageDesc(t, &stage, &desc, &slot.format, &slot);
    if (status != CMM_OK) return status;
    uint32_t flags = StageFlags(t, engine_flags, i == n - 1, &desc);
    // Testing prepared makes an engine with several stages count as one user. The count rises only
    // after preparation succeeds, so a failed engine has nothing to give back.
    if (t->aux_b && t->aux_c && !e->prepared) {
      // Engines of one transform share its prepared runs.
      if (t->aux_users == 0 && CmmPrepareAuxRuns(t) != CMM_OK) {
        CmmReleaseAuxRuns(t);
        return CMM_ERR_MEMORY;
      }
      ++t->aux_users;
      e->prepared = t;
    }
    if ((w & CMM_FLAG_INPUT_CURVES) && (engine_flags & CMM_ENGINE_IN_CURVES) && t->input_curves) {
      const int32_t lab_first = slot.format.in.layout == CMM_LAYOUT_LAB && t->pcs_version == 2 ? 1 : 0;
      if (CmmBuildEngineCurves(t->input_curves, slot.format.in.bits, &slot.in_curves, lab_first) != CMM_OK)
        return CMM_ERR_MEMORY;
      flags |= CMM_STAGE_IN_CURVES;
    }
    if ((w & CMM_FLAG_OUTPUT_CURVES) && (engine_flags & CMM_ENGINE_OUT_CURVES) && t->output_curves) {
      // Built for 16 bits whatever the output depth: Byte8, for one, indexes its output curves
      // with a value of 0 to 65535 before rounding to bytes.
      if (CmmBuildEngineCurves(t->output_curves, 16, &slot.out_curves, 0) != CMM_OK) return CMM_ERR_MEMORY;
      flags |= CMM_STAGE_OUT_CURVES;
    }
    desc.in_curves = slot.in_curves;
    desc.out_curves = slot.out_curves;
    desc.lab_version = t->pcs_version;
    status = CMM_MapEngineStatus(CmmCreateStageEngine(&desc, &slot.format, flags, &slot.engine));
    if (status != CMM_OK) return status;
  }
  return CMM_OK;
}

}  // namespace

int32_t CMM_CreateTransformEngine(CMM_TRANSFORM* transform, const CMM_PIXEL_FORMAT* format, uint32_t engine_flags,
                                  CMM_ENGINE** out) {
  if (!transform || !out) return CMM_ERR_ARGUMENT;
  int32_t status = CMM_CheckPixelFormat(format);
  if (status == CMM_OK) status = CMM_CheckEngineFlags(engine_flags);
  if (status != CMM_OK) return status;
  if (!transform->stages || transform->stage_count < 1) return CMM_ERR_ARGUMENT;
  if (engine_flags & CMM_ENGINE_LAB_TO_CMYK) {
    // A CMYK-to-Lab description run with Lab pixels in and CMYK pixels out.
    if (format->in_type < 12 || format->in_type > 14 || format->out_type < 9 || format->out_type > 11 ||
        transform->in_space != CMM_SPACE_CMYK || transform->out_space != CMM_SPACE_LAB)
      return CMM_ERR_PIXEL_TYPE;
    // The sizes are checked as three channels in and four out, the reverse of the transform's own
    // CMYK-to-Lab direction.
    status = CmmCheckFormatSizes(format, 3, 4);
  } else {
    status = CmmCheckFormat(transform, format);
  }
  if (status != CMM_OK) return status;
  *out = nullptr;
  // Zeroed memory lets ReleaseEngine clean up after a failure at any later step.
  auto* e = static_cast<CMM_ENGINE*>(CmmAllocZeroed(1, sizeof(CMM_ENGINE)));
  if (!e) return CMM_ERR_MEMORY;
  e->stage_count = transform->stage_count;
  e->format = *format;
  e->stages = static_cast<CMM_ENGINE_STAGE*>(CmmAllocZeroed(e->stage_count, sizeof(CMM_ENGINE_STAGE)));
  status = e->stages ? BuildStages(transform, engine_flags, e) : CMM_ERR_MEMORY;
  if (status != CMM_OK) {
    ReleaseEngine(e);
    return status;
  }
  *out = e;
  return CMM_OK;
}

int32_t CMM_TransformRows(CMM_ENGINE* engine, int32_t rows, const void* src, void* dst) {
  if (!engine || rows <= 0 || !src || !dst) return CMM_ERR_ARGUMENT;
  const CMM_PIXEL_FORMAT& pf = engine->format;
  // The engine's rows hold no more than the format promised.
  if (rows > pf.rows) return CMM_ERR_2800;
  // The row order matters when src and dst share a buffer. With packed 8-bit rows of 100 pixels, 3
  // samples in and 4 out, output row 1 covers bytes 400 to 799 and so overwrites input row 2 at
  // 600 to 899; going from the last row up, that row has already been read.
  const bool up = pf.in_samples >= pf.out_samples;
  const int32_t n = engine->stage_count;
  for (int32_t k = 0; k < rows; ++k) {
    const int32_t r = up ? k : rows - 1 - k;
    // The product is taken in 64 bits: row 40000 at 80000 bytes per row lies at 3.2 billion, past
    // the 32-bit range.
    const void* from = static_cast<const uint8_t*>(src) + int64_t{r} * pf.in_row_bytes;
    void* to = static_cast<uint8_t*>(dst) + int64_t{r} * pf.out_row_bytes;
    for (int32_t j = 0; j < n; ++j) {
      CMM_ENGINE_STAGE& s = engine->stages[j];
      // With two stages, stage 0 goes from the caller's row to its own buffer, and stage 1 from
      // that buffer to the destination.
      const void* stage_src = j == 0 ? from : engine->stages[j - 1].row;
      void* stage_dst = j == n - 1 ? to : s.row;
      int32_t status;
      if (engine->direct) {
        status = CmmRunDirectStage(engine->direct, j, &s.format, stage_src, stage_dst);
        // A direct run fails only for want of memory.
        if (status == CMM_ERR_SAMPLING_MEMORY) status = CMM_ERR_MEMORY;
        status = CMM_NormalizeStatus(status);
      } else {
        status = CMM_MapEngineStatus(CmmRunStageRows(s.engine, 1, stage_src, stage_dst));
      }
      // Rows finished before a failure stay written in dst.
      if (status != CMM_OK) return status;
    }
  }
  return CMM_OK;
}

int32_t CMM_DeleteTransformEngine(CMM_ENGINE* engine) {
  if (!engine) return CMM_OK;
  return ReleaseEngine(engine);
}
