/*
 * Turns a chain of one to five profiles into one transform that is either a sampled colour table
 * or a list of pipeline elements to be run as they are. CmmBuildTransform plans the links, builds
 * them, joins them into a graph and flattens that into elements; SampleTable then evaluates the
 * elements into a grid, or the transform takes them over. A local Construction owns the half-built
 * parts, so an early return frees them. For black-preserving pairs, CmmCombineBlackPreserving
 * afterwards corrects a finished table with the help of up to three further transforms, which the
 * main one then owns. Their run contexts are prepared after that and have to be released before
 * the transform is destroyed, because releasing reads the pipelines of those helpers.
 */
#include "tone/cmm/cmm_transform.h"

#include <cstring>

#include "tone/cmm/cmm_graph.h"
#include "tone/cmm/cmm_link.h"

// ---- Curve sets ---------------------------------------------------------

int32_t CmmFreeCurveSet(CMM_CURVE_STAGE* curves) {
  // A missing set counts as success, unlike a missing transform below, so callers can pass curve
  // pointers that were never filled.
  if (!curves) return CMM_OK;
  if (curves->tables)
    for (int32_t k = 0; k < curves->channels; ++k) CmmFree(curves->tables[k]);
  CmmFree(curves->tables);
  CmmFree(curves->entry_counts);
  CmmFree(curves);
  return CMM_OK;
}

namespace {

// Allocates the shell of a set: a zeroed table pointer and a zero count per channel. The zeroing
// lets a caller that fails halfway through the channels hand the partly filled set to
// CmmFreeCurveSet. Returns null for a channel count outside 1 to kCmmMaxChannels.
CMM_CURVE_STAGE* NewCurveSet(int32_t channels) {
  if (channels < 1 || channels > kCmmMaxChannels) return nullptr;
  auto* set = static_cast<CMM_CURVE_STAGE*>(CmmAllocZeroed(1, sizeof(CMM_CURVE_STAGE)));
  if (!set) return nullptr;
  set->channels = channels;
  set->tables = static_cast<int32_t**>(CmmAllocZeroed(channels, sizeof(int32_t*)));
  set->entry_counts = static_cast<int32_t*>(CmmAllocZeroed(channels, sizeof(int32_t)));
  if (!set->tables || !set->entry_counts) {
    CmmFreeCurveSet(set);
    return nullptr;
  }
  return set;
}

}  // namespace

// Builds curves that change nothing: 256 entries per channel spread evenly over 16 bits. The
// caller owns the set; null means a bad channel count or no memory.
CMM_CURVE_STAGE* CmmIdentityCurves(int32_t channels) {
  CMM_CURVE_STAGE* set = NewCurveSet(channels);
  if (!set) return nullptr;
  set->data_type = 2;
  set->bits = 16;
  set->index_scale = 2;
  for (int32_t k = 0; k < channels; ++k) {
    set->tables[k] = static_cast<int32_t*>(CmmAlloc(256, sizeof(int32_t)));
    if (!set->tables[k]) {
      CmmFreeCurveSet(set);
      return nullptr;
    }
    // The factor 257 maps the 8-bit range exactly onto the 16-bit one: 0 gives 0, 128 gives 32896
    // and 255 gives 65535.
    for (int32_t j = 0; j < 256; ++j) set->tables[k][j] = j * 257;
    set->entry_counts[k] = 256;
  }
  return set;
}

// Deep copy, so the result outlives the pipeline element it was taken from; SampleTable frees that
// element while the transform keeps the curves. Null input gives null, which the caller can't tell
// from lack of memory.
CMM_CURVE_STAGE* CmmCopyCurves(const CMM_CURVE_STAGE* curves) {
  CMM_CURVE_STAGE* set = curves ? NewCurveSet(curves->channels) : nullptr;
  if (!set) return nullptr;
  set->data_type = curves->data_type;
  set->bits = curves->bits;
  set->index_scale = curves->index_scale;
  for (int32_t k = 0; k < curves->channels; ++k) {
    const int32_t n = curves->entry_counts[k];
    // A curve without entries still gets room for one, which avoids a request for zero bytes; its
    // entry count stays 0.
    set->tables[k] = static_cast<int32_t*>(CmmAlloc(n > 0 ? n : 1, sizeof(int32_t)));
    if (!set->tables[k]) {
      CmmFreeCurveSet(set);
      return nullptr;
    }
    CmmCopy(set->tables[k], curves->tables[k], int64_t{n} * 4);
    set->entry_counts[k] = n;
  }
  return set;
}

// ---- Freeing ------------------------------------------------------------

int32_t CmmFreeTransform(CMM_TRANSFORM* transform) {
  // Frees the stages and the transform itself, but neither the curve sets nor the auxiliary
  // transforms; CmmDestroyTransform does those first. Without stages it reports an error, yet the
  // transform is freed all the same and must not be used again.
  if (!transform) return CMM_ERR_ARGUMENT;
  int32_t status = CMM_OK;
  if (transform->stages) {
    for (int32_t i = 0; i < transform->stage_count; ++i) {
      CMM_TRANSFORM_STAGE& s = transform->stages[i];
      // The table and the node set are looked at just for a sampled stage, so the kind has to be
      // set before either is filled, or a failure in between would leak them.
      if (s.kind == CMM_KIND_SAMPLED) {
        if (s.sampled.table_block) CmmFreeSampledClut(&s.sampled);
        if (s.node_set.block) CmmFreeNodeSet(&s.node_set);
      }
      if (s.pipeline.stages) CmmFreeElements(&s.pipeline);
    }
    CmmFree(transform->stages);
  } else {
    status = CMM_ERR_ARGUMENT;
  }
  CmmFree(transform);
  return status;
}

// Frees a transform with everything it owns, going down recursively into the three auxiliary
// transforms. Absent ones end the recursion with an error code that is ignored here. The run
// contexts are not touched, so CmmReleaseAuxRuns has to come first if they were prepared.
int32_t CmmDestroyTransform(CMM_TRANSFORM* transform) {
  if (!transform) return CMM_ERR_ARGUMENT;
  CmmDestroyTransform(transform->aux_a);
  CmmDestroyTransform(transform->aux_b);
  CmmDestroyTransform(transform->aux_c);
  CmmFreeCurveSet(transform->input_curves);
  CmmFreeCurveSet(transform->output_curves);
  return CmmFreeTransform(transform);
}

// ---- Construction -------------------------------------------------------

int32_t CmmResampleTable(const CMM_SAMPLED_CLUT* table, int32_t nodes, uint32_t options, int32_t pcs_version,
                         CMM_SAMPLED_CLUT* out) {
  // The table already holds the chain's final values: it is sampled as a
  // one-stage pipeline without the grid conversions, the gray adapters or the
  // index distances of the first pass, which would apply twice.
  auto plain = [](int32_t space) {
    // Lab and XYZ are passed off as a neutral three-channel space, which keeps the sampler from
    // converting values that are already converted; other spaces go through unchanged.
    return space == CMM_SPACE_LAB || space == CMM_SPACE_XYZ ? CMM_SPACE_OTHER3 : space;
  };
  CMM_PIPELINE_STAGE one{};
  one.kind = CMM_STAGE_CLUT;
  one.in_space = plain(table->in_space);
  one.out_space = plain(table->out_space);
  one.pcs_version = pcs_version;
  // A shallow copy: the stage borrows the grid of the source table, so that table must live until
  // sampling is done, and nothing is freed through the stage.
  one.clut = table->clut;
  const CMM_PIPELINE single{1, &one};
  int32_t counts[kCmmMaxChannels];
  for (int32_t& v : counts) v = nodes;
  const CMM_SAMPLING_SPEC sampling{CMM_GRID_UNIFORM, CMM_ELEMENT_I32, 16, counts, {}};
  const int32_t status = CmmSamplePipeline(&sampling, &single, &options, out, 0);
  if (status != CMM_OK) return status;
  // The real spaces are put back, since the sampler was told the neutral ones.
  out->in_space = table->in_space;
  out->out_space = table->out_space;
  return CMM_OK;
}

// Picks how the chain is run from the models of its links. Chains of three or more links are
// sampled. In shorter ones the first table or a leading gray link settles the matter: gray then
// table gives one-channel, matrix then table gives sampled. Two matrices give a matrix shaper,
// matrix then gray is sampled.
int32_t CmmChooseStageKind(const int32_t* models, int32_t n, int32_t precision, int32_t index_mode) {
  int32_t kind = CMM_KIND_SAMPLED;
  if (n <= 2) {
    bool matrix = false, later_gray = false, decided = false;
    for (int32_t i = 0; i < n && !decided; ++i) {
      if (models[i] == CMM_MODEL_TABLE) {
        kind = CMM_KIND_SAMPLED;
        decided = true;
      } else if (models[i] == CMM_MODEL_GRAY) {
        if (i == 0) {
          kind = CMM_KIND_ONE_CHANNEL;
          decided = true;
        } else {
          later_gray = true;
        }
      } else if (models[i] == CMM_MODEL_MATRIX) {
        matrix = true;
      }
    }
    if (!decided) {
      if (later_gray)
        kind = matrix ? CMM_KIND_SAMPLED : CMM_KIND_ONE_CHANNEL;
      else if (matrix)
        kind = CMM_KIND_MATRIX_SHAPER;
    }
  }
  // These two overrides come last and in this order: precision 3 asks for a direct run whatever
  // the models, and index mode beats even that because it needs a table.
  if (precision == 3) kind = CMM_KIND_DIRECT;
  if (index_mode) kind = CMM_KIND_SAMPLED;
  return kind;
}

namespace {

// What is known before any link is built: how many there will be, and the spaces at the two ends
// of the chain.
struct Plan {
  int32_t links = 0;
  int32_t in_side = 0;   // stage space codes
  int32_t out_side = 0;
};

// Reads the class of a profile and refuses named-colour profiles, so neither planning nor building
// has to deal with them.
int32_t ClassOf(CMM_PROFILE* profile, int32_t* out) {
  int32_t status = CmmProfileClass(profile, out);
  if (status != CMM_OK) return status;
  if (*out == CMM_CLASS_NAMED) return CMM_ERR_UNSUPPORTED;
  return CMM_OK;
}

// Counts the links and finds the end spaces. An inner profile is entered and left again, so it
// takes two links: three ordinary profiles give 1 + 2 + 1 = 4. The count must follow the same
// rules as the visits in BuildLinks.
int32_t PlanLinks(CMM_PROFILE_ENTRY* entries, int32_t count, uint32_t w, Plan* plan) {
  const bool index = (w & CMM_FLAG_INDEX) != 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t c = 0;
    int32_t status = ClassOf(entries[i].profile, &c);
    if (status != CMM_OK) return status;
    if (c == CMM_CLASS_LINK) {
      // A device link is accepted just at the head of a chain, and not in index mode.
      if (index || i != 0) return CMM_ERR_UNSUPPORTED;
      plan->links += 1;
    } else if (index) {
      if (c == CMM_CLASS_COLORSPACE || c == CMM_CLASS_ABSTRACT) return CMM_ERR_UNSUPPORTED;
      // Index mode ends in a round trip through the device: a pair takes 1 + 2 = 3 links, a single
      // profile takes 2.
      plan->links += (i == 0 && count == 2) ? 1 : 2;
    } else {
      plan->links += (i == 0 || i == count - 1) ? 1 : 2;
    }
  }
  CMM_HEADER_FIELDS first, last;
  int32_t status = CMM_NormalizeStatus(CmmProfileGetHeader(entries[0].profile, &first));
  if (status != CMM_OK) return status;
  status = CMM_NormalizeStatus(CmmProfileGetHeader(entries[count - 1].profile, &last));
  if (status != CMM_OK) return status;
  const bool one = count == 1;
  // A single profile read from the connection space has that space as its input side; otherwise
  // the chain starts in the device space of the first profile.
  const int32_t in_code = CmmColorCode(one && (w & (CMM_FLAG_INDEX | CMM_FLAG_PCS_TO_DEVICE)) ? first.connection_space
                                                                                               : first.color_space);
  if (in_code == CMM_COLOR_NONE) return CMM_ERR_PROFILE;
  plan->in_side = CmmSpaceCode(in_code);
  if (index) {
    // An index result is one distance per colour, hence a single channel.
    plan->out_side = CMM_SPACE_GRAY;
  } else {
    const int32_t out_code = CmmColorCode(one && !(w & CMM_FLAG_PCS_TO_DEVICE) ? last.connection_space : last.color_space);
    if (out_code == CMM_COLOR_NONE) return CMM_ERR_PROFILE;
    plan->out_side = CmmSpaceCode(out_code);
  }
  return CMM_OK;
}

// Builds the links in chain order; each profile is read in one direction or,
// between two others, back from the connection space and out again.
int32_t BuildLinks(CMM_PROFILE_ENTRY* entries, int32_t count, const CMM_TRANSFORM_FLAGS* flags, CMM_LINK* links,
                   int32_t planned, int32_t* built) {
  const uint32_t w = flags->flags;
  const bool index = (w & CMM_FLAG_INDEX) != 0;
  int32_t n = 0;
  int32_t previous_direction = -1;
  // The first link has no predecessor and is paired with its own profile and intent.
  CMM_PROFILE* previous = entries[0].profile;
  int32_t previous_intent = entries[0].intent;
  for (int32_t i = 0; i < count; ++i) {
    int32_t c = 0;
    int32_t status = ClassOf(entries[i].profile, &c);
    if (status != CMM_OK) return status;
    int32_t visits;
    if (c == CMM_CLASS_LINK)
      visits = 1;
    else if (index)
      visits = (i == 0 && count == 2) ? 1 : 2;
    else
      visits = (i == 0 || i == count - 1) ? 1 : 2;
    for (int32_t v = 0; v < visits; ++v) {
      int32_t direction;
      int32_t intent = entries[i].intent;
      // Device links and abstract profiles are read in one fixed direction and with intent 0,
      // whatever the entry asks for.
      if (c == CMM_CLASS_LINK || c == CMM_CLASS_ABSTRACT) {
        direction = CMM_DEVICE_TO_PCS;
        intent = 0;
      } else if (n == 0) {
        direction = (index && count == 1)               ? CMM_PCS_TO_DEVICE
                    : (w & CMM_FLAG_DEVICE_TO_PCS)      ? CMM_DEVICE_TO_PCS
                    : (w & CMM_FLAG_PCS_TO_DEVICE)      ? CMM_PCS_TO_DEVICE
                                                        : CMM_DEVICE_TO_PCS;
      } else {
        // Directions alternate along the chain. For profiles A, B, C: A to the connection space, B
        // from it, B back to it, C from it.
        direction = previous_direction == CMM_DEVICE_TO_PCS ? CMM_PCS_TO_DEVICE : CMM_DEVICE_TO_PCS;
      }
      // Keeps the writes inside the caller's array if planning and building ever disagree; the
      // caller has already checked the planned count against kCmmMaxLinks.
      if (n >= planned) return CMM_ERR_PROFILE;
      const CMM_LINK_CONTEXT context{n == 0 ? entries[i].profile : previous, n == 0 ? intent : previous_intent,
                                     entries[i].profile, intent};
      // The built count is raised after success, so on a failure the owner frees just the links
      // completed before it.
      status = CmmBuildLink(&context, direction, flags, &links[n]);
      if (status != CMM_OK) return status;
      *built = ++n;
      previous = entries[i].profile;
      previous_intent = intent;
      previous_direction = direction;
    }
  }
  return CMM_OK;
}

// Largest grid among the table elements, judged by the first axis alone and held between 17 and
// 65. Grids of 9 and 33 give 33; a chain without tables gives 17.
int32_t MaxGrid(const CMM_PIPELINE& elements) {
  int32_t grid = 17;
  for (int32_t i = 0; i < elements.count; ++i)
    if (elements.stages[i].kind == CMM_STAGE_CLUT && elements.stages[i].clut.grid_points[0] > grid)
      grid = elements.stages[i].clut.grid_points[0];
  return grid > 65 ? 65 : grid;
}

// Nodes per axis of the first sampling pass.
int32_t NodeCount(int32_t precision, uint32_t w, bool cmyk_in, int32_t maxgrid) {
  // The node total is this number raised to the count of input channels, which is why CMYK gets
  // fewer: 9 per axis makes 6561 nodes, 17 makes 83521. With maxgrid 45 at precision 2, an
  // ordinary chain gets 33, a one-sided one 45 and a CMYK one 17. Precision 3 runs directly, so in
  // practice the default case serves precision 4.
  const bool index = (w & CMM_FLAG_INDEX) != 0;
  const bool one_side = (w & (CMM_FLAG_DEVICE_TO_PCS | CMM_FLAG_PCS_TO_DEVICE)) != 0;
  switch (precision) {
    case 0: return index ? 17 : cmyk_in ? 9 : 17;
    case 1: return index ? 33 : one_side ? 17 : cmyk_in ? 9 : 17;
    case 2: return index ? 66 : one_side ? maxgrid : cmyk_in ? 17 : (maxgrid < 33 ? maxgrid : 33);
    default: return index ? 66 : maxgrid;
  }
}

bool HasWhiteScale(const CMM_PIPELINE& elements) {
  for (int32_t i = 0; i < elements.count; ++i)
    if (elements.stages[i].kind == CMM_STAGE_WHITE_SCALE) return true;
  return false;
}

// Owner of the intermediate parts of one build. Its destructor runs on each way out of
// CmmBuildTransform, so whoever takes the elements over must clear them here.
struct Construction {
  CMM_LINK links[kCmmMaxLinks] = {};
  int32_t link_count = 0;
  CMM_NODE_POOL pools[kCmmMaxLinks] = {};
  int32_t pool_count = 0;
  CMM_PIPELINE elements{};

  void FreeLinks() {
    for (int32_t i = 0; i < link_count; ++i)
      if (links[i].items) CmmFreeLink(&links[i]);
    for (int32_t i = 0; i < pool_count; ++i) CmmFreePool(&pools[i]);
    // Zeroing the counts makes a second call harmless; the build frees the links early and the
    // destructor calls this again.
    link_count = pool_count = 0;
  }
  ~Construction() {
    FreeLinks();
    if (elements.stages) CmmFreeElements(&elements);
  }
};

// Samples the flattened elements into the table of the first stage. On failure whatever was
// already stored in the transform stays there, and the caller destroys it.
int32_t SampleTable(CMM_TRANSFORM* t, Construction& k, int32_t count, int32_t reference) {
  const uint32_t w = t->flags.flags;
  CMM_TRANSFORM_STAGE& stage = t->stages[0];
  const CMM_PIPELINE& el = k.elements;
  // Both references point into the elements, which are freed further down, so they must not be
  // used after that.
  const CMM_PIPELINE_STAGE& first = el.stages[0];
  const CMM_PIPELINE_STAGE& last = el.stages[el.count - 1];
  const int32_t precision = t->precision;
  // With black or primaries preserved, the finished table is corrected later. The curves handed
  // out are then identities and the real ones stay inside the table values.
  const bool black_preserving = (w & (CMM_FLAG_PRESERVE_BLACK | CMM_FLAG_PRESERVE_PRIMARIES)) && count == 2;
  int32_t nodes[kCmmMaxChannels];
  const int32_t n = NodeCount(precision, w, first.in_space == CMM_SPACE_CMYK, MaxGrid(el));
  for (int32_t& v : nodes) v = n;
  uint32_t options = CMM_EVAL_KEEP_NEGATIVE;
  if ((precision == 2 || precision == 4) && !(w & CMM_FLAG_NO_BALANCE)) options |= CMM_SAMPLE_BALANCE;
  // These three flags are copied bit for bit, so the sampler's options must keep them at the same
  // positions as the transform flags.
  options |= w & (CMM_FLAG_INDEX | CMM_FLAG_DEVICE_TO_PCS | CMM_FLAG_PCS_TO_DEVICE);
  if (w & CMM_FLAG_PCS_LAB) options |= CMM_SAMPLE_XYZ_TO_LAB;
  const int32_t first_channels = CmmStageChannelCount(first.in_space);
  if (w & CMM_FLAG_INPUT_CURVES) {
    if (black_preserving) {
      t->input_curves = CmmIdentityCurves(first_channels);
    } else {
      // The option goes together with the copied curve: the caller gets the curve separately, so
      // the sampler must know that it is not to be worked into the table as well.
      options |= CMM_EVAL_PASS_FIRST_CURVE;
      t->input_curves = first.kind == CMM_STAGE_CURVES ? CmmCopyCurves(&first.curves) : CmmIdentityCurves(first_channels);
    }
    if (!t->input_curves) return CMM_ERR_MEMORY;
  }
  if (w & CMM_FLAG_OUTPUT_CURVES) {
    if (black_preserving) {
      t->output_curves = CmmIdentityCurves(first_channels);
    } else {
      options |= CMM_EVAL_PASS_LAST_CURVE;
      t->output_curves = last.kind == CMM_STAGE_CURVES ? CmmCopyCurves(&last.curves)
                                                       : CmmIdentityCurves(CmmStageChannelCount(last.out_space));
    }
    if (!t->output_curves) return CMM_ERR_MEMORY;
  }
  CMM_SAMPLING_SPEC sampling{CMM_GRID_UNIFORM, CMM_ELEMENT_I32, 16, nodes, {}};
  // Uneven nodes are tried for RGB to RGB alone. Precision 0 stays uniform, as its table is
  // sampled a second time.
  if (first.in_space == CMM_SPACE_RGB && last.out_space == CMM_SPACE_RGB && precision != 0) {
    const CMM_PLACEMENT_REQUEST request{2, 16, 1, nodes};
    // A placement that fails only means a uniform grid.
    if (CmmPlaceGridNodes(&request, &el, &stage.node_set) == CMM_OK && stage.node_set.block) {
      sampling.grid_kind = CMM_GRID_NODE_SET;
      // The spec borrows the node set; the stage remains its owner and frees it.
      sampling.node_set = stage.node_set;
    }
  }
  const bool cmyk_link = (w & CMM_FLAG_PRESERVE_BLACK) && count == 2 && first.in_space == CMM_SPACE_CMYK &&
                         last.out_space == CMM_SPACE_CMYK;
  if (cmyk_link) options |= CMM_SAMPLE_CMYK_CORNERS;
  int32_t status = CmmSamplePipeline(&sampling, &el, &options, &stage.sampled, reference);
  if (status != CMM_OK) return status;
  // Has to run before the elements are freed, because it evaluates them. The result is used later
  // by CmmAdjustCmykLink.
  if (cmyk_link) CmmFindMaxInkNode(&el, &stage.max_ink);
  stage.kind = CMM_KIND_SAMPLED;
  CmmFreeElements(&k.elements);
  // Precision 0 runs the full chain on few nodes and fills a denser grid by interpolation: for
  // RGB, 17 per axis means 4913 chain evaluations, and the second pass makes 35937 nodes of them.
  if (precision == 0) {
    CMM_SAMPLED_CLUT second;
    status = CmmResampleTable(&stage.sampled, 33, options & ~(CMM_FLAG_INDEX | CMM_SAMPLE_GRID_LAB), t->pcs_version,
                              &second);
    if (status != CMM_OK) return status;
    // The first table is the source of the second, so it can go only now. The assignment then
    // hands the new table's memory to the stage.
    CmmFreeSampledClut(&stage.sampled);
    stage.sampled = second;
  }
  return CMM_OK;
}

}  // namespace

int32_t CmmBuildTransform(CMM_PROFILE_ENTRY* entries, int32_t count, int32_t precision, CMM_TRANSFORM_FLAGS* flags,
                          CMM_TRANSFORM** out) {
  // Cleared before the checks, so a caller sees null after any failure.
  if (out) *out = nullptr;
  if (!entries || !flags || !out || count < 1 || count > 5 || precision < 0 || precision > 4) return CMM_ERR_ARGUMENT;
  for (int32_t i = 0; i < count; ++i)
    if (!entries[i].profile) return CMM_ERR_ARGUMENT;
  const uint32_t w = flags->flags;
  const bool index = (w & CMM_FLAG_INDEX) != 0;
  // Index distances need a sampled table; a direct run has none.
  if (index && precision == 3) return CMM_ERR_ARGUMENT;
  // A lone profile without a stated direction has its absolute intent replaced by the relative
  // one. This writes to the caller's entry, so the change is still visible there after the call.
  if (!(w & (CMM_FLAG_DEVICE_TO_PCS | CMM_FLAG_PCS_TO_DEVICE)) && count == 1 && entries[0].intent == CMM_INTENT_ABSOLUTE)
    entries[0].intent = CMM_INTENT_RELATIVE;
  Plan plan;
  int32_t status = PlanLinks(entries, count, w, &plan);
  if (status != CMM_OK) return status;
  // Must come before building, as the link arrays have fixed size. Five ordinary profiles need 1 +
  // 2 + 2 + 2 + 1 = 8 links, in index mode 10.
  if (plan.links > kCmmMaxLinks) return CMM_ERR_ARGUMENT;

  Construction k;
  status = BuildLinks(entries, count, flags, k.links, plan.links, &k.link_count);
  if (status != CMM_OK) return status;

  auto* t = static_cast<CMM_TRANSFORM*>(CmmAllocZeroed(1, sizeof(CMM_TRANSFORM)));
  if (!t) return CMM_ERR_MEMORY;
  t->stage_count = 1;
  const bool one = count == 1;
  // Lab replaces the profile's own connection space on the input side when the caller asked for
  // it, and for a single profile in index mode.
  t->in_space = (one && index) || ((w & CMM_FLAG_PCS_TO_DEVICE) && (w & CMM_FLAG_PCS_LAB)) ? CMM_SPACE_LAB : plan.in_side;
  t->out_space = one && (w & CMM_FLAG_DEVICE_TO_PCS) && (w & CMM_FLAG_PCS_LAB) ? CMM_SPACE_LAB : plan.out_side;
  // The two-pass shortcut of precision 0 is kept for at most two profiles; longer chains are
  // raised to 1.
  t->precision = precision == 0 && count > 2 ? 1 : precision;
  t->flags = *flags;
  // The status of the version query is ignored on purpose of the flow: 2 is the starting value and
  // the build goes on.
  int32_t last_version = 2;
  CmmProfileVersion(entries[count - 1].profile, &last_version);
  t->pcs_version = last_version;
  t->stages = static_cast<CMM_TRANSFORM_STAGE*>(CmmAllocZeroed(1, sizeof(CMM_TRANSFORM_STAGE)));
  if (!t->stages) {
    CmmFreeTransform(t);
    return CMM_ERR_MEMORY;
  }
  int32_t models[kCmmMaxLinks];
  for (int32_t i = 0; i < k.link_count; ++i) models[i] = k.links[i].model;
  int32_t kind = CmmChooseStageKind(models, k.link_count, t->precision, index);
  // Set before the graph is built, so that pools filled by a build that then fails are freed too.
  k.pool_count = k.link_count;
  status = CmmBuildLinkGraph(k.links, k.link_count, k.pools);
  if (status == CMM_OK) status = CmmFlattenLinks(k.pools, k.link_count, &k.elements);
  // Counts the elements up to the end of the first link, which the sampler takes as its reference
  // point; a single profile has none. It reads a pool and so must come before FreeLinks.
  const int32_t reference = one ? 0 : CmmCountElements(k.pools[0].last);
  k.FreeLinks();
  if (status == CMM_OK && k.elements.count < 1) status = CMM_ERR_PROFILE;
  if (status != CMM_OK) {
    CmmDestroyTransform(t);
    return status;
  }
  // The matrix shaper is given up when a white scaling element is present; the chain is sampled
  // instead.
  if (kind == CMM_KIND_MATRIX_SHAPER && HasWhiteScale(k.elements)) kind = CMM_KIND_SAMPLED;
  // Stored before sampling starts, because CmmFreeTransform goes by the kind when it cleans up
  // after a failure.
  t->stages[0].kind = kind;
  if (kind == CMM_KIND_SAMPLED) {
    status = SampleTable(t, k, count, reference < k.elements.count ? reference : 0);
  } else {
    // The description takes the elements over.
    t->stages[0].pipeline = k.elements;
    // Without this reset the destructor of the construction would free the elements that the
    // transform now owns.
    k.elements = CMM_PIPELINE{};
    const CMM_PIPELINE& el = t->stages[0].pipeline;
    // The elements keep their own curves here, so the sets handed out are identities. A direct run
    // gets none.
    if (kind != CMM_KIND_DIRECT && (w & CMM_FLAG_INPUT_CURVES) &&
        !(t->input_curves = CmmIdentityCurves(CmmStageChannelCount(el.stages[0].in_space))))
      status = CMM_ERR_MEMORY;
    if (kind != CMM_KIND_DIRECT && (w & CMM_FLAG_OUTPUT_CURVES) &&
        !(t->output_curves = CmmIdentityCurves(CmmStageChannelCount(el.stages[el.count - 1].out_space))))
      status = CMM_ERR_MEMORY;
  }
  if (status != CMM_OK) {
    CmmDestroyTransform(t);
    return status;
  }
  *out = t;
  return CMM_OK;
}

// Takes a, b and c over in all cases: each ends up attached to main or destroyed, and the caller
// must not free them. The main transform stays with the caller, also on failure.
int32_t CmmCombineBlackPreserving(int32_t black_method, CMM_TRANSFORM* a, CMM_TRANSFORM* b, CMM_TRANSFORM* c,
                                  CMM_TRANSFORM* main, uint32_t combination_flags) {
  CMM_TRANSFORM_STAGE* stage = main && main->stages ? &main->stages[0] : nullptr;
  if (!stage || stage->kind != CMM_KIND_SAMPLED || !stage->sampled.table_block || stage->sampled.clut.data_type < 0 ||
      stage->sampled.clut.data_type > 2 || !a || !a->stages || !a->stages[0].sampled.table_block) {
    CmmDestroyTransform(a);
    CmmDestroyTransform(b);
    CmmDestroyTransform(c);
    return CMM_ERR_OTHER;
  }
  // The link's spare word carries the node arrays the black handling reads.
  stage->sampled.clut.node_positions = reinterpret_cast<uint8_t**>(stage->node_set.nodes);
  bool attached = false;
  if (combination_flags & 1) {
    // Methods other than 1 and 2 are treated as 0.
    const int32_t method = black_method == 1 ? 1 : black_method == 2 ? 2 : 0;
    if (CmmAdjustCmykLink(method, &a->stages[0].sampled, &stage->sampled, &stage->max_ink, a->pcs_version) != CMM_OK) {
      CmmDestroyTransform(a);
      CmmDestroyTransform(b);
      CmmDestroyTransform(c);
      return CMM_ERR_ARGUMENT;
    }
    main->aux_a = a;
    main->aux_b = b;
    main->aux_c = c;
    attached = true;
  } else {
    CmmDestroyTransform(b);
    CmmDestroyTransform(c);
  }
  // Works on the table as the black step left it, so the order of the two steps matters.
  if (combination_flags & CMM_FLAG_PRESERVE_PRIMARIES) {
    if (CmmPreserveLinkPrimaries(combination_flags, &a->stages[0].sampled, &stage->sampled, a->pcs_version) != CMM_OK) {
      CmmDestroyTransform(a);
      // The pointers are cleared after freeing, or destroying main later would free the helpers
      // twice. If the black step did not run, b and c are already gone.
      main->aux_a = nullptr;
      if (attached) {
        CmmDestroyTransform(main->aux_b);
        CmmDestroyTransform(main->aux_c);
        main->aux_b = main->aux_c = nullptr;
      }
      return CMM_ERR_ARGUMENT;
    }
    main->aux_a = a;
  } else if (!attached) {
    CmmDestroyTransform(a);
  }
  return CMM_OK;
}

// Prepares run contexts for the two helpers that are run as pipelines; both must be attached. If
// the second fails, the first stays prepared until CmmReleaseAuxRuns.
int32_t CmmPrepareAuxRuns(CMM_TRANSFORM* transform) {
  if (!transform || !transform->aux_b || !transform->aux_c) return CMM_ERR_ARGUMENT;
  int32_t status = CmmPrepareRunContext(&transform->aux_b->stages[0].pipeline, &transform->run_b);
  if (status != CMM_OK) return status;
  return CmmPrepareRunContext(&transform->aux_c->stages[0].pipeline, &transform->run_c);
}

// Counterpart of CmmPrepareAuxRuns, to be called while the helpers still exist. A missing helper
// is passed on as a null pipeline.
int32_t CmmReleaseAuxRuns(CMM_TRANSFORM* transform) {
  if (!transform) return CMM_ERR_ARGUMENT;
  CmmFreeRunContext(transform->aux_b ? &transform->aux_b->stages[0].pipeline : nullptr, &transform->run_b);
  CmmFreeRunContext(transform->aux_c ? &transform->aux_c->stages[0].pipeline : nullptr, &transform->run_c);
  return CMM_OK;
}
