/*
 * Checks how a single typed value is created, stored and copied out: first as a TdffEntry made by
 * the factory, then as a group entry that wraps a child directory, and last as the plain value
 * class TdffRawEntry. Values go in through SetData and come back through GetData, both counted in
 * items of the type's element size. A value of up to four bytes sits inside the entry and a longer
 * one in a heap block, so several cases use lengths on either side of that limit. Failure cases
 * also look at what the entry still holds afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "tdff/tdff_entry.h"

namespace {

// Takes ownership of the factory's raw pointer. The result is null for a code the factory does not
// know, such as 7, so a test that tries new codes has to check it before use.
std::unique_ptr<TdffEntry> Make(int32_t tag, int32_t type) {
  return std::unique_ptr<TdffEntry>(CreateTdffEntry(tag, type));
}

}  // namespace

TEST(TdffElementSize, IsAFixedTable) {
  struct Case {
    int32_t type;
    uint32_t size;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 4}, {6, 4}, {7, 0}, {25, 8}, {26, 8},
               {51, 1}, {61, 12}, {71, 1}, {99, 1}, {100, 0}, {-1, 0}, {INT32_MAX, 0}};
  // Codes without an entry in the table, negative ones and INT32_MAX included, give 0. A group
  // (71) has size 1 because its value is counted in serialised bytes.
  for (const Case& c : cases) EXPECT_EQ(TdffElementSize(c.type), c.size) << c.type;
  static_assert(TdffElementSize(TDFF_TYPE_RECORD) == 12, "usable in constant expressions");
}

TEST(TdffEntry, FactoryMakesTheClassOfEachCode) {
  for (int32_t type : {1, 2, 3, 4, 5, 6, 25, 26, 51, 61, 71, 99}) {
    auto e = Make(0x42, type);
    ASSERT_TRUE(e) << type;
    EXPECT_EQ(e->GetType(), type);
    EXPECT_EQ(e->GetTag(), 0x42);
    EXPECT_EQ(e->ElementSize(), TdffElementSize(type));
    EXPECT_EQ(e->IsGroup(), type == 71);
  }
  EXPECT_EQ(CreateTdffEntry(1, 7), nullptr);
  EXPECT_EQ(CreateTdffEntry(1, 0), nullptr);
  // The temporary entry lives until the end of the full expression, so the cast pointer may be
  // compared here but must not be kept.
  EXPECT_NE(dynamic_cast<TdffByteBEntry*>(Make(1, 51).get()), nullptr);
  EXPECT_NE(dynamic_cast<TdffByteEntry*>(Make(1, 99).get()), nullptr);
  EXPECT_NE(dynamic_cast<TdffLongEntry*>(Make(1, 6).get()), nullptr);
}

TEST(TdffEntry, StorageMovesBetweenInlineAndHeap) {
  auto e = Make(1, TDFF_TYPE_32BIT_A);
  uint32_t one = 7, two[2] = {8, 9};
  // One 32-bit item is 1 * 4 = 4 bytes and stays inline; two are 8 bytes and need the heap.
  ASSERT_EQ(e->SetData(&one, 1), TDFF_OK);
  EXPECT_FALSE(e->IsHeap());
  void* where = nullptr;
  // GetChild hands out the address of the stored bytes themselves, wherever they currently are. A
  // later SetData can move the value, so the address should not be held across one.
  e->GetChild(&where);
  EXPECT_EQ(std::memcmp(where, &one, 4), 0);
  ASSERT_EQ(e->SetData(two, 2), TDFF_OK);
  EXPECT_TRUE(e->IsHeap());
  uint32_t back[2] = {};
  ASSERT_EQ(e->GetData(back, 2), TDFF_OK);
  EXPECT_EQ(back[1], 9u);
  ASSERT_EQ(e->SetData(&one, 1), TDFF_OK);
  EXPECT_FALSE(e->IsHeap());
  EXPECT_EQ(e->GetCount(), 1u);

  auto s = Make(1, TDFF_TYPE_16BIT_A);
  uint16_t pair[2] = {1, 2}, three[3] = {1, 2, 3};
  // The limit is in bytes, not items: two 16-bit items fill the four bytes exactly, the third
  // makes six.
  ASSERT_EQ(s->SetData(pair, 2), TDFF_OK);
  EXPECT_FALSE(s->IsHeap());
  ASSERT_EQ(s->SetData(three, 3), TDFF_OK);
  EXPECT_TRUE(s->IsHeap());

  // 64-bit and record values of one item already exceed the value field.
  auto q = Make(1, TDFF_TYPE_64BIT_A);
  uint64_t big = 1;
  ASSERT_EQ(q->SetData(&big, 1), TDFF_OK);
  EXPECT_TRUE(q->IsHeap());
  auto r = Make(1, TDFF_TYPE_RECORD);
  uint16_t rec[6] = {};
  ASSERT_EQ(r->SetData(rec, 1), TDFF_OK);
  EXPECT_TRUE(r->IsHeap());
}

TEST(TdffEntry, GetDataCopiesTheWholeValueOrNothing) {
  auto s = Make(1, TDFF_TYPE_16BIT_A);
  uint16_t three[3] = {10, 20, 30};
  ASSERT_EQ(s->SetData(three, 3), TDFF_OK);
  uint16_t two[2] = {0, 0};
  // The count states the buffer's capacity in items. Room for 2 of 3 items is refused before
  // anything is written.
  EXPECT_EQ(s->GetData(two, 2), TDFF_ERR_INSUFFICENT_BUFFER);
  EXPECT_EQ(two[0], 0);
  uint16_t five[5] = {0, 0, 0, 0, 0xBEEF};
  ASSERT_EQ(s->GetData(five, 5), TDFF_OK);
  // With room for five, the three stored items are copied and the marker in the last slot
  // survives, so a caller must take the real length from GetCount.
  EXPECT_EQ(five[2], 30);
  EXPECT_EQ(five[3], 0);
  EXPECT_EQ(five[4], 0xBEEF);

  // Without a buffer the two families differ.
  EXPECT_EQ(s->GetData(nullptr, 0), TDFF_OK);
  EXPECT_EQ(s->GetData(nullptr, 3), TDFF_ERR_PARAM);
  auto b = Make(1, TDFF_TYPE_8BIT_A);
  ASSERT_EQ(b->SetData("abc", 3), TDFF_OK);
  EXPECT_EQ(b->GetData(nullptr, 0), TDFF_ERR_INSUFFICENT_BUFFER);
  EXPECT_EQ(b->GetData(nullptr, 3), TDFF_ERR_PARAM);
  // An empty byte entry needs no room, so a null buffer of capacity 0 is enough, unlike the
  // three-byte value above.
  auto empty = Make(1, TDFF_TYPE_8BIT_A);
  EXPECT_EQ(empty->GetData(nullptr, 0), TDFF_OK);
}

TEST(TdffEntry, SetDataWithoutData) {
  struct Case {
    int32_t type;
    uint32_t count;
    int rc;
  } cases[] = {
      {TDFF_TYPE_8BIT_A, 0, TDFF_OK},  {TDFF_TYPE_8BIT_A, 2, TDFF_ERR_PARAM},
      {TDFF_TYPE_TEXT, 0, TDFF_OK},    {TDFF_TYPE_TEXT, 2, TDFF_ERR_PARAM},
      {TDFF_TYPE_16BIT_B, 0, TDFF_OK}, {TDFF_TYPE_32BIT_A, 1, TDFF_ERR_PARAM},
      {TDFF_TYPE_64BIT_B, 0, TDFF_OK}, {TDFF_TYPE_RECORD, 1, TDFF_ERR_PARAM},
      {TDFF_TYPE_GROUP, 0, TDFF_ERR_PARAM},
  };
  // A null pointer with a non-zero count is refused for these types, since there is nothing to
  // copy from. A group refuses null even with count 0, because its serialised form has at least
  // the four-byte entry count.
  for (const Case& c : cases) {
    auto e = Make(1, c.type);
    EXPECT_EQ(e->SetData(nullptr, c.count), c.rc) << c.type << " " << c.count;
  }
  // Bytes set without data become empty; texts and numbers keep their value.
  auto b = Make(1, TDFF_TYPE_8BIT_A);
  b->SetData("hello", 5);
  ASSERT_EQ(b->SetData(nullptr, 0), TDFF_OK);
  EXPECT_EQ(b->GetCount(), 0u);
  auto t = Make(1, TDFF_TYPE_TEXT);
  t->SetData("hi", 3);
  ASSERT_EQ(t->SetData(nullptr, 0), TDFF_OK);
  EXPECT_EQ(t->GetCount(), 3u);
}

TEST(TdffEntry, TextCountsItsNulWhenNotGiven) {
  // A count of 0 with a non-null text means "measure it": the stored count becomes the string
  // length plus one, so "abc" gives 4 and "" gives 1.
  auto t = Make(1, TDFF_TYPE_TEXT);
  ASSERT_EQ(t->SetData("abc", 0), TDFF_OK);
  EXPECT_EQ(t->GetCount(), 4u);
  EXPECT_FALSE(t->IsHeap());  // four bytes still fit the value field
  ASSERT_EQ(t->SetData("abcd", 0), TDFF_OK);
  EXPECT_TRUE(t->IsHeap());
  ASSERT_EQ(t->SetData("abc", 0), TDFF_OK);
  char back[4];
  ASSERT_EQ(t->GetData(back, 4), TDFF_OK);
  EXPECT_EQ(std::memcmp(back, "abc", 4), 0);
  ASSERT_EQ(t->SetData("", 0), TDFF_OK);
  EXPECT_EQ(t->GetCount(), 1u);
}

TEST(TdffEntry, OversizedValuesFailAndKeepTheOldValue) {
  // 0x20000000 * 12 is 0x180000000, which cut to 32 bits would be 0x80000000. The product has to
  // be checked before the old value is released, or the failed call would lose it.
  auto e = Make(1, TDFF_TYPE_RECORD);
  uint16_t rec[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(e->SetData(rec, 1), TDFF_OK);
  // 0x20000000 records are more than 32 bits of bytes.
  EXPECT_EQ(e->SetData(rec, 0x20000000), TDFF_ERR_ALLOC_MEM);
  EXPECT_EQ(e->GetCount(), 1u);
  uint16_t back[6] = {};
  ASSERT_EQ(e->GetData(back, 1), TDFF_OK);
  EXPECT_EQ(back[5], 6);
}

TEST(TdffEntry, ChildAndSizeAccessors) {
  auto e = Make(1, TDFF_TYPE_8BIT_A);
  void* out = nullptr;
  EXPECT_EQ(e->GetChild(nullptr), TDFF_ERR_PARAM);
  uint8_t block_marker = 0;
  // The null check comes before the storage check: the entry is inline in both calls, yet null
  // gives TDFF_ERR_PARAM.
  EXPECT_EQ(e->AdoptData(&block_marker), TDFF_ERR_NOTSUPPORT);  // inline: nothing to adopt
  EXPECT_EQ(e->AdoptData(nullptr), TDFF_ERR_PARAM);
  ASSERT_EQ(e->SetData("0123456789", 10), TDFF_OK);
  // AdoptData takes no length, so the block must match the current count, here 10 items of 1 byte.
  // It comes from new[] and is not deleted here, as the entry owns it once the call succeeds.
  auto* block = new uint8_t[10];
  std::memcpy(block, "abcdefghij", 10);
  ASSERT_EQ(e->AdoptData(block), TDFF_OK);
  ASSERT_EQ(e->GetChild(&out), TDFF_OK);
  EXPECT_EQ(out, block);
  uint32_t size = 0, count = 0;
  ASSERT_EQ(e->GetSizeAndCount(&size, &count), TDFF_OK);
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(count, 10u);
  auto g = Make(1, TDFF_TYPE_GROUP);
  EXPECT_EQ(g->GetSizeAndCount(&size, &count), TDFF_ERR_NOTSUPPORT);
  EXPECT_EQ(e->GetSizeAndCount(nullptr, &count), TDFF_ERR_PARAM);
}

TEST(TdffGroupEntry, CountIsTheChildsStoredSize) {
  auto g = Make(0x100, TDFF_TYPE_GROUP);
  // An empty directory is just its four-byte entry count. One inline 32-bit entry adds a 16-byte
  // table row, giving 4 + 16 = 20, and the group reports the new size without being told of the
  // change.
  EXPECT_EQ(g->GetCount(), 4u);
  auto* child = static_cast<TdffGroupEntry*>(g.get())->Child();
  int32_t path[] = {0x200, -1};
  uint32_t v = 5;
  ASSERT_EQ(child->SetValue(path, TDFF_TYPE_32BIT_A, 1, &v), TDFF_OK);
  EXPECT_EQ(g->GetCount(), 20u);
}

TEST(TdffGroupEntry, SerialisedFormReproducesTheChild) {
  auto g = Make(0x100, TDFF_TYPE_GROUP);
  auto* child = static_cast<TdffGroupEntry*>(g.get())->Child();
  int32_t a[] = {1, -1}, b[] = {2, 3, -1};
  ASSERT_EQ(child->SetValue(a, TDFF_TYPE_TEXT, 0, "some text"), TDFF_OK);
  uint16_t items[3] = {4, 5, 6};
  ASSERT_EQ(child->SetValue(b, TDFF_TYPE_16BIT_A, 3, items), TDFF_OK);
  // Two root rows take 4 + 32 bytes, the text 10 with its zero, and the nested directory 4 + 16 +
  // 6: 72 bytes in all.
  uint32_t size = g->GetCount();
  std::vector<uint8_t> blob(size);
  EXPECT_EQ(g->GetData(blob.data(), size - 1), TDFF_ERR_INSUFFICENT_BUFFER);
  EXPECT_EQ(g->GetData(nullptr, size), TDFF_ERR_PARAM);
  ASSERT_EQ(g->GetData(blob.data(), size), TDFF_OK);

  // The copy has another tag and still yields equal bytes, as the group's own tag is not part of
  // its serialised form.
  auto copy = Make(0x300, TDFF_TYPE_GROUP);
  ASSERT_EQ(copy->SetData(blob.data(), size), TDFF_OK);
  EXPECT_EQ(copy->GetCount(), size);
  std::vector<uint8_t> again(size);
  ASSERT_EQ(copy->GetData(again.data(), size), TDFF_OK);
  EXPECT_EQ(again, blob);
  // A blob that ends early loads nothing beyond its end.
  auto broken = Make(0x400, TDFF_TYPE_GROUP);
  // Ten bytes hold the count word and only six of the first row's sixteen.
  EXPECT_EQ(broken->SetData(blob.data(), 10), TDFF_ERR_MEMORY_ACCESS);
}

TEST(TdffRawEntry, InitCopyAndCopyData) {
  TdffRawEntry raw;
  EXPECT_EQ(raw.GetType(), TDFF_TYPE_UNDEFINED);
  EXPECT_EQ(raw.CopyData(nullptr, 0), TDFF_OK);
  ASSERT_EQ(raw.Init(9, TDFF_TYPE_32BIT_A, 3), TDFF_OK);
  EXPECT_EQ(raw.GetByteSize(), 12u);
  uint32_t values[3] = {1, 2, 3};
  std::memcpy(raw.GetData(), values, 12);
  TdffRawEntry copy = raw;
  uint32_t out[3] = {};
  EXPECT_EQ(copy.CopyData(out, 2), TDFF_ERR_INSUFFICENT_BUFFER);
  // A null buffer gives the same code as a short one here, whereas TdffEntry::GetData answers
  // TDFF_ERR_PARAM.
  EXPECT_EQ(copy.CopyData(nullptr, 3), TDFF_ERR_INSUFFICENT_BUFFER);
  ASSERT_EQ(copy.CopyData(out, 3), TDFF_OK);
  EXPECT_EQ(out[2], 3u);
  // Copies are deep: each entry has its own block, so changing or destroying one leaves the other
  // intact.
  EXPECT_NE(copy.GetData(), raw.GetData());
  // Sizes past 32 bits fail and leave the entry as it was.
  EXPECT_EQ(raw.Init(1, TDFF_TYPE_RECORD, 0x40000000), TDFF_ERR_ALLOC_MEM);
  // 0x40000000 * 12 is 0x300000000, whose low 32 bits are 0; a 32-bit product would pass for an
  // empty value.
  EXPECT_EQ(raw.GetTag(), 9);
  ASSERT_EQ(raw.Init(1, 7, 5), TDFF_OK);  // no element size: no block
  EXPECT_EQ(raw.GetByteSize(), 0u);
  EXPECT_EQ(raw.GetData(), nullptr);
}
