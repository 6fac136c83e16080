// The microweave resource: both layouts, the selection of the job's unit,
// source and patterns, the optional fields by format and flags, and broken
// resources, each refused with its status and nothing left behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/weave/weave_fixture.h"
#include "tools/writers/even_weave.h"
#include "tools/writers/weave_writer.h"
#include "weave/mw_decompress.h"
#include "weave/mw_resource.h"
#include "weave/mw_status.h"

namespace {

using namespace mw_status;
using weave_writer::Resource;

// Gives a ResourcePtr the library's own release call, so a test that leaves early through a failed
// ASSERT still frees its resource.
struct Destroy {
  void operator()(MwResource* r) const { MwResourceDestroy(r); }
};
using ResourcePtr = std::unique_ptr<MwResource, Destroy>;

// The entry's per-source values for three sources, each the one it had.
void ThreeSources(weave_writer::LogicEntry& e) {
  // 0x15 has bits 0, 2 and 4 set, so the entry serves paper sources 0, 2 and 4. A source's rank
  // among the set bits picks its value: source 4 is the third, at index 2.
  e.source_mask = 0x15;
  e.start_mode = {0, 0, 0};
  for (weave_writer::PerSource32* v : {&e.start_offset, &e.source_value_1, &e.source_value_2, &e.source_value_3,
                                       &e.source_value_4, &e.source_value_5, &e.source_value_6, &e.source_value_7})
    *v = {(*v)[0], (*v)[0], (*v)[0]};
  // The first value is copied to all three places, so the list must hold at least one value before
  // this call.
  e.logic_flags = {e.logic_flags[0], e.logic_flags[0], e.logic_flags[0]};
}

// Every optional field present: all head lists, every logic_flags table,
// three paper sources, skip lists, the shift fields, cycles B and C and a
// command pair.
Resource Rich() {
  Resource r = weave_writer::S4Weave();
  weave_writer::Head& h = r.head;
  // Bits 0 to 9 are all set. Bit 0x80 gets no list here, and EveryOptionalField expects that list
  // to come back empty.
  h.flags = 0x3FF;
  h.list_1 = {1, 2};
  h.list_2 = {3};
  h.list_4 = {4, 5, 6};
  h.bytes_8 = {7};
  h.bytes_10 = {8, 9};
  h.bytes_20 = {10};
  h.bytes_40 = {11, 12};
  h.tables_100 = {{2, 3, {1, 2, 3, 4, 5, 6}}};
  h.tables_200 = {{1, 2, {7, 8}}};
  weave_writer::LogicEntry& e = r.logic[0];
  // This has to come before the per-source values below, because it overwrites start_offset and
  // logic_flags with copies of their first value.
  ThreeSources(e);
  // Four slots are present, so each row of pattern_ids below needs four ids.
  e.slot_mask = 0xF;
  e.trailing_extra = 9;
  e.slot_range_first = 2;
  e.slot_range_last = 5;
  e.start_offset = {1, 2, 3};
  e.extra_bytes = {1, 2, 3};
  e.flags_800 = {1, 2, 3, 4, 5, 6, 7, 8};
  e.table_2000_values = {1, 2};
  e.table_2000_phase_values = {1, 2, 3, 4};  // entry_word_8 (2) x n
  e.table_400_values = {1, 2, 3};
  e.table_400_period = 4;
  e.table_400_bytes = {1, 2};
  // The map takes k x rows x blocks bytes: 1 x 4 x 1 = 4 here. A different k or block count needs
  // a list of another length.
  e.column_map_k = 1;
  e.column_map_bytes = {1, 1, 1, 1};
  e.table_100_values = {5};
  e.layout_codes = {2, 1, 0, 3};
  e.layout_inks = {1, 2, 3, 0};
  e.layout_offsets = {0, 0, 0, 0};
  e.order_variant = 3;
  e.output_order_count = 1;
  e.output_order = {0, 0, 0, 0};  // bit 7: count x layout n
  // Bits 5 to 13 are set, once per source. Bit 15 must stay clear, since a resource that sets it
  // is refused as invalid.
  e.logic_flags = {0x3FE0, 0x3FE0, 0x3FE0};
  // One row per source and one id per slot. The third row differs from the others in its last
  // slot, so a reader that takes the wrong row shows up in slot_pattern.
  e.pattern_ids = {{1, -1, -1, -1}, {1, -1, -1, -1}, {1, -1, -1, 1}};
  weave_writer::OutputRule ext;
  // Bit 0x10, which the sample weave's rule has, is clear in 0x4240. The test therefore expects
  // this rule to have its three extensions and null rule_values.
  ext.flags = 0x4240;
  ext.count = 2;
  ext.ext4 = {3, 0x0201};
  ext.ext6 = {1, 2, 3};
  ext.ext3 = {4, 5};
  e.rules.push_back(ext);
  weave_writer::Pattern& p = r.patterns[0];
  p.flags |= 0x61;
  p.shift_base = 3;
  p.shift_count = 2;
  // Two entries of kind 10 and one of another kind, which the reader counts apart as skip_count_10
  // = 2 and skip_count_other = 1.
  p.skip_kind = {10, 2, 10};
  p.skip_pass = {0, 1, 2};
  p.b = {{5, 5}, {0, 1}, {1, 2}, {0, 1}};
  p.c = {{7}, {}, {1}, {0}};
  weave_writer::CommandEntry& c = r.commands[0];
  // One height per source, in rank order, so the job for source 4 must end up with 128.
  c.band_height = {64, 96, 128};
  c.command_string = {'a', 'b'};
  // Bit 0 brings the command pair, which then must not be empty, and bit 2 is what the head table
  // reports as command_flag_4.
  c.flags = 0x5;
  c.pair_codes = {1, 2};
  c.pair_replacements = {3, 4};
  return r;
}

class ResourceTest : public ::testing::Test {
 protected:
  // Clearing the server first means a resource put there by an earlier call in the same test
  // cannot be picked up by this one.
  int32_t Create(const std::vector<uint8_t>& key256, ResourcePtr* out, int32_t instruction = 0x18) {
    server_.Clear().Put(MW_RESOURCE_KEY_WEAVE, key256);
    return CreateFromServer(out, instruction);
  }
  int32_t Create(const Resource& r, ResourcePtr* out, int32_t instruction = 0x18) {
    return Create(weave_writer::OnePiece(r).bytes, out, instruction);
  }
  // On success the new resource replaces the one in out, which is destroyed, so pointers into it
  // become invalid. On failure out keeps what it held, and the raw handle must still be null.
  int32_t CreateFromServer(ResourcePtr* out, int32_t instruction = 0x18) {
    MwResource* raw = nullptr;
    const int32_t status = MwResourceCreate(&raw, &id_, server_.Table(), instruction);
    // This runs before the status is looked at, so refused resources are held to the same rule as
    // accepted ones.
    EXPECT_EQ(server_.Outstanding(), 0) << "a fetched resource was not given back";
    if (status == 0) out->reset(raw);
    else EXPECT_EQ(raw, nullptr);
    return status;
  }
  // For tests that want just the status: a resource that was created after all is destroyed on
  // return.
  int32_t Status(const Resource& r) {
    ResourcePtr res;
    return Create(r, &res);
  }

  weave_test::ResourceServer server_;
  // The job's unit and paper source. They persist from one Create to the next within a test, so a
  // test that changes them must set them back before it relies on 0.
  MW_IDENTIFIER id_ = {0, 0};
};

TEST_F(ResourceTest, TheSampleWeave) {
  ResourcePtr res;
  ASSERT_EQ(Create(weave_writer::S4Weave(), &res), 0);
  const MwLogicTable* l = res->logic;
  EXPECT_EQ(l->block_count, 1);
  EXPECT_EQ(l->block_nozzles[0], 32);
  EXPECT_EQ(l->block_overlap, nullptr);
  EXPECT_EQ(l->row_count, 4);
  EXPECT_EQ(std::vector<uint8_t>(l->row_ink_codes, l->row_ink_codes + 4), (std::vector<uint8_t>{2, 1, 0, 3}));
  EXPECT_EQ(l->pattern_count, 1);
  // Slots hold an index into patterns, not a pattern id, and -1 marks a slot without a pattern.
  EXPECT_EQ(std::vector<int16_t>(l->slot_pattern, l->slot_pattern + 4), (std::vector<int16_t>{0, -1, -1, -1}));
  const MwPassPattern& p = l->patterns[0];
  EXPECT_EQ(p.nozzle_pitch, 4);
  ASSERT_EQ(p.method_count, 4);
  // The feeds add up to 64 lines a cycle. Each leaves remainder 1 when divided by the pitch of 4,
  // so four passes in a row start on four different lines of the nozzle grid.
  EXPECT_EQ(std::vector<int16_t>(p.methods[1].feed, p.methods[1].feed + 4), (std::vector<int16_t>{17, 17, 17, 13}));
  EXPECT_EQ(l->base_resolution, 2880);
  EXPECT_EQ(l->vertical_resolution, 720);
  EXPECT_EQ(l->start_mode, 0);
  EXPECT_EQ(l->order_variant, 2);
  const MwHeadTable* h = res->head;
  ASSERT_EQ(h->output_rule_count, 1);
  EXPECT_EQ(h->output_rules[0].rule_flags, 0x10);
  EXPECT_EQ(h->output_rules[0].rule_values[0], 0x55);
  EXPECT_EQ(h->band_height, 128);
  EXPECT_EQ(h->use_head.num, 1);
  EXPECT_EQ(h->use_head.p_enable[0], 1);
  const MwCommandTable* c = res->command;
  EXPECT_EQ(c->base_resolution, 2880);
  EXPECT_EQ(c->resolution_1, 720);
  EXPECT_EQ(c->resolution_2, 720);
  EXPECT_EQ(c->min_run, 2);
  EXPECT_EQ(c->bits_per_pixel_byte, 2);
  ASSERT_EQ(MwResourceHasRasterBuffer(res.get()), 1);
  const MwRasterBufferTable* rb = res->raster_buffer;
  EXPECT_EQ(rb->entry_word_0 / rb->raster_divisor, 1);  // group size G
  EXPECT_EQ(rb->entry_word_8, 2);
}

TEST_F(ResourceTest, EveryOptionalField) {
  // Source 4 is the third of the three sources, so the per-source values expected below are the
  // third ones, such as start_offset 3 from {1, 2, 3}.
  id_.paper_source = 4;
  ResourcePtr res;
  ASSERT_EQ(Create(Rich(), &res), 0);
  const MwHeadTable* h = res->head;
  EXPECT_EQ(h->head_list_4.count, 3);
  EXPECT_EQ(h->head_list_4.items[2], 6);
  EXPECT_EQ(h->head_bytes_40.items[1], 12);
  EXPECT_EQ(h->head_bytes_80.count, 0);  // format 3 has no such list
  ASSERT_EQ(h->head_tables_100.count, 1);
  EXPECT_EQ(h->head_tables_100.items[0].columns, 3);
  // The table has 2 rows of 3 columns, so index 5 is its last byte.
  EXPECT_EQ(h->head_tables_100.items[0].bytes[5], 6);
  EXPECT_EQ(h->head_tables_200.items[0].bytes[1], 8);
  EXPECT_EQ(h->extra_byte_count, 3);
  EXPECT_EQ(h->table_2000->phase_values[3], 4);
  EXPECT_EQ(h->table_400->period, 4);
  EXPECT_EQ(h->table_100->values[0], 5);
  EXPECT_EQ(h->flags_800_bytes[7], 8);
  EXPECT_EQ(h->slot_range_last, 5);
  EXPECT_EQ(h->output_order_count, 1);
  EXPECT_EQ(h->band_height, 128);  // source 4 has rank 2
  EXPECT_EQ(h->command_flag_4, 1);
  EXPECT_EQ(h->output_rules[1].rule_values, nullptr);
  // 0x0201 is split into bytes, and second is the high one.
  EXPECT_EQ(h->output_rules[1].rule_ext4->second, 2);
  EXPECT_EQ(h->output_rules[1].rule_ext6->values[2], 3);
  EXPECT_EQ(h->output_rules[1].rule_ext3->byte, 5);
  const MwLogicTable* l = res->logic;
  EXPECT_EQ(l->start_offset, 3);
  EXPECT_EQ(l->trailing_extra, 9);
  EXPECT_EQ(l->order_variant_on, 1);
  EXPECT_EQ(l->order_variant, 3);
  ASSERT_NE(l->ink_layout, nullptr);
  // Head and logic point to the same layout object, not to two equal copies, so it has one release
  // to share between them.
  EXPECT_EQ(h->ink_layout, l->ink_layout);
  // Slots 0 and 3 both ask for id 1 and share the one loaded pattern at index 0.
  EXPECT_EQ(std::vector<int16_t>(l->slot_pattern, l->slot_pattern + 4), (std::vector<int16_t>{0, -1, -1, 0}));
  const MwPassPattern& p = l->patterns[0];
  EXPECT_EQ(p.shift_base, 3);
  EXPECT_EQ(p.shift_count, 2);
  EXPECT_EQ(p.skip_count_10, 2);
  EXPECT_EQ(p.skip_count_other, 1);
  EXPECT_EQ(p.cycle_b_count, 2);
  EXPECT_EQ(p.cycle_c_value[0], 1);
  const MwCommandTable* c = res->command;
  EXPECT_EQ(c->command_string_length, 2);
  EXPECT_EQ(c->command_string[1], 'b');
  ASSERT_NE(c->command_pair, nullptr);
  EXPECT_EQ(c->command_pair->replacements[1], 4);

  // Without the flag bits, a format 3.4 pattern has no shift fields.
  Resource plain = Rich();
  // shift_base is still 3 in the written pattern, so reading 0 shows that the flags decide and not
  // the value.
  plain.patterns[0].flags = 0x1;
  // Success replaces res, so h, l, p and c from above must not be used after this line.
  ASSERT_EQ(Create(plain, &res), 0);
  EXPECT_EQ(res->logic->patterns[0].shift_base, 0);
}

TEST_F(ResourceTest, FormatPairsAndTheCompressionMark) {
  // Version and revision are judged as a pair: 3.4 is accepted but 3.5 is not, and 2.1 fails
  // although 2.0 passes. Format 1.0 is served in pieces and has its own test.
  struct Case {
    int16_t version;
    int16_t revision;
    int32_t status;
  } cases[] = {{2, 0, 0}, {2, 1, kResInvalid}, {3, 0, 0}, {3, 3, 0}, {3, 4, 0}, {3, 5, kResInvalid},
               {4, 0, kResInvalid}};
  for (const Case& c : cases) {
    Resource r = weave_writer::S4Weave();
    r.version = c.version;
    r.revision = c.revision;
    EXPECT_EQ(Status(r), c.status) << c.version << "." << c.revision;
  }
  std::vector<uint8_t> marked = weave_writer::OnePiece(weave_writer::S4Weave()).bytes;
  // Byte 4 is the compression mark. Creation does not unpack such a resource itself but answers
  // with a status of its own.
  marked[4] = 1;
  ResourcePtr res;
  EXPECT_EQ(Create(marked, &res), kResCompressed);
  // Bytes that are too few to be a resource are invalid, whereas an empty server, as below, gives
  // the missing status.
  EXPECT_EQ(Create(std::vector<uint8_t>(15, 3), &res), kResInvalid);
  server_.Clear();
  EXPECT_EQ(CreateFromServer(&res), kResMissing);
}

TEST_F(ResourceTest, TheJobsSourceAndSlots) {
  Resource r = weave_writer::S4Weave();
  weave_writer::LogicEntry& e = r.logic[0];
  ThreeSources(e);
  e.start_offset = {10, 20, 30};
  // 0x0B has bits 0, 1 and 3 set, so a row holds three ids, for slots 0, 1 and 3. Row {7, -1, 7}
  // becomes {0, -1, -1, 0}: slot 2 has no id, and slot 1 has an empty one.
  e.slot_mask = 0x0B;
  e.pattern_ids = {{1, 1, 1}, {1, 1, 1}, {7, -1, 7}};
  // No pattern has id 1 any more, so the rows of the first two sources cannot be resolved.
  // Creation succeeds for source 4 because the other rows are not looked up.
  r.patterns[0].id = 7;
  r.commands[0].band_height = {1, 2, 3};
  id_.paper_source = 4;
  ResourcePtr res;
  ASSERT_EQ(Create(r, &res), 0);
  EXPECT_EQ(res->logic->start_offset, 30);
  EXPECT_EQ(res->head->band_height, 3);
  EXPECT_EQ(res->logic->pattern_count, 1);
  EXPECT_EQ(std::vector<int16_t>(res->logic->slot_pattern, res->logic->slot_pattern + 4),
            (std::vector<int16_t>{0, -1, -1, 0}));
  // Bit 1 is clear in 0x15, so a job for source 1 finds no values and is refused rather than given
  // those of a neighbour.
  id_.paper_source = 1;
  EXPECT_EQ(Create(r, &res), kResNoSource);

  // Two entries for the unit: the first one counts.
  Resource twice = weave_writer::S4Weave();
  twice.logic.push_back(twice.logic[0]);
  twice.logic[1].vertical_resolution = 360;
  // The entries are now unit 5 with 180, unit 0 with 720 and unit 0 with 360. A job for unit 0
  // must pass over the first and stop at the second.
  twice.logic.insert(twice.logic.begin(), twice.logic[0]);
  twice.logic[0].unit = 5;
  twice.logic[0].vertical_resolution = 180;
  twice.commands.push_back(twice.commands[0]);
  // Unit 5 needs a command entry as well, or its job would fail with kResNoCommandEntry instead of
  // showing which logic entry was taken.
  twice.commands[1].unit = 5;
  id_.paper_source = 0;
  ASSERT_EQ(Create(twice, &res), 0);
  EXPECT_EQ(res->logic->vertical_resolution, 720);
  id_.unit_no = 5;
  ASSERT_EQ(Create(twice, &res), 0);
  EXPECT_EQ(res->logic->vertical_resolution, 180);
  // Unit 6 is in neither list, and the answer names the logic entry.
  id_.unit_no = 6;
  EXPECT_EQ(Create(twice, &res), kResNoLogicEntry);
}

TEST_F(ResourceTest, AColumnMapWidensTheBlocks) {
  Resource r = weave_writer::EvenWeave({2, 4, {20, 20}, {8}, {2, 1, 0, 3}, {0, 0, 0, 0}});
  weave_writer::LogicEntry& e = r.logic[0];
  e.logic_flags = {0x200};
  e.further_block_codes.clear();
  e.column_map_k = 2;
  // k x rows x blocks = 2 x 4 x 2 = 16 bytes. With k = 2 the 20 nozzles of a block count as 40,
  // and the overlap of 8 as 16.
  e.column_map_bytes.assign(2 * 4 * 2, 1);
  ResourcePtr res;
  ASSERT_EQ(Create(r, &res), 0);
  EXPECT_EQ(res->logic->block_nozzles[0], 40);
  EXPECT_EQ(res->logic->block_nozzles[1], 40);
  EXPECT_EQ(res->logic->block_overlap[0], 16);
  EXPECT_EQ(res->head->column_map->k, 2);
  // Without the map every block has its own ink codes.
  r = weave_writer::EvenWeave({2, 4, {20, 20}, {8}, {2, 1, 0, 3}, {0, 0, 0, 0}});
  r.logic[0].further_block_codes = {9, 8, 7, 6};
  ASSERT_EQ(Create(r, &res), 0);
  EXPECT_EQ(res->logic->block_nozzles[0], 20);
  // Codes lie block after block with four rows each, so indexes 4 to 7 are those of the second
  // block.
  EXPECT_EQ(res->head->block_ink_codes[4], 9);
  EXPECT_EQ(res->head->block_ink_codes[7], 6);
}

TEST_F(ResourceTest, TheSplitLayout) {
  Resource r = weave_writer::S4Weave();
  r.version = 1;
  r.revision = 0;
  r.link = 42;
  // Puts every piece of the split resource under its own key, after a clear, so one call restores
  // a complete set whatever the last step broke.
  auto serve = [&](const Resource& from) {
    server_.Clear();
    for (const auto& [key, bytes] : weave_writer::Split(from)) server_.Put(key, bytes);
  };
  serve(r);
  ResourcePtr res;
  ASSERT_EQ(CreateFromServer(&res, 0x18), 0);
  // Format 1.0 has no output order or start modes in the resource.
  EXPECT_EQ(res->head->output_order[0], 0);
  EXPECT_EQ(res->logic->start_mode, 0);
  EXPECT_EQ(res->logic->source_value_5, -1);
  EXPECT_EQ(res->head->use_head.num, 0);
  EXPECT_EQ(res->command->resolution_1, 720);

  // With the skip flag no command section is read and there is no
  // raster-buffer table.
  server_.Put(r.head.command_key, {});
  ASSERT_EQ(CreateFromServer(&res, 0x1C), 0);
  EXPECT_EQ(MwResourceHasRasterBuffer(res.get()), 0);
  EXPECT_EQ(CreateFromServer(&res, 0x18), kResSectionMissing);

  // The pattern and command resources carry the logic resource's link.
  for (const int32_t key : {r.pattern_key, r.head.command_key}) {
    // The complete set is served again in each round, so one piece at a time has the wrong link.
    serve(r);
    std::vector<uint8_t> other = weave_writer::Split(r)[key];
    // Byte 14 lies in the piece's link field: the logic resource says 42, and this piece now says
    // 41.
    other[14] = 41;
    server_.Put(key, other);
    EXPECT_EQ(CreateFromServer(&res), kResLinkMismatch) << key;
  }
  serve(r);
  std::vector<uint8_t> bad_pair = weave_writer::Split(r)[r.head.strings_key];
  bad_pair[2] = 3;  // format 1.3
  server_.Put(r.head.strings_key, bad_pair);
  EXPECT_EQ(CreateFromServer(&res), kResInvalid);
  serve(r);
  server_.Put(r.head.logic_key, {});
  EXPECT_EQ(CreateFromServer(&res), kResSectionMissing);
}

TEST_F(ResourceTest, BrokenResourcesAnswerTheirStatus) {
  using Edit = std::function<void(Resource&)>;
  // An edit is applied to a fresh sample weave, so cases do not affect one another. Lists that
  // belong together are emptied together, to reach the intended check and not a mismatch of
  // lengths.
  struct Case {
    const char* what;
    Edit edit;
    int32_t status;
  };
  const std::vector<Case> cases = {
      {"no blocks", [](Resource& r) { r.head.block_nozzles.clear(); }, kResBlockNozzles},
      {"no row weights", [](Resource& r) { r.head.row_weight.clear(); }, kResRowWeight},
      {"no strings", [](Resource& r) { r.strings_a.clear(); }, kResStrings},
      {"no rows",
       [](Resource& r) {
         r.logic[0].row_ink_codes.clear();
         r.logic[0].row_offset.clear();
       },
       kResInkCodes},
      {"no output rules", [](Resource& r) { r.logic[0].rules.clear(); }, kResOutputRules},
      {"no methods", [](Resource& r) { r.patterns[0].methods.clear(); }, kResMethods},
      {"a method without steps",
       [](Resource& r) {
         // Feeds, ranges and rule indexes have one element per step, so a method without steps has
         // all three empty.
         r.patterns[0].methods[0].feed.clear();
         r.patterns[0].methods[0].ranges.clear();
         r.patterns[0].methods[0].rule_index.clear();
       },
       kResMethodLists},
      {"a method without masks", [](Resource& r) { r.patterns[0].methods[1].mask.clear(); }, kResMethodLists},
      {"no tail", [](Resource& r) { r.patterns[0].tail.clear(); }, kResTailCycle},
      {"no patterns", [](Resource& r) { r.patterns.clear(); }, kResPatternLists},
      {"every slot empty", [](Resource& r) { r.logic[0].pattern_ids = {{-1}}; }, kResWantedPatterns},
      {"a missing pattern id", [](Resource& r) { r.logic[0].pattern_ids = {{9}}; }, kResPatternMissing},
      {"no command entry for the unit", [](Resource& r) { r.commands[0].unit = 3; }, kResNoCommandEntry},
      {"a 16-bit table without rows",
       [](Resource& r) {
         r.head.flags = 0x100;
         r.head.tables_100 = {{0, 5, {}}};
       },
       kResHeadList},
      {"a 16-bit table of two negatives",
       [](Resource& r) {
         r.head.flags = 0x100;
         // The product of -1 and -1 is 1, so a check on rows times columns would let this through.
         // Both counts have to be tested on their own.
         r.head.tables_100 = {{-1, -1, {}}};
       },
       kResHeadList},
      {"a command string longer than its field",
       [](Resource& r) { r.commands[0].command_string.assign(257, 'x'); }, kResCommandPair},
      {"an empty command pair", [](Resource& r) { r.commands[0].flags = 0x1; }, kResCommandPair},
      {"logic_flags bit 15", [](Resource& r) { r.logic[0].logic_flags = {static_cast<int16_t>(0x8000)}; },
       kResInvalid},
      {"base resolution 0", [](Resource& r) { r.head.base_resolution = 0; }, kResInvalid},
      {"vertical resolution 0", [](Resource& r) { r.logic[0].vertical_resolution = 0; }, kResInvalid},
      {"nozzle pitch 0", [](Resource& r) { r.patterns[0].nozzle_pitch = 0; }, kResInvalid},
      {"ESC ( D resolution 1 of 0", [](Resource& r) { r.commands[0].resolution_1 = 0; }, kResInvalid},
      {"ESC ( D resolution 2 of 0", [](Resource& r) { r.commands[0].resolution_2 = 0; }, kResInvalid},
      {"feeds summing to 0", [](Resource& r) { r.patterns[0].methods[1].feed = {1, -1, 2, -2}; }, kResInvalid},
      {"feeds summing to 32768",
       [](Resource& r) { r.patterns[0].methods[1].feed = {32767, 1, 0, 0}; }, kResInvalid},
      {"a nozzle range before nozzle 0",
       [](Resource& r) { r.patterns[0].methods[1].ranges[2] = {-1, 4}; }, kResInvalid},
      {"row correction with weights of 0",
       [](Resource& r) {
         r.logic[0].logic_flags = {0x1000};
         // There are as many weights as rows here, so the zero values are at fault. The last case
         // of the list has a nonzero weight but one for four rows, which puts the count at fault.
         r.head.row_weight.assign(4, 0);
       },
       kResInvalid},
      {"block nozzles beyond 16 bits through the column map",
       [](Resource& r) {
         // 20000 nozzles fit in a signed 16-bit field, but k = 2 makes 40000, more than its 32767.
         // The check has to look at the widened number.
         r.head.block_nozzles = {20000};
         r.logic[0].logic_flags = {0x200};
         r.logic[0].column_map_k = 2;
         r.logic[0].column_map_bytes.assign(8, 1);
       },
       kResInvalid},
      {"row correction with fewer weights than rows",
       [](Resource& r) {
         r.logic[0].logic_flags = {0x1000};
         r.head.row_weight = {3};
       },
       kResInvalid},
  };
  for (const Case& c : cases) {
    Resource r = weave_writer::S4Weave();
    c.edit(r);
    EXPECT_EQ(Status(r), c.status) << c.what;
  }

  // The feed-correction tables: a period, a pass cycle and a slot range to
  // divide by.
  auto with_table_400 = [](int16_t pass_cycle, int16_t period, int32_t last) {
    Resource r = weave_writer::S4Weave();
    weave_writer::LogicEntry& e = r.logic[0];
    e.logic_flags = {0x400};
    e.pass_cycle = pass_cycle;
    e.table_400_period = period;
    e.table_400_bytes = {1};
    e.slot_mask = 0x3;
    e.pattern_ids = {{1, 1}};
    // The last slot must differ from the first: 4 and 9 are accepted, while 4 and 4 leave a range
    // of 0.
    e.slot_range_first = 4;
    e.slot_range_last = last;
    return r;
  };
  // This first call shows that the base values are good, so in the three below the one changed
  // value is what gets refused.
  EXPECT_EQ(Status(with_table_400(8, 2, 9)), 0);
  EXPECT_EQ(Status(with_table_400(0, 2, 9)), kResInvalid);
  EXPECT_EQ(Status(with_table_400(8, 0, 9)), kResInvalid);
  EXPECT_EQ(Status(with_table_400(8, 2, 4)), kResInvalid);

  // A method's group must name a block when there are several.
  Resource two = weave_writer::EvenWeave({2, 4, {20, 20}, {8}, {2, 1, 0, 3}, {0, 0, 0, 0}});
  EXPECT_EQ(Status(two), 0);
  two.patterns[0].methods.back().code = 57;  // group 2 of 2 blocks
  EXPECT_EQ(Status(two), kResInvalid);
  Resource one = weave_writer::S4Weave();
  one.patterns[0].methods.push_back(one.patterns[0].methods[1]);
  // With a single block, a method of group 2 is accepted. The pass logic test AGroupWithoutABlock
  // depends on this.
  one.patterns[0].methods.back().code = 41;
  EXPECT_EQ(Status(one), 0);

  // More methods than the resource has bytes for.
  weave_writer::Written many = weave_writer::OnePiece(weave_writer::S4Weave());
  // Little-endian FF FF FF 0F is 268435455, a positive count. A test for negative counts does not
  // catch it, so the reader has to compare it with the bytes that are left.
  for (int32_t i = 0; i < 4; ++i) many.bytes[many.marks["method_count"] + i] = i == 3 ? 0x0F : 0xFF;
  ResourcePtr res;
  EXPECT_EQ(Create(many.bytes, &res), kResInvalid);

  // Negative counts.
  for (const char* mark : {"block_count", "row_count", "method_count", "step_count", "strings_length"}) {
    weave_writer::Written w = weave_writer::OnePiece(weave_writer::S4Weave());
    // Reading an unknown mark with [] would add it with offset 0, and the edit would then damage
    // the start of the resource and pass for the wrong reason.
    ASSERT_TRUE(w.marks.count(mark)) << mark;
    w.bytes[w.marks[mark]] = 0xFF;
    w.bytes[w.marks[mark] + 1] = 0xFF;
    // method_count is four bytes wide. With two bytes of FF it would read as 65535, so the upper
    // two are set as well to make -1.
    if (std::string(mark) == "method_count") w.bytes[w.marks[mark] + 2] = w.bytes[w.marks[mark] + 3] = 0xFF;
    ResourcePtr res;
    // The counts are guarded by different checks, so the test asks for a refusal and not for one
    // particular status.
    EXPECT_NE(Create(w.bytes, &res), 0) << mark;
  }
}

TEST_F(ResourceTest, EveryCutIsRefused) {
  for (const Resource& r : {weave_writer::S4Weave(), Rich()}) {
    // Rich serves sources 0, 2 and 4, and source 2 takes the middle value of each list, so a cut
    // may fall before, inside or after the values in use.
    id_.paper_source = r.logic[0].source_mask == 0x15 ? 2 : 0;
    const weave_writer::Written w = weave_writer::OnePiece(r);
    ResourcePtr whole;
    // The uncut bytes must be accepted first, or the refusals below would prove nothing.
    ASSERT_EQ(Create(w.bytes, &whole), 0);
    for (const int64_t cut : w.boundaries) {
      // A boundary at the very end leaves the resource whole, so it is no cut.
      if (cut >= static_cast<int64_t>(w.bytes.size())) continue;
      ResourcePtr res;
      const std::vector<uint8_t> part(w.bytes.begin(), w.bytes.begin() + cut);
      EXPECT_NE(Create(part, &res), 0) << "cut at " << cut;
    }
  }
}

TEST_F(ResourceTest, AllocationFailuresLeaveNothing) {
  id_.paper_source = 2;
  const std::vector<uint8_t> bytes = weave_writer::OnePiece(Rich()).bytes;
  server_.Clear().Put(MW_RESOURCE_KEY_WEAVE, bytes);
  server_.Mutable()->alloc = &weave_test::CountedAlloc;
  // The failure point moves one allocation further each round until creation succeeds, which means
  // that it lies beyond the last allocation. CreateFromServer checks in every round that fetched
  // resources were given back and no handle came out.
  for (int32_t n = 1;; ++n) {
    weave_test::FailAllocationFrom(n);
    ResourcePtr res;
    const int32_t status = CreateFromServer(&res);
    if (status == 0) break;
    // Allocation failures have statuses from 101 to 199. Another value would mean that the failure
    // was mistaken for a broken resource.
    EXPECT_GT(status, 100) << n;
    EXPECT_LT(status, 200) << n;
    // Bounds the loop in case creation does not succeed at any n.
    ASSERT_LT(n, 1000);
  }
  // The failure setting lives outside the fixture, so it is put back for the tests that follow.
  weave_test::FailAllocationFrom(0);
}

TEST(WeaveWriter, PackedResourcesDecompressToTheCopy) {
  for (const Resource& r : {weave_writer::S4Weave(), Rich(),
                            weave_writer::EvenWeave({4, 4, {20, 20}, {8}, {2, 1, 0, 3}, {0, 8, 16, 24}})}) {
    const std::vector<uint8_t> packed = weave_writer::Packed(r);
    const std::vector<uint8_t> copy = weave_writer::OnePiece(r).bytes;
    int32_t size = 0;
    // The unpacked size is read from the packed bytes first, because the caller provides the
    // output buffer for the call below.
    ASSERT_EQ(MW_GetResourceDataSize(packed.data(), static_cast<int32_t>(packed.size()), &size), 0);
    ASSERT_EQ(size, static_cast<int32_t>(copy.size()));
    MW_SERVICES services;
    MwFillServices(&services);
    std::vector<uint8_t> out(size);
    ASSERT_EQ(MW_DecompressResource(packed.data(), static_cast<int32_t>(packed.size()), out.data(), size, nullptr,
                                    &services),
              0);
    EXPECT_EQ(out, copy);
    // Guards against a writer that merely wraps the data, which would also pass the comparison
    // above.
    EXPECT_LT(packed.size(), copy.size());
  }
}

}  // namespace
