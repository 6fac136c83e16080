// The flat byte forms of a job's prepared tables: the tagged records of the
// export blob (creation mode 2) and the tables of the device block (mode 4).
//
// Every writer follows one size-query protocol: with a null cursor it only
// returns the bytes it would write; with a cursor it writes the same bytes,
// little-endian, and advances the cursor. Callers run a writer twice, to
// size a pool block and then to fill it, and check that the two agree. A
// writer that fails returns 0.
#pragma once

#include <cstdint>

#include "tone/engine/base/qce_engine.h"

struct QCE_POOL;
struct QCE_INK_SET;
struct QCE_LUT;
struct QCE_RESOURCE_SET;
struct QCE_LEVEL_TABLE;
struct QCE_LEVEL_TABLE_SET;
struct QCE_THRESHOLD_MATRIX;
struct QCE_MULTI_LEVEL_MAP;
struct QCE_ORIGIN_PAIR;
struct CURVE_STAGE;
struct DITHER_STAGE;
struct QCE_INK_RES;
struct QCE_GRAY_LUT;

// Failures of the device-block writers (last error).
constexpr int32_t kErrDevOriginY = 7701;
constexpr int32_t kErrDevMatrixCount = 7702;
constexpr int32_t kErrDevMatrixWidth = 7703;
constexpr int32_t kErrDevMatrixHeight = 7704;
constexpr int32_t kErrDevMatrixYShift = 7705;
constexpr int32_t kErrDevMatrixShape = 7706;
constexpr int32_t kErrDevNoRgbLut = 7801;
constexpr int32_t kErrDevNoGrayLut = 7802;
constexpr int32_t kErrDevLevelCount = 7901;
constexpr int32_t kErrDevMapCount = 8501;
constexpr int32_t kErrDevMapWidth = 8502;
constexpr int32_t kErrDevMapHeight = 8503;

// Device-block limits: distinct matrices and maps, and distinct level
// tables per stage.
constexpr int32_t kDevMatricesMax = 4;
constexpr int32_t kDevMapsMax = 4;
constexpr int32_t kDevLevelTablesMax = 8;

// ---- Primitives --------------------------------------------------------------

// cursor may be null (size query), or point to a null pointer likewise.
int32_t Export_PutU32(uint8_t** cursor, uint32_t value);
int32_t Export_PutU16(uint8_t** cursor, uint32_t value);
int32_t Export_PutU8(uint8_t** cursor, uint32_t value);
int32_t Export_PutZeros(uint8_t** cursor, int32_t n);
int32_t Export_PutHeader(uint8_t** cursor, uint32_t tag, uint32_t length);
inline int32_t Export_Pad4(int32_t n) { return (-n) & 3; }
inline int32_t Export_Pad2(int32_t n) { return n & 1; }
void PutU16At(uint8_t* address, uint32_t value);

// ---- Export blob records -------------------------------------------------------

// Tag of the closing record; tags of the grid and matrix-count records.
constexpr uint32_t kExportTagEnd = 0;
constexpr uint32_t kExportTagGrid = 0x20001;
constexpr uint32_t kExportTagMatrices = 0x40000;

// The per-ink tags of an ink code: level record, origin pair, matrix index
// at levels 0..2. False for a code outside the table.
struct EXPORT_INK_TAGS {
  uint32_t level;
  uint32_t origin;
  uint32_t matrix[3];
};
bool Export_InkTags(int32_t ink_code, EXPORT_INK_TAGS* out);

// Record writers: the cursor points to the current record address (null, or
// pointing to null, for a size query); the result is the record's total
// size, 0 on failure.
//
// One LUT record: inks values per node (RGB, CMYK) or entry (gray) of a LUT
// built for lut_inks inks; fails when inks exceeds lut_inks.
int32_t ExportLutRecord(uint8_t** cursor, const QCE_LUT* lut, int32_t g, int32_t inks, int32_t lut_inks,
                        int32_t output_type, int32_t lut_type, int32_t tag_class);
int32_t ExportGridRecord(uint8_t** cursor, const QCE_LUT* lut, int32_t g, int32_t lut_type);
// The level records of every ink from the curve stage's level tables (the
// monochrome set for lut_type 17), with keyed values and segments from plane
// 0's resources where the keyed table has an entry for the job.
int32_t ExportLevelRecords(uint8_t** cursor, const CURVE_STAGE* stage, const QCE_INK_SET* ink_set, int32_t inks,
                           const QCE_RESOURCE_SET* resources, int32_t output_type, int32_t bit_per_color,
                           int32_t lut_type, QCE_STRNCMP_FUNC compare_n);
// One level record (the level table, the ink's code and its keyed block).
int32_t ExportLevelRecord(uint8_t** cursor, const QCE_LEVEL_TABLE* table, int32_t ink_code,
                          const uint8_t* keyed_block, int32_t keyed_size, int32_t keyed_form,
                          const QCE_INK_RES* ink_res, const CURVE_STAGE* stage, const QCE_INK_SET* ink_set);
int32_t ExportMatrixRecords(uint8_t** cursor, const DITHER_STAGE* stage, const QCE_INK_SET* ink_set, int32_t inks);
int32_t ExportOriginPairRecords(uint8_t** cursor, const DITHER_STAGE* stage, const QCE_INK_SET* ink_set,
                                int32_t inks);

// ---- Device-block tables --------------------------------------------------------

// LUT writers (output cursor first; byte count, 0 on failure). B is the
// bytes per written node, order[j] the packed-node byte written at j.
int32_t ExportLutNodes(uint8_t** cursor, const QCE_LUT* lut, int32_t g, int32_t inks, int32_t bytes,
                       const uint8_t* order);
int32_t ExportLutPackedClut(uint8_t** cursor, const QCE_LUT* lut, int32_t points, int32_t inks, int32_t bytes,
                            const uint8_t* order);
int32_t ExportLutGrayAxis(uint8_t** cursor, const QCE_LUT* lut, int32_t g, int32_t inks, int32_t bytes,
                          const uint8_t* order);
int32_t ExportLutInputCurve(uint8_t** cursor, int32_t count, const QCE_LUT* lut);
int32_t ExportLutInverseTone(uint8_t** cursor, const QCE_LUT* lut);
int32_t ExportLutForwardTone(uint8_t** cursor, const QCE_LUT* lut);
int32_t ExportLutCoordinates(uint8_t** cursor, const QCE_LUT* lut, int32_t g);
int32_t ExportWPrintTable(uint8_t** cursor, const QCE_LUT* lut);
// The bytes 0 .. n - 1 when flag is set (else nothing, 0); the LUT must be
// a gray LUT (7802).
int32_t ExportIdentityBytes(uint8_t** cursor, const QCE_LUT* lut, int32_t n, int32_t flag);

// Level, matrix and map writers. Results are 0 or 1 unless said otherwise.
// ink_map[j] is the ink index at position j (at most 12 positions).
// out[position] = the x origin of the pair of that ink; 7701 when its y is
// not 0.
int32_t DevOriginX(int32_t* out, const QCE_ORIGIN_PAIR* const* pairs, const int32_t* ink_map, int32_t position);
// Matrices by [stage x 12 + ink]; index_table[stage x 12 + position] gets
// the position's matrix among the distinct ones (first occurrence order;
// equal = same shape, shifts, stride and thresholds). One stage repeats its
// indices for the second. 7702 beyond 4 distinct.
int32_t DevMatrixCollect(const QCE_THRESHOLD_MATRIX* distinct[kDevMatricesMax], int32_t* count, uint8_t* index_table,
                         const int32_t* ink_map, const QCE_THRESHOLD_MATRIX* const* matrices, int32_t stages,
                         int32_t inks);
// The shape every distinct matrix must share: width 16, 32, 128, 256, 512
// or 1024 (7703), height 1..1024 (7704), y shift 0 (7705), all alike (7706).
// Bytes of each matrix (width x height x 2); 0 on failure or without a
// matrix (then with no error).
int32_t DevMatrixShape(int32_t widths[kDevMatricesMax], int32_t heights[kDevMatricesMax],
                       int32_t x_shifts[kDevMatricesMax], const QCE_THRESHOLD_MATRIX* const* distinct, int32_t count);
int32_t DevMatrixData(uint8_t** cursor, const QCE_THRESHOLD_MATRIX* matrix);
// Per row 3 16-bit values (a 1-column table its value three times; other
// column counts write nothing but keep the size rows x 6). *flag: for 3
// columns 1, 2 or 3 by the first nonzero sum of (v0 - v1), (v1 - v2), v2,
// else 0.
int32_t DevLevelEntries(uint8_t** cursor, uint8_t* flag, const QCE_LEVEL_TABLE* table);
// The ink's calibration curve as 256 values (v + 8) >> 4 (its level table
// must have 256 rows); the identity curve likewise.
int32_t DevCurve(uint8_t** cursor, const CURVE_STAGE* stage, const QCE_INK_SET* ink_set, int32_t ink);
int32_t DevIdentityCurve(uint8_t** cursor);
// Per curve stage s and plane index p the plane's ink's table, prepared for
// its plane (running sums for 3 or 5 columns, three columns), into
// records[p + 12 s]. 0 or 1.
int32_t DevLevelTablesFill(const CURVE_STAGE* const* stages, QCE_LEVEL_TABLE* records, int32_t planes,
                           int32_t stage_count, const QCE_INK_SET* ink_set, QCE_POOL* pool);
// The gray form: each plane's ink's table calibrated, mapped through the
// gray LUT (buffer_count values a row, the LUT's own inks) into the
// stage's monochrome set, copied back and prepared as above. 0 or 1.
int32_t DevGrayLevelTablesFill(CURVE_STAGE* stage, QCE_LEVEL_TABLE* records, int32_t planes, int32_t buffer_count,
                               const QCE_INK_SET* ink_set, const QCE_GRAY_LUT* gray, QCE_POOL* pool);
// One stage's entries: entry j's index among the distinct tables at
// index[positions[j]] and index[positions[j] + 8]; marks[j] 1 for a first
// occurrence, 255 for a repeat, marks[j + 8] 255. 7901 beyond 8 distinct.
int32_t DevLevelTablesMark(uint8_t index[2 * kDevLevelTablesMax], int32_t* count,
                           uint8_t marks[2 * kDevLevelTablesMax], const int32_t* positions,
                           const QCE_LEVEL_TABLE* records, int32_t entries);
// Records by [stage x 12 + entry]; index[stage x 8 + entry] gets the
// entry's table among the distinct ones (equal = same shape, header and
// values). 7901 beyond 8 distinct.
int32_t DevLevelTablesCollect(uint8_t* index, int32_t* count, const QCE_LEVEL_TABLE* distinct[kDevLevelTablesMax],
                              const QCE_LEVEL_TABLE* records, int32_t entries, int32_t stages);
// The distinct maps by identity; index_table[ink_map[j]] = map j's index.
// 8501 beyond 4.
int32_t DevMapCollect(const QCE_MULTI_LEVEL_MAP* distinct[kDevMapsMax], int32_t* count, uint8_t* index_table,
                      const int32_t* ink_map, const QCE_MULTI_LEVEL_MAP* const* maps, int32_t inks);
// Per map: cells per row x cell width a power of two from 8 to 512 (8502),
// cell height at most 256 (8503).
int32_t DevMapShape(int32_t cells_per_row[kDevMapsMax], int32_t cells_per_column[kDevMapsMax],
                    int32_t cell_widths[kDevMapsMax], int32_t cell_heights[kDevMapsMax],
                    int32_t x_shifts[kDevMapsMax], const QCE_MULTI_LEVEL_MAP* const* maps, int32_t count);
// The map's tables: step levels and combinations (maps of 32 entries per
// cell only), the codes (cells of 8 positions with 256 codes or 16 with
// 1024), the packed ranks. Byte counts, 0 when the map does not qualify.
int32_t DevMapStepLevels(uint8_t** cursor, const QCE_MULTI_LEVEL_MAP* map);
int32_t DevMapStepCombinations(uint8_t** cursor, const QCE_MULTI_LEVEL_MAP* map);
int32_t DevMapCombinationCodes(uint8_t** cursor, const QCE_MULTI_LEVEL_MAP* map);
int32_t DevMapPackedRanks(uint8_t** cursor, const QCE_MULTI_LEVEL_MAP* map);
