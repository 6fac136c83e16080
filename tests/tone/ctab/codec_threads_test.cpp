// Tables packed and unpacked on several threads at once give the bytes of
// one thread: neither side keeps state outside its call.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/support/ctab_builder.h"
#include "tone/ctab/byte_buffer.h"
#include "tone/ctab/packed_table.h"

// Packs and unpacks four tables of different sizes once each on the main thread as a reference,
// then gives each table its own thread that repeats the round trip three times against it. The
// threads only read the shared tables and references, and report through one counter each, which
// is read after the join.
TEST(TableCodecThreads, PacksAndUnpacksSideBySide) {
  std::vector<std::vector<uint8_t>> tables;
  for (int nodes : {9, 13, 17, 11}) tables.push_back(kolo_test::SampleRgbToCmykTable(nodes));
  std::vector<std::vector<uint8_t>> alone;
  for (const auto& t : tables) {
    CByteBuffer packed;
    ASSERT_EQ(PackTable(t.data(), static_cast<uint32_t>(t.size()), packed), 0);
    alone.emplace_back(packed.Data(), packed.Data() + packed.Length());
  }

  std::vector<int> mismatches(tables.size(), 0);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < tables.size(); ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < 3; ++round) {
        CByteBuffer packed;
        CByteBuffer unpacked;
        const std::vector<uint8_t>& t = tables[i];
        if (PackTable(t.data(), static_cast<uint32_t>(t.size()), packed) != 0 ||
            std::vector<uint8_t>(packed.Data(), packed.Data() + packed.Length()) != alone[i] ||
            UnpackTable(packed.Data(), packed.Length(), unpacked) != 0 ||
            std::vector<uint8_t>(unpacked.Data(), unpacked.Data() + unpacked.Length()) != t) {
          // The conditions short-circuit, so unpacking runs only on bytes that already matched the
          // reference. A failed round counts once.
          ++mismatches[i];
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < tables.size(); ++i) EXPECT_EQ(mismatches[i], 0) << i;
}
