#include "tools/writers/comres_builder.h"

#include <fstream>
#include <utility>

#include "core/output/command_resource.h"
#include "core/params/param_ids.h"
#include "kolo/kolocore.h"

namespace comres {

void PutInt(std::vector<uint8_t>* out, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

Builder::Builder(int32_t version) : version_(version), version_text_(std::to_string(version)) {}

Builder& Builder::Header(const std::string& magic, const std::string& version_text) {
  magic_ = magic;
  version_text_ = version_text;
  return *this;
}

Builder& Builder::Group(int32_t id) {
  groups_.push_back(Grp{id, {}, 0, false});
  return *this;
}

Builder& Builder::Sequence() {
  if (groups_.empty()) Group(0);
  groups_.back().sequences.emplace_back();
  return *this;
}

std::vector<uint8_t> Builder::ElementHeader(int32_t kind, int32_t format, int32_t optional) const {
  std::vector<uint8_t> out;
  PutInt(&out, kind);
  PutInt(&out, format);
  if (version_ == 101) PutInt(&out, optional);
  return out;
}

Builder& Builder::Add(std::vector<uint8_t> element) {
  if (groups_.empty() || groups_.back().sequences.empty()) Sequence();
  groups_.back().sequences.back().elements.push_back(std::move(element));
  return *this;
}

Builder& Builder::Literal(const std::vector<uint8_t>& bytes, int32_t format, int32_t optional) {
  std::vector<uint8_t> e = ElementHeader(kCommandLiteral, format, optional);
  PutInt(&e, static_cast<int32_t>(bytes.size()));
  e.insert(e.end(), bytes.begin(), bytes.end());
  return Add(std::move(e));
}

Builder& Builder::Literal(const std::string& text, int32_t format, int32_t optional) {
  return Literal(std::vector<uint8_t>(text.begin(), text.end()), format, optional);
}

Builder& Builder::Param(int32_t id, int32_t format, int32_t width, uint8_t render_when_absent, uint8_t pad,
                        int32_t optional) {
  std::vector<uint8_t> e = ElementHeader(kCommandParam, format, optional);
  PutInt(&e, id);
  PutInt(&e, width);
  e.push_back(render_when_absent);
  e.push_back(pad);
  return Add(std::move(e));
}

Builder& Builder::Computed(int32_t sub_kind, int32_t first, int32_t last, int32_t format, int32_t optional) {
  std::vector<uint8_t> e = ElementHeader(kCommandComputed, format, optional);
  PutInt(&e, sub_kind);
  PutInt(&e, first);
  PutInt(&e, last);
  return Add(std::move(e));
}

Builder& Builder::Length(int32_t first, int32_t last, int32_t format, int32_t optional) {
  return Computed(kCommandLength, first, last, format, optional);
}

Builder& Builder::Checksum(int32_t first, int32_t last, int32_t format, int32_t optional) {
  return Computed(kCommandChecksum, first, last, format, optional);
}

Builder& Builder::Repeat(const std::vector<uint8_t>& bytes, int32_t count, int32_t format, int32_t optional) {
  std::vector<uint8_t> e = ElementHeader(kCommandRepeat, format, optional);
  PutInt(&e, static_cast<int32_t>(bytes.size()));
  PutInt(&e, count);
  e.insert(e.end(), bytes.begin(), bytes.end());
  return Add(std::move(e));
}

Builder& Builder::Raw(int32_t kind, int32_t format, int32_t optional, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> e = ElementHeader(kind, format, optional);
  e.insert(e.end(), body.begin(), body.end());
  return Add(std::move(e));
}

Builder& Builder::GroupCount(int32_t count) {
  group_count_override_ = count;
  group_count_overridden_ = true;
  return *this;
}

Builder& Builder::SequenceCount(int32_t count) {
  if (groups_.empty()) Group(0);
  groups_.back().count_override = count;
  groups_.back().overridden = true;
  return *this;
}

Builder& Builder::ElementCount(int32_t count) {
  if (groups_.empty() || groups_.back().sequences.empty()) Sequence();
  groups_.back().sequences.back().count_override = count;
  groups_.back().sequences.back().overridden = true;
  return *this;
}

std::vector<uint8_t> Builder::Bytes() const {
  std::vector<uint8_t> out(magic_.begin(), magic_.end());
  out.insert(out.end(), version_text_.begin(), version_text_.end());
  PutInt(&out, group_count_overridden_ ? group_count_override_ : static_cast<int32_t>(groups_.size()));
  for (const Grp& g : groups_) {
    PutInt(&out, g.id);
    PutInt(&out, g.overridden ? g.count_override : static_cast<int32_t>(g.sequences.size()));
    for (const Seq& s : g.sequences) {
      PutInt(&out, s.overridden ? s.count_override : static_cast<int32_t>(s.elements.size()));
      for (const std::vector<uint8_t>& e : s.elements) out.insert(out.end(), e.begin(), e.end());
    }
  }
  return out;
}

namespace {

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

bool Builder::Write(const std::string& path) const { return WriteBytes(path, Bytes()); }

bool WriteMarkCommandResource(const std::string& path) {
  Builder b(101);
  for (int32_t id = 0; id <= 13; ++id) {
    const std::string mark = (id < 10 ? "G0" : "G") + std::to_string(id);
    b.Group(id).Sequence().Literal(mark);
  }
  return b.Write(path);
}

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kFormFeed = 0x0C;

// Page values that the microweave library stores at every page start.
constexpr int32_t kPageLengthParam = 0x91D;  // paper length less the bottom margin
constexpr int32_t kPaperWidthParam = 0x91E;
constexpr int32_t kPaperLengthParam = 0x91F;
// The page size in printer dots that the page set-up stores.
constexpr int32_t kPageWidthDots = 0x925;
constexpr int32_t kPageHeightDots = 0x926;

// ESC ( letter, a 16-bit little-endian length, then the parameter values in
// the given element format; the length is worked out over those values.
void ParamCommand(Builder* b, char letter, const std::vector<int32_t>& params, int32_t format) {
  b->Sequence().Literal(std::vector<uint8_t>{kEsc, '(', static_cast<uint8_t>(letter)});
  const int32_t first_value = 2;
  b->Length(first_value, first_value + static_cast<int32_t>(params.size()) - 1, 2);
  for (int32_t id : params) b->Param(id, format);
}

}  // namespace

std::vector<uint8_t> SampleCommandResource() {
  Builder b(101);
  // Job start: reset, then the printer resolution (16-bit values).
  b.Group(CMD_JOB_START);
  b.Sequence().Literal(std::vector<uint8_t>{kEsc, '@'});
  ParamCommand(&b, 'D', {KRIDS32_PRT_RES_X, KRIDS32_PRT_RES_y}, 2);
  // Page set-up: the paper size (32-bit values).
  b.Group(CMD_JOB_FIRST_PAGE);
  ParamCommand(&b, 'P', {kPaperWidthParam, kPaperLengthParam}, 4);
  // Page start: the printable page length.
  b.Group(CMD_PAGE_START);
  ParamCommand(&b, 'L', {kPageLengthParam}, 4);
  // Every page ends with a form feed, whatever the banner mode.
  b.Group(CMD_PAGE_END);
  b.Sequence().Literal(std::vector<uint8_t>{kFormFeed});
  // Job end: reset.
  b.Group(CMD_JOB_END);
  b.Sequence().Literal(std::vector<uint8_t>{kEsc, '@'});
  return b.Bytes();
}

bool WriteSampleCommandResource(const std::string& path) { return WriteBytes(path, SampleCommandResource()); }

std::vector<uint8_t> SamplePacketCommandResource(int32_t spool_type) {
  Builder b(101);
  b.Group(CMD_JOB_START);
  b.Sequence().Literal(std::vector<uint8_t>{kEsc, '@'});
  if (spool_type == KOLO_SPOOL_RASTER_PACKET) {
    // The job text, when the host gave one: its unit count, then its units.
    // Without a text the text element has no size and the command drops.
    b.Sequence().Literal(std::vector<uint8_t>{kEsc, '(', 'N'});
    b.Length(2, 3, 2);
    b.Param(param_id::kJobTextUnits, 2);
    b.Param(param_id::kJobTextUtf16, 6);
  }
  b.Group(CMD_PAGE_START);
  ParamCommand(&b, 'S', {kPageWidthDots, kPageHeightDots}, 4);
  if (spool_type == KOLO_SPOOL_ALIGNED_RASTER) ParamCommand(&b, 'W', {param_id::kPacketRowBytes}, 4);
  b.Group(CMD_PAGE_END);
  b.Sequence().Literal(std::vector<uint8_t>{kFormFeed});
  b.Group(CMD_JOB_END);
  b.Sequence().Literal(std::vector<uint8_t>{kEsc, '@'});
  return b.Bytes();
}

bool WriteSamplePacketCommandResource(const std::string& path, int32_t spool_type) {
  return WriteBytes(path, SamplePacketCommandResource(spool_type));
}

}  // namespace comres
