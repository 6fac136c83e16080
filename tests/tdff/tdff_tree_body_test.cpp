/*
 * Drives the tag tree directly, without a document around it. Trees are filled either by setting
 * values at a path of tags ended by -1, or by loading an image that the builder has laid out in
 * memory. The tests then read back tags, values and stored sizes, so most of them check the tree
 * through its own queries. Failing calls are followed by a look at the tree, because a refused
 * change must leave earlier content as it was. Several tests patch single words of an image, which
 * ties them to a root directory at byte 28: a 4-byte count, then entries of 16 bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "tdff/tdff_entry.h"
#include "tdff/tdff_stream.h"
#include "tests/tdff/tdff_test_util.h"
#include "tools/writers/tdff_builder.h"

namespace {

// Returns the tags in the order the tree holds them, so a comparison with its result checks the
// order as well as the content.
std::vector<int32_t> Tags(TdffTreeBody& tree) {
  std::vector<int32_t> tags;
  for (uint32_t i = 0; i < tree.EntryCount(); ++i) {
    TdffEntry* e = nullptr;
    tree.GetEntryAt(static_cast<int32_t>(i), &e);
    tags.push_back(e->GetTag());
  }
  return tags;
}

// Loads the root directory of an image into a tree.
int LoadImage(TdffTreeBody& tree, std::vector<uint8_t>& image) {
  // The stream is local and gone when this returns, while callers go on reading the tree. The
  // image bytes are chosen as big-endian when bytes 4 and 5 are both 0x11; otherwise the order
  // passed is 0.
  TdffMemoryStream s;
  s.Attach(image.data(), static_cast<uint32_t>(image.size()));
  s.SetByteOrder(image[4] == 0x11 && image[5] == 0x11 ? kTdffBigEndian : 0);
  s.Seek(28);
  return tree.Load(&s);
}

// Gives the first item of a 32-bit value found from the root. The buffer takes 16 items, so a
// value of several items, such as the merged {9, 10, 11} below, still reads with TDFF_OK.
uint32_t Word(TdffTreeBody& tree, std::initializer_list<int32_t> tags) {
  std::vector<int32_t> path(tags);
  path.push_back(-1);
  int32_t type = 0;
  uint32_t count = 0, v[16] = {};
  EXPECT_EQ(tree.GetValue(path.data(), &type, &count, v, 16, nullptr), TDFF_OK);
  return v[0];
}

}  // namespace

TEST(TdffTreeBody, SetValueCreatesGroupsOnlyWhenItSucceeds) {
  TdffTreeBody tree;
  int32_t path[] = {0x100, 0x200, -1};
  uint32_t v = 5;
  ASSERT_EQ(tree.SetValue(path, TDFF_TYPE_32BIT_A, 1, &v), TDFF_OK);
  uint32_t size = 0;
  ASSERT_EQ(tree.GetStoredSize(&size), TDFF_OK);
  // Two directories, the root and group 0x100, each take a 4-byte count and one 16-byte entry: 2 *
  // 20 = 40. The 32-bit value adds nothing because it sits inside its entry.
  EXPECT_EQ(size, 40u);

  // Another type code on an existing leaf changes nothing.
  uint32_t w = 6;
  EXPECT_EQ(tree.SetValue(path, TDFF_TYPE_32BIT_B, 1, &w), TDFF_ERR_PARAM);
  EXPECT_EQ(Word(tree, {0x100, 0x200}), 5u);
  // A failing set leaves no new groups behind.
  int32_t deeper[] = {0x300, 0x400, -1};
  EXPECT_EQ(tree.SetValue(deeper, 7, 1, &w), TDFF_ERR_UNKNOWN);  // code 7 has no class
  // Still the one root entry 0x100: the group 0x300, which the failed path would have needed, is
  // not there.
  EXPECT_EQ(tree.EntryCount(), 1u);
  // 0x200 holds a value, so a path cannot go on below it. The two calls after this one fail for a
  // null value and for a path that names no entry.
  int32_t through_leaf[] = {0x100, 0x200, 0x1, -1};
  EXPECT_EQ(tree.SetValue(through_leaf, 5, 1, &w), TDFF_ERR_PARAM);
  EXPECT_EQ(tree.SetValue(path, 5, 1, nullptr), TDFF_ERR_PARAM);
  int32_t empty[] = {-1};
  EXPECT_EQ(tree.SetValue(empty, 5, 1, &w), TDFF_ERR_PARAM);
}

// Entry 5 is in both places and takes the loaded value without moving, 6 is missing from the image
// and survives, and 7 is new and goes to the end. The image is big-endian, so LoadImage's other
// byte order runs too.
TEST(TdffTreeBody, LoadMergesIntoExistingEntries) {
  TdffTreeBody tree;
  int32_t t5[] = {5, -1}, t6[] = {6, -1};
  uint32_t a = 1, b = 2;
  tree.SetValue(t5, TDFF_TYPE_32BIT_A, 1, &a);
  tree.SetValue(t6, TDFF_TYPE_32BIT_A, 1, &b);
  std::vector<uint8_t> image = TdffBuilder().U32(7, {70}).U32(5, {50}).Image(kTdffBigEndian);
  ASSERT_EQ(LoadImage(tree, image), TDFF_OK);
  EXPECT_EQ(Tags(tree), (std::vector<int32_t>{5, 6, 7}));
  EXPECT_EQ(Word(tree, {5}), 50u);
  EXPECT_EQ(Word(tree, {7}), 70u);
}

// A repeated tag in a file merges into the first entry when the value has
// the same shape; another element size or kind is refused.
TEST(TdffTreeBody, DuplicateTagsInAFile) {
  // The second value is written under tag 0x78 and renamed to 2 in the image.
  struct Case {
    const char* name;
    void (*second)(TdffBuilder&);
    int rc;
  } cases[] = {
      {"same size, other code", [](TdffBuilder& b) { b.U32(0x78, {9}, TDFF_TYPE_32BIT_B); }, TDFF_OK},
      {"same size, more items", [](TdffBuilder& b) { b.U32(0x78, {9, 10, 11}); }, TDFF_OK},
      {"other element size", [](TdffBuilder& b) { b.U64(0x78, {9}); }, TDFF_ERR_PARAM},
      {"bytes into 32-bit", [](TdffBuilder& b) { b.Bytes(0x78, {1, 2, 3, 4, 5, 6, 7}); }, TDFF_ERR_PARAM},
      {"group into leaf", [](TdffBuilder& b) { b.Group(0x78).U32(1, {1}).End(); }, TDFF_ERR_PARAM},
  };
  for (const Case& c : cases) {
    TdffBuilder b;
    b.U32(1, {1}).U32(2, {2});
    c.second(b);
    std::vector<uint8_t> image = b.Image();
    // Confirms that the count word is where the patch expects it. The third entry's tag then lies
    // at 28 + 4 + 2 * 16 = 64.
    ASSERT_EQ(GetLe32(image, 28), 3u) << c.name;
    PutLe32(image, 28 + 4 + 16 * 2, 2);
    TdffTreeBody tree;
    EXPECT_EQ(LoadImage(tree, image), c.rc) << c.name;
    EXPECT_EQ(tree.EntryCount(), 2u) << c.name;  // the first two stay loaded
    // A refused merge leaves the first value 2 in place; an accepted one replaces it, and for
    // three items the first of them, 9, is what Word returns.
    EXPECT_EQ(Word(tree, {2}), c.rc == TDFF_OK ? 9u : 2u) << c.name;
  }
}

// Byte 28 + 4 + 16 + 4 = 52 is the type word of the second entry. Loading ends there with an
// error, yet entry 1, read before it, stays in the tree and entry 3 is not added.
TEST(TdffTreeBody, LoadStopsAtATypeWithoutAClass) {
  TdffBuilder b;
  b.U32(1, {1}).U32(2, {2}).U32(3, {3});
  std::vector<uint8_t> image = b.Image();
  PutLe32(image, 28 + 4 + 16 + 4, 7);
  TdffTreeBody tree;
  EXPECT_EQ(LoadImage(tree, image), TDFF_ERR_ALLOC_MEM);
  EXPECT_EQ(Tags(tree), (std::vector<int32_t>{1}));
}

TEST(TdffTreeBody, SavedTextsAreMasked) {
  TdffTreeBody tree;
  int32_t p[] = {1, -1};
  ASSERT_EQ(tree.SetValue(p, TDFF_TYPE_TEXT, 5, "abcd"), TDFF_OK);
  // The fill of 0xEE shows which bytes the save leaves alone: byte 25, just past the text, must
  // still hold it.
  std::vector<uint8_t> out(40, 0xEE);
  TdffMemoryStream s;
  s.Attach(out.data(), 40);
  ASSERT_EQ(tree.Save(&s), TDFF_OK);
  // A 4-byte count, one 16-byte entry and five bytes of text make 25. Five bytes do not fit in the
  // entry, so its last word, at byte 16, holds the text's offset 20. The terminating zero is
  // written unmasked.
  EXPECT_EQ(s.Tell(), 25);
  EXPECT_EQ(GetLe32(out, 16), 20u);
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 20, out.begin() + 26),
            (std::vector<uint8_t>{'a' ^ kTdffTextMask, 'b' ^ kTdffTextMask, 'c' ^ kTdffTextMask,
                                  'd' ^ kTdffTextMask, 0, 0xEE}));
  // The tree keeps its text in clear.
  char back[5];
  int32_t type = 0;
  uint32_t count = 0;
  ASSERT_EQ(tree.GetValue(p, &type, &count, back, 5, nullptr), TDFF_OK);
  EXPECT_STREQ(back, "abcd");
}

TEST(TdffTreeBody, SortAndMove) {
  TdffTreeBody tree;
  uint32_t v = 0;
  for (int32_t tag : {3, -2, 1}) {
    int32_t p[] = {tag, -1};
    tree.SetValue(p, TDFF_TYPE_32BIT_A, 1, &v);
  }
  int32_t root[] = {-1};
  // Order 0 is ascending and 1 descending. Tags compare as signed numbers: -2 comes before 1,
  // where an unsigned comparison would put it last.
  ASSERT_EQ(tree.SortEntries(root, 0), TDFF_OK);
  EXPECT_EQ(Tags(tree), (std::vector<int32_t>{-2, 1, 3}));
  ASSERT_EQ(tree.SortEntries(root, 1), TDFF_OK);
  EXPECT_EQ(Tags(tree), (std::vector<int32_t>{3, 1, -2}));

  // The target is the index the entry has after the move: 3 goes from index 0 to 2 and the others
  // close up. A target past the end and a source out of range give different error codes.
  ASSERT_EQ(tree.MoveEntry(root, 0, 2), TDFF_OK);
  EXPECT_EQ(Tags(tree), (std::vector<int32_t>{1, -2, 3}));
  ASSERT_EQ(tree.MoveEntry(root, 2, 0), TDFF_OK);
  EXPECT_EQ(Tags(tree), (std::vector<int32_t>{3, 1, -2}));
  EXPECT_EQ(tree.MoveEntry(root, 0, 3), TDFF_ERR_PARAM);
  EXPECT_EQ(tree.MoveEntry(root, 3, 0), TDFF_ERR_UNKNOWN);
  EXPECT_EQ(tree.MoveEntry(root, -1, 0), TDFF_ERR_UNKNOWN);
  EXPECT_EQ(tree.MoveEntry(nullptr, 0, 0), TDFF_ERR_PARAM);

  // Sorting one group leaves the groups below it alone; the save writes the
  // new order.
  TdffBuilder b;
  b.Group(9).U32(2, {0}).U32(1, {0}).Group(0).U32(8, {0}).U32(7, {0}).End().End();
  TdffTreeBody& t = tree;
  // Loading merges into what is there, so the entries of the first half have to go first.
  t.Clear();
  std::vector<uint8_t> image = b.Image();
  ASSERT_EQ(LoadImage(t, image), TDFF_OK);
  int32_t group[] = {9, -1};
  ASSERT_EQ(t.SortEntries(group, 0), TDFF_OK);
  // A group handle is the address of the group's own tree body, which is why it can be cast back
  // to list the children.
  TdffGroupHandle h = 0;
  ASSERT_EQ(t.LocateGroup(group, &h), TDFF_OK);
  EXPECT_EQ(Tags(*reinterpret_cast<TdffTreeBody*>(h)), (std::vector<int32_t>{0, 1, 2}));
  int32_t inner[] = {9, 0, -1};
  ASSERT_EQ(t.LocateGroup(inner, &h), TDFF_OK);
  EXPECT_EQ(Tags(*reinterpret_cast<TdffTreeBody*>(h)), (std::vector<int32_t>{8, 7}));
}

TEST(TdffTreeBody, QueriesByGroupPathAndHandle) {
  TdffBuilder b;
  b.Group(1).U32(2, {20}).U16(3, {1, 2, 3}).End().U32(4, {40});
  std::vector<uint8_t> image = b.Image();
  TdffTreeBody tree;
  ASSERT_EQ(LoadImage(tree, image), TDFF_OK);

  int32_t root[] = {-1}, group[] = {1, -1}, leaf[] = {4, -1};
  int32_t tag = 0, type = 0;
  uint32_t count = 0;
  ASSERT_EQ(tree.GetEntryInfo(group, 1, &tag, &type, &count, nullptr), TDFF_OK);
  EXPECT_EQ(tag, 3);
  EXPECT_EQ(count, 3u);
  // A path to a leaf cannot be listed. Among bad indices, one equal to the count and a negative
  // one answer with different codes; callers that list until an error see TDFF_ERR_NOTSUPPORT at
  // the end.
  EXPECT_EQ(tree.GetEntryInfo(leaf, 0, &tag, &type, &count, nullptr), TDFF_ERR_PARAM);
  EXPECT_EQ(tree.GetEntryInfo(root, 2, &tag, &type, &count, nullptr), TDFF_ERR_NOTSUPPORT);
  EXPECT_EQ(tree.GetEntryInfo(root, -1, &tag, &type, &count, nullptr), TDFF_ERR_UNKNOWN);
  ASSERT_EQ(tree.GetEntryInfo(root, 0, &tag, nullptr, &count, nullptr), TDFF_OK);
  // The count word takes 4 bytes, the two entries 32, and the three 16-bit items 6 more because
  // they do not fit inside their entry.
  EXPECT_EQ(count, 4u + 2 * 16 + 6);  // a group's count is its stored size

  TdffGroupHandle h = 0;
  EXPECT_EQ(tree.LocateGroup(leaf, &h), TDFF_ERR_PARAM);
  EXPECT_EQ(tree.LocateGroup(root, &h), TDFF_ERR_PARAM);
  ASSERT_EQ(tree.LocateGroup(group, &h), TDFF_OK);
  uint32_t n = 0;
  // With a handle, paths start at that group, so the empty path means the group itself. Tag 2 is
  // likewise found through the handle and not from the root.
  ASSERT_EQ(tree.GetEntryCount(root, &n, &h), TDFF_OK);
  EXPECT_EQ(n, 2u);
  int32_t two[] = {2, -1};
  uint32_t v = 0;
  ASSERT_EQ(tree.GetValue(two, &type, &count, &v, 1, &h), TDFF_OK);
  EXPECT_EQ(v, 20u);
  TdffEntry* e = nullptr;
  EXPECT_EQ(tree.FindEntry(root, &e, nullptr), TDFF_ERR_PARAM);
  EXPECT_EQ(tree.FindEntry(two, &e, nullptr), TDFF_ERR_NOTSUPPORT);
  ASSERT_EQ(tree.FindEntry(two, &e, &h), TDFF_OK);
  EXPECT_EQ(e->GetTag(), 2);
  // Without a buffer a present value answers with its size.
  type = count = 0;
  // The count was zeroed just before, so the 1 below comes from this call: the size is filled in
  // although the call returns an error code.
  EXPECT_EQ(tree.GetValue(two, &type, &count, nullptr, 0, &h), TDFF_ERR_INSUFFICENT_BUFFER);
  EXPECT_EQ(count, 1u);
}

TEST(TdffTreeBody, RemoveAndPut) {
  TdffBuilder src;
  src.Group(1).Text(2, "copied deeply").Group(3).U32(4, {44}).End().End().U32(5, {55});
  std::vector<uint8_t> image = src.Image();
  TdffTreeBody a;
  ASSERT_EQ(LoadImage(a, image), TDFF_OK);
  TdffEntry* group = nullptr;
  int32_t g[] = {1, -1};
  ASSERT_EQ(a.FindEntry(g, &group, nullptr), TDFF_OK);

  TdffTreeBody b;
  int32_t into[] = {0x10, 0x11, -1};
  // The path names the groups to put into, which are created here, and the entry keeps its own tag
  // below them. Group 1 therefore ends up at 0x10, 0x11, 1.
  ASSERT_EQ(b.PutEntry(into, group), TDFF_OK);
  EXPECT_EQ(Word(b, {0x10, 0x11, 1, 3, 4}), 44u);
  // The copy is independent of its source.
  int32_t rm[] = {1, 3, -1};
  // Removing group 3 takes its child 4 with it, so the later path through 3 finds nothing.
  ASSERT_EQ(a.RemoveEntry(rm), TDFF_OK);
  EXPECT_EQ(Word(b, {0x10, 0x11, 1, 3, 4}), 44u);
  int32_t rm_again[] = {1, 3, 4, -1};
  EXPECT_EQ(a.RemoveEntry(rm_again), TDFF_ERR_NOTSUPPORT);

  // Putting onto an entry of the same tag replaces its value in place.
  TdffEntry* five = nullptr;
  int32_t p5[] = {5, -1};
  ASSERT_EQ(a.FindEntry(p5, &five, nullptr), TDFF_OK);
  uint32_t other = 66;
  int32_t root[] = {-1};
  b.SetValue(p5, TDFF_TYPE_32BIT_B, 1, &other);
  ASSERT_EQ(b.PutEntry(root, five), TDFF_OK);
  EXPECT_EQ(Word(b, {5}), 55u);
  TdffEntry* replaced = nullptr;
  b.FindEntry(p5, &replaced, nullptr);
  EXPECT_EQ(replaced->GetType(), TDFF_TYPE_32BIT_B);  // keeps its class

  // A value of another shape does not fit the entry it would replace.
  int32_t text_path[] = {1, 2, -1};
  TdffEntry* text = nullptr;
  ASSERT_EQ(a.FindEntry(text_path, &text, nullptr), TDFF_OK);
  TdffTreeBody c;
  int32_t t2[] = {2, -1};
  uint32_t wide = 1;
  c.SetValue(t2, TDFF_TYPE_32BIT_A, 1, &wide);
  EXPECT_EQ(c.PutEntry(root, text), TDFF_ERR_PARAM);
  EXPECT_EQ(Word(c, {2}), 1u);
  // The target path must name a group. Tag 2 is a leaf in this tree, so nothing can be put below
  // it.
  int32_t through_leaf[] = {2, -1};
  EXPECT_EQ(c.PutEntry(through_leaf, text), TDFF_ERR_PARAM);
  EXPECT_EQ(c.PutEntry(root, nullptr), TDFF_ERR_PARAM);
}
