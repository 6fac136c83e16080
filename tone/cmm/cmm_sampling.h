// Sampling a pipeline into a colour lookup table, on a uniform grid or on a
// node set whose nodes gather where the chain's tone response bends.
#pragma once

#include <cstdint>

#include "tone/cmm/cmm_pipeline.h"

// ---- Node sets ----------------------------------------------------------

struct CMM_NODE_SET {
  int32_t value_type;  // 0, 1, 2: 1-, 2-, 4-byte node values
  int32_t axes;
  int32_t* counts;     // per axis
  int32_t value_bits;  // 16
  int32_t format;      // 2
  void** nodes;        // per-axis arrays of counts values
  void* block;         // holds the counts, the array pointers and the arrays
};

struct CMM_PLACEMENT_REQUEST {
  int32_t value_type;
  int32_t value_bits;
  int32_t selector;      // 0 even nodes, 1 by the pipeline's response
  const int32_t* counts;  // per axis
};

// Most nodes an axis of a node set carries.
constexpr int32_t kCmmMaxNodes = 256;

int32_t CmmPlaceGridNodes(const CMM_PLACEMENT_REQUEST* request, const CMM_PIPELINE* pipeline, CMM_NODE_SET* out);
int32_t CmmFreeNodeSet(CMM_NODE_SET* set);
int32_t CmmAllocNodeSet(int32_t value_type, int32_t axes, const int32_t* counts, CMM_NODE_SET* out);
// n evenly spread positions on 0..255, the last forced to 255.
void CmmEvenNodes(int32_t n, int32_t* nodes);
// The 8.8 position of v on a 256-entry curve, one step above the interval's
// lower entry; 0 when no interval holds v.
int32_t CmmCurvePosition(const int32_t curve[256], int64_t v);
// n (2 to 256) strictly increasing positions from 0 to 255 that follow the
// curve.
void CmmNodesFromCurve(int32_t n, const int32_t curve[256], int32_t* nodes);
uint16_t CmmResampleCurve(int32_t entries, const int32_t* curve, int32_t n, int32_t k, int32_t mode);

// ---- Sampling -----------------------------------------------------------

enum : int32_t { CMM_GRID_UNIFORM = 0, CMM_GRID_NODE_SET = 1 };

struct CMM_SAMPLING_SPEC {
  int32_t grid_kind;  // CMM_GRID_*
  int32_t data_type;  // CMM_ELEMENT_*
  int32_t bits;       // significant bits of each stored value, at most 28
  const int32_t* grid_points;  // uniform: node count per input
  CMM_NODE_SET node_set;       // node set
};

// Option bits of the sampler.
enum : uint32_t {
  CMM_SAMPLE_CMYK_CORNERS = 0x1,
  CMM_SAMPLE_BALANCE = 0x8,
  CMM_SAMPLE_INDEX = 0x100,
  CMM_SAMPLE_RESULT_LAB = 0x1000000,
  CMM_SAMPLE_GRID_LAB = 0x2000000,
  CMM_SAMPLE_XYZ_TO_LAB = 0x4000000,
};

constexpr int32_t kCmmCornerPoints = 136;

struct CMM_SAMPLED_CLUT {
  int32_t in_space;
  int32_t out_space;
  // A CLUT stage's parameters, so the table can stand in a one-stage
  // pipeline; clut.node_positions is the spare word, left untouched.
  CMM_CLUT_STAGE clut;
  int32_t cmyk_corner_data[kCmmCornerPoints * 4];
  void* table_block;
};

int32_t CmmSamplePipeline(const CMM_SAMPLING_SPEC* sampling, const CMM_PIPELINE* pipeline, const uint32_t* options,
                          CMM_SAMPLED_CLUT* out, int32_t reference_stage);
int32_t CmmFreeSampledClut(CMM_SAMPLED_CLUT* clut);
// Evens the grey axis of a 3-to-3 table; nothing when a diagonal node is
// not neutral.
void CmmBalanceNeutralAxis(CMM_SAMPLED_CLUT* clut);
