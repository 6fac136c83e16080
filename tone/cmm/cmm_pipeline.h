// A transform's stage pipeline (matrices, colour lookup tables, curve
// tables, parametric curves, white scaling, black-point scaling), evaluated
// on one colour at a time in integer fixed point: device values and Lab with
// 28 bits, XYZ with 27 bits.
#pragma once

#include <cstdint>

#include "tone/cmm/cmm_pcs.h"
#include "tone/cmm/cmm_platform.h"

struct CMM_RATIONAL {
  int32_t num;
  int32_t den;
};

enum : int32_t {
  CMM_STAGE_MATRIX = 0,
  CMM_STAGE_CLUT = 1,
  CMM_STAGE_CURVES = 2,
  CMM_STAGE_PARAMETRIC = 3,
  CMM_STAGE_WHITE_SCALE = 4,
  CMM_STAGE_BLACK_POINT = 5,
};

// Option bits the evaluators and runners read.
enum : uint32_t {
  CMM_EVAL_KEEP_NEGATIVE = 0x4,  // the matrix keeps negative results
  CMM_EVAL_INDEX = 0x100,        // mirrored negative curve results become 0
  CMM_EVAL_PASS_FIRST_CURVE = 0x200,
  CMM_EVAL_PASS_LAST_CURVE = 0x400,
};

// Most channels any stage carries.
constexpr int32_t kCmmMaxChannels = 16;

struct CMM_MATRIX_STAGE {
  int32_t rows;  // outputs
  int32_t cols;  // inputs
  CMM_RATIONAL** coefficients;
  CMM_RATIONAL* offsets;  // rows rationals, or null
  int32_t invert;         // 1: apply the inverse of the stored matrix
};

struct CMM_CLUT_STAGE {
  int32_t data_type;  // CMM_ELEMENT_*: 8-bit, 16-bit or int32 entries
  int32_t in_channels;
  int32_t* grid_points;  // per input
  int32_t bits;          // significant bits of the entries
  int32_t out_channels;
  uint8_t** node_positions;  // per-input 8-bit node positions, or null for even nodes
  void* table;               // out_channels per node, last input fastest
};

// Also the form of a transform's input and output curve sets.
struct CMM_CURVE_STAGE {
  int32_t data_type;  // 2
  int32_t channels;
  int32_t* entry_counts;
  int32_t bits;         // 16
  int32_t index_scale;  // 0, 1 or 2
  int32_t** tables;     // entries on the 16-bit scale
};

struct CMM_PARAMETRIC_CURVE {
  int32_t type;  // 0..4 (5 mirrors negative inputs through p)
  double g, a, b, c, d, e, f;
  double p;
  int32_t inverse;
};

struct CMM_PARAMETRIC_STAGE {
  int32_t channels;
  CMM_PARAMETRIC_CURVE* curves;
};

struct CMM_SCALE_STAGE {
  CMM_RATIONAL factors[3];
};

// Source black level p4 / (p5 - 1), destination level p12 / (p13 - 1).
struct CMM_BLACK_STAGE {
  int32_t p[16];
};

struct CMM_PIPELINE_STAGE {
  int32_t kind;  // CMM_STAGE_*
  int32_t in_space;
  int32_t out_space;
  int32_t pcs_version;
  union {
    CMM_MATRIX_STAGE matrix;
    CMM_CLUT_STAGE clut;
    CMM_CURVE_STAGE curves;
    CMM_PARAMETRIC_STAGE parametric;
    CMM_SCALE_STAGE scale;
    CMM_BLACK_STAGE black;
  };
};

struct CMM_PIPELINE {
  int32_t count;
  CMM_PIPELINE_STAGE* stages;
};

// Working record of one stage. The value buffers hold kCmmMaxChannels each,
// so the adapters between stages never reach past them.
struct CMM_STAGE_WORK {
  int32_t* inputs;
  int32_t* outputs;
  // Matrix: rows x cols coefficients and rows offsets as doubles.
  double* matrix;
  double* offsets;
  // CLUT: per-input node lookups, corner scratch, cells, fractions, strides
  // and corner offsets; the fixed 4-to-3 cells for CMYK-to-PCS tables.
  uint8_t* lookups;
  int64_t* corners;
  int32_t* cells;
  int32_t* fractions;
  int32_t* strides;
  int32_t* corner_offsets;
  CMM_INTERP_CELLS interp;
  int32_t interp_ready;
  int32_t prepared;
};

int32_t CmmStageChannelCount(int32_t space);
void CmmStageChannels(const CMM_PIPELINE* pipeline, int32_t i, int32_t* in, int32_t* out);

// Prepares every stage's working record; -1800 when memory runs out or
// -1600 for a stage whose channel counts the module cannot carry, with
// everything freed again.
int32_t CmmPrepareStageWork(const CMM_PIPELINE* pipeline, CMM_STAGE_WORK* work);
int32_t CmmFreeStageWork(const CMM_PIPELINE* pipeline, CMM_STAGE_WORK* work);

// How a run steps through the stages.
struct CMM_RUN_OPTIONS {
  uint32_t flags;         // the evaluators' option word
  int32_t gray_adapters;  // reduce to / expand from gray around gray stages
  int32_t pass_first_curve;
  int32_t pass_last_curve;
};
// Runs work[0].inputs through every stage; the result is in the last
// stage's outputs, and each stage's inputs keep what entered it.
void CmmRunStages(const CMM_PIPELINE* pipeline, CMM_STAGE_WORK* work, const CMM_RUN_OPTIONS* options);

int32_t CmmEvalMatrixStage(const CMM_PIPELINE_STAGE* stage, CMM_STAGE_WORK* work, const uint32_t* flags);
int32_t CmmEvalClutStage(const CMM_PIPELINE_STAGE* stage, CMM_STAGE_WORK* work);
int32_t CmmEvalCurveStage(const CMM_PIPELINE_STAGE* stage, CMM_STAGE_WORK* work, const uint32_t* flags);
int32_t CmmPassCurveStage(const CMM_PIPELINE_STAGE* stage, CMM_STAGE_WORK* work, const uint32_t* flags);
int32_t CmmEvalParametricStage(const CMM_PIPELINE_STAGE* stage, CMM_STAGE_WORK* work, uint32_t flags);
int32_t CmmEvalScaleStage(const CMM_PIPELINE_STAGE* stage, CMM_STAGE_WORK* work);
int32_t CmmEvalBlackPointStage(const CMM_PIPELINE_STAGE* stage, CMM_STAGE_WORK* work, int32_t pcs_version);

// Arithmetic kernels shared with the engine.
void CmmMatrixMultiply(int32_t rows, int32_t cols, const double* m, const CMM_FIXED_IO* io);
enum : int32_t { CMM_CLUT_TETRAHEDRAL = 0, CMM_CLUT_MULTILINEAR = 1 };
void CmmClutInterpolate(const CMM_CLUT_STAGE* clut, CMM_STAGE_WORK* work, int32_t method, const CMM_FIXED_IO* io);
int32_t CmmEvalParametricCurve(const CMM_PARAMETRIC_CURVE* curve, const CMM_FIXED_IO* io);
int32_t CmmCurveByClut(const CMM_CURVE_STAGE* curves, int32_t channel, const CMM_FIXED_IO* io);

// 3 x 3 rational matrices, row by row.
int32_t CmmInvertMatrix(const CMM_RATIONAL src[9], CMM_RATIONAL dst[9]);
int32_t CmmBalanceRgbToXYZ(CMM_RATIONAL m[9]);
int32_t CmmBalanceXYZToRgb(CMM_RATIONAL m[9]);
int32_t CmmAdaptMatrix(int32_t bits, const CMM_RATIONAL a[9], const CMM_RATIONAL b[9], CMM_RATIONAL out[9]);
