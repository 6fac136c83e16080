/*
 * Writes the call trace as blocks of text appended to one log file, indented by how deeply the
 * calls are nested. An entry method tests IsOn, writes its block and then raises depth_; Leave or
 * LeavePlain lowers it and writes the return line, so calls made in between stand one tab deeper.
 * The trace level has to stay the same from an entry to its return, because both test it
 * separately before they touch depth_. Nothing is written until SetLogger has supplied a logger.
 */
#include "weave/mw_logger.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/file.h"
#include "common/job_record_dump.h"
#include "common/trace_text.h"
#include "common/strings.h"

namespace {

// The PRIxPTR and PRIuPTR conversions expect an unsigned integer of pointer width, so pointers are
// converted before they are formatted.
uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// koloweave cannot tell the value size of a conversion's custom parameter,
// so the values are read as bytes: never past what any of them holds.
int32_t CustomValueBytes(void* /*context*/, int32_t /*public_id*/) { return 1; }

}  // namespace

// One block of lines in the trace file, each behind the current depth's
// tabs; lines longer than a message buffer are cut.
class CMwLogger::Block {
 public:
  // The depth is copied here, so the lines of one block share an indentation whatever happens to
  // the logger's depth_ afterwards.
  Block(const CMwLogger& trace) : file_(CLogger::OpenTraceFile(trace.path_)), depth_(trace.depth_) {}
  // The block gives up its file here, so the same path can be opened again by the next block or by
  // records.AppendTo in EnterInitialize.
  ~Block() { delete file_; }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  // The attribute counts the hidden this pointer as argument 1, so the format is argument 2 and
  // its values start at 3.
  void Line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char text[kMessageSize];
    va_list args;
    va_start(args, format);
    // vsnprintf ends the text with a zero byte even when it cuts it, but a cut line also loses the
    // newline at the end of its format.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    CLogger::WriteIndented(text, file_, depth_);
  }
  // The rest of a line, without indentation.
  void Tail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char text[kMessageSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // Depth 0 continues a line that Line began without a newline, as EnterDrawData does with
    // "p_buffers[0] = " and the address behind it.
    CLogger::WriteIndented(text, file_, 0);
  }
  // The label goes through "%s", so a percent sign in it is not taken as a conversion. It carries
  // no newline; the values follow on its line and WriteNewLine ends it.
  void Ints(const char* label, const int32_t* values, int32_t count) {
    Line("%s", label);
    CLogger::WriteInts(values, count, file_);
    CLogger::WriteNewLine(file_);
  }
  void Bytes(const char* label, const uint8_t* bytes, int32_t count) {
    Line("%s", label);
    CLogger::WriteHexBytes(bytes, count, file_);
    CLogger::WriteNewLine(file_);
  }

 private:
  // Owned by the block, which deletes it; this is why copying is disabled.
  CFile* file_;
  int32_t depth_;
};

CMwLogger::CMwLogger() { std::memset(path_, 0, sizeof(path_)); }

void CMwLogger::SetLogger(CLogger* logger) {
  logger_ = logger;
  // When Format reports failure the path is emptied, so no partly built name is used. A null
  // logger leaves the old path in place, but IsOn then keeps the trace off.
  if (logger_ && Format(path_, sizeof(path_), "%s%s", logger_->FilePrefix(), "API_MW.log") < 0) path_[0] = '\0';
}

// The level is asked again at each use and not remembered; the null test has to come first.
bool CMwLogger::IsOn() const { return logger_ != nullptr && logger_->IsLevel(kTraceLevel) != 0; }

void CMwLogger::EnterInitialize(const MWIF_INIT_PARAM* init) {
  if (!IsOn()) return;
  {
    // This block must be closed before the records below are appended to the same path, hence its
    // own braces.
    Block b(*this);
    b.Line("[MWIF_Initialize]\n");
    if (!init) {
      b.Line("\t initParam == NULL\n");
    } else {
      b.Line("\t initParam\n");
      b.Line("\t\t m_getValueParam = %" PRIxPTR "h\n", Address(init->m_getValueParam));
      b.Line("\t\t m_getValueFunc = %" PRIxPTR "h\n", Address(reinterpret_cast<const void*>(init->m_getValueFunc)));
      b.Line("\t\t leftMargin = %d\n", init->leftMargin);
      b.Line("\t\t inkNum = %d\n", init->inkNum);
      // inkNum is the length of both ink code arrays, although one holds 32-bit integers and the
      // other bytes.
      b.Ints("\t\t hr_inkCode = ", init->hr_inkCode, init->inkNum);
      b.Bytes("\t\t ht_inkCode = ", init->ht_inkCode, init->inkNum);
      b.Line("\t\t rasterOut = %" PRIxPTR "h\n", Address(reinterpret_cast<const void*>(init->rasterOut)));
      b.Line("\t\t rasterOutParam = %" PRIxPTR "h\n", Address(init->rasterOutParam));
      b.Line("\t\t m_repeatModeFlg = %d\n", init->m_repeatModeFlg);
      b.Line("\t\t ht_image_info_num = %d\n", init->ht_image_info_num);
      b.Line("\t\t ht_conv_info_num = %d\n", init->ht_conv_info_num);
    }
  }
  if (init) {
    // The job records, one level deeper, between the record's own lines.
    TraceText records;
    // The dumps are collected in memory and appended in one go. They are given depth_ + 1 because
    // depth_ itself is not raised until the end of this method.
    DumpBaseInfo(&records, init->p_base_info, depth_ + 1);
    DumpImageInfo(&records, init->ht_image_info_num, init->p_image_info, depth_ + 1);
    DumpConvInfo(&records, init->ht_conv_info_num, init->p_conv_info, depth_ + 1, CustomValueBytes, nullptr);
    records.AppendTo(path_);
    Block b(*this);
    b.Line("\t\t log = %" PRIxPTR "h\n", Address(init->log));
  }
  // Raised for a null init too, since Leave lowers the depth without knowing what the entry
  // printed.
  ++depth_;
}

void CMwLogger::EnterDoMicroWeave(const MWIF_DO_PARAM* param) {
  if (!IsOn()) return;
  {
    Block b(*this);
    b.Line("[MWIF_DoMicroWeave]\n");
    if (!param) {
      b.Line("\t pDoParam == NULL\n");
    } else {
      b.Line("\t pDoParam\n");
      b.Line("\t\t inkNum = %d\n", param->inkNum);
      b.Line("\t\t inkOffset = %d\n", param->inkOffset);
      b.Line("\t\t data = %" PRIxPTR "h\n", Address(param->data));
      b.Line("\t\t size = %d\n", param->size);
      b.Line("\t\t htLineNum = %d\n", param->htLineNum);
      b.Line("\t\t bPageEnd = %d\n", param->bPageEnd);
    }
  }
  ++depth_;
}

void CMwLogger::Enter(const char* name) {
  if (!IsOn()) return;
  {
    Block b(*this);
    b.Line("[%s]\n", name);
  }
  ++depth_;
}

void CMwLogger::EnterStartJob(const MW_IDENTIFIER* identifier, const MW_PRINTDATA_INFO* info,
                              const MW_OPTION* option, const MW_VALUE* value) {
  if (!IsOn()) return;
  // Neither p_shift in the option nor p_ink in EnterStartPage comes with a length, so the ink
  // count is kept here, before p_shift is printed. Without an info record the previous job's count
  // stays in use.
  if (info) ink_count_ = info->ink_num;
  {
    Block b(*this);
    b.Line("[MW_StartJob]\n");
    if (!identifier) {
      b.Line("\t p_identifier == NULL\n");
    } else {
      b.Line("\t p_identifier\n");
      b.Line("\t\t unit_no = %02xh\n", identifier->unit_no);
      b.Line("\t\t paper_source = %d\n", identifier->paper_source);
    }
    if (!info) {
      b.Line("\t p_printdata_info == NULL\n");
    } else {
      b.Line("\t p_printdata_info\n");
      b.Line("\t\t h_size = %d\n", info->h_size);
      b.Line("\t\t length = %d\n", info->length);
      b.Line("\t\t ink num = %d\n", info->ink_num);
    }
    if (!option) {
      b.Line("\t p_option == NULL\n");
    } else {
      b.Line("\t p_option\n");
      b.Line("\t\t correction = %d\n", option->correction);
      b.Bytes("\t\t p_shift = ", option->p_shift, ink_count_);
      b.Line("\t\t instruction = %d\n", option->instruction);
    }
    if (!value) {
      b.Line("\t p_value == NULL\n");
    } else {
      b.Line("\t p_value\n");
      b.Line("\t\t offarea_top = %d\n", value->offarea_top);
      b.Line("\t\t offarea_bottom = %d\n", value->offarea_bottom);
    }
  }
  ++depth_;
}

void CMwLogger::EnterStartPage(int32_t leftoffset, const uint8_t* p_ink) {
  if (!IsOn()) return;
  {
    Block b(*this);
    b.Line("[MW_StartPage]\n");
    b.Line("\t leftoffset = %d\n", leftoffset);
    // The length is that of the last traced job start; if the trace was off at that time it is an
    // older count, or 0.
    b.Bytes("\t p_ink = ", p_ink, ink_count_);
  }
  ++depth_;
}

void CMwLogger::EnterDrawData(const MW_RASTERDATA* data) {
  if (!IsOn()) return;
  {
    Block b(*this);
    b.Line("[MW_DrawData]\n");
    if (!data) {
      b.Line("\t p_rasterdata == NULL\n");
    } else {
      b.Line("\t p_rasterdata\n");
      if (data->p_buffers) {
        // v_size is the number of pointers listed. Just the addresses are printed; the raster data
        // is not read.
        for (int32_t j = 0; j < data->v_size; ++j) {
          b.Line("\t\t p_buffers[%d] = ", j);
          b.Tail("%" PRIxPTR "h\n", Address(data->p_buffers[j]));
        }
      } else {
        b.Line("\t\t p_buffers = NULL\n");
      }
      b.Line("\t\t next_ink_offset = %d\n", data->next_ink_offset);
      b.Line("\t\t v_size = %d\n", data->v_size);
      b.Line("\t\t v_position = %d\n", data->v_position);
    }
  }
  ++depth_;
}

void CMwLogger::EnterSetValue(int32_t kind, const void* value) {
  if (!IsOn()) return;
  {
    Block b(*this);
    b.Line("[MW_SetValue]\n");
    const auto* v = static_cast<const int32_t*>(value);
    // A null value is turned into -1 to reach the default case, which prints the kind alone. The
    // typed cases can therefore dereference the value without a further test.
    switch (value ? kind : -1) {
      case MW_VALUE_UNITRASTER:
        b.Line("\t kind = UNITRASTER\n");
        b.Line("\t Unit Raster  = %d\n", *v);
        break;
      case MW_VALUE_BITLEN:
        b.Line("\t kind = BITLEN\n");
        b.Line("\t Bit Length  = %d\n", *v);
        break;
      case MW_VALUE_MINIMUM_LENGTH:
        b.Line("\t kind = MINIMUM_LENGTH\n");
        b.Line("\t Length  = %d\n", *v);
        break;
      case MW_VALUE_ESCI_FORM:
        b.Line("\t kind = ESCi_FORM\n");
        // This kind is read as one signed byte, unlike the 32-bit values of the other kinds.
        b.Line("\t ESC i Form  = %d\n", *static_cast<const int8_t*>(value));
        break;
      default:
        b.Line("\t kind = %d\n", kind);
        break;
    }
  }
  ++depth_;
}

void CMwLogger::EnterGetValue(int32_t kind, const void* record) {
  if (!IsOn()) return;
  {
    Block b(*this);
    b.Line("[MW_GetValue]\n");
    // A null record goes to the default case, as in EnterSetValue.
    switch (record ? kind : -1) {
      case MW_VALUE_ZERO_STARTJOB:
      case MW_VALUE_ZERO_STARTPAGE: {
        // Both zero start kinds share one record type, so just the kind line differs between them.
        const auto* z = static_cast<const MW_ZERO_START*>(record);
        b.Line(kind == MW_VALUE_ZERO_STARTJOB ? "\t kind = ZERO_STARTJOB\n" : "\t kind = ZERO_STARTPAGE\n");
        b.Line("\t CorrectLowerPosition = %d\n", z->CorrectLowerPosition);
        b.Line("\t StartRaster = %d\n", z->StartRaster);
        b.Line("\t PositioningGap = %d\n", z->PositioningGap);
        b.Line("\t Upper = %d\n", z->Upper);
        b.Line("\t Lower = %d\n", z->Lower);
        b.Line("\t AutoLower = %d\n", z->AutoLower);
        break;
      }
      case MW_VALUE_MINIMUM_LENGTH:
        b.Line("\t kind = MINIMUM_LENGTH\n");
        b.Line("\t Minimum Length = %d\n", *static_cast<const int32_t*>(record));
        break;
      case MW_VALUE_SWITCHING_POSITION: {
        const auto* p = static_cast<const MW_SWITCHING_POSITION*>(record);
        b.Line("\t kind = SWITCHING_POSITION\n");
        b.Line("\t num = %d\n", p->num);
        b.Ints("\t p_switching_position = ", p->p_switching_position, p->num);
        break;
      }
      case MW_VALUE_USE_HEAD: {
        // The query hands out a pointer to the engine's record; the trace
        // shows the record.
        const MW_USE_HEAD* head = *static_cast<const MW_USE_HEAD* const*>(record);
        b.Line("\t kind = USE_HEAD\n");
        // A null head pointer is printed as a count of 0 with no bytes.
        b.Line("\t num = %d\n", head ? head->num : 0);
        b.Bytes("\t p_enable = ", head ? head->p_enable : nullptr, head ? head->num : 0);
        break;
      }
      case MW_VALUE_LAYERS_INK_CODE: {
        const auto* l = static_cast<const MW_LAYERS_INK_CODE*>(record);
        b.Line("\t kind = LAYERS_INK_CODE\n");
        b.Line("\t in_layer_num = %d\n", l->in_layer_num);
        b.Line("\t in_base_ink_num = %d\n", l->in_base_ink_num);
        // The two arrays have different lengths: the base inks go by in_base_ink_num, the
        // resulting layer inks by in_layers_ink_num.
        b.Bytes("\t p_in_base_ink = ", l->p_in_base_ink, l->in_base_ink_num);
        b.Line("\t in_layers_ink_num = %d\n", l->in_layers_ink_num);
        b.Bytes("\t p_out_layers_ink = ", l->p_out_layers_ink, l->in_layers_ink_num);
        break;
      }
      default:
        b.Line("\t kind = %d\n", kind);
        break;
    }
  }
  ++depth_;
}

void CMwLogger::EnterGetResourceDataSize(const void* p_src, int32_t src_size, const void* dest_size) {
  if (!IsOn()) return;
  {
    Block b(*this);
    b.Line("[MW_GetResourceDataSize]\n");
    b.Line("\t p_src = %" PRIxPTR "h\n", Address(p_src));
    b.Line("\t src_size = %d\n", src_size);
    // dest_size is a pointer here, so the number printed is its address in decimal and not the
    // size stored behind it.
    b.Line("\t dest_size = %" PRIuPTR "\n", Address(dest_size));
  }
  ++depth_;
}

void CMwLogger::EnterDecompressResource(const void* p_src, int32_t src_size, const void* p_dest, int32_t dest_size,
                                        const void* p_IDCode) {
  if (!IsOn()) return;
  {
    Block b(*this);
    b.Line("[MW_DecompressResource]\n");
    b.Line("\t p_src = %" PRIxPTR "h\n", Address(p_src));
    b.Line("\t src_size = %d\n", src_size);
    b.Line("\t p_dest = %" PRIxPTR "h\n", Address(p_dest));
    b.Line("\t dest_size = %d\n", dest_size);
    b.Line("\t p_IDCode = %" PRIxPTR "h\n", Address(p_IDCode));
  }
  ++depth_;
}

void CMwLogger::Leave(KOLO_RESULT result) {
  if (!IsOn()) return;
  // The depth is lowered before the block is built, because Block copies it in its constructor;
  // the other way round the return line would stand one tab too deep.
  --depth_;
  Block b(*this);
  // Hexadecimal keeps the parts of a combined code apart: 0x7F200000 | 5 shows as 7F200005. The
  // second newline leaves an empty line behind the call.
  b.Line("\t return_code = %X\n\n", result);
}

void CMwLogger::LeavePlain() {
  if (!IsOn()) return;
  --depth_;
  Block b(*this);
  b.Line("\t return\n\n");
}
