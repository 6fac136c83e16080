#include "core/output/command_composer.h"

#include <cstring>
#include <new>

#include "common/byte_reader.h"
#include "core/params/param_store.h"

namespace {

void WriteNumber(uint8_t* destination, uint64_t value, int32_t width) {
  for (int32_t i = 0; i < width; ++i) destination[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

int32_t CommandFormatWidth(int32_t format) {
  switch (format) {
    case 0:
    case 1:
      return 1;
    case 2:
    case 3:
      return 2;
    case 4:
    case 5:
      return 4;
    default:
      return 0;
  }
}

int32_t LiteralCommandElement::Render(uint8_t* destination, int32_t capacity, SequenceRender&) const {
  if (bytes_.empty() || static_cast<int64_t>(bytes_.size()) > capacity) return 0;
  std::memcpy(destination, bytes_.data(), bytes_.size());
  return static_cast<int32_t>(bytes_.size());
}

int32_t RepeatCommandElement::Render(uint8_t* destination, int32_t capacity, SequenceRender&) const {
  int64_t size = GetSize();
  if (size <= 0 || size > capacity) return 0;
  for (int32_t i = 0; i < count_; ++i) std::memcpy(destination + i * bytes_.size(), bytes_.data(), bytes_.size());
  return static_cast<int32_t>(size);
}

ParamCommandElement::Value ParamCommandElement::Read() const {
  Value v;
  if (!get_value_) return v;
  void* data = nullptr;
  v.count = get_value_(store_, param_id_, &data, &v.element_size, &v.type);
  v.data = static_cast<const uint8_t*>(data);
  if (v.count <= 0 || !v.data || v.element_size <= 0) {
    v.count = 0;
    v.data = nullptr;
  }
  return v;
}

// The stored bytes a byte-string element copies: a text's closing NUL is
// not part of the command.
int64_t ParamCommandElement::StringBytes(const Value& v) {
  if (!v.data) return 0;
  int64_t m = static_cast<int64_t>(v.count) * v.element_size;
  if (v.type == kParamTypeText && m > 0 && v.data[m - 1] == 0) --m;
  return m;
}

int64_t ParamCommandElement::SizeOf(const Value& v) const {
  if (!v.data && !RendersWhenAbsent()) return 0;
  int32_t format = Format();
  if (format >= 0 && format < kCommandFormatByteString) return CommandFormatWidth(format);
  if (format != kCommandFormatByteString) return 0;
  int64_t size = StringBytes(v);
  if (width_ > 0 && (render_when_absent_ == 1 || size >= width_)) size = width_;
  return size;
}

int64_t ParamCommandElement::GetSize() const { return SizeOf(Read()); }

int32_t ParamCommandElement::Render(uint8_t* destination, int32_t capacity, SequenceRender&) const {
  const Value v = Read();
  if (!v.data && !RendersWhenAbsent()) return 0;
  const int64_t size = SizeOf(v);
  if (size <= 0 || size > capacity) return 0;
  if (Format() == kCommandFormatByteString) {
    // A value longer than the field is cut to the field; a shorter one is
    // padded.
    int64_t copied = StringBytes(v);
    if (copied > size) copied = size;
    if (copied > 0) std::memcpy(destination, v.data, static_cast<size_t>(copied));
    std::memset(destination + copied, pad_, static_cast<size_t>(size - copied));
    return static_cast<int32_t>(size);
  }
  uint32_t number = 0;
  switch (v.type) {
    case kParamTypeSint32:
    case kParamTypeBool:
    case kParamTypeSint32Array:
    case -2: {
      // The first stored word (or what there is of it); 0 for an absent value.
      int64_t available = static_cast<int64_t>(v.count) * v.element_size;
      uint8_t word[4] = {};
      if (v.data) std::memcpy(word, v.data, available < 4 ? static_cast<size_t>(available) : 4);
      number = LoadLe32(word);
      break;
    }
    case kParamTypeByteArray:
    case kParamTypeText:
      number = 0;
      break;
    default:
      return 0;
  }
  WriteNumber(destination, number, static_cast<int32_t>(size));
  return static_cast<int32_t>(size);
}

int32_t ComputedCommandElement::Render(uint8_t* destination, int32_t capacity, SequenceRender& context) const {
  int32_t width = CommandFormatWidth(Format());
  if (width <= 0 || width > capacity) return 0;
  uint64_t value = 0;
  if (!ComputeValue(context, &value)) return 0;
  WriteNumber(destination, value, width);
  return width;
}

namespace {

// The covered indexes limited to the sequence.
bool ClipRange(int32_t first, int32_t last, size_t count, int32_t* from, int32_t* to) {
  if (count == 0) return false;
  *from = first < 0 ? 0 : first;
  int64_t end = static_cast<int64_t>(count) - 1;
  *to = last > end ? static_cast<int32_t>(end) : last;
  return *from <= *to;
}

}  // namespace

bool LengthCommandElement::ComputeValue(SequenceRender& context, uint64_t* value) const {
  const CommandElementList& elements = context.Elements();
  int64_t sum = 0;
  int32_t from, to;
  if (ClipRange(first_, last_, elements.size(), &from, &to)) {
    for (int32_t j = from; j <= to; ++j) {
      if (j == own_index_) continue;
      int64_t size = elements[j]->GetSize();
      if (size < 0 || size > kCommandMaxSequenceBytes) return false;
      sum += size;
    }
  }
  *value = static_cast<uint64_t>(sum);
  return true;
}

bool ChecksumCommandElement::ComputeValue(SequenceRender& context, uint64_t* value) const {
  uint64_t sum = 0;
  int32_t from, to;
  if (ClipRange(first_, last_, context.Elements().size(), &from, &to)) {
    for (int32_t j = from; j <= to; ++j) {
      uint64_t part = 0;
      if (!context.ByteSum(j, &part)) return false;
      sum += part;
    }
  }
  *value = sum;
  return true;
}

SequenceRender::SequenceRender(const CommandElementList& elements)
    : elements_(elements), state_(elements.size(), kUnknown), sums_(elements.size(), 0) {}

int32_t SequenceRender::RenderAt(int32_t index, uint8_t* destination, int32_t capacity) {
  state_[index] = kBusy;
  int32_t written = elements_[index]->Render(destination, capacity, *this);
  state_[index] = kUnknown;
  return written;
}

bool SequenceRender::ByteSum(int32_t index, uint64_t* sum) {
  switch (state_[index]) {
    case kDone:
      *sum = sums_[index];
      return true;
    case kBusy:
    case kFailed:
      return false;
    default:
      break;
  }
  const int64_t size = elements_[index]->GetSize();
  if (size == 0) {
    *sum = 0;
    return true;
  }
  if (size < 0 || size > kCommandMaxSequenceBytes || depth_ >= kMaxNesting) {
    state_[index] = kFailed;
    return false;
  }
  std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
  if (!scratch) return false;
  state_[index] = kBusy;
  ++depth_;
  int32_t written = elements_[index]->Render(scratch.get(), static_cast<int32_t>(size), *this);
  --depth_;
  if (written <= 0) {
    state_[index] = kFailed;
    return false;
  }
  uint64_t total = 0;
  for (int32_t i = 0; i < written; ++i) total += scratch[i];
  state_[index] = kDone;
  sums_[index] = total;
  *sum = total;
  return true;
}

int64_t CommandSequence::Size() const {
  int64_t sum = 0;
  for (const auto& element : elements_) {
    int64_t size = element->GetSize();
    if (size < 0) return -1;
    sum += size;
    if (sum > kCommandMaxSequenceBytes) return -1;
  }
  return sum;
}

int32_t CommandSequence::Render(uint8_t* buffer, int32_t capacity) const {
  SequenceRender context(elements_);
  int32_t p = 0;
  for (size_t i = 0; i < elements_.size(); ++i) {
    const CommandElement& element = *elements_[i];
    int64_t size = element.GetSize();
    if (size == 0) {
      if (element.Optional() == 1) continue;
      return -1;
    }
    if (size < 0 || size > capacity - p) return -1;
    int32_t written = context.RenderAt(static_cast<int32_t>(i), buffer + p, static_cast<int32_t>(size));
    if (written <= 0) return -1;
    p += written;
  }
  return p;
}
