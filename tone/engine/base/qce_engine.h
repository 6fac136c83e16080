// The colour engine's interface: fifteen plain functions, prefix QCE_, and
// the records they take. One engine instance is one job; every function
// returns a decimal engine status (0 = success) unless it says otherwise.
// The front end reaches these functions only through CQceProxy.
#pragma once

#include <cstdint>

struct HTIF_SWITCH_POS;

// The job; opaque outside the engine.
struct QCE_JOB;
typedef QCE_JOB* QCE_HANDLE;

// Most inks an engine job converts into.
constexpr int32_t kQceInkMax = 12;

// Input geometry of a job.
struct QCE_IMAGE {
  int32_t input_type;     // 3 RGB, 4 CMYK, 101 or 104..112: N-channel input, N = input_type - 100
  int32_t element_size;   // bytes per input sample, 1 or 2
  int32_t pixel_offset;   // bytes from one input pixel to the next
  int32_t intent_offset;  // bytes from one tag sample to the next; 0: no tag rows
  int32_t h_size_max;     // widest band in input pixels
};

// Halftone settings; the first eight select the row of the resource index.
struct QCE_HALFTONE {
  int32_t output_type;    // ink-set id; 0 also selects the monochrome columns
  int32_t media_type;
  int32_t intent_type;
  int32_t cm_sub_type;
  int32_t ht_type;        // 5 and 6: error diffusion
  int32_t h_resolution;
  int32_t v_resolution;
  int32_t bit_per_color;  // low nibble bits per dot (1 or 2), high nibble extended level form
  int32_t ht_sub_type;
  int32_t h_expansion;    // output pixels per input pixel: 1, 2, 4, 8, or the fraction 0x20001
  int32_t v_expansion;
};

struct QCE_COLOR_ADJ {
  int32_t gamma;  // -1: the table's own
  int32_t brightness;
  int32_t contrast;
  int32_t saturation;
  int32_t r_strength;
  int32_t g_strength;
  int32_t b_strength;
};

// Monochrome adjustments.
struct QCE_ABWP_ADJ {
  int32_t circle_x;
  int32_t circle_y;
  int32_t mono_gamma;  // default 220
  int32_t mono_brightness;
  int32_t mono_contrast;
  int32_t shadow_tonality;
  int32_t highlight_tonality;
  int32_t max_od;
  int32_t highlight_point;
};

// Options of a job. The three blocks are copied by the engine at creation;
// their sizes follow from their first bytes.
struct QCE_OPTION {
  QCE_COLOR_ADJ color_adj;
  QCE_ABWP_ADJ abwp_adj;
  const uint8_t* printer_id;       // 0x20 + length byte, or 0x30 + LE16 length
  const uint8_t* calib_table;      // LE32 size of the whole block first
  int32_t multi_duty[kQceInkMax];  // per ink 0..4096 (1024 unchanged), or the duty-factor form
  const uint8_t* user_spec_color;  // count byte, LE16 entry size at bytes 2-3
  int32_t clear_flag;
  int32_t intchg_intent_type;      // -1: none
  int32_t intchg_clear_flag;
};

// Host services the engine allocates and reads its resources through; the
// user data (entry 4) is handed to entries 2 and 3.
typedef void* (*QCE_ALLOC_FUNC)(int32_t count, int32_t size);
typedef void (*QCE_FREE_FUNC)(void* block);
typedef void* (*QCE_GET_RESOURCE_FUNC)(void* user_data, int32_t* size, int32_t id, int32_t kind);
typedef void (*QCE_RELEASE_RESOURCE_FUNC)(void* user_data, void* data);
typedef void* (*QCE_MEMCPY_FUNC)(void* destination, const void* source, int32_t count);
typedef void* (*QCE_MEMSET_FUNC)(void* block, int32_t value, int32_t count);
typedef int32_t (*QCE_MEMCMP_FUNC)(const void* a, const void* b, int32_t count);
typedef char* (*QCE_STRCPY_FUNC)(char* destination, const char* source);
typedef int32_t (*QCE_STRCMP_FUNC)(const char* a, const char* b);
typedef int32_t (*QCE_STRNCMP_FUNC)(const char* a, const char* b, int32_t n);
typedef int32_t (*QCE_STRLEN_FUNC)(const char* text);
typedef int32_t (*QCE_ATOI_FUNC)(const char* text);

struct QCE_SERVICES {
  QCE_ALLOC_FUNC allocate;                   // 0: zeroed count x size bytes
  QCE_FREE_FUNC free;                        // 1
  QCE_GET_RESOURCE_FUNC get_resource;        // 2
  QCE_RELEASE_RESOURCE_FUNC release_resource;  // 3
  void* user_data;                           // 4
  QCE_MEMCPY_FUNC copy_memory;               // 5
  QCE_MEMSET_FUNC fill_memory;               // 6
  QCE_MEMCMP_FUNC compare_memory;            // 7
  QCE_STRCPY_FUNC copy_text;                 // 8
  QCE_STRCMP_FUNC compare_texts;             // 9
  QCE_STRNCMP_FUNC compare_n_characters;     // 10
  QCE_STRLEN_FUNC text_length;               // 11
  QCE_ATOI_FUNC text_to_integer;             // 12
};

// Creation mode bits.
constexpr int32_t QCE_CREATE_MODE_HALFTONE = 1;  // conversion and halftoning
constexpr int32_t QCE_CREATE_MODE_EXPORT = 2;    // table-export blob
constexpr int32_t QCE_CREATE_MODE_DEVICE = 4;    // device block

// Kinds of QCE_SetValue.
constexpr int32_t QCE_HALF_H_AVERAGE = 16;
constexpr int32_t QCE_HALF_H_EDGE = 17;
constexpr int32_t QCE_PLANE_LEVEL = 256;
constexpr int32_t QCE_PLANE_LEVEL_OTHER_1 = 257;
constexpr int32_t QCE_CMYK_WHITE_CLEAR = 258;
constexpr int32_t QCE_CALIB_MDF = 768;
constexpr int32_t QCE_CALIB_OTHER_MDF_1 = 769;
constexpr int32_t QCE_LUT_ADJUST_W_PRINT_OUTPUT = 1024;
constexpr int32_t QCE_LUT_ADJUST_W_PRINT_CALC_W = 1025;
constexpr int32_t QCE_LUT_ADJUST_W_PRINT_REDUCTION_INK = 1026;
constexpr int32_t QCE_DEVICE_TABLE = 1280;
constexpr int32_t QCE_DEVICE_TABLE_OTHER_1 = 1281;

// Value of kind 1025.
struct QCE_W_PRINT_CALC_W {
  int32_t reduction_rate[kQceInkMax];
  int32_t reduction_w_min[kQceInkMax];
  int32_t w_max;
  int32_t w_min;
  int32_t rate;
};

// Value of kind 1026.
struct QCE_W_PRINT_REDUCTION_INK {
  int32_t dimension;  // 3
  int32_t target_color[4];
  int32_t range_color[4];
  int32_t reduction_color_idx;
  int32_t reduction_white_idx;
  const uint8_t* reduction_table;
};

// Value of kinds 1280 and 1281.
struct QCE_DEVICE_TABLE_VALUE {
  int32_t length;
  const uint8_t* data;
};

// Fills option with the defaults. 101 for null.
int32_t QCE_GetDefaultValue(QCE_OPTION* option);
// Creates a job; a null option means the defaults. On failure *out stays null.
int32_t QCE_CreateInstanceEx(QCE_HANDLE* out, const QCE_IMAGE* image, const QCE_HALFTONE* halftone,
                             const QCE_OPTION* option, const QCE_SERVICES* services, int32_t mode);
// One extra value, after creation and before the job starts.
int32_t QCE_SetValue(QCE_HANDLE job, int32_t kind, const void* value);
// Loads the resources and builds the pipelines.
int32_t QCE_StartJob(QCE_HANDLE job);
int32_t QCE_StartPage(QCE_HANDLE job, const HTIF_SWITCH_POS* ht_switch);
// Converts and halftones v_size input rows from raster row v_position,
// pixels h_offset to h_offset + h_size - 1.
int32_t QCE_Halftone(QCE_HANDLE job, uint8_t** output_buffer, int32_t* generate_flag, uint8_t** input_buffer,
                     uint8_t** intent_data, int32_t h_size, int32_t h_offset, int32_t v_size,
                     int32_t v_position);
// Converts without halftoning; start and length receive the written range.
int32_t QCE_ConvertColor(QCE_HANDLE job, uint8_t** output_buffer, int32_t* start, int32_t* length,
                         uint8_t** input_buffer, uint8_t** intent_data, int32_t h_size, int32_t h_offset,
                         int32_t v_size, int32_t v_position);
int32_t QCE_EndPage(QCE_HANDLE job);
int32_t QCE_EndJob(QCE_HANDLE job);
// Frees the job and everything in its pool; null does nothing.
void QCE_DeleteInstance(QCE_HANDLE job);
// Writes the output ink codes, one byte each, in output order; returns their
// count (at most kQceInkMax), 0 before job start.
int32_t QCE_GetOutputColorOrder(QCE_HANDLE job, uint8_t* buffer);
// The LUT double-gamma pair and each ink's pair; dg_sml0 and dg_sml255 hold
// at least the ink count.
int32_t QCE_GetDoubleGamma(QCE_HANDLE job, int32_t* dg_lut0, int32_t* dg_lut255, int32_t* dg_sml0,
                           int32_t* dg_sml255);
// The process-wide last-error word (not reset); *message, when given, points
// to an empty text.
int32_t QCE_GetLastError(const char** message);
// Engine-internal: 0 resets the last-error word, any other code is kept only
// while the word is 0.
void QCE_SetError(int32_t code);

// Tables a job shares with other jobs built from the same inputs stay while
// a job or a holder uses them. QCE_HoldTables gives a holder of the job's
// shared tables that outlives the job (null when it uses none);
// QCE_ReleaseTables gives it back (null does nothing).
struct QCE_TABLES;
QCE_TABLES* QCE_HoldTables(QCE_HANDLE job);
void QCE_ReleaseTables(QCE_TABLES* tables);

// The fifteen functions as one table, so the front end can run on whichever
// engine is bound (see CQceProxy).
struct QCE_ENGINE_OPS {
  decltype(&QCE_GetDefaultValue) GetDefaultValue;
  decltype(&QCE_CreateInstanceEx) CreateInstanceEx;
  decltype(&QCE_SetValue) SetValue;
  decltype(&QCE_StartJob) StartJob;
  decltype(&QCE_StartPage) StartPage;
  decltype(&QCE_Halftone) Halftone;
  decltype(&QCE_ConvertColor) ConvertColor;
  decltype(&QCE_EndPage) EndPage;
  decltype(&QCE_EndJob) EndJob;
  decltype(&QCE_DeleteInstance) DeleteInstance;
  decltype(&QCE_GetOutputColorOrder) GetOutputColorOrder;
  decltype(&QCE_GetDoubleGamma) GetDoubleGamma;
  decltype(&QCE_GetLastError) GetLastError;
  decltype(&QCE_HoldTables) HoldTables;
  decltype(&QCE_ReleaseTables) ReleaseTables;
};
