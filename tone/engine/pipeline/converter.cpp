// The converter at job start and in the band steps: creation from the job's
// records, binding of the pipeline, page start, and the two band paths (with
// and without halftoning).
#include "tone/engine/pipeline/converter.h"

#include <cstring>

#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/base/qce_job.h"
#include "tone/engine/colour/conversion.h"
#include "tone/engine/colour/gray_lut.h"
#include "tone/engine/colour/lut_build.h"
#include "tone/engine/pipeline/ht_front.h"
#include "tone/engine/pipeline/job_pipeline.h"
#include "tone/engine/pipeline/plane_stages.h"
#include "tone/kernels/line_buf.h"
#include "tone/kernels/noise.h"

namespace {

// Last error: an ink set whose inks outnumber its buffer positions, or the
// reverse (ids 25, 26 and 28).
constexpr int32_t kErrInkBufferCount = 9013;
// The codes from here on are returned to the caller and tell which step failed, whereas the count
// mismatch above goes through QCE_SetError and shows up as a null converter.
constexpr int32_t kErrSetupFailed = 8200;
constexpr int32_t kErrSetupNull = 8201;
constexpr int32_t kErrAttachNull = 8221;
constexpr int32_t kErrAttachLuts = 8222;
constexpr int32_t kErrAttachFront = 8223;
constexpr int32_t kErrPageNull = 8241;
constexpr int32_t kErrPageFront = 8242;
constexpr int32_t kErrPageNoise = 8243;
constexpr int32_t kErrHalftoneNull = 8251;
constexpr int32_t kErrHalftoneArgument = 8252;
constexpr int32_t kErrHalftoneConversion = 8253;
constexpr int32_t kErrHalftoneFront = 8254;
constexpr int32_t kErrHalftoneEdge = 8255;
constexpr int32_t kErrConvertNull = 8261;
constexpr int32_t kErrConvertArgument = 8262;
constexpr int32_t kErrConvertNoLut = 8263;
constexpr int32_t kErrConvertConversion = 8264;
constexpr int32_t kErrConvertCopy = 8265;

constexpr int32_t kBlackInkCode = 0;
constexpr int32_t kOtherBlackInkCode = 12;
constexpr int32_t kEdgeKind17 = 3;
constexpr uint8_t kMediumDot = 2;

// The line buffer's channel map for a clear flag: false when the flag does
// not suit the input type.
bool ChannelMap(int32_t clear_flag, int32_t input_type, int32_t white, int32_t map[kQceInkMax]) {
  for (int32_t k = 0; k < kQceInkMax; ++k) map[k] = 0;
  switch (clear_flag) {
    // These flags are accepted for input types 3 and 4 only, and leave the map all zero.
    case 1:
    case 3:
    case 5:
      return input_type == 3 || input_type == 4;
    case 2:
      // When the set has no white position in range the map stays zero, and the flag is still
      // accepted.
      if (white >= 0 && white < kQceInkMax) map[white] = 1;
      return true;
    case 4:
      // Marks everything but white; if white is outside the range, all entries become 1.
      for (int32_t k = 0; k < kQceInkMax; ++k) map[k] = k == white ? 0 : 1;
      return true;
    default:
      return true;
  }
}

// Output cells of the widest band: h_size_max x factor, a fraction rounded
// up; 0 when it does not fit.
int32_t OutputWidth(int32_t h_size_max, int32_t h_expansion) {
  int64_t width;
  // Above 0xFFFF the factor is a packed fraction, denominator in the high 16 bits and numerator in
  // the low ones. For example 0x00020001 is 1/2, and 5 pixels give (5 + 2 - 1) / 2 = 3 cells.
  // Smaller values are whole factors.
  if (h_expansion > 0xFFFF) {
    const int64_t numerator = h_expansion & 0xFFFF;
    const int64_t denominator = h_expansion >> 16;
    width = (int64_t{h_size_max} * numerator + denominator - 1) / denominator;
  } else {
    width = int64_t{h_size_max} * h_expansion;
  }
  return width > 0 && width <= INT32_MAX ? static_cast<int32_t>(width) : 0;
}

// Zero passes in each argument, so a band of no width is not refused here.
bool ArgumentsValid(int32_t h_size, int32_t h_offset, int32_t v_position) {
  return h_size >= 0 && h_offset >= 0 && v_position >= 0;
}

const uint8_t* const* Rows(uint8_t* const* rows) { return const_cast<const uint8_t* const*>(rows); }

// Sample x of an input plane, 8-bit or the high byte of 16 bits.
uint8_t Sample(const uint8_t* plane, int64_t x, int32_t step, int32_t sample_type) {
  // The sample type doubles as the byte count per sample. With step 3, pixel 2 is read at byte 6
  // for type 1 and at byte 13 for type 2, the second byte of its pair.
  return plane[(x * step) * sample_type + (sample_type - 1)];
}

// All three channels must match. For 16-bit input only the high byte is compared, so 0xFF00 counts
// as 255.
bool PixelIs(uint8_t* const* row, int64_t x, int32_t step, int32_t sample_type, uint8_t value) {
  for (int32_t ch = 0; ch < 3; ++ch)
    if (Sample(row[ch], x, step, sample_type) != value) return false;
  return true;
}

// The line buffer's written range copied out line by line.
bool CopyOut(QCE_LINE_BUF* buffer, uint8_t** output, int32_t* start, int32_t* length, int32_t v_size) {
  // The range call fills start and length for the caller, and a nonzero result from it fails the
  // copy before any output is touched.
  if (!output || !start || !length || LineBuf_GetRange(buffer, start, length) != 0) return false;
  const int32_t inks = buffer->ink_count;
  for (int32_t r = 0; r < v_size; ++r)
    for (int32_t k = 0; k < inks; ++k) {
      uint8_t* out = output[r * inks + k];
      const uint8_t* line = LineBuf_GetLine8(buffer, k, r);
      // Output pointers run row by row with one per ink, and a null one skips just that plane. The
      // data keeps its position in the line, so bytes before start are left as they were.
      if (out && line) std::memcpy(out + *start, line + *start, static_cast<size_t>(*length));
    }
  return true;
}

// The gray line of each row through the gray LUT: per ink the 16-bit
// little-endian amount of the gray level, at twice the cell's position; the
// range comes back in bytes.
bool GrayOut(QCE_LINE_BUF* buffer, const QCE_GRAY_LUT* lut, uint8_t** output, int32_t* start, int32_t* length,
             int32_t v_size) {
  if (!lut || !output || !start || !length || LineBuf_GetRange(buffer, start, length) != 0) return false;
  const int32_t inks = buffer->ink_count;
  for (int32_t r = 0; r < v_size; ++r) {
    const uint8_t* gray = LineBuf_GetLine8(buffer, 0, r);
    // A row without a gray line is skipped and its output keeps its old contents.
    if (!gray) continue;
    // A gray level owns lut->inks entries in the table; a higher j would read into the next
    // level's entries, so both counts limit the loop.
    for (int32_t j = 0; j < inks && j < lut->inks; ++j) {
      uint8_t* out = output[r * inks + j];
      if (!out) continue;
      // The range must still be in cells here, which is why it is doubled only after the loops.
      // Start 100 and length 50 write bytes 200 to 299 and are reported as 200 and 100.
      for (int64_t p = *start; p < int64_t{*start} + *length; ++p) {
        // With 4 inks, gray level 10 and ink 2 use entry 10 * 4 + 2 = 42.
        const uint32_t v = static_cast<uint32_t>(lut->table[gray[p] * lut->inks + j]);
        out[2 * p] = static_cast<uint8_t>(v);
        out[2 * p + 1] = static_cast<uint8_t>(v >> 8);
      }
    }
  }
  *start *= 2;
  *length *= 2;
  return true;
}

}  // namespace

// Builds the parts in order of dependence: the conversion supplies type and cell size, the
// expansion factor supplies the width, and the front and line buffer are created from these. A
// null argument or failed part gives null. Nothing is released here on failure, since the parts
// are created with the caller's pool.
QCE_CONVERTER* Converter_Create(const QCE_IMAGE* image, const QCE_HALFTONE* halftone, const QCE_OPTION* option,
                                QCE_JOB_PARAMS* params, const QCE_INK_SET* ink_set, QCE_POOL* pool) {
  if (!image || !halftone || !option || !params || !ink_set) return nullptr;
  const int32_t white = InkSet_FindBufferCode(ink_set, kWhiteClearInkCode);
  int32_t map[kQceInkMax];
  // Checked before anything is created, so an unsuitable clear flag takes nothing from the pool.
  if (!ChannelMap(option->clear_flag, image->input_type, white, map)) return nullptr;
  QCE_CONVERSION* conversion = Conversion_Create(image, halftone, params, ink_set, pool);
  const int32_t cell_size = Conversion_GetCellSize(conversion);
  if (!conversion || cell_size == 0) return nullptr;
  // The front and the line buffer must be given this same width, because the front later reads the
  // lines that the conversion wrote into the buffer.
  const int32_t width = OutputWidth(image->h_size_max, halftone->h_expansion);
  if (width == 0) return nullptr;
  HT_FRONT* front =
      HtFront_Create(halftone, option, Conversion_GetType(conversion), width, cell_size, ink_set, pool);
  if (!front) return nullptr;
  // The tables are built in buffer order and read by the kernels per ink, so
  // a set whose two lists differ in length would be read past its nodes.
  const int32_t inks = InkSet_GetCount(ink_set);
  if (inks <= 0) return nullptr;
  if (InkSet_GetBufferCount(ink_set) != inks) {
    QCE_SetError(kErrInkBufferCount);
    return nullptr;
  }
  QCE_LINE_BUF* buffer =
      LineBuf_Create(inks, width, cell_size, image->intent_offset > 0 ? 1 : 0, map, white, pool);
  if (!buffer) return nullptr;
  // An unset (-1) or other value keeps the buffer's plain mean.
  if (params->half_h_average == 0 || params->half_h_average == 1)
    LineBuf_SetAverageMode(buffer, params->half_h_average);
  QCE_NOISE* noise = Noise_Create(pool);
  auto* converter = noise ? Pool_New<QCE_CONVERTER>(pool) : nullptr;
  if (!converter) return nullptr;
  *converter = {noise, buffer, conversion, front};
  return converter;
}

QCE_CONVERSION* Converter_GetConversion(const QCE_CONVERTER* converter) {
  return converter ? converter->conversion : nullptr;
}

// Connects the built plane stages to both halves of the converter, first the conversion's LUTs and
// then the front's levels. If the second step fails, the conversion has already been given its
// LUTs.
int32_t Converter_Attach(QCE_CONVERTER* converter, QCE_PLANE_STAGES* stages, const QCE_INK_SET* ink_set,
                         QCE_POOL* pool) {
  if (!converter) return kErrAttachNull;
  const CONVERSION_LUTS luts = PlaneStages_GetConversionLuts(stages);
  if (Conversion_SetLuts(converter->conversion, &luts) != 0) return kErrAttachLuts;
  if (HtFront_BindLevels(converter->front, stages, ink_set, pool) != 0) return kErrAttachFront;
  return 0;
}

int32_t Converter_SetupErrorDiffusion(QCE_CONVERTER* converter, const QCE_IMAGE* image,
                                      const QCE_HALFTONE* halftone, const QCE_OPTION*, const QCE_INK_SET* ink_set,
                                      QCE_POOL* pool) {
  if (!converter) return kErrSetupNull;
  // A missing record returns plain 1 instead of one of the setup codes, so callers should test for
  // nonzero rather than for a certain code.
  if (!image || !halftone || !ink_set) return 1;
  const QCE_CONVERSION* conversion = converter->conversion;
  // The front is prepared with the same line buffer and noise that the band calls use later. Any
  // nonzero result is folded into one code.
  return HtFront_PrepareErrorDiffusion(converter->front, halftone, Conversion_GetType(conversion),
                                       Conversion_GetCellSize(conversion), ink_set, converter->line_buf,
                                       converter->noise, pool) == 0
             ? 0
             : kErrSetupFailed;
}

// Gives the front the page's switch positions and then resets it together with the noise. If the
// first step fails the reset does not run, so the state of the previous page remains.
int32_t Converter_StartPage(QCE_CONVERTER* converter, const HTIF_SWITCH_POS* ht_switch, QCE_POOL* pool) {
  if (!converter) return kErrPageNull;
  if (HtFront_StartPage(converter->front, ht_switch, 0, pool) != 0) return kErrPageFront;
  if (HtFront_Reset(converter->front, converter->noise) != 0) return kErrPageNoise;
  return 0;
}

// The conversion fills the line buffer, the front turns those lines into output, and the edge pass
// corrects the result. The order is fixed: each step reads what the one before it wrote. A failing
// step ends the call, with output from earlier steps left in place.
int32_t Converter_Halftone(QCE_CONVERTER* converter, uint8_t** output_buffer, int32_t* generate_flag,
                           uint8_t** input_buffer, uint8_t** intent_data, int32_t h_size, int32_t h_offset,
                           int32_t v_size, int32_t v_position) {
  if (!converter) return kErrHalftoneNull;
  if (!ArgumentsValid(h_size, h_offset, v_position)) return kErrHalftoneArgument;
  if (Conversion_Run(converter->conversion, converter->line_buf, converter->noise, Rows(input_buffer),
                     Rows(intent_data), h_size, h_offset, v_size, v_position) != 0)
    return kErrHalftoneConversion;
  if (HtFront_HalftoneBand(converter->front, converter->line_buf, converter->noise, output_buffer, generate_flag,
                           v_size, v_position, Conversion_GetGrayTable(converter->conversion, 0)) != 0)
    return kErrHalftoneFront;
  // Must come last because it overwrites finished dots. It also reads the input rows again, so
  // they have to be unchanged since the conversion.
  if (EdgePass(converter, input_buffer, output_buffer, h_size, h_offset, v_size) != 0) return kErrHalftoneEdge;
  return 0;
}

// The path without halftoning: the converted lines are copied straight from the line buffer and
// the front is not involved. Start and length are results, counted in bytes of the output.
int32_t Converter_ConvertColor(QCE_CONVERTER* converter, uint8_t** output_buffer, int32_t* start, int32_t* length,
                               uint8_t** input_buffer, uint8_t** intent_data, int32_t h_size, int32_t h_offset,
                               int32_t v_size, int32_t v_position) {
  if (!converter) return kErrConvertNull;
  if (!ArgumentsValid(h_size, h_offset, v_position)) return kErrConvertArgument;
  const QCE_CONVERSION* conversion = converter->conversion;
  // Needs a LUT and cells of size 1; anything else is refused before the line buffer is touched.
  if (!Conversion_HasLut(conversion) || Conversion_GetCellSize(conversion) != 1) return kErrConvertNoLut;
  if (Conversion_Run(conversion, converter->line_buf, converter->noise, Rows(input_buffer), Rows(intent_data),
                     h_size, h_offset, v_size, v_position) != 0)
    return kErrConvertConversion;
  // Gray conversions hold one gray line that must be expanded to 16-bit amounts per ink, while the
  // others already hold one 8-bit line per ink.
  const bool copied = Conversion_GetType(conversion) == kConvGray
                          ? GrayOut(converter->line_buf, Conversion_GetGrayLut(conversion, 0), output_buffer, start,
                                    length, v_size)
                          : CopyOut(converter->line_buf, output_buffer, start, length, v_size);
  return copied ? 0 : kErrConvertCopy;
}

// Finds pixel pairs that jump between full black and full white and replaces the output cell of
// each with a single black dot. It works in place on packed 2-bit output, one cell per two input
// pixels.
int32_t EdgePass(const QCE_CONVERTER* converter, uint8_t* const* input_rows, uint8_t* const* output_rows,
                 int32_t h_size, int32_t h_offset, int32_t v_size) {
  if (!converter || !input_rows || !output_rows) return 1;
  const QCE_CONVERSION* conversion = converter->conversion;
  const CONVERSION_RECORD* record = Conversion_GetRecord(conversion);
  // A conversion this pass does not apply to returns 0, so the halftone call goes on as normal.
  if (Conversion_GetType(conversion) != kConvRgb || Conversion_GetKind17Value(conversion) != kEdgeKind17 ||
      Conversion_GetCellSize(conversion) != 1 || !record)
    return 0;
  int32_t black = HtFront_FindInk(converter->front, kBlackInkCode);
  // Ink code 12 is tried only when code 0 is absent. If neither is found among the planes, the
  // output stays unchanged.
  if (black < 0) black = HtFront_FindInk(converter->front, kOtherBlackInkCode);
  const int32_t planes = HtFront_GetPlaneCount(converter->front);
  if (black < 0 || black >= planes) return 0;
  const int32_t step = record->input_step;
  const int32_t sample_type = record->sample_type;
  for (int32_t r = 0; r < v_size; ++r) {
    uint8_t* const* input = input_rows + static_cast<size_t>(r) * 3;
    uint8_t* const* output = output_rows + static_cast<size_t>(r) * planes;
    // Rows handled before a missing input row keep their edits even though the call reports
    // failure.
    if (!input[0] || !input[1] || !input[2]) return 1;
    // Pairs start at the offset and do not overlap, so a jump between two pairs is not seen. With
    // offset 10 and size 5 the pairs are 10-11 and 12-13, and pixel 14 is left out.
    for (int64_t x = h_offset; x + 1 < int64_t{h_offset} + h_size; x += 2) {
      // Either direction counts, but both pixels must be exact: 0 beside 254 is not an edge.
      const bool edge = (PixelIs(input, x, step, sample_type, 0) && PixelIs(input, x + 1, step, sample_type, 255)) ||
                        (PixelIs(input, x, step, sample_type, 255) && PixelIs(input, x + 1, step, sample_type, 0));
      if (!edge) continue;
      // Offset 10 and x = 10 give cell 5, which lies in byte 1 with shift 4, because cell 0 of a
      // byte sits in its top two bits.
      const int64_t e = h_offset / 2 + (x - h_offset) / 2;
      const int32_t shift = 6 - 2 * static_cast<int32_t>(e % 4);
      for (int32_t p = 0; p < planes; ++p) {
        if (!output[p]) continue;
        // The cell is cleared in every plane, black included. Without this, an old black code of 1
        // combined with 2 would become 3. For cell 5 the mask keeps 0xCF and black then adds 0x20.
        output[p][e / 4] = static_cast<uint8_t>(output[p][e / 4] & ~(3 << shift));
        if (p == black) output[p][e / 4] = static_cast<uint8_t>(output[p][e / 4] | (kMediumDot << shift));
      }
    }
  }
  return 0;
}
