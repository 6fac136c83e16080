/*
 * Wraps the job's conversion kinds behind one tagged record, whose type number says which concrete
 * object its untyped pointer holds. Creation checks the image and halftone values, derives the
 * type from input type and intent, and builds the matching object from the pool. Table binding
 * comes next for the dense-table and gray types, and then the run call forwards each band to that
 * type's executor. The queries go through the same tag, using cast helpers that yield null on a
 * mismatch, so a new type has to be added to the helpers and to each switch.
 */
#include "tone/engine/colour/conversion.h"

#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/base/qce_job.h"
#include "tone/engine/colour/lut_build.h"
#include "tone/engine/executors/gray_copy.h"
#include "tone/engine/executors/kernel_tables.h"

namespace {

constexpr int32_t kErrImage = 9001;
constexpr int32_t kErrType = 9002;
constexpr int32_t kErrChannels = 9003;
constexpr int32_t kErrExpansion = 9011;

constexpr int32_t kWPrintWhiteCode = 16;
constexpr int32_t kHalfWidth = 0x20001;

bool ExpansionValid(int32_t e) { return e == 1 || e == 2 || e == 4 || e == 8 || e == kHalfWidth; }

bool IsLutType(int32_t type) { return type == kConvRgb || type == kConvCmyk; }

// The tag is checked before the cast because the object pointer carries no type of its own. A null
// conversion or another type gives null, and callers hand that null on rather than test the type
// themselves.
CONVERSION_RECORD* Record(const QCE_CONVERSION* c) {
  return c && IsLutType(c->type) ? static_cast<CONVERSION_RECORD*>(c->object) : nullptr;
}

GRAY_CONVERSION* Gray(const QCE_CONVERSION* c) {
  return c && c->type == kConvGray ? static_cast<GRAY_CONVERSION*>(c->object) : nullptr;
}

// Both N-colour types hold a COPY_CONVERSION and share one run function; they differ only in which
// function creates the object.
bool IsCopy(int32_t type) { return type == kConvNColor || type == kConvNColorIntent7; }

COPY_CONVERSION* Copy(const QCE_CONVERSION* c) {
  return c && IsCopy(c->type) ? static_cast<COPY_CONVERSION*>(c->object) : nullptr;
}

// Both dense-table conversions bind the same way; only the table's type
// differs.
int32_t SetLuts(CONVERSION_RECORD* record, const CONVERSION_LUTS* luts, DENSE_LUT* (*plane_lut)(const QCE_LUT*)) {
  if (!record || !luts) return 1;
  // Plane 0 is looked up before anything is written, so a refused binding leaves the record's
  // earlier tables in place.
  DENSE_LUT* first = plane_lut(luts->plane[0]);
  if (!first) return 1;
  DENSE_LUT* second = plane_lut(luts->plane[1]);
  record->luts.lut[0] = first;
  // Tag class 1 falls back to the plane-0 table, so after a successful binding neither entry is
  // null.
  record->luts.lut[1] = second ? second : first;
  record->luts.tag_nodes = luts->user_table;
  return 0;
}

}  // namespace

int32_t IsNColorInput(int32_t input_type) {
  // The channel count is the input type minus 100, so 101 means one channel and 104 to 112 mean
  // four to twelve. 102 and 103 are not accepted.
  return input_type == 101 || (input_type >= 104 && input_type <= 112) ? 1 : 0;
}

// Intent 7 changes the outcome for every accepted input: type 3 becomes gray instead of RGB, type
// 4 has no conversion and gives 0, and type 106 gives kConvNColorIntent7 instead of kConvNColor.
int32_t Conversion_TypeFor(int32_t input_type, int32_t intent_type) {
  const bool intent7 = intent_type == 7;
  if (input_type == 3) return intent7 ? kConvGray : kConvRgb;
  if (input_type == 4) return intent7 ? 0 : kConvCmyk;
  if (IsNColorInput(input_type)) return intent7 ? kConvNColorIntent7 : kConvNColor;
  return 0;
}

QCE_CONVERSION* Conversion_Create(const QCE_IMAGE* image, const QCE_HALFTONE* halftone, QCE_JOB_PARAMS* params,
                                  const QCE_INK_SET* ink_set, QCE_POOL* pool) {
  // Null arguments fail without setting an error code here, unlike the value checks below. The ink
  // set is not tested at this point; LutConversion_Create tests it for the RGB and CMYK types.
  if (!image || !halftone || !params) return nullptr;
  if (image->pixel_offset < 0 || image->intent_offset < 0 || (image->element_size != 1 && image->element_size != 2) ||
      image->h_size_max < 0) {
    QCE_SetError(kErrImage);
    return nullptr;
  }
  if (!ExpansionValid(halftone->h_expansion)) {
    QCE_SetError(kErrExpansion);
    return nullptr;
  }
  // The type is settled before anything is taken from the pool, so an unsupported pair such as
  // input 4 with intent 7 ends here with 9002.
  const int32_t type = Conversion_TypeFor(image->input_type, halftone->intent_type);
  if (type == 0) {
    QCE_SetError(kErrType);
    return nullptr;
  }
  void* object = nullptr;
  if (type == kConvRgb)
    object = RgbConversion_Create(image, params, halftone->h_expansion, ink_set, pool);
  else if (type == kConvCmyk)
    object = CmykConversion_Create(image, params, halftone->h_expansion, ink_set, pool);
  else if (type == kConvGray)
    object = GrayConversion_Create(image, halftone->h_expansion, ink_set, pool);
  else if (type == kConvNColor)
    object = NColorConversion_Create(image, halftone->h_expansion, ink_set, pool);
  else
    object = NColorIntent7Conversion_Create(image, halftone->h_expansion, ink_set, pool);
  if (!object) return nullptr;
  // This check needs the finished object, since the channel count is read from it. Input type 106,
  // for example, passes only if the object reports 6 channels.
  if (IsCopy(type) &&
      CopyConversion_GetChannelCount(static_cast<const COPY_CONVERSION*>(object)) != image->input_type - 100) {
    QCE_SetError(kErrChannels);
    return nullptr;
  }
  auto* conversion = Pool_New<QCE_CONVERSION>(pool);
  if (conversion) *conversion = {type, object};
  return conversion;
}

int32_t Conversion_SetLuts(QCE_CONVERSION* conversion, const CONVERSION_LUTS* luts) {
  if (!conversion) return 1;
  switch (conversion->type) {
    case kConvRgb:
      return RgbConversion_SetLuts(Record(conversion), luts);
    case kConvCmyk:
      return CmykConversion_SetLuts(Record(conversion), luts);
    case kConvGray:
      // The planes are read here, so a null luts has to be caught first; the RGB and CMYK paths
      // leave that test to SetLuts. Plane 1 is passed on as looked up, without the plane-0
      // fallback used there.
      return luts ? GrayConversion_SetLuts(Gray(conversion), Lut_GetGray(luts->plane[0]), Lut_GetGray(luts->plane[1]))
                  : 1;
    case kConvNColor:
    case kConvNColorIntent7:
      // A copy conversion has no table to bind, so it succeeds without looking at luts.
      return 0;
    default:
      return 1;
  }
}

int32_t Conversion_Run(const QCE_CONVERSION* conversion, QCE_LINE_BUF* buffer, QCE_NOISE* noise,
                       const uint8_t* const* input_rows, const uint8_t* const* tag_rows, int32_t h_size,
                       int32_t h_offset, int32_t v_size, int32_t v_position) {
  if (!conversion) return 1;
  switch (conversion->type) {
    case kConvRgb:
      // Comparing with 0 folds any nonzero executor result into 1, so callers see only 0 or 1
      // whichever type runs.
      return RgbConversion_Run(Record(conversion), buffer, noise, input_rows, tag_rows, h_size, h_offset, v_size,
                               v_position) != 0;
    case kConvCmyk:
      return CmykConversion_Run(Record(conversion), buffer, noise, input_rows, tag_rows, h_size, h_offset, v_size,
                                v_position) != 0;
    case kConvGray:
      return GrayConversion_Run(Gray(conversion), buffer, noise, input_rows, tag_rows, h_size, h_offset, v_size,
                                v_position) != 0;
    case kConvNColor:
    case kConvNColorIntent7:
      return CopyConversion_Run(Copy(conversion), buffer, noise, input_rows, tag_rows, h_size, h_offset, v_size,
                                v_position) != 0;
    default:
      return 1;
  }
}

int32_t Conversion_GetType(const QCE_CONVERSION* conversion) { return conversion ? conversion->type : 0; }

int32_t Conversion_GetLutType(const QCE_CONVERSION* conversion) {
  switch (Conversion_GetType(conversion)) {
    case kConvRgb: return kLutTypeRgb;
    case kConvCmyk: return kLutTypeCmyk;
    case kConvGray: return kLutTypeGray;
    default: return 0;
  }
}

int32_t Conversion_HasLut(const QCE_CONVERSION* conversion) { return Conversion_GetLutType(conversion) != 0; }

int32_t Conversion_GetGridSize(const QCE_CONVERSION* conversion) {
  switch (Conversion_GetType(conversion)) {
    case kConvRgb: return RgbConversion_GetGridNodes(Record(conversion));
    case kConvCmyk: return CmykConversion_GetGridNodes(Record(conversion));
    // For gray this is the row count of its table, not a number of nodes per axis.
    case kConvGray: return 256;
    default: return 0;
  }
}

int32_t Conversion_GetCellSize(const QCE_CONVERSION* conversion) {
  const int32_t type = Conversion_GetType(conversion);
  // Only copy conversions have a cell size that depends on the object; the dense-table and gray
  // types use one byte, and a null conversion arrives as type 0 and gives 0.
  if (IsCopy(type)) return CopyConversion_GetSampleType(Copy(conversion));
  return type == kConvRgb || type == kConvCmyk || type == kConvGray ? 1 : 0;
}

int32_t Conversion_GetKind17Value(const QCE_CONVERSION* conversion) {
  // Gray, copy and null conversions reach the callee as a null record, so the result for them is
  // decided there.
  return LutConversion_GetKind17Value(Record(conversion));
}

int32_t Conversion_GetInputStep(const QCE_CONVERSION* conversion) {
  return LutConversion_GetInputStep(Record(conversion));
}

const QCE_GRAY_LUT* Conversion_GetGrayLut(const QCE_CONVERSION* conversion, int32_t index) {
  return GrayConversion_GetLut(Gray(conversion), index);
}

const int32_t* Conversion_GetGrayTable(const QCE_CONVERSION* conversion, int32_t index) {
  return GrayConversion_GetLutTable(Gray(conversion), index);
}

const CONVERSION_RECORD* Conversion_GetRecord(const QCE_CONVERSION* conversion) { return Record(conversion); }

CONVERSION_RECORD* LutConversion_Create(int32_t lut_type, const QCE_IMAGE* image, const QCE_JOB_PARAMS* params,
                                        int32_t h_expansion, const QCE_INK_SET* ink_set, QCE_POOL* pool) {
  if (!ink_set || !params) return nullptr;
  auto* record = Pool_New<CONVERSION_RECORD>(pool);
  const int32_t inks = InkSet_GetCount(ink_set);
  if (!record || inks <= 0) return nullptr;
  // The initialiser is positional, so its order must follow the fields of LUT_CONVERSION_VALUES.
  // The block is a local that holds pointers into params and the image, and it lasts only until
  // this function returns.
  const LUT_CONVERSION_VALUES values = {lut_type,
                                        inks,
                                        InkSet_FindBufferCode(ink_set, kWPrintWhiteCode),
                                        &params->plane_level[0][0],
                                        params->white_clear,
                                        params->half_h_edge,
                                        &params->w_print,
                                        image,
                                        h_expansion};
  // A record that could not be filled is never handed out; the caller gets null instead.
  return LutConversion_FillRecord(record, &values) == 0 ? record : nullptr;
}

CONVERSION_RECORD* RgbConversion_Create(const QCE_IMAGE* image, const QCE_JOB_PARAMS* params, int32_t h_expansion,
                                        const QCE_INK_SET* ink_set, QCE_POOL* pool) {
  return LutConversion_Create(kLutTypeRgb, image, params, h_expansion, ink_set, pool);
}

CONVERSION_RECORD* CmykConversion_Create(const QCE_IMAGE* image, const QCE_JOB_PARAMS* params, int32_t h_expansion,
                                         const QCE_INK_SET* ink_set, QCE_POOL* pool) {
  return LutConversion_Create(kLutTypeCmyk, image, params, h_expansion, ink_set, pool);
}

int32_t RgbConversion_SetLuts(CONVERSION_RECORD* record, const CONVERSION_LUTS* luts) {
  // The lookup function is the only difference from the CMYK binding, and a plane 0 for which it
  // returns null makes the binding fail with 1.
  return SetLuts(record, luts, Lut_GetRgb);
}

int32_t CmykConversion_SetLuts(CONVERSION_RECORD* record, const CONVERSION_LUTS* luts) {
  return SetLuts(record, luts, Lut_GetCmyk);
}
