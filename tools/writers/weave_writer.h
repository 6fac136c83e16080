// Writes the microweave resource of key 256 from a description of its
// sections: the one-piece layout (format 2 and later) as the decompressed
// copy the engine parses and as the packed container the resource file
// holds, or the split layout (format 1) as a head resource and four section
// resources. The writer records where every field ends and where the counts
// the readers' tests change stand.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace weave_writer {

struct Range {
  int16_t first;
  int16_t end;
};

struct Method {
  int16_t code = 1;
  int32_t start = 0;
  int32_t end = 0;
  std::vector<int16_t> feed;
  std::vector<Range> ranges;  // one per feed
  std::vector<int16_t> mask;
  std::vector<int16_t> mask2;
  std::vector<int16_t> rule_index;  // empty: none
};

struct Cycle {
  std::vector<int16_t> length;
  std::vector<int16_t> flag;   // not written for cycle C
  std::vector<int16_t> value;
  std::vector<int16_t> index;
};

struct Pattern {
  int32_t id = 0;
  int16_t nozzle_pitch = 1;
  int16_t position_shift = 0;
  uint16_t flags = 0;
  int16_t word = 0;
  std::vector<int16_t> skip_kind;
  std::vector<int32_t> skip_pass;
  std::vector<Method> methods;
  int16_t shift_base = 0;
  int16_t shift_count = 0;
  std::vector<int16_t> tail = {0};
  Cycle a, b, c;
};

struct OutputRule {
  uint16_t flags = 0;
  int16_t count = 0;  // written as rule_count
  std::vector<int16_t> values;
  std::array<int16_t, 2> ext4 = {0, 0};  // value, then the two bytes in one word
  std::array<int16_t, 3> ext6 = {0, 0, 0};
  std::array<int16_t, 2> ext3 = {0, 0};  // value, byte
};

// One value per paper source of the entry's source mask, in rank order.
using PerSource32 = std::vector<int32_t>;

struct LogicEntry {
  uint8_t unit = 0;
  int16_t entry_word_0 = 1;
  int16_t vertical_resolution = 720;
  int16_t bits_per_pixel = 1;
  int16_t pass_cycle = 1;
  int16_t entry_word_8 = 1;
  int32_t entry_flags = 0;
  std::vector<OutputRule> rules;
  std::vector<uint8_t> extra_bytes;
  uint16_t source_mask = 0x1;
  uint16_t slot_mask = 0x1;
  int16_t output_order_count = 0;
  int32_t trailing_extra = 0;
  int32_t slot_range_first = 0;
  int32_t slot_range_last = 0;
  PerSource32 start_offset = {0};
  std::vector<int8_t> start_mode = {0};
  PerSource32 source_value_1 = {0}, source_value_2 = {0}, source_value_3 = {0}, source_value_4 = {0};
  std::vector<int16_t> logic_flags = {0};
  std::vector<uint8_t> row_ink_codes;
  std::vector<uint8_t> further_block_codes;  // (blocks - 1) x rows, without flag 0x200
  std::vector<int16_t> row_offset;
  std::array<uint8_t, 8> flags_800 = {};
  int16_t table_2000_first = 0;
  std::vector<int16_t> table_2000_values, table_2000_phase_values;
  std::array<int32_t, 3> table_400_values = {0, 0, 0};
  int16_t table_400_period = 0;
  std::vector<uint8_t> table_400_bytes;
  uint8_t column_map_first = 0;
  int16_t column_map_k = 0;
  std::vector<uint8_t> column_map_bytes;
  int16_t table_100_first = 0;
  std::vector<int16_t> table_100_values;
  int16_t layout_first = 0;
  std::vector<uint8_t> layout_codes, layout_inks;
  std::vector<int16_t> layout_offsets;
  uint8_t order_variant = 2;
  std::vector<int16_t> output_order;  // written as it stands
  PerSource32 source_value_5 = {-1}, source_value_6 = {1}, source_value_7 = {0};
  std::vector<uint8_t> block_bytes;
  std::vector<std::vector<int32_t>> pattern_ids = {{0}};  // per source, per set slot bit
};

struct CommandEntry {
  uint8_t unit = 0;
  PerSource32 band_height = {128};
  uint8_t command_e = 0;
  uint8_t command_m = 0;
  int8_t min_run = 2;
  std::vector<uint8_t> command_string;
  int16_t base_resolution = 2880;
  int16_t resolution_1 = 720;
  int16_t resolution_2 = 720;
  int16_t raster_divisor = 1;
  uint16_t flags = 0;
  std::vector<uint8_t> pair_codes, pair_replacements;
};

struct Head {
  int16_t base_resolution = 2880;
  int32_t trailing_length = 0;
  std::vector<int16_t> block_nozzles = {1};
  std::vector<int16_t> block_overlap;
  std::vector<int16_t> row_weight = {1};
  int16_t offarea_top = 0;
  int16_t offarea_bottom = 0;
  uint16_t flags = 0;
  int32_t logic_key = 257, strings_key = 258, command_key = 259;
  std::vector<int32_t> list_1, list_2, list_4;
  std::vector<uint8_t> bytes_8, bytes_10, bytes_20, bytes_40, bytes_80;
  struct Matrix {
    int8_t rows;
    int16_t columns;
    std::vector<uint8_t> bytes;
  };
  std::vector<Matrix> tables_100, tables_200;
};

struct Resource {
  int16_t version = 3;
  int16_t revision = 4;
  Head head;
  std::vector<uint8_t> strings_a = {0};
  std::vector<uint8_t> strings_b = {0};
  int32_t pattern_key = 260;
  std::vector<LogicEntry> logic;
  std::vector<Pattern> patterns;
  std::vector<CommandEntry> commands;
  int16_t link = 0;  // the section resources' link value (split layout)
};

struct Written {
  std::vector<uint8_t> bytes;
  std::vector<int64_t> boundaries;         // the offset after every field
  std::map<std::string, int64_t> marks;  // named fields: "block_count", "row_count", ...
};

// The decompressed copy of the one-piece layout: the 9 container bytes
// (compression mark 0), then the content AB B0 A0, four bytes and the
// sections, which start at offset 16.
Written OnePiece(const Resource& resource);
// The packed container the resource file keeps under key 256.
std::vector<uint8_t> Packed(const Resource& resource);
// The split layout: key 256 (header and head section) and the section
// resources under the head's and logic section's keys.
std::map<int32_t, std::vector<uint8_t>> Split(const Resource& resource);

}  // namespace weave_writer
