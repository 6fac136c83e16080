// The transform engine: one stage engine per stage of a transform, prepared
// for exactly one pixel format (node index tables, fixed-point matrices, the
// byte-swap buffer, the noise state), and the row runner that turns rows of
// pixels through the stage kernels.
#pragma once

#include <cstdint>

#include "tone/cmm/cmm_pipeline.h"

// ---- Sample and stage formats ---------------------------------------------

enum : int32_t { CMM_BYTE_ORDER_NONE = 0, CMM_BYTE_ORDER_BIG = 1, CMM_BYTE_ORDER_LITTLE = 2 };

struct CMM_SAMPLE_FORMAT {
  int32_t bits;               // kernels exist for 8 and 16
  int32_t row_bytes;
  int32_t layout;             // CMM_LAYOUT code, 0..23
  int32_t samples_per_pixel;  // pixel stride in samples
  int32_t byte_order;         // CMM_BYTE_ORDER_*
};

struct CMM_STAGE_FORMAT {
  int32_t width;
  int32_t rows;  // the most rows one call may run
  CMM_SAMPLE_FORMAT in;
  CMM_SAMPLE_FORMAT out;
};

// Layouts with a meaning of their own.
enum : int32_t {
  CMM_LAYOUT_RGB = 0,
  CMM_LAYOUT_LAB = 6,
  CMM_LAYOUT_CMYK = 7,
  CMM_LAYOUT_XYZ = 9,
  CMM_LAYOUT_GRAY = 10,
  CMM_LAYOUT_NONE = 11,
  CMM_LAYOUT_4CLR = 12,
  CMM_LAYOUT_LAST = 23,
};

constexpr int32_t CmmHostByteOrder() {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return CMM_BYTE_ORDER_BIG;
#else
  return CMM_BYTE_ORDER_LITTLE;
#endif
}

// Channels of a layout (0 for a code outside 0..23).
int32_t CmmLayoutChannels(int32_t layout);
// The offset of every channel inside a pixel, in samples; all 16 entries are
// written, those beyond the layout's channels (and all of layout 11) as 0.
void CmmLayoutOffsets(int32_t layout, int32_t offsets[16]);
// Samples a pixel of the layout occupies (0 for a code outside 0..23).
int32_t CmmLayoutSamples(int32_t layout);
// Offset of the fourth, non-colour sample of layouts 2 to 5; -1 for others.
int32_t CmmLayoutExtraSample(int32_t layout);

// ---- Stage descriptions ---------------------------------------------------

enum : int32_t { CMM_ENGINE_CLUT = 0, CMM_ENGINE_MATRIX = 1, CMM_ENGINE_CURVES = 2 };
enum : uint32_t { CMM_CLUT_NEAREST = 0, CMM_CLUT_TETRA = 1, CMM_CLUT_LINEAR = 2 };
enum : int32_t { CMM_CURVES_NONE = 0, CMM_CURVES_TABLES = 1, CMM_CURVES_TWO_PARTS = 3 };

struct CMM_CURVE_PART {
  int32_t element_type;  // 0..2
  int32_t channels;      // 1..15
  int32_t in_bits;       // 1..32
  int32_t out_bits;      // 1..32
  void** tables;         // per channel
};

struct CMM_CURVE_DESC {
  int32_t kind;  // CMM_CURVES_*; 2 passes the check as well
  CMM_CURVE_PART first;
  CMM_CURVE_PART second;  // kind 3 only
};

struct CMM_CLUT_PARAMS {
  uint32_t element_type;  // CMM_ELEMENT_*: of node_positions and table
  uint32_t method;        // CMM_CLUT_*
  int32_t in_channels;    // 1..9
  int32_t* grid_points;   // per axis, each at least 2
  CMM_CURVE_DESC in_curve_desc;
  CMM_CURVE_DESC out_curve_desc;
  int32_t position_bits;  // 1..32: positions run from 0 to 2^bits - 1
  int32_t out_channels;   // 1..15
  void** node_positions;  // per axis, or null for even nodes
  void* table;            // out_channels per node, last axis fastest
};

struct CMM_MATRIX_PARAMS {
  int32_t form;  // 0: rational coefficients
  CMM_CURVE_DESC in_curve_desc;
  int32_t in_channels;   // 1..9
  int32_t out_channels;  // 1..9
  CMM_RATIONAL** coefficients;  // in_channels rows of out_channels
  CMM_CURVE_DESC out_curve_desc;
};

// Per-channel curves a stage applies to its input or its result.
struct CMM_CURVE_SET {
  int32_t wide;        // the side it serves has more than 8 bits
  int32_t count;       // tables, one per channel
  int32_t entry_bits;  // 16: 65536 uint16 entries; 8: 256 bytes
  int32_t in_bits;     // the sample width it was built for
  void** tables;
};

struct CMM_STAGE_DESC {
  int32_t kind;  // CMM_ENGINE_*
  int32_t ink_limit[4];     // percent, channels 0..3 of a CMYK output
  int32_t total_ink_limit;  // percent
  int32_t index_value;
  CMM_CURVE_SET* in_curves;   // with flag 0x200
  CMM_CURVE_SET* out_curves;  // with flag 0x400
  int32_t lab_version;        // 2 or 4
  union {
    CMM_CLUT_PARAMS clut_params;
    CMM_MATRIX_PARAMS matrix_params;
    CMM_CURVE_DESC curve_params;
  };
};

// Engine flags a stage's word may hold.
enum : uint32_t {
  CMM_STAGE_DITHER = 0x1,
  CMM_STAGE_INK_LIMITS = 0x8,
  CMM_STAGE_INDEX = 0x100,
  CMM_STAGE_IN_CURVES = 0x200,
  CMM_STAGE_OUT_CURVES = 0x400,
  CMM_STAGE_TO_PCS = 0x1000000,
  CMM_STAGE_FROM_PCS = 0x2000000,
  CMM_STAGE_PCS_LAB = 0x4000000,
};

// Node-table entries of methods 1 and 2.
struct CMM_NODE_ENTRY8 {
  uint8_t cell;
  uint8_t fraction;  // 0..255
};
struct CMM_NODE_ENTRY16 {
  uint8_t cell;
  uint8_t unused;
  uint16_t fraction;  // 0..65535
};

// The cell and fraction of a 16-bit sample without a 65536-entry table, for
// the multilinear members. The axis is cut into blocks of 2^shift values,
// each holding at most one interior node: the cell is the block's first
// cell, one more from that node on. The fraction of an offset into a cell
// depends only on the cell's width, so cells of one width share a run of
// fractions (mostly all but one cell of an even grid), which keeps the
// lookups of a row in the first-level cache.
struct CMM_NODE_CELL {
  int32_t start;      // the cell's first value (its lower node)
  int32_t fractions;  // where its run of width + 1 fractions starts
};

struct CMM_NODE_SPANS {
  int32_t shift;                // 0..8
  const uint32_t* blocks;       // per block: interior node (65536 for none) << 8 | first cell
  const CMM_NODE_CELL* cells;   // per cell
  const uint16_t* fractions;    // the runs, each as the CMM_NODE_ENTRY16 tables have them
};

struct CMM_NODE_TABLES {
  void** axis;  // per axis: 256 int32, 256 CMM_NODE_ENTRY8 or 65536 CMM_NODE_ENTRY16
  void* axis_block;
  int32_t* corner_offsets;  // 2^in_channels
  void* corner_block;
  // Multilinear stages of 16-bit input: one per axis, shared like the axis
  // tables.
  CMM_NODE_SPANS* spans;
  void* spans_block;
  // Multilinear stages of 3 or 4 inputs whose 32-bit entries are all in
  // 0..65535: the same entries as uint16, half the cache they take, and
  // room for three more.
  uint16_t* narrow_table;
};

struct CMM_SHAPER_TABLES {
  uint16_t** in_tables;  // owned by the stage description
  int32_t matrix_rows;
  int32_t matrix_cols;
  int32_t** matrix;      // fixed point with matrix_shift fraction bits
  int32_t matrix_shift;  // 14, 13 or 12
  uint16_t** out_tables;
  void* matrix_block;
  // 8-bit results outside Lab without noise: per output channel, the byte
  // of each output-curve entry, rounded to the nearest level.
  uint8_t* out_bytes[3];
  void* bytes_block;
};

struct CMM_STAGE_ENGINE;
// Converts one row of format.width pixels; 0 or a negative status.
using CmmStageKernel = int32_t (*)(CMM_STAGE_ENGINE* engine, const void* src, void* dst);

struct CMM_STAGE_ENGINE {
  CMM_STAGE_DESC desc;
  uint32_t flags;
  CMM_NODE_TABLES node_tables;
  CMM_SHAPER_TABLES shaper_tables;
  uint32_t noise;       // kept from row to row and call to call
  int32_t row_counter;  // rows run so far
  CMM_STAGE_FORMAT format;
  uint8_t* swap_buffer;  // one input row, when the input is of the other byte order
  // Chosen when the engine is made: the kernel, or the status of a
  // combination that has none, which its first row returns.
  CmmStageKernel kernel;
  int32_t no_kernel_status;
};

// Engine-layer statuses (CMM_MapEngineStatus turns them into the interface's).
constexpr int32_t CMM_ENGINE_NO_MEMORY = -1000;
constexpr int32_t CMM_ENGINE_BAD_ARGUMENT = -1400;  // null record, unknown kind or element type, no rows
constexpr int32_t CMM_ENGINE_BAD_CLUT = -1600;      // CLUT out of range, or no CLUT kernel for it
constexpr int32_t CMM_ENGINE_BAD_NODES = -1601;     // node positions not usable
constexpr int32_t CMM_ENGINE_BAD_MATRIX = -1800;    // matrix out of range, or no matrix kernel
constexpr int32_t CMM_ENGINE_BAD_CURVES = -2000;    // curves out of range, or no curve kernel
constexpr int32_t CMM_ENGINE_BAD_FORMAT = -2200;    // null or invalid stage format
constexpr int32_t CMM_ENGINE_TOO_MANY_ROWS = -2400;

int32_t CmmCreateStageEngine(const CMM_STAGE_DESC* desc, const CMM_STAGE_FORMAT* format, uint32_t flags,
                             CMM_STAGE_ENGINE** out);
int32_t CmmRunStageRows(CMM_STAGE_ENGINE* engine, int32_t rows, const void* src, void* dst);
int32_t CmmDestroyStageEngine(CMM_STAGE_ENGINE* engine);
int32_t CmmRunStageKernel(CMM_STAGE_ENGINE* engine, const void* src, void* dst);

int32_t CmmCheckStage(const CMM_STAGE_DESC* desc, const CMM_STAGE_FORMAT* format);
int32_t CmmCheckStageFormat(const CMM_STAGE_FORMAT* format);
int32_t CmmCheckCurveDesc(const CMM_CURVE_DESC* desc);

// After a kernel: the extra sample of layouts 2..5, and the ink limits of a
// CMYK result.
void CmmCarryExtraSample(const CMM_STAGE_ENGINE* engine, const void* src, void* dst);
void CmmApplyInkLimits(const CMM_STAGE_ENGINE* engine, void* dst);

// ---- Services for the kernels ---------------------------------------------

struct CMM_PIXEL_STEPS {
  int32_t in_step;   // samples from one pixel to the next
  int32_t out_step;
  int32_t in_offsets[16];
  int32_t out_offsets[16];
};

void CmmGetPixelSteps(const CMM_STAGE_FORMAT* format, CMM_PIXEL_STEPS* out);
// The pixel steps and the axis strides of a CLUT (stride[in_channels - 1] =
// out_channels, each earlier one the next times its grid points).
void CmmGetClutSteps(const CMM_STAGE_FORMAT* format, const CMM_CLUT_PARAMS* clut, CMM_PIXEL_STEPS* steps,
                     int64_t strides[9]);

// ---- Stage table preparation ----------------------------------------------

int32_t CmmCheckClutParams(const CMM_CLUT_PARAMS* clut);
int32_t CmmCheckNodePositions(const CMM_CLUT_PARAMS* clut);
int32_t CmmCheckMatrixParams(const CMM_MATRIX_PARAMS* matrix);
int32_t CmmBuildNodeTables(CMM_STAGE_ENGINE* engine);
int32_t CmmBuildCornerOffsets(CMM_STAGE_ENGINE* engine, CMM_NODE_TABLES* tables);
int32_t CmmBuildShaperTables(CMM_STAGE_ENGINE* engine);
// The narrow copy of a multilinear stage's table, when its entries allow it
// (none otherwise, which is not a failure).
int32_t CmmBuildNarrowTable(CMM_STAGE_ENGINE* engine);
void CmmFreeNodeTables(CMM_NODE_TABLES* tables);
void CmmFreeCornerOffsets(CMM_NODE_TABLES* tables);
void CmmFreeShaperTables(CMM_SHAPER_TABLES* tables);
