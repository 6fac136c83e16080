#include "tone/front/ht_logger.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "common/file.h"
#include "common/logger.h"
#include "tone/front/ht_trace_writer.h"

namespace {

constexpr int32_t kFileNumberLimit = 99999;

}  // namespace

// ---------------------------------------------------------------------------
// CHtTraceWriter

CHtTraceWriter::CHtTraceWriter(CHtLogger& log, int32_t indent) : log_(log), indent_(std::max(indent, 0)) {
  if (log_.IsOn()) file_ = CLogger::OpenTraceFile(log_.path_);
}

CHtTraceWriter::~CHtTraceWriter() {
  if (file_ != nullptr) {
    file_->Close();
    delete file_;
  }
}

void CHtTraceWriter::Write(int32_t tabs) { CLogger::WriteIndented(log_.line_, file_, tabs); }

bool CHtTraceWriter::FormatLine(const char* format, va_list args) {
  return file_ != nullptr && FormatV(log_.line_, kMessageSize, format, args) > 0;
}

void CHtTraceWriter::Put(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const bool written = FormatLine(format, args);
  va_end(args);
  const bool continues = log_.line_[0] == ',' || log_.line_[0] == ' ';
  if (written) Write(continues ? 0 : indent_);
}

void CHtTraceWriter::Continue(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const bool written = FormatLine(format, args);
  va_end(args);
  if (written) Write(0);
}

void CHtTraceWriter::List(Element kind, int32_t tabs, const char* name, const void* values, int32_t count,
                          int32_t cap, int32_t available, bool continue_line) {
  if (file_ == nullptr) return;
  const int32_t first_tabs = continue_line ? 0 : indent_ + tabs;
  if (values == nullptr) {
    if (Format(log_.line_, kMessageSize, " %s = NULL\n", name) > 0) Write(first_tabs);
    return;
  }
  auto element = [&](const char* lead, int32_t i) {
    switch (kind) {
      case Element::kInt: {
        // Some integer lists lie in byte blocks: read without alignment.
        int32_t value = 0;
        std::memcpy(&value, static_cast<const uint8_t*>(values) + sizeof(int32_t) * static_cast<size_t>(i),
                    sizeof(value));
        return Format(log_.line_, kMessageSize, "%s%d", lead, value);
      }
      case Element::kByte:
        return Format(log_.line_, kMessageSize, "%s%d", lead, static_cast<const uint8_t*>(values)[i]);
      case Element::kPointer:
        return Format(log_.line_, kMessageSize, "%s%llxh", lead, TracePointer(static_cast<uint8_t* const*>(values)[i]));
    }
    return -1;
  };
  if (Format(log_.line_, kMessageSize, " %s = { ", name) > 0) Write(first_tabs);
  if (available > 0) {
    if (element("", 0) > 0) Write(0);
    for (int32_t i = 1; i < count; ++i) {
      if (i >= cap || i >= available) {
        if (Format(log_.line_, kMessageSize, "...") > 0) Write(0);
        break;
      }
      if (element(", ", i) > 0) Write(0);
    }
  }
  if (Format(log_.line_, kMessageSize, " }\n") > 0) Write(0);
}

void CHtTraceWriter::IntList(int32_t tabs, const char* name, const int32_t* values, int32_t count, int32_t cap,
                             int32_t available, bool continue_line) {
  List(Element::kInt, tabs, name, values, count, cap, available, continue_line);
}

void CHtTraceWriter::ByteList(int32_t tabs, const char* name, const uint8_t* values, int32_t count, int32_t cap,
                              int32_t available) {
  List(Element::kByte, tabs, name, values, count, cap, available, false);
}

void CHtTraceWriter::PointerList(int32_t tabs, const char* name, uint8_t* const* values, int32_t count,
                                 int32_t cap, int32_t available) {
  List(Element::kPointer, tabs, name, values, count, cap, available, false);
}

// ---------------------------------------------------------------------------
// CHtLogger: files, depth, results

CHtLogger::CHtLogger() {
  std::memset(dump_base_, 0, sizeof(dump_base_));
  std::memset(path_, 0, sizeof(path_));
  std::memset(line_, 0, sizeof(line_));
}

void CHtLogger::SetLogger(CLogger* logger) {
  logger_ = logger;
  if (logger_ != nullptr) ChooseFileNames();
}

void CHtLogger::ChooseFileNames() {
  if (path_[0] != '\0') return;
  const char* prefix = logger_->FilePrefix();
  for (int32_t n = 1; n < kFileNumberLimit; ++n) {
    if (Format(path_, kPathSize, "%sAPI_HT%d.log", prefix, n) < 0) return;
    if (!IsFile(path_)) {
      Format(dump_base_, kPathSize, "%sAPI_HT%d", prefix, n);
      return;
    }
  }
}

void CHtLogger::SetInkCounts(int32_t input_inks, int32_t output_inks) {
  input_inks_ = std::max(input_inks, 0);
  output_inks_ = std::max(output_inks, 0);
}

bool CHtLogger::IsOn() const { return logger_ != nullptr && logger_->IsLevel(kTraceLevel) != 0; }

void CHtLogger::Enter(const char* line) {
  if (!IsOn()) return;
  {
    CHtTraceWriter w(*this, depth_);
    w.Put("%s", line);
  }
  ++depth_;
}

void CHtLogger::Leave(KOLO_RESULT result) {
  if (!IsOn()) return;
  depth_ = EntryIndent();
  CHtTraceWriter w(*this, depth_);
  w.Put("\t return_code = %Xh(%d)\n\n", result, static_cast<int32_t>(result));
}

void CHtLogger::LeavePlain() {
  if (!IsOn()) return;
  depth_ = EntryIndent();
  CHtTraceWriter w(*this, depth_);
  w.Put("\t return\n\n");
}

void CHtLogger::LeaveEngine(int32_t code, int32_t last_error) {
  if (!IsOn()) return;
  depth_ = EntryIndent();
  CHtTraceWriter w(*this, depth_);
  w.Put("\t return_code = %Xh(%d):%Xh(%d)\n\n", static_cast<unsigned>(code), code, static_cast<unsigned>(last_error),
        last_error);
}

void CHtLogger::Log(const char* text) {
  if (!IsOn() || text == nullptr) return;
  CHtTraceWriter w(*this, depth_);
  w.Put("LOG:%s\n", text);
}

void CHtLogger::DumpBinary(const char* suffix, const void* data, int32_t length) {
  // Without a free trace number there is no dump name either.
  if (!IsOn() || dump_base_[0] == '\0' || suffix == nullptr) return;
  char path[kPathSize];
  if (Format(path, kPathSize, "%s%s%s", dump_base_, suffix, ".bin") < 0) return;
  CLogger::AppendBytes(path, data, length);
}

// ---------------------------------------------------------------------------
// Records of the exports

void CHtLogger::EnterInitialize(const HTIF_INIT_PARAM* init) {
  if (!IsOn()) return;
  {
    CHtTraceWriter w(*this, depth_);
    w.Put("[HTIF_Initialize]\n");
    if (init == nullptr) {
      w.Put("\t initParam = NULL\n");
    } else {
      w.Put("\t initParam\n");
      w.Put("\t\t ht_conv_index = %d\n", init->ht_conv_index);
      w.Put("\t\t ht_input_img_is_white = %d\n", init->ht_input_img_is_white);
      w.Put("\t\t cmm_subtype_proper = %d\n", init->cmm_subtype_proper);
      w.Put("\t\t ht_mode = %d\n", init->ht_mode);
    }
  }
  ++depth_;
}

void CHtLogger::EnterSizeQuery(const char* line, int32_t line_count, int32_t use_ink_num) {
  if (!IsOn()) return;
  {
    CHtTraceWriter w(*this, depth_);
    w.Put("%s", line);
    w.Put("\t Line = %d\n", line_count);
    w.Put("\t UseInkNum = %d\n", use_ink_num);
  }
  ++depth_;
}

void CHtLogger::EnterSetVPosition(int32_t position) {
  if (!IsOn()) return;
  {
    CHtTraceWriter w(*this, depth_);
    w.Put("[HTIF_SetVPosition]\n");
    w.Put("\t vPosition = %d\n", position);
  }
  ++depth_;
}

void CHtLogger::EnterStartPage(const char* line, const char* null_name, const HTIF_SWITCH_POS* position) {
  if (!IsOn()) return;
  {
    CHtTraceWriter w(*this, depth_);
    w.Put("%s", line);
    if (position == nullptr) {
      w.Put("\t %s = NULL\n", null_name);
    } else {
      const int32_t count = std::max(position->count, 0);
      const int32_t* lines = HtifSwitchLines(position);
      w.Put("\t ht_switch : num = %d, ", position->count);
      for (int32_t i = 0; i < count; ++i) w.Continue("%d, ", lines[i]);
      w.Put(" }\n");
    }
  }
  ++depth_;
}

void CHtLogger::EnterBand(const char* line, const HTIF_DO_PARAM* param) {
  if (!IsOn()) return;
  {
    CHtTraceWriter w(*this, depth_);
    w.Put("%s", line);
    if (param == nullptr) {
      w.Put("\t pDoParam = NULL\n");
    } else {
      w.Put("\t pDoParam\n");
      w.Put("\t\t inputChNum = %d", param->inputChNum);
      w.Put(", inputData = { %llxh", TracePointer(param->inputData[0]));
      const int32_t channels = std::min(param->inputChNum, static_cast<int32_t>(KOLO_INK_NUM_MAX));
      for (int32_t j = 1; j < channels; ++j) w.Put(", %llxh", TracePointer(param->inputData[j]));
      w.Put(" }\n");
      w.Put("\t\t bpl = %d, h_data_size = %d", param->bpl, param->h_data_size);
      w.Put(", width = %d, height = %d, yExpand = %d", param->width, param->height, param->yExpand);
      w.Put(", xOffset = %d, yOffset = %d\n", param->xOffset, param->yOffset);
      w.Put("\t\t clipRect = { %d, %d, %d, %d }", param->clipRect.left, param->clipRect.top, param->clipRect.right,
            param->clipRect.bottom);
      w.Put(", ccc_yOffset = %d\n", param->ccc_yOffset);
    }
  }
  ++depth_;
}

void CHtLogger::OutputInt(const char* name, const int32_t* value) {
  if (!IsOn()) return;
  CHtTraceWriter w(*this, EntryIndent());
  if (value == nullptr)
    w.Put("\t %s = NULL\n", name);
  else
    w.Put("\t %s = %d\n", name, *value);
}

void CHtLogger::OutputDoOutput(const HTIF_DO_OUTPUT* output) {
  if (!IsOn()) return;
  CHtTraceWriter w(*this, EntryIndent());
  if (output == nullptr) {
    w.Put("\t pDoOutoput = NULL\n");
    return;
  }
  w.Put("\t pDoOutoput\n");
  w.Put("\t\t outputData = %llxh,", TracePointer(output->outputData));
  w.Put(" bufferHeight = %d", output->bufferHeight);
  w.Put(", inkOffset = %d\n", output->inkOffset);
  w.Put("\t\t vPos = %d", output->vPos);
  w.Put(", outputLineNum = %d, outputHeadNum = %d, outputLineSize = %d\n", output->outputLineNum,
        output->outputHeadNum, output->outputLineSize);
  w.Put("\t\t inkNum = %d", output->inkNum);
  w.IntList(0, ", inkCode", output->inkCode, output->inkNum, KOLO_INK_NUM_MAX, KOLO_INK_NUM_MAX, true);
}

void CHtLogger::OutputInkOrder(const int32_t* ink_num, unsigned char* const* ink_order) {
  if (!IsOn()) return;
  CHtTraceWriter w(*this, EntryIndent());
  if (ink_num == nullptr) {
    w.Put("\t pInkNum = NULL\n");
    return;
  }
  w.Put("\t pInkNum = %d\n", *ink_num);
  if (*ink_num > 0)
    w.ByteList(1, "ppInkOrder", ink_order != nullptr ? *ink_order : nullptr, *ink_num, *ink_num, kQceInkMax);
}
