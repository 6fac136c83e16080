// The elements of a command sequence and how a sequence is rendered into
// bytes: literal bytes, parameter values read from the store at the moment of
// output, lengths and checksums of other elements, and repeated bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/param_callbacks.h"

// Element kinds as the command resource stores them.
enum COMMAND_ELEMENT_KIND : int32_t {
  kCommandLiteral = 0,
  kCommandParam = 1,
  kCommandComputed = 2,
  kCommandRepeat = 3,
};

// Sub-kinds of a computed element.
enum COMMAND_COMPUTED_KIND : int32_t {
  kCommandLength = 0,
  kCommandChecksum = 1,
};

// Header formats 0 to 5 are numbers of 1, 1, 2, 2, 4 and 4 bytes; 6 a byte
// string; any other format has width 0.
constexpr int32_t kCommandFormatByteString = 6;
int32_t CommandFormatWidth(int32_t format);

// Largest sequence the composer renders: one write of the print-data writer.
constexpr int64_t kCommandMaxSequenceBytes = INT32_MAX;

class CommandElement;
using CommandElementList = std::vector<std::unique_ptr<CommandElement>>;
class SequenceRender;

class CommandElement {
 public:
  CommandElement(int32_t kind, int32_t format, int32_t optional)
      : kind_(kind), format_(format), optional_(optional) {}
  virtual ~CommandElement() = default;
  // Bytes this element renders now (parameter values are read at the call).
  // Negative or oversized results make the sequence unrenderable.
  virtual int64_t GetSize() const = 0;
  // Writes at most `capacity` bytes; the count written, 0 when it cannot.
  virtual int32_t Render(uint8_t* destination, int32_t capacity, SequenceRender& context) const = 0;

  int32_t Kind() const { return kind_; }
  int32_t Format() const { return format_; }
  int32_t Optional() const { return optional_; }

 private:
  int32_t kind_;
  int32_t format_;
  int32_t optional_;
};

class LiteralCommandElement : public CommandElement {
 public:
  LiteralCommandElement(int32_t format, int32_t optional, std::vector<uint8_t> bytes)
      : CommandElement(kCommandLiteral, format, optional), bytes_(std::move(bytes)) {}
  int64_t GetSize() const override { return static_cast<int64_t>(bytes_.size()); }
  int32_t Render(uint8_t* destination, int32_t capacity, SequenceRender& context) const override;

 private:
  std::vector<uint8_t> bytes_;
};

class RepeatCommandElement : public CommandElement {
 public:
  RepeatCommandElement(int32_t format, int32_t optional, std::vector<uint8_t> bytes, int32_t count)
      : CommandElement(kCommandRepeat, format, optional), bytes_(std::move(bytes)), count_(count) {}
  int64_t GetSize() const override { return static_cast<int64_t>(bytes_.size()) * count_; }
  int32_t Render(uint8_t* destination, int32_t capacity, SequenceRender& context) const override;

 private:
  std::vector<uint8_t> bytes_;
  int32_t count_;
};

// A value of the parameter store, read through its read callback.
class ParamCommandElement : public CommandElement {
 public:
  ParamCommandElement(int32_t format, int32_t optional, void* store, PARAM_GET_VALUE_FUNC get_value,
                      int32_t param_id, int32_t width, uint8_t render_when_absent, uint8_t pad)
      : CommandElement(kCommandParam, format, optional),
        store_(store),
        get_value_(get_value),
        param_id_(param_id),
        width_(width),
        render_when_absent_(render_when_absent),
        pad_(pad) {}
  int64_t GetSize() const override;
  int32_t Render(uint8_t* destination, int32_t capacity, SequenceRender& context) const override;

 private:
  struct Value {
    const uint8_t* data = nullptr;
    int32_t count = 0;
    int32_t element_size = 0;
    int32_t type = 0;
  };
  Value Read() const;
  bool RendersWhenAbsent() const { return Optional() != 0 && render_when_absent_ != 0; }
  int64_t SizeOf(const Value& v) const;
  static int64_t StringBytes(const Value& v);

  void* store_;
  PARAM_GET_VALUE_FUNC get_value_;
  int32_t param_id_;
  int32_t width_;
  uint8_t render_when_absent_;
  uint8_t pad_;
};

// A number worked out from the elements first..last (inclusive) of its own
// sequence, written in the width of its format.
class ComputedCommandElement : public CommandElement {
 public:
  ComputedCommandElement(int32_t format, int32_t optional, int32_t first, int32_t last, int32_t own_index)
      : CommandElement(kCommandComputed, format, optional), first_(first), last_(last), own_index_(own_index) {}
  int64_t GetSize() const override { return CommandFormatWidth(Format()); }
  int32_t Render(uint8_t* destination, int32_t capacity, SequenceRender& context) const override;
  virtual bool ComputeValue(SequenceRender& context, uint64_t* value) const = 0;

 protected:
  int32_t first_;
  int32_t last_;
  int32_t own_index_;
};

// The sum of the sizes of the covered elements, itself excluded.
class LengthCommandElement : public ComputedCommandElement {
 public:
  using ComputedCommandElement::ComputedCommandElement;
  bool ComputeValue(SequenceRender& context, uint64_t* value) const override;
};

// The sum of all bytes that the covered elements render, each on its own. A
// checksum that covers itself, directly or through other checksums, cannot
// be worked out and makes its sequence unrenderable.
class ChecksumCommandElement : public ComputedCommandElement {
 public:
  using ComputedCommandElement::ComputedCommandElement;
  bool ComputeValue(SequenceRender& context, uint64_t* value) const override;
};

// One rendering of one sequence: which elements are being rendered (so a
// checksum that reaches back to itself is caught) and the byte sums already
// worked out (so each element is rendered once however many checksums cover
// it).
class SequenceRender {
 public:
  // Checksums over checksums deeper than this are refused rather than
  // followed, so a resource cannot exhaust the stack.
  static constexpr int32_t kMaxNesting = 32;

  explicit SequenceRender(const CommandElementList& elements);
  const CommandElementList& Elements() const { return elements_; }
  // Renders element `index` at top level (it counts as busy meanwhile).
  int32_t RenderAt(int32_t index, uint8_t* destination, int32_t capacity);
  // The sum of the bytes element `index` renders on its own; false when it
  // cannot be rendered, including when it is being rendered already.
  bool ByteSum(int32_t index, uint64_t* sum);

 private:
  enum State : uint8_t { kUnknown, kBusy, kDone, kFailed };
  const CommandElementList& elements_;
  std::vector<uint8_t> state_;
  std::vector<uint64_t> sums_;
  int32_t depth_ = 0;
};

class CommandSequence {
 public:
  CommandElementList& Elements() { return elements_; }
  const CommandElementList& Elements() const { return elements_; }
  // The sum of the element sizes now; -1 when an element has a negative size
  // or the sum exceeds kCommandMaxSequenceBytes (the sequence cannot render).
  int64_t Size() const;
  // Renders into buffer: the byte count, or -1 when the sequence cannot be
  // rendered (nothing of it is to be written then). Elements of size 0 are
  // skipped when optional; any other element must fit and render.
  int32_t Render(uint8_t* buffer, int32_t capacity) const;

 private:
  CommandElementList elements_;
};
