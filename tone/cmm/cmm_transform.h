// Transform construction: a chain of up to five profiles becomes a transform
// description, either a sampled colour lookup table or the stage pipeline
// itself, which then runs directly over pixels.
#pragma once

#include <cstdint>

#include "tone/cmm/cmm_black.h"
#include "tone/cmm/cmm_pipeline.h"
#include "tone/cmm/cmm_records.h"
#include "tone/cmm/cmm_sampling.h"

// ---- Direct runs --------------------------------------------------------

struct CMM_RUN_FORMAT {
  int32_t in_bits;   // 8 or 16
  int32_t out_bits;  // 8 or 16
  int32_t in_step;   // samples from one source pixel to the next
  int32_t out_step;  // samples from one destination pixel to the next
};

struct CMM_RUN_CONTEXT {
  int32_t* in_counts;
  int32_t* out_counts;
  int32_t* buffer;
  CMM_STAGE_WORK* work;
};

// Runs pixels (8-bit, or 16-bit host-order samples) through the pipeline;
// -2200 for sample widths other than 8 and 16, -1800 when memory runs out.
int32_t CmmRunPipelinePixels(const CMM_PIPELINE* pipeline, const CMM_RUN_FORMAT* format, int32_t pixels,
                             const void* src, void* dst);
int32_t CmmPrepareRunContext(const CMM_PIPELINE* pipeline, CMM_RUN_CONTEXT* out);
int32_t CmmFreeRunContext(const CMM_PIPELINE* pipeline, CMM_RUN_CONTEXT* context);

// ---- Transform descriptions ---------------------------------------------

enum : int32_t {
  CMM_KIND_SAMPLED = 0,
  CMM_KIND_MATRIX_SHAPER = 1,
  CMM_KIND_ONE_CHANNEL = 2,
  CMM_KIND_DIRECT = 3,
};

struct CMM_TRANSFORM_STAGE {
  int32_t kind;  // CMM_KIND_*
  // Kind 0.
  CMM_NODE_SET node_set;  // all zero for a uniform grid
  CMM_SAMPLED_CLUT sampled;
  CMM_INK_LIMIT max_ink;
  // Kinds 1 to 3: the elements, owned by the description.
  CMM_PIPELINE pipeline;
};

struct CMM_TRANSFORM {
  int32_t stage_count;  // 1
  int32_t in_space;
  int32_t out_space;
  CMM_TRANSFORM_FLAGS flags;
  int32_t precision;
  CMM_TRANSFORM_STAGE* stages;
  CMM_TRANSFORM* aux_a;
  CMM_TRANSFORM* aux_b;
  CMM_TRANSFORM* aux_c;
  CMM_RUN_CONTEXT run_b;
  CMM_RUN_CONTEXT run_c;
  CMM_CURVE_STAGE* input_curves;
  CMM_CURVE_STAGE* output_curves;
  int32_t pcs_version;
  // Engines that share run_b and run_c: the first prepares them, the last
  // releases them.
  int32_t aux_users;
};

// Precisions: 0 two passes ending on 33 nodes, 1 coarse, 2 medium, 3 not
// sampled (direct elements), 4 as fine as the profiles' own tables.
int32_t CmmBuildTransform(CMM_PROFILE_ENTRY* entries, int32_t count, int32_t precision, CMM_TRANSFORM_FLAGS* flags,
                          CMM_TRANSFORM** out);
int32_t CmmCombineBlackPreserving(int32_t black_method, CMM_TRANSFORM* a, CMM_TRANSFORM* b, CMM_TRANSFORM* c,
                                  CMM_TRANSFORM* main, uint32_t combination_flags);
int32_t CmmPrepareAuxRuns(CMM_TRANSFORM* transform);
int32_t CmmReleaseAuxRuns(CMM_TRANSFORM* transform);
int32_t CmmFreeTransform(CMM_TRANSFORM* transform);
// Frees a description with its auxiliary descriptions and curve sets.
int32_t CmmDestroyTransform(CMM_TRANSFORM* transform);

int32_t CmmFreeCurveSet(CMM_CURVE_STAGE* curves);
CMM_CURVE_STAGE* CmmIdentityCurves(int32_t channels);
CMM_CURVE_STAGE* CmmCopyCurves(const CMM_CURVE_STAGE* curves);

// A sampled table sampled again on a uniform grid of `nodes` per axis.
int32_t CmmResampleTable(const CMM_SAMPLED_CLUT* table, int32_t nodes, uint32_t options, int32_t pcs_version,
                         CMM_SAMPLED_CLUT* out);

// The stage kind the links' models call for.
int32_t CmmChooseStageKind(const int32_t* models, int32_t n, int32_t precision, int32_t index_mode);
