// Writes command resources ("COMRES_" files): every element kind, both
// versions, and deliberately broken files for the reader's tests. Also the
// command resource of the sample printer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace comres {

class Builder {
 public:
  // Version 100 element headers carry kind and format, version 101 also the
  // optional flag (written only for 101).
  explicit Builder(int32_t version = 101);

  // Replaces the 7-byte magic and the 3-character version text as written.
  Builder& Header(const std::string& magic, const std::string& version_text);
  // Starts a group; the following sequences belong to it.
  Builder& Group(int32_t id);
  // Starts a sequence in the current group.
  Builder& Sequence();

  // Elements of the current sequence.
  Builder& Literal(const std::vector<uint8_t>& bytes, int32_t format = 6, int32_t optional = 0);
  Builder& Literal(const std::string& text, int32_t format = 6, int32_t optional = 0);
  Builder& Param(int32_t id, int32_t format, int32_t width = 0, uint8_t render_when_absent = 0,
                 uint8_t pad = 0, int32_t optional = 0);
  Builder& Length(int32_t first, int32_t last, int32_t format, int32_t optional = 0);
  Builder& Checksum(int32_t first, int32_t last, int32_t format, int32_t optional = 0);
  Builder& Computed(int32_t sub_kind, int32_t first, int32_t last, int32_t format, int32_t optional = 0);
  Builder& Repeat(const std::vector<uint8_t>& bytes, int32_t count, int32_t format = 6, int32_t optional = 0);
  // An element with any kind and body, for malformed files.
  Builder& Raw(int32_t kind, int32_t format, int32_t optional, const std::vector<uint8_t>& body);

  // Counts as written in place of the real ones (for files that lie).
  Builder& GroupCount(int32_t count);
  Builder& SequenceCount(int32_t count);  // of the current group
  Builder& ElementCount(int32_t count);   // of the current sequence

  std::vector<uint8_t> Bytes() const;
  bool Write(const std::string& path) const;

 private:
  struct Seq {
    std::vector<std::vector<uint8_t>> elements;
    int32_t count_override = -1;
    bool overridden = false;
  };
  struct Grp {
    int32_t id;
    std::vector<Seq> sequences;
    int32_t count_override = 0;
    bool overridden = false;
  };
  std::vector<uint8_t> ElementHeader(int32_t kind, int32_t format, int32_t optional) const;
  Builder& Add(std::vector<uint8_t> element);

  int32_t version_;
  std::string magic_ = "COMRES_";
  std::string version_text_;
  std::vector<Grp> groups_;
  int32_t group_count_override_ = 0;
  bool group_count_overridden_ = false;
};

// A resource in which every group from 0 to 13 renders its own mark, "G00"
// to "G13", so a stream shows the groups in the order they were emitted.
bool WriteMarkCommandResource(const std::string& path);

// Little-endian helpers for bodies of raw elements.
void PutInt(std::vector<uint8_t>* out, int32_t value);

// The sample printer's command resource: job start (reset, resolution), page
// set-up (paper size), page start (page length) and job end commands, and a
// form feed ending every page. Numbers the system works out come from
// parameters.
std::vector<uint8_t> SampleCommandResource();
bool WriteSampleCommandResource(const std::string& path);

// The sample printer's command resources of the raster-packet spool types
// 6 ("CD") and 7 ("CU"): job start (reset, and for type 6 the job text in
// UTF-16LE with its unit count), page start (the page size in printer dots,
// and for type 7 the aligned row width), a form feed ending every page, and
// a reset at job end.
std::vector<uint8_t> SamplePacketCommandResource(int32_t spool_type);
bool WriteSamplePacketCommandResource(const std::string& path, int32_t spool_type);

}  // namespace comres
