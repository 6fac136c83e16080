// Each link becomes a small graph of typed nodes wired channel by channel,
// flattened in dependency order into pipeline stages: matrix, CLUT, curve
// tables, parametric curves, white scale and black point.
#pragma once

#include <cstdint>

#include "tone/cmm/cmm_link.h"
#include "tone/cmm/cmm_pipeline.h"

// A table of a graph: a one-input table of curves or a multi-input CLUT.
struct CMM_TABLE {
  int32_t inputs;
  int32_t* grid_points;  // per input
  int32_t outputs;
  int32_t* entries;  // CLUT: outputs per node, last input fastest; curves: entry k of output o at k x outputs + o
};

// Most links a chain of five profiles makes.
constexpr int32_t kCmmMaxLinks = 8;

// Largest table a graph makes.
constexpr int64_t kCmmMaxTableBytes = 157286400;

enum : int32_t {
  CMM_OP_PASS = 0,
  CMM_OP_GATHER = 3,
  CMM_OP_MATRIX = 4,
  CMM_OP_TABLE = 5,
  CMM_OP_PARAMETRIC = 6,
  CMM_OP_BLACK = 9,
  CMM_OP_WHITE = 10,
  CMM_OP_SAMPLED = 11,
};

enum : int32_t {
  CMM_VARIANT_CURVE = 0,       // tone curve or CLUT
  CMM_VARIANT_LUT_OUTPUT = 1,  // lut output table
  CMM_VARIANT_LUT_INPUT = 2,   // lut input table, A, M or B curve
  CMM_VARIANT_GRDI = 3,
};

struct CMM_NODE;

struct CMM_NODE_INPUT {
  CMM_NODE* node;  // null: the link's own input
  int32_t channel;
};

struct CMM_NODE {
  int32_t op;
  int32_t in_code;
  int32_t out_code;
  // Matrix: nine coefficients row by row and three offsets.
  CMM_FIXED_PAIR matrix[9];
  CMM_FIXED_PAIR offsets[3];
  // Table and sampled curve.
  CMM_TABLE* table;
  int32_t variant;
  // Parametric curve.
  int32_t function;
  double parameters[7];  // g, a, b, c, d, e, f
  int32_t inverse;
  // Black point scale and white scale.
  CMM_BLACK_POINT black[2];
  CMM_RATIONAL white[3];
  int32_t input_count;
  int32_t output_count;
  CMM_NODE_INPUT* inputs;
  int32_t mark;
};

struct CMM_POOL_ENTRY {
  void* pointer;
  int32_t kind;  // 1 node, 2 table
};

struct CMM_NODE_POOL {
  CMM_NODE* first;
  CMM_NODE* last;
  CMM_POOL_ENTRY* entries;
  int32_t capacity;
  int32_t length;
  int32_t version;
};

int32_t CmmBuildLinkGraph(CMM_LINK* links, int32_t n, CMM_NODE_POOL* pools);
int32_t CmmCountElements(CMM_NODE* last);
int32_t CmmFlattenLinks(CMM_NODE_POOL* pools, int32_t n, CMM_PIPELINE* out);
void CmmFreePool(CMM_NODE_POOL* pool);
int32_t CmmFreeElements(CMM_PIPELINE* pipeline);

// The stage colour-space code of a colour-space number.
int32_t CmmSpaceCode(int32_t color_code);
// 16-bit position of v on a 16-bit table (the inverse curve): on the first
// segment of the table that rises through v.
int32_t CmmInverseLookup(const uint16_t* table, int32_t n, int32_t v);
// The same for a nondecreasing table, by bisection.
int32_t CmmInverseLookupAscending(const uint16_t* table, int32_t n, int32_t v);
bool CmmIsIdentityMatrix(const CMM_FIXED_PAIR matrix[9], const CMM_FIXED_PAIR offsets[3]);
void CmmInvertFixedMatrix(const CMM_FIXED_PAIR src[9], CMM_FIXED_PAIR dst[9], CMM_FIXED_PAIR offsets[3]);
