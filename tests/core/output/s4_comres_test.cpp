// The generated command resource of the sample printer s4, read against the
// s4 parameter table as the output stage reads it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/output/command_resource.h"
#include "core/output/print_data_writer.h"
#include "core/params/param_store.h"
#include "tests/core/s4_fixture.h"

#ifndef KOLO_S4_COMRES
#error "KOLO_S4_COMRES names the generated command resource"
#endif

namespace {

using Bytes = std::vector<uint8_t>;

std::set<int32_t> g_read;

// The store's read callback, noting every id asked for.
int32_t Reading(void* store, int32_t id, void** value, int32_t* size, int32_t* type) {
  g_read.insert(id);
  return ParamGetValueFunc(store, id, value, size, type);
}

int32_t Collect(void* user, const unsigned char* data, int32_t size) {
  static_cast<Bytes*>(user)->insert(static_cast<Bytes*>(user)->end(), data, data + size);
  return 1;
}

TEST(S4CommandResource, EmitsTheSamplePrinterCommands) {
  kolo_test::S4Params s4;
  CommandResource resource;
  g_read.clear();
  ASSERT_EQ(resource.Load(KOLO_S4_COMRES, &s4.store, Reading), 1) << KOLO_S4_COMRES;
  auto emit = [&](int32_t id) {
    Bytes out;
    PrintDataWriter writer(0, reinterpret_cast<void*>(Collect), &out);
    EXPECT_EQ(resource.Emit(id, &writer), KOLO_OK) << id;
    return out;
  };
  // Resolution 720 x 720 as 16-bit values; the page values are what
  // koloweave stores at page start (0 before it ran).
  EXPECT_EQ(emit(CMD_JOB_START), (Bytes{0x1B, '@', 0x1B, '(', 'D', 4, 0, 0xD0, 0x02, 0xD0, 0x02}));
  EXPECT_EQ(emit(CMD_JOB_FIRST_PAGE), (Bytes{0x1B, '(', 'P', 8, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(emit(CMD_PAGE_START), (Bytes{0x1B, '(', 'L', 4, 0, 0, 0, 0, 0}));
  EXPECT_EQ(emit(CMD_PAGE_END), (Bytes{0x0C}));
  EXPECT_EQ(emit(CMD_JOB_END), (Bytes{0x1B, '@'}));
  for (int32_t id : {CMD_STAGE_INIT, CMD_PAGE_CLOSE, CMD_PAGE_BREAK, CMD_STAGE_TERMINATE}) EXPECT_TRUE(emit(id).empty());

  // Every parameter the resource reads is declared by the print-mode
  // information and holds a value.
  EXPECT_EQ(g_read, (std::set<int32_t>{0x302, 0x303, 0x91D, 0x91E, 0x91F}));
  for (int32_t id : g_read) {
    const PARAM_ENTRY* entry = s4.store.FindEntry(id);
    ASSERT_NE(entry, nullptr) << std::hex << id;
    EXPECT_EQ(entry->internal_id, id);
    EXPECT_GE(entry->count, 1) << std::hex << id;
  }
}

}  // namespace
