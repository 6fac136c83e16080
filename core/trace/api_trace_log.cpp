#include "core/trace/api_trace_log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/file.h"
#include "common/strings.h"
#include "common/trace_text.h"
#include "core/params/param_store.h"

namespace {

constexpr const char* kPathSuffixes[CApiTraceLog::kPathCount] = {
    "API.log", "HTO.log", "IKO.log", "TableInfo.log", "IMG", "IKO", "HTO",
};

// The most records an entry lists, whatever count the host gives: as many
// as a band call takes.
constexpr int32_t kRecordMax = 200;
constexpr int32_t kPlaneMax = KOLO_INK_NUM_MAX;

void AreaTrace(TraceText* t, int32_t area_num, const AREA_INFO* areas) {
  if (!areas) {
    t->Add("\t p_area_info == NULL\n");
    return;
  }
  for (int32_t i = 0; i < std::min(area_num, kRecordMax); ++i) {
    const RECT_INFO& b = areas[i].band_rect;
    const RECT_INFO& c = areas[i].clip_rect;
    t->Add("\t p_area_info[%d]\n", i);
    t->Add("\t\t band_rect%d = {(%d,%d),(%d,%d)}\n", i, b.left, b.top, b.right, b.bottom);
    t->Add("\t\t clip_rect%d = {(%d,%d),(%d,%d)}\n", i, c.left, c.top, c.right, c.bottom);
  }
}

// A band entry: the call, its areas and its bitmaps, each bitmap's plane
// pointers written by `pointers`.
template <typename Bitmap, typename Pointers>
void BandTrace(TraceText* t, const char* call, int32_t area_num, const AREA_INFO* areas, int32_t bitmap_num,
               const Bitmap* bitmaps, Pointers&& pointers) {
  t->Add("%s", call);
  AreaTrace(t, area_num, areas);
  if (!bitmaps) {
    t->Add("\t p_bandbmp_info == NULL\n");
    return;
  }
  t->Add("\t p_bandbmp_info\n");
  for (int32_t i = 0; i < std::min(bitmap_num, kRecordMax); ++i) {
    t->Add("\t\t [%d]\n", i);
    pointers(bitmaps[i], i);
    t->Add("\t\t\t bytes_for_next_line = %d\n", bitmaps[i].bytes_for_next_line);
    t->Add("\t\t\t area_info_index = %d\n", bitmaps[i].area_info_index);
  }
}

// Appends `lines` lines of `line_bytes` bytes from `plane` to a binary file.
void AppendLines(const char* path, const uint8_t* plane, int64_t lines, int32_t line_bytes) {
  if (!plane || lines <= 0 || line_bytes <= 0) return;
  CFile file;
  file.Init(path, kFileModeAppendBinary);
  if (!file.Open()) return;
  for (int64_t y = 0; y < lines; ++y)
    if (file.Write(plane + y * line_bytes, line_bytes) != line_bytes) return;
}

}  // namespace

CApiTraceLog::CApiTraceLog() { std::memset(paths_, 0, sizeof(paths_)); }

CApiTraceLog::~CApiTraceLog() = default;

int32_t CApiTraceLog::SetTraceFolder(char* folder) {
  if (!logger_.Open(folder)) return 0;
  for (int32_t i = 0; i < kPathCount; ++i)
    Format(paths_[i], CLogger::kPathLength, "%s%s", logger_.FilePrefix(), kPathSuffixes[i]);
  return 1;
}

const char* CApiTraceLog::Path(TracePath which) const {
  return (which >= 0 && which < kPathCount) ? paths_[which] : "";
}

bool CApiTraceLog::Tracing() const { return IsLogLevel(kTraceBit) != 0 && paths_[kPathApiLog][0] != '\0'; }

void CApiTraceLog::Append(const TraceText& text) const { text.AppendTo(paths_[kPathApiLog]); }

// ---------------------------------------------------------------------------
// Entries of the exports

namespace {

// The INI path as creation reads it: at most a path's length.
void IniPathLine(TraceText* t, const char* ini_path) {
  if (ini_path)
    t->Add("\t p_ini_filepath = %.*s\n", static_cast<int>(strnlen(ini_path, kPathSize)), ini_path);
  else
    t->Add("\t p_ini_filepath = NULL\n");
}

}  // namespace

void CApiTraceLog::TraceCreateInstance(const char* ini_path) {
  if (!Tracing()) return;
  TraceText t;
  t.Add("[KOLO_CreateInstance]\n");
  IniPathLine(&t, ini_path);
  Append(t);
}

void CApiTraceLog::TraceCreateInstance2(const char* ini_path, int32_t spool_func_type) {
  if (!Tracing()) return;
  TraceText t;
  t.Add("[CreateInstance2]\n");
  IniPathLine(&t, ini_path);
  t.Add("\t spool_func_type = %d\n", spool_func_type);
  Append(t);
}

void CApiTraceLog::TraceEntry(TraceCall call) {
  const char* name = "";
  switch (call) {
    case kCallDeleteInstance: name = "[KOLO_DeleteInstance]\n"; break;
    case kCallStartJob:
      page_ = 0;
      name = "[KOLO_StartJob]\n";
      break;
    case kCallEndJob: name = "[KOLO_EndJob]\n"; break;
    case kCallStartRepeatMode:
      ++page_;
      repeat_mode_ = 1;
      repeat_ = 1;
      name = "[KOLO_StartRepeatMode]\n";
      break;
    case kCallDoRepeat:
      ++repeat_;
      name = "[KOLO_DoRepeat]\n";
      break;
    case kCallEndRepeatMode:
      repeat_mode_ = 0;
      repeat_ = 0;
      name = "[KOLO_EndRepeatMode]\n";
      break;
    case kCallHtBandOutIA: name = "[KOLO_HtBandOutIA]\n"; break;
  }
  if (!Tracing()) return;
  TraceText t;
  t.Add("%s", name);
  Append(t);
}

void CApiTraceLog::TraceStartPage(const BASE_INFO* base, int32_t image_num, const IMAGE_INFO* images,
                                  int32_t conv_num, const CONV_INFO* convs,
                                  CUSTOM_VALUE_BYTES_FUNC value_bytes, void* context) {
  if (repeat_mode_ == 0) ++page_;
  if (!Tracing()) return;
  TraceText t;
  t.Add("[KOLO_StartPage]\n");
  DumpBaseInfo(&t, base, 0);
  DumpImageInfo(&t, image_num, images, 0);
  DumpConvInfo(&t, conv_num, convs, 0, value_bytes, context);
  Append(t);
}

void CApiTraceLog::TraceEndPage(int32_t terminate) {
  if (!Tracing()) return;
  TraceText t;
  t.Add("[KOLO_EndPage]\n\t terminate = %d\n", terminate);
  Append(t);
}

void CApiTraceLog::TraceBandOut(int32_t area_num, const AREA_INFO* areas, int32_t bitmap_num,
                                const BANDBMP_INFO* bitmaps) {
  if (!Tracing()) return;
  TraceText t;
  BandTrace(&t, "[KOLO_BandOut]\n", area_num, areas, bitmap_num, bitmaps, [&t](const BANDBMP_INFO& b, int32_t) {
    if (b.p_bits)
      t.Add("\t\t\t p_bits = %llX\n", TracePointer(b.p_bits));
    else
      t.Add("\t\t\t p_bits = NULL\n");
  });
  Append(t);
}

void CApiTraceLog::TraceBandOut2(int32_t area_num, const AREA_INFO* areas, int32_t bitmap_num,
                                 const BANDBMP_INFO2* bitmaps, const int32_t* plane_counts) {
  if (!Tracing()) return;
  TraceText t;
  BandTrace(&t, "[KOLO_BandOut2]\n", area_num, areas, bitmap_num, bitmaps, [&](const BANDBMP_INFO2& b, int32_t i) {
    const int32_t planes = plane_counts ? plane_counts[i] : -1;
    if (!b.pp_bits) {
      t.Add("\t\t\t pp_bits = NULL\n");
    } else if (planes >= 0) {
      t.Add("\t\t\t pp_bits\n");
      for (int32_t c = 0; c < std::min(planes, kPlaneMax); ++c)
        t.Add("\t\t\t\t [%d] = %llX\n", c, TracePointer(b.pp_bits[c]));
    } else {
      t.Add("\t\t\t pp_bits[%d] = %llX\n", 0, TracePointer(b.pp_bits[0]));
    }
  });
  Append(t);
}

namespace {

// The value section of the value entries.
void ValueSection(TraceText* t, int32_t type, const void* values, int32_t shown) {
  if (!values) {
    t->Add("\t p_value = NULL\n");
    return;
  }
  const int32_t n = std::max(shown, 0);
  if (type == kParamTypeText) {
    const char* text = static_cast<const char*>(values);
    t->Add("\t p_value = %.*s\n", static_cast<int>(strnlen(text, static_cast<size_t>(n))), text);
    return;
  }
  t->Add("\t p_value = ");
  t->Values(static_cast<const uint8_t*>(values), n, type == kParamTypeByteArray, "\t\t\t ");
}

}  // namespace

void CApiTraceLog::TraceSetValue(int32_t param_id, int32_t type, const void* values, int32_t value_num) {
  if (!Tracing()) return;
  TraceText t;
  t.Add("[KOLO_SetValue]\n\t param_id = %d\n\t value_num = %d\n", param_id, value_num);
  ValueSection(&t, type, values, value_num);
  Append(t);
}

void CApiTraceLog::TraceGetValue(int32_t param_id, int32_t type, const void* values,
                                 const int32_t* value_num, int32_t shown) {
  if (!Tracing()) return;
  TraceText t;
  t.Add("[KOLO_GetValue]\n\t param_id = %d\n", param_id);
  if (value_num)
    t.Add("\t p_value_num = %d\n", *value_num);
  else
    t.Add("\t p_value_num = NULL\n");
  if (value_num || !values) ValueSection(&t, type, values, value_num ? shown : 0);
  Append(t);
}

void CApiTraceLog::TraceList(const char* call, const char* list_name, const int32_t* list,
                             const int32_t* data_num, int32_t shown) {
  TraceText t;
  t.Add("%s", call);
  if (!list) {
    t.Add("\t %s = NULL\n", list_name);
  } else if (!data_num) {
    t.Add("\t p_data_num = NULL\n");
  } else {
    t.Add("\t p_data_num = %d\n", *data_num);
    for (int32_t i = 0; i < shown; ++i) t.Add("\t %s[%d] = %d\n", list_name, i, list[i]);
  }
  Append(t);
}

void CApiTraceLog::TraceEnumPmIndex(const int32_t* indexes, const int32_t* data_num, int32_t shown) {
  if (Tracing()) TraceList("[KOLO_EnumPmIndex]\n", "p_pm_index", indexes, data_num, shown);
}

void CApiTraceLog::TraceEnumPmInfoID(const int32_t* ids, const int32_t* data_num, int32_t shown) {
  if (Tracing()) TraceList("[KOLO_EnumPmInfoID]\n", "p_param_id", ids, data_num, shown);
}

void CApiTraceLog::TraceGetPmInfoValue(int32_t pmindex, int32_t param_id, const int32_t* values,
                                       const int32_t* data_num, int32_t shown) {
  if (!Tracing()) return;
  char call[96];
  Format(call, sizeof(call), "[KOLO_GetPmInfoValue]\n\t pmindex = %d\n\t param_id = %d\n", pmindex, param_id);
  TraceList(call, "p_value", values, data_num, shown);
}

void CApiTraceLog::TraceReturn(KOLO_RESULT status) {
  if (!Tracing()) return;
  TraceText t;
  t.Add("\t return_code = %Xh(%d)\n\n", status, static_cast<int32_t>(status));
  Append(t);
}

// ---------------------------------------------------------------------------
// Raster callbacks and band dumps

bool CApiTraceLog::DumpName(TracePath prefix, char kind, int32_t index, int32_t channel, char* name) const {
  const char* p = paths_[prefix];
  const int32_t size = CLogger::kPathLength;
  int n;
  if (repeat_ > 0)
    n = channel >= 0 ? std::snprintf(name, size, "%s_p%d_r%d_%c%d_c%d.dat", p, page_, repeat_, kind, index, channel)
                     : std::snprintf(name, size, "%s_p%d_r%d_%c%d.dat", p, page_, repeat_, kind, index);
  else
    n = channel >= 0 ? std::snprintf(name, size, "%s_p%d_%c%d_c%d.dat", p, page_, kind, index, channel)
                     : std::snprintf(name, size, "%s_p%d_%c%d.dat", p, page_, kind, index);
  return n > 0 && n < size;
}

void CApiTraceLog::TraceRasterCallback(Callback kind, unsigned char* const* planes, int32_t ink_num,
                                       const int32_t* ink_order, const RECT_INFO& rect, int32_t bits,
                                       int32_t bytes_for_next_line, int32_t layer) {
  const bool halftone = kind == Callback::kHalftone;
  const int32_t inks = std::clamp(ink_num, 0, kPlaneMax);
  const char* trace_path = paths_[halftone ? kPathHalftoneLog : kPathInkAmountLog];
  if (IsLogLevel(kTraceBit) && trace_path[0] != '\0') {
    TraceText t;
    t.Add(halftone ? "CallBack_Halftone\n" : "CallBack_InkAmount\n");
    for (int32_t c = 0; c < inks; ++c) t.Add("\t pp_data[%d] = %llX\n", c, TracePointer(planes ? planes[c] : nullptr));
    t.Add("\t ink_num = %d\n", ink_num);
    t.Add("\t p_ink_order = ");
    t.Ints(ink_order, inks, kPlaneMax);
    t.Add("\n");
    t.Add("\t p_data_rect = {left = %d, top = %d, right = %d, bottom = %d}\n", rect.left, rect.top, rect.right,
          rect.bottom);
    t.Add("\t bit_per_pixel = %d\n\t bytes_for_next_line = %d\n\t layer_number = %d\n\n", bits,
          bytes_for_next_line, layer);
    t.AppendTo(trace_path);
  }
  const TracePath dump = halftone ? kPathHalftoneDump : kPathInkAmountDump;
  if (!IsLogLevel(kDumpBit) || paths_[dump][0] == '\0' || !planes) return;
  const int64_t lines = static_cast<int64_t>(rect.bottom) - rect.top;
  char name[CLogger::kPathLength];
  for (int32_t c = 0; c < inks; ++c)
    if (planes[c] && DumpName(dump, 'g', layer, c, name)) AppendLines(name, planes[c], lines, bytes_for_next_line);
}

void CApiTraceLog::DumpBand(BandForm form, int32_t area_num, const AREA_INFO* areas, int32_t bitmap_num,
                            const BANDBMP_INFO2* bitmaps, int32_t image_num, const IMAGE_INFO* images) {
  if (!IsLogLevel(kDumpBit) || paths_[kPathBandDump][0] == '\0' || !areas || !bitmaps) return;
  if (form == BandForm::kPlanar && (bitmap_num != image_num || !images)) return;
  char name[CLogger::kPathLength];
  for (int32_t i = 0; i < bitmap_num; ++i) {
    const BANDBMP_INFO2& b = bitmaps[i];
    const int32_t a = b.area_info_index;
    if (!b.pp_bits || a < 0 || a >= area_num) continue;
    const int64_t lines = static_cast<int64_t>(areas[a].band_rect.bottom) - areas[a].band_rect.top;
    bool separate = false;
    int32_t channels = 1;
    if (form == BandForm::kPlanar) {
      const IMAGE_INFO& image = images[i];
      channels = std::clamp(image.data_ch_num, 0, kPlaneMax);
      const bool wide = image.data_type < 0;
      separate = image.bytes_for_next_pixel < (wide ? 2 : 1) * channels;
    }
    if (!separate) {
      if (DumpName(kPathBandDump, 'i', i, -1, name)) AppendLines(name, b.pp_bits[0], lines, b.bytes_for_next_line);
      continue;
    }
    for (int32_t c = 0; c < channels; ++c)
      if (b.pp_bits[c] && DumpName(kPathBandDump, 'i', i, c, name))
        AppendLines(name, b.pp_bits[c], lines, b.bytes_for_next_line);
  }
}
