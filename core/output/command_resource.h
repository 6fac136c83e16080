// The command resource: the printer commands that frame a job, its pages and
// its repeat sequences, read from a file that begins "COMRES_".
//
// File layout (32-bit little-endian signed integers unless stated):
//   "COMRES_", 3 ASCII digits of the version (100 or 101), group count, then
//   per group: command id, sequence count, sequences; per sequence: element
//   count, elements; per element: kind, format, (version 101) optional flag,
//   then by kind: 0 length + bytes; 1 parameter id, width, render-when-absent
//   byte, pad byte; 2 sub-kind (0 length, 1 checksum), first and last index;
//   3 length, repeat count, bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/param_callbacks.h"
#include "common/status.h"
#include "core/output/command_composer.h"

class PrintDataWriter;

// Command group ids and when the output stages emit them.
enum COMMAND_ID : int32_t {
  CMD_STAGE_INIT = 0,        // stage initialisation
  CMD_STAGE_AUX = 1,
  CMD_JOB_START = 2,
  CMD_JOB_FIRST_PAGE = 3,    // page set-up, at the first page and after a value change
  CMD_PAGE_START = 4,
  CMD_PAGE_END = 6,
  CMD_PAGE_CLOSE = 7,
  CMD_PAGE_BREAK = 8,
  CMD_JOB_END = 9,
  CMD_STAGE_TERMINATE = 10,
  CMD_REPEAT_START = 11,
  CMD_REPEAT_DO = 12,
  CMD_REPEAT_END = 13,
};

class CommandGroup {
 public:
  explicit CommandGroup(int32_t id) : id_(id) {}
  int32_t Id() const { return id_; }
  std::vector<CommandSequence>& Sequences() { return sequences_; }
  const std::vector<CommandSequence>& Sequences() const { return sequences_; }

 private:
  int32_t id_;
  std::vector<CommandSequence> sequences_;
};

class CommandResource {
 public:
  static constexpr char kMagic[] = "COMRES_";
  static constexpr int32_t kMagicLength = 7;
  static constexpr int32_t kVersion100 = 100;  // element headers without optional flag
  static constexpr int32_t kVersion101 = 101;

  // 1 when the file opened and its header and body were read completely,
  // else 0 (nothing stays loaded). Parameter elements read their values
  // through `get_value` on `store` whenever they are emitted.
  int32_t Load(const char* path, void* store, PARAM_GET_VALUE_FUNC get_value);
  // 0 when the header proved wrong (magic or version); 1 otherwise, also
  // when the file did not open or its body was cut short or malformed.
  int32_t IsFileReadable() const { return file_readable_; }
  int32_t Version() const { return version_; }
  const std::vector<CommandGroup>& Groups() const { return groups_; }

  // Renders the first group with this id and writes each sequence that
  // produced bytes in one call. 0 (also when there is no such group),
  // 0x09000000 without memory for the render buffer, 0x0D000000 when a write
  // fails. A sequence that cannot be rendered is left out.
  KOLO_RESULT Emit(int32_t command_id, PrintDataWriter* writer) const;

 private:
  std::vector<CommandGroup> groups_;
  int32_t version_ = 0;
  int32_t file_readable_ = 1;
};
