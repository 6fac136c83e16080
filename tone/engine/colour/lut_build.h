// LUT building: the tone tables of a double-gamma pair, the dense table the
// conversion kernels read (DENSE_LUT) with its input curve, coordinate map
// and gray axis, the user colour table of the tag kernels, the W-print ink
// table, and the LUT objects the job-start pipelines hold (QCE_LUT).
//
// All arithmetic is integer and exact, so tables are the same on every
// machine. Builders return null or 1 on failure; a failure with a cause of
// its own is in the engine's last-error word. Blocks taken before a failure
// stay in the job's pool.
#pragma once

#include <cstdint>

#include "tone/engine/base/qce_engine.h"
#include "tone/engine/executors/conversion_run.h"
#include "tone/kernels/kernel_types.h"

struct QCE_POOL;
struct QCE_COLOR_RES;
struct QCE_INK_SET;
struct QCE_DEVICE_TABLE_BLOCK;
struct QCE_GRAY_LUT;
struct QCE_TABLE_HOLD;

// ---- Tone tables -----------------------------------------------------------

// Top of the 13-bit tone scale the double-gamma function is defined on.
constexpr uint32_t kToneScaleTop = 8160;

// The double-gamma function at c (0..8160), unsigned 32-bit with truncating
// division: c x 65280 / D, D = (g0 - g255) (8160 - c) / 100 (8160 - c) / 8160
// + g255 x 8160 / 100. (100, 100) is the straight line c x 8. 0 where D is 0
// (g255 not above 0, which the table builders refuse).
uint32_t DoubleGamma_Value(int32_t g0, int32_t g255, uint32_t c);
// Forward table: entry i = DoubleGamma_Value(g0, g255, 32 i). 0, or 1 for a
// null table or g255 not above 0.
int32_t ToneTable_Forward(uint32_t out[256], int32_t g0, int32_t g255);
// Inverse table: entry k = the least c whose value reaches min(256 k, top),
// entry 256 = entry 255. 0, or 1 for a null table, g255 not above 0 or a
// curve that does not reach its target within the scale.
int32_t ToneTable_Inverse(uint32_t out[257], int32_t g0, int32_t g255);

// ---- Dense grid ------------------------------------------------------------

// Most grid points per axis of a resource colour table, of a gray-axis table.
constexpr int32_t kClutGridMax = 32;
constexpr int32_t kEgryPointMax = 64;

// The dense grid positions (0..255) of `nodes` per axis for a dimension: 256
// for dimension 1, 32 or 64 for dimension 3, 32 for dimension 4. 1 for any
// other pair or a null out.
int32_t DenseLut_GetGridNodes(int32_t* out, int32_t nodes, int32_t dimension);
// Input value to (dense node << 8) + fraction towards the next node, through
// the grid positions of (nodes, dimension 3 or 4). 1 for an unsupported pair.
int32_t DenseLut_BuildInputCurve(int32_t out[256], int32_t nodes, int32_t dimension);
// Input value to (resource grid node << 7) + 7-bit fraction over the grid's
// node positions (0 first, 255 last, non-decreasing; zero-width segments are
// skipped). 1 for null arguments or a count outside 2..32.
int32_t DenseLut_BuildCoordinateMap(int32_t out[256], int32_t grid_count, const int32_t* nodes);

// The three axes of a tetrahedral interpolation by their fractions, largest
// first, ties in axis order: the vertices are the base, then one step along
// order[0], then also along order[1], then along all three.
void Tetrahedral_OrderAxes(const uint32_t fractions[3], int32_t order[3]);

// ---- Working tables --------------------------------------------------------

// The ink code of the white-clear ink, which the clear flags act on.
constexpr int32_t kWhiteClearInkCode = 10;
// Range of a table's gamma and of a user gamma, in hundredths.
constexpr int32_t kTableGammaMin = 50;
constexpr int32_t kTableGammaMax = 300;

// A resource colour table as the builder works on it.
struct CLUT_TABLE {
  uint8_t* data;             // N bytes per grid point, first axis outermost
  int32_t grid_count;        // n, 2..32
  int32_t nodes[kClutGridMax];  // positions 0..255; -1 beyond the count
  int32_t ink_count;         // N, the ink set's buffer count
  int32_t dimension;         // 3 or 4
  int32_t gamma;             // 50..300 hundredths
  int32_t white_point;       // 1: the white ink of the white corner becomes 0
  int32_t white_ink;         // buffer-order index of ink code 10, -1 none
  int32_t duty_scale;        // 1024 = 1.0; applied to 4-D grid positions
};

// A gray-axis (egry) table as the builder works on it.
struct EGRY_TABLE {
  int32_t* data;             // N values (0..255) per point
  int32_t point_count;       // 1..64
  int32_t nodes[kEgryPointMax];
  int32_t ink_count;
  int32_t gamma;
  int32_t white_point;
  int32_t white_ink;
};

// Read modes of the tables: all inks, the white ink cleared, only the white
// ink kept (a mode without a white ink in the set reads all inks).
constexpr int32_t kReadAllInks = 0;
constexpr int32_t kReadClearWhite = 1;
constexpr int32_t kReadOnlyWhite = 2;

// The resource's colour table for the ink set's buffer order. 0 or 1.
int32_t ClutTable_Read(CLUT_TABLE* table, const QCE_COLOR_RES* resource, int32_t mode, int32_t white_point,
                       const QCE_INK_SET* ink_set, QCE_POOL* pool);
// The one-ink monochrome table as a diagonal cube. 0 or 1.
int32_t MlutTable_Read(CLUT_TABLE* table, const QCE_COLOR_RES* resource, const QCE_INK_SET* ink_set,
                       QCE_POOL* pool);
// 0 read, 2 the resource has no gray-axis table, 1 failure.
int32_t EgryTable_Read(EGRY_TABLE* table, const QCE_COLOR_RES* resource, int32_t mode, int32_t white_point,
                       const QCE_INK_SET* ink_set, QCE_POOL* pool);
// Every grid point of the table as its N bytes padded to whole node words.
uint8_t* ClutTable_Pack(const CLUT_TABLE* table, const QCE_COLOR_RES* resource, const QCE_INK_SET* ink_set,
                        QCE_POOL* pool);

// The g^d packed nodes of a table re-sampled in tone space at the dense grid
// positions: tetrahedrally for a 3-D table, where an egry table and a
// gray-axis buffer (g entries of node width) give the diagonal and the white
// point clears the white ink of the last node; for a 4-D table (CMYK input)
// tetrahedrally over the first three axes and linearly along the fourth, at
// the positions moved by the table's duty scale, the white point clearing
// the white ink of the first node. Null on failure.
uint32_t* DenseLut_Build(const CLUT_TABLE* table, const EGRY_TABLE* egry, const uint32_t forward[256],
                         const uint32_t inverse[257], const int32_t coordinate_map[256], int32_t nodes_per_axis,
                         QCE_POOL* pool, uint8_t* gray_axis);

// The inks of a 4-D table at positions (0..255 each, or beyond 255 after a
// duty scale above 1.0) into values (the table's ink count). A position
// beyond 255 is taken at 255, and the inks grow by sqrt(S) / 255 (at most to
// 255), S the sum of the squares of how far the positions lay beyond: every
// ink of a 4-ink table, else inks 0, 2, 4 and 5 where the table has them.
// 0, or 1 for a null argument or a table that is not 4-D.
int32_t DenseLut_InterpolateNode4D(const CLUT_TABLE* table, const int32_t position[4], const uint32_t forward[256],
                                   const uint32_t inverse[257], const int32_t coordinate_map[256], uint32_t* values);

// ---- Dense LUT -------------------------------------------------------------

// The whole build for one tag class: the table read (colour or monochrome by
// output_type, modes from the clear flag), the gray axis when intent_type is
// not 4 and the option has no colour balance, the colour adjustment and duty
// factor of the option, the tone tables of the resource's double-gamma pair
// ("cdbg" for colour, "mdbg" for monochrome), the packed table, coordinate
// map, nodes and input curve.
DENSE_LUT* DenseLut_Create(const QCE_COLOR_RES* resource, int32_t dimension, int32_t nodes_per_axis,
                           int32_t output_type, int32_t intent_type, const QCE_OPTION* option,
                           const int32_t* duty, int32_t clear_flag, const QCE_INK_SET* ink_set, QCE_POOL* pool);
// A dense LUT holding only the two tone tables of the clut's pair (flag
// nonzero) or the mlut's.
DENSE_LUT* DenseLut_CreateToneOnly(const QCE_COLOR_RES* resource, int32_t use_clut_pair, QCE_POOL* pool);
// Frees the node table and the block: 0, 6301 for null, or the pool's result.
int32_t DenseLut_Free(DENSE_LUT* lut, QCE_POOL* pool);

// ---- User colour table and W-print ink table -------------------------------

// The user colour blob: byte 0 the ink count, bytes 2-3 the entry count
// (signed little-endian), entries of one byte per ink from byte 4.
struct USER_COLOR_VIEW {
  int32_t ink_count;    // 0 for an empty view
  int32_t entry_count;
  const uint8_t* entries;
};
// An empty view for a null blob or an ink count outside 1..12 (no error), or
// an entry count outside 1..256 (last error 5451). 0, or 1 for an empty view.
int32_t UserColorBlob_Open(USER_COLOR_VIEW* view, const uint8_t* blob);
// Copies entry `index` into out (ink count ints) and returns the ink count; 0
// for a null view or out or an index out of range.
int32_t UserColorBlob_GetEntry(const USER_COLOR_VIEW* view, int32_t index, int32_t* out);
// The 256 packed nodes of the tag kernels, entry v at node v; the clear flag
// clears the white ink (2) or every other ink (4, 5). Null on failure.
TAG_NODE_TABLE* UserColorTable_Create(const uint8_t* blob, int32_t clear_flag, const QCE_INK_SET* ink_set,
                                      QCE_POOL* pool);
// A duty-scaled copy of a per-node ink table of nodes x B bytes (B = N for 1
// or 4 inks, else 8); last error 20403 for another length.
W_PRINT_INK_TABLE* WPrintInkTable_Create(const W_PRINT_INK_TABLE* source, int32_t nodes_per_axis,
                                         const int32_t* duty, const QCE_INK_SET* ink_set, QCE_POOL* pool);

// ---- LUT objects -----------------------------------------------------------

// LUT type of the gray LUT of monochrome conversion, beside the dense types
// kLutTypeRgb and kLutTypeCmyk.
constexpr int32_t kLutTypeGray = 17;

// One kernel LUT object and its type.
struct QCE_LUT {
  void* object;  // DENSE_LUT for types 3 and 4, QCE_GRAY_LUT for 17
  int32_t type;
};

// Types 3 and 4 through DenseLut_Create with the option's duty array and
// the plane's clear flag, type 17 through GrayLut_Create with the option's
// monochrome adjustment. Null on failure or for another type.
QCE_LUT* Lut_Create(const QCE_COLOR_RES* resource, int32_t lut_type, int32_t grid_size,
                    const QCE_HALFTONE* halftone, const QCE_OPTION* option, int32_t clear_flag,
                    const QCE_INK_SET* ink_set, QCE_POOL* pool);
// As Lut_Create, but the tables of a dense object (types 3 and 4) are those
// shared by every job that builds them from the same resource bytes and
// settings (table_cache.h; the job's holds get a reference): the job gets
// its own DENSE_LUT, whose limit words and W-print table stay the job's.
// Built privately where they cannot be shared (a resource record without
// its bytes, no memory for the cache, a build that fails).
QCE_LUT* Lut_CreateShared(const QCE_COLOR_RES* resource, int32_t lut_type, int32_t grid_size,
                          const QCE_HALFTONE* halftone, const QCE_OPTION* option, int32_t clear_flag,
                          const QCE_INK_SET* ink_set, const QCE_SERVICES* services, QCE_TABLE_HOLD** holds,
                          QCE_POOL* pool);
// A type-3 object holding only the tone tables of the colour pair (output_type
// not 0) or the monochrome pair; for conversion types 1, 2 and 5 only.
QCE_LUT* Lut_CreateFromDoubleGamma(const QCE_COLOR_RES* resource, int32_t conversion_type,
                                   const QCE_HALFTONE* halftone, QCE_POOL* pool);
// 0, 6201 for null, 6202 for an unknown type, or the first free result.
// Shared tables (Lut_CreateShared) stay; only the job's object goes.
int32_t Lut_Free(QCE_LUT* lut, QCE_POOL* pool);

// The object when the type matches, else null.
DENSE_LUT* Lut_GetRgb(const QCE_LUT* lut);
DENSE_LUT* Lut_GetCmyk(const QCE_LUT* lut);
QCE_GRAY_LUT* Lut_GetGray(const QCE_LUT* lut);
// The 256-entry forward (double-gamma) curve, the 257-entry inverse curve and
// the coordinate map of a type-3 or type-4 object; null otherwise.
const uint32_t* Lut_GetDgCurve(const QCE_LUT* lut);
const uint32_t* Lut_GetDgInverse(const QCE_LUT* lut);
const int32_t* Lut_GetCurve3(const QCE_LUT* lut);
// Sets the limit word at a buffer position (0..11): 1 when set, 0 for a null
// or gray object or a position out of range.
int32_t Lut_SetLevelValue(QCE_LUT* lut, int32_t value, int32_t position);
// The device table becomes the object's per-node ink table
// (WPrintInkTable_Create with the option's duty array). 0 or 1.
int32_t Lut_SetDeviceTable(QCE_LUT* lut, const QCE_DEVICE_TABLE_BLOCK* table, int32_t grid_size,
                           const QCE_OPTION* option, const QCE_INK_SET* ink_set, QCE_POOL* pool);
