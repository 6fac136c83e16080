// The contract between the colour engine and its conversion kernels: the
// kernel type, the kernel tables, the tables a kernel reads, the line buffer
// it writes and the conversion record that carries a job's kernels.
#pragma once

#include <cstdint>

// Most inks a conversion writes.
constexpr int32_t kConvertInkMax = 12;

// Packed node: ink k lies in word k / 4 at bit 0, 16, 8 or 24 for
// k mod 4 = 0, 1, 2, 3, so one mask (0x00FF00FF) of a word, or of the word
// shifted right by 8, gives two inks in separate 16-bit lanes.
constexpr uint32_t kNodeLaneMask = 0x00FF00FF;

// Byte shift of ink k inside its node word.
constexpr int32_t NodeInkShift(int32_t k) {
  return (k & 1) * 16 + (k & 2) * 4;
}

// The W-print ink table of a dense LUT: a duty-scaled copy of the resource's
// per-node ink bytes.
struct W_PRINT_INK_TABLE {
  int32_t length;
  uint8_t* bytes;
};

// The table a conversion kernel reads for one tag class. The kernels read the
// fields up to the inverse tone table and the limits; the rest is kept by the
// LUT builder.
struct DENSE_LUT {
  // g^d nodes (g per axis, d = 3 or 4) of (N + 3) / 4 words each, first axis
  // outermost.
  uint32_t* nodes;
  // Per input value: node index << 8 | fraction towards the next node. The
  // last entry is the last node with fraction 0, so a coordinate plus 255
  // never passes the last node.
  int32_t input_curve[256];
  // Ink value to its amount in 8.8 fixed point (0xFF00 = a full ink).
  uint32_t forward_tone[256];
  // Amount >> 8 to a 13-bit ink value (0..8160), non-decreasing; entry 256
  // repeats entry 255.
  uint32_t inverse_tone[257];
  // Input value to (resource grid node << 7) + 7-bit fraction.
  int32_t coordinate_map[256];
  // Every resource grid point as its N ink bytes padded to a multiple of 4.
  uint8_t* packed_clut;
  // The gray-axis nodes (g entries of node width, ink order), or null.
  uint8_t* gray_axis_nodes;
  // Per buffer-order ink a limit on the ink's value scale; the limit kernels
  // read entries 0 and 2, as unsigned numbers.
  int32_t limit[kConvertInkMax];
  W_PRINT_INK_TABLE* w_print_ink_table;
};

// 256 nodes of (N + 3) / 4 words in the packed node order, node v for the
// input value v: the inks of a tag-table pixel (tag bit 0x04).
typedef uint32_t TAG_NODE_TABLE;

// The two tables a kernel converts with, one per tag class (both the same
// table when the job has one), and the job's tag node table or null.
struct LUT_PAIR {
  const DENSE_LUT* lut[2];
  const TAG_NODE_TABLE* tag_nodes;
};

// W-print output modes.
constexpr int32_t kWPrintOff = -1;
constexpr int32_t kWPrintWhiteOnly = 0;
constexpr int32_t kWPrintColourOnly = 1;
constexpr int32_t kWPrintWhiteAndColour = 2;
// W-print flag bits.
constexpr int32_t kWPrintCalcWhite = 1;
constexpr int32_t kWPrintBrightnessScale = 2;

// A job's W-print block (43 words), as the value setters store it. Amounts are
// 8.8 fixed point, weights and scale factors have 12 bits behind the point.
struct W_PRINT_PARAMS {
  int32_t output_mode;  // kWPrintOff or one of the three modes
  int32_t flags;        // kWPrintCalcWhite | kWPrintBrightnessScale
  int32_t white_index;  // buffer-order index of the white ink (code 16)
  uint32_t reduction_rate[kConvertInkMax];   // weight of each ink in the white sum
  uint32_t reduction_w_min[kConvertInkMax];  // cap of each ink's weighted amount, << 8
  uint32_t w_max;     // white base, << 8
  uint32_t w_min;     // white floor, << 8
  uint32_t white_hi;  // min(w_max x rate, 0xFF00000)
  uint32_t white_lo;  // min(w_min x rate, 0xFF00000)
  uint32_t rate;      // white multiplier, 0..16
  int32_t target_color[4];
  int32_t range_color[4];
  int32_t range_max;  // largest range colour value: the brightness reference
  const int32_t* color_scale;  // 256 factors of the colour inks per brightness step
  const int32_t* white_scale;  // 256 factors of the white ink
};

// The output line buffer: two lines per ink, two tag lines, and the range the
// last conversion wrote. Reached only through the LineBuf_ accessors.
struct QCE_LINE_BUF {
  int32_t ink_count;
  int32_t width;       // cells per line: a multiple of 8 above the requested width
  int32_t cell_bytes;  // 1 or 2
  uint8_t* data;       // line l of ink k at (2k + l) x width x cell_bytes
  uint8_t* tag_lines;  // two lines of width bytes, or null
  int32_t average_mode;
  int32_t range_start;
  int32_t range_end;
  int32_t single_line;
  int32_t enabled[kConvertInkMax][2];
  int32_t channel_map[kConvertInkMax];
  int32_t white_clear_ink;
};

// A conversion kernel: converts input pixels x0 .. x1 - 1 of one line pair
// (or one line given as both rows) into the line buffer.
//   luts        the conversion record's LUT_PAIR
//   table_arg   the tag node table (tag kernels) or the W_PRINT_PARAMS (W-print
//               kernels); ignored by the others
//   noise       start value of the dither sequence
//   input_step  samples between neighbouring pixels of one plane
//   sample_type 1: 8-bit samples, 2: 16-bit little-endian (high byte used)
//   factor      output cells per input pixel: 1, 2, 4, 8, or 0x20001 for half
//   input_rows  *input_rows: two rows of plane pointers, row 0 first; advanced
//               in place
//   tag_rows    the two tag-row pointers, advanced in place by tag_step
typedef void (*ConvertKernel)(const LUT_PAIR* luts, const void* table_arg, QCE_LINE_BUF* buffer, uint32_t noise,
                              int32_t input_step, int32_t sample_type, int32_t factor,
                              const uint8_t*** input_rows, const uint8_t** tag_rows, int32_t tag_step, int32_t x0,
                              int32_t x1);

// One row of a kernel table. A table is a run of rows in ascending N ended by
// a row with N = -1; a row whose slots are null stands for no kernels.
struct KERNEL_SET_ROW {
  int32_t ink_count;
  ConvertKernel row;         // one input row, output pixels in pairs
  ConvertKernel block;       // 2 x 2 blocks of two input rows
  ConvertKernel half_width;  // factor 0x20001
};

// A kernel pair: slot 0 for two different input rows, slot 1 for one row.
struct KERNEL_PAIR {
  ConvertKernel slot[2];
};

// The conversion object of an RGB or CMYK conversion.
struct CONVERSION_RECORD {
  KERNEL_PAIR first;    // null, null when the W-print pair is used
  KERNEL_PAIR tag;      // lines with a tag plane in a job with a tag node table
  KERNEL_PAIR w_print;  // RGB with W-print only
  LUT_PAIR luts;        // null until the tables are set
  int32_t input_step;   // the image's pixel_offset
  int32_t sample_type;  // the image's element_size
  int32_t tag_step;     // the image's intent_offset
  int32_t h_size_max;
  int32_t h_factor;     // h_expansion
  int32_t half_h_edge;  // the kind-17 value, read by the edge pass
  W_PRINT_PARAMS w_print_params;
};
