// The CTAB interface: creation, properties, execution, and the callback
// pass it runs.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/ctab_builder.h"
#include "tone/ctab/byte_buffer.h"
#include "tone/ctab/color_table_file.h"
#include "tone/ctab/ctab.h"
#include "tone/ctab/packed_table.h"

namespace {

using Bytes = std::vector<uint8_t>;
using kolo_test::CtabFileBuilder;
using kolo_test::LutBody;
using kolo_test::UniformLut;

// With c as the channel index this adds 50 per channel and weights the axes 1, 2, 3 and so on,
// wrapped to a byte, so that exchanged axes or channels change the values.
uint16_t Mix(const std::vector<int>& l, int c) {
  int v = c * 50;
  for (size_t i = 0; i < l.size(); ++i) v += l[i] * static_cast<int>(i + 1);
  return static_cast<uint16_t>(v & 255);
}

// Each axis has 3 points, so 3 axes give 27 nodes and 4 give 81, each with one value per channel.
// An empty channel list makes a table that creation refuses.
Bytes Table(int axes = 3, std::vector<uint8_t> channels = {1, 2, 3}, bool wide = false) {
  const kolo_test::LutRecipe lut = UniformLut(axes, 3, channels, Mix, wide);
  return CtabFileBuilder().Tag(wide ? "wlut" : "clut", LutBody(lut)).Tag("rstp", {1}).Image();
}

// Owns one interface object for the length of a test. The status is kept for the test to check,
// since a fatal assertion cannot be used in a constructor. After a refused creation the pointer is
// null, which CTAB_Destroy accepts.
struct Object {
  explicit Object(const Bytes& table, void* owner = nullptr) {
    status = CTAB_Create(&object, static_cast<int32_t>(table.size()), table.data(), owner);
  }
  ~Object() { CTAB_Destroy(&object); }
  int32_t status;
  CColorTableObject* object = nullptr;
};

// Reads in two calls: a null buffer asks for the length, then the buffer of that length is filled.
// If the first call fails, its status is returned and the output keeps its old contents.
int32_t Get(CColorTableObject* object, int32_t property, Bytes* out) {
  int32_t length = 0;
  const int32_t sized = CTAB_GetProperty(object, property, &length, nullptr);
  if (sized != CTAB_OK) return sized;
  out->assign(static_cast<size_t>(length), 0);
  return CTAB_GetProperty(object, property, &length, out->data());
}

// The callback itself travels as the data pointer, not the address of a variable holding it. A
// null callback thus becomes null data, which removes the one set for the channel. The length can
// be overridden to test its check.
int32_t SetCallback(CColorTableObject* object, int32_t channel, CTAB_CHANNEL_CALLBACK callback,
                    int32_t length = sizeof(CTAB_CHANNEL_CALLBACK)) {
  const uint8_t* data = nullptr;
  // The bits are copied because a function pointer does not convert to an object pointer without a
  // cast that the language supports only conditionally.
  std::memcpy(&data, &callback, sizeof data);
  return CTAB_SetProperty(object, CTAB_PROP_CHANNEL_CALLBACK, channel, length, data);
}

// The LUT of a result, packed or not.
std::vector<int32_t> ResultLut(CColorTableObject* object) {
  Bytes result;
  EXPECT_EQ(Get(object, CTAB_PROP_RESULT, &result), CTAB_OK);
  CByteBuffer plain;
  EXPECT_EQ(UnpackTable(result.data(), static_cast<uint32_t>(result.size()), plain), 0);
  CColorTableFile file;
  EXPECT_TRUE(file.Parse(static_cast<int32_t>(plain.Length()), plain.Data()));
  const int32_t* lut = file.GetLutInts();
  // An empty list makes the caller's size check fail instead of reading through null.
  if (!lut) return {};
  int32_t nodes = 1;
  for (int a = 0; a < file.GetInputCount(); ++a) nodes *= file.GetGridPointCount(a);
  // The ints belong to the local file object, so they are copied before it goes away. For 27 nodes
  // of 3 channels that is 81 values.
  return std::vector<int32_t>(lut, lut + nodes * file.GetOutputCount());
}

// Takes a plain table that offers its LUT as ints, such as one with three axes; it neither unpacks
// nor handles a null LUT.
std::vector<int32_t> LutOf(const Bytes& table) {
  CColorTableFile file;
  EXPECT_TRUE(file.Parse(static_cast<int32_t>(table.size()), table.data()));
  const int32_t* lut = file.GetLutInts();
  int32_t n = 1;
  for (int a = 0; a < file.GetInputCount(); ++a) n *= file.GetGridPointCount(a);
  return std::vector<int32_t>(lut, lut + n * file.GetOutputCount());
}

// Callbacks, with what they saw.
struct Seen {
  // One entry per successful call, not per node; with a callback on a single channel the two
  // agree.
  std::vector<std::vector<int32_t>> nodes;
  // The number of calls that succeed before one fails; -1 matches no count, so nothing fails.
  int32_t fail_at = -1;
};

// Answers with the inverse of the second channel, whichever channel it is set for, so the table
// needs at least two channels. The owner may be null; then nothing is recorded.
int32_t Invert(uint8_t, uint8_t count, const uint8_t*, const int32_t* values, int32_t* answer, void* owner) {
  auto* seen = static_cast<Seen*>(owner);
  if (seen) seen->nodes.emplace_back(values, values + count);
  *answer = 255 - values[1];
  return 0;
}

// Sums the node's values as they are when called.
int32_t Sum(uint8_t, uint8_t count, const uint8_t*, const int32_t* values, int32_t* answer, void*) {
  // The sum is not limited here; the tests expect the pass to clamp it to 255.
  int32_t s = 0;
  for (int i = 0; i < count; ++i) s += values[i];
  *answer = s;
  return 0;
}

int32_t FailAt(uint8_t, uint8_t, const uint8_t*, const int32_t*, int32_t* answer, void* owner) {
  auto* seen = static_cast<Seen*>(owner);
  *answer = 0;
  // A nonzero return reports failure. Otherwise an empty entry is added just to count the call, so
  // with fail_at 13 thirteen calls succeed and the fourteenth fails.
  return static_cast<int32_t>(seen->nodes.size()) == seen->fail_at ? 1 : (seen->nodes.emplace_back(), 0);
}

}  // namespace

// An object hands back its table in the form it was given, so a packed one stays packed. Before
// any execution there is no result, and without a profile set there is none to read.
TEST(CtabInterface, CreatesFromPlainOrPackedTables) {
  const Bytes table = Table();
  CByteBuffer packed;
  ASSERT_EQ(PackTable(table.data(), static_cast<uint32_t>(table.size()), packed), 0);
  const Bytes packed_bytes(packed.Data(), packed.Data() + packed.Length());
  // Without this difference the loop below would test the same form twice.
  ASSERT_NE(packed_bytes, table);
  for (const Bytes& form : {table, packed_bytes}) {
    Object o(form);
    ASSERT_EQ(o.status, CTAB_OK);
    Bytes stored;
    ASSERT_EQ(Get(o.object, CTAB_PROP_TABLE, &stored), CTAB_OK);
    EXPECT_EQ(stored, form);
    EXPECT_EQ(Get(o.object, CTAB_PROP_RESULT, &stored), CTAB_ERR_MISSING);
    EXPECT_EQ(Get(o.object, CTAB_PROP_PROFILE, &stored), CTAB_ERR_MISSING);
  }

  struct Case {
    const char* what;
    Bytes table;
  } refused[] = {
      {"not a table", Bytes(40, 7)},
      {"a broken packed block", Bytes(packed_bytes.begin(), packed_bytes.begin() + 20)},
      {"no channels", Table(3, {})},
  };
  for (const Case& c : refused) {
    Object o(c.table);
    EXPECT_EQ(o.status, CTAB_ERR_TABLE) << c.what;
    EXPECT_EQ(o.object, nullptr) << c.what;
  }
  EXPECT_EQ(CTAB_Create(nullptr, 4, table.data(), nullptr), CTAB_ERR_NULL);
  // Destroying a null object is fine, but the address of the pointer itself must not be null.
  CColorTableObject* none = nullptr;
  EXPECT_EQ(CTAB_Create(&none, 0, table.data(), nullptr), CTAB_ERR_TABLE);
  EXPECT_EQ(CTAB_Destroy(&none), CTAB_OK);
  EXPECT_EQ(CTAB_Destroy(nullptr), CTAB_ERR_NULL);
}

// By default the result is packed and unpacks to the input byte for byte. With packing switched
// off, a second execution on the same object replaces it with the plain bytes.
TEST(CtabInterface, ExecutesToAPackedCopy) {
  const Bytes table = kolo_test::SampleRgbToCmykTable(9);
  Object o(table);
  ASSERT_EQ(CTAB_Execute(o.object, 0), CTAB_OK);
  Bytes result;
  ASSERT_EQ(Get(o.object, CTAB_PROP_RESULT, &result), CTAB_OK);
  EXPECT_EQ(result[7], 0xBA);
  CByteBuffer plain;
  ASSERT_EQ(UnpackTable(result.data(), static_cast<uint32_t>(result.size()), plain), 0);
  EXPECT_EQ(Bytes(plain.Data(), plain.Data() + plain.Length()), table);

  uint8_t one = 1;
  ASSERT_EQ(CTAB_SetProperty(o.object, CTAB_PROP_NO_PACK, 0, 1, &one), CTAB_OK);
  ASSERT_EQ(CTAB_Execute(o.object, 0), CTAB_OK);
  ASSERT_EQ(Get(o.object, CTAB_PROP_RESULT, &result), CTAB_OK);
  EXPECT_EQ(result, table);

  EXPECT_EQ(CTAB_Execute(o.object, 4), CTAB_ERR_PROPERTY);
  EXPECT_EQ(CTAB_Execute(nullptr, 0), CTAB_ERR_NULL);
}

// The rows are calls on one shared object, and a braced list is evaluated in order, so each row
// sees what the earlier ones left: "no-pack reads 1" depends on the row before it. Moving a row
// can change the expected status of others.
TEST(CtabInterface, PropertyRules) {
  Object o(Table());
  ASSERT_EQ(o.status, CTAB_OK);
  const uint8_t two = 2;
  const uint8_t one = 1;
  int32_t length = 0;
  Bytes byte;
  struct Case {
    const char* what;
    int32_t status;
    int32_t expected;
  } cases[] = {
      {"no-pack 2", CTAB_SetProperty(o.object, CTAB_PROP_NO_PACK, 0, 1, &two), CTAB_ERR_NO_PACK},
      {"no-pack of 2 bytes", CTAB_SetProperty(o.object, CTAB_PROP_NO_PACK, 0, 2, &one), CTAB_ERR_LENGTH},
      {"no-pack 1", CTAB_SetProperty(o.object, CTAB_PROP_NO_PACK, 0, 1, &one), CTAB_OK},
      {"no-pack reads 1", Get(o.object, CTAB_PROP_NO_PACK, &byte) == CTAB_OK && byte == Bytes{1} ? 0 : 1, 0},
      {"no-pack null", CTAB_SetProperty(o.object, CTAB_PROP_NO_PACK, 0, 1, nullptr), CTAB_OK},
      {"no-pack reads 0", Get(o.object, CTAB_PROP_NO_PACK, &byte) == CTAB_OK && byte == Bytes{0} ? 0 : 1, 0},
      {"callback of 4 bytes", SetCallback(o.object, 1, Sum, 4), CTAB_ERR_LENGTH},
      {"callback of another channel", SetCallback(o.object, 9, Sum), CTAB_ERR_CHANNEL},
      {"callback", SetCallback(o.object, 2, Sum), CTAB_OK},
      {"callback removed", SetCallback(o.object, 2, nullptr), CTAB_OK},
      {"reading a callback", CTAB_GetProperty(o.object, CTAB_PROP_CHANNEL_CALLBACK, &length, nullptr), CTAB_ERR_PROPERTY},
      {"writing the result", CTAB_SetProperty(o.object, CTAB_PROP_RESULT, 0, 1, &one), CTAB_ERR_PROPERTY},
      {"unknown property", CTAB_SetProperty(o.object, 0x1000005, 0, 1, &one), CTAB_ERR_PROPERTY},
      {"empty profile", CTAB_SetProperty(o.object, CTAB_PROP_PROFILE, 0, 0, &one), CTAB_ERR_LENGTH},
      {"profile", CTAB_SetProperty(o.object, CTAB_PROP_PROFILE, 0, 1, &one), CTAB_OK},
      {"profile cleared", CTAB_SetProperty(o.object, CTAB_PROP_PROFILE, 0, 0, nullptr), CTAB_OK},
      {"no profile left", CTAB_GetProperty(o.object, CTAB_PROP_PROFILE, &length, nullptr), CTAB_ERR_MISSING},
      {"empty table", CTAB_SetProperty(o.object, CTAB_PROP_TABLE, 0, 0, &one), CTAB_ERR_LENGTH},
      {"null length", CTAB_GetProperty(o.object, CTAB_PROP_TABLE, nullptr, nullptr), CTAB_ERR_NULL},
      {"null object", CTAB_SetProperty(nullptr, CTAB_PROP_NO_PACK, 0, 1, &one), CTAB_ERR_NULL},
  };
  for (const Case& c : cases) EXPECT_EQ(c.status, c.expected) << c.what;

  // A buffer shorter than the stored table is refused by its stated length.
  length = 3;
  uint8_t small[3];
  EXPECT_EQ(CTAB_GetProperty(o.object, CTAB_PROP_TABLE, &length, small), CTAB_ERR_LENGTH);
}

TEST(CtabInterface, ReplacesOnlyTablesOfTheSameGeometry) {
  const Bytes table = Table();
  Object o(table);
  Bytes same = table;
  same[same.size() - 12] ^= 1;  // another LUT value
  // The same channels in another order: the size is that of the table, so only comparing the
  // channel ids in sequence can tell the two apart.
  const Bytes swapped = Table(3, {2, 1, 3});
  for (const Bytes& other : {swapped, Table(3, {1, 2}), Table(4)}) {
    EXPECT_EQ(CTAB_SetProperty(o.object, CTAB_PROP_TABLE, 0, static_cast<int32_t>(other.size()), other.data()),
              CTAB_ERR_TABLE);
    Bytes stored;
    ASSERT_EQ(Get(o.object, CTAB_PROP_TABLE, &stored), CTAB_OK);
    // A refused replacement must leave the stored table as it was.
    EXPECT_EQ(stored, table);
  }
  EXPECT_EQ(CTAB_SetProperty(o.object, CTAB_PROP_TABLE, 0, static_cast<int32_t>(same.size()), same.data()), CTAB_OK);
  Bytes stored;
  ASSERT_EQ(Get(o.object, CTAB_PROP_TABLE, &stored), CTAB_OK);
  EXPECT_EQ(stored, same);
}

// Tables of 2 and 5 axes can be created and stored; they are refused only at execution.
TEST(CtabInterface, ExecutesOnlyThreeOrFourAxes) {
  for (int axes : {2, 5}) {
    Object o(Table(axes));
    ASSERT_EQ(o.status, CTAB_OK) << axes;
    EXPECT_EQ(CTAB_Execute(o.object, 0), CTAB_ERR_TABLE) << axes;
  }
  Object four(Table(4));
  EXPECT_EQ(CTAB_Execute(four.object, 0), CTAB_OK);
}

// Here a failed execution still stores a result, unlike a failed callback pass, so an error status
// alone does not mean that the result is unchanged.
TEST(CtabInterface, SixteenBitTablesExecuteOnlyUnpacked) {
  const Bytes table = Table(3, {1, 2, 3}, true);
  Object o(table);
  ASSERT_EQ(o.status, CTAB_OK);
  // Packing cannot reorder a 16-bit table: the unpacked serialisation stays.
  EXPECT_EQ(CTAB_Execute(o.object, 0), CTAB_ERR_TABLE);
  Bytes result;
  ASSERT_EQ(Get(o.object, CTAB_PROP_RESULT, &result), CTAB_OK);
  EXPECT_EQ(result, table);
  const uint8_t one = 1;
  ASSERT_EQ(CTAB_SetProperty(o.object, CTAB_PROP_NO_PACK, 0, 1, &one), CTAB_OK);
  EXPECT_EQ(CTAB_Execute(o.object, 0), CTAB_OK);
}

// LUT values lie node by node, so channel c of a node is at node * 3 + c. With one callback there
// is one call per node, 27 in all, and it receives all three values of the node though only its
// own channel is replaced.
TEST(CtabCallbackPass, CallsInNodeAndChannelOrder) {
  const Bytes table = Table();
  const std::vector<int32_t> before = LutOf(table);
  Seen seen;
  // The owner given at creation is what each callback receives; it is declared first so that it
  // outlives the object.
  Object o(table, &seen);
  ASSERT_EQ(SetCallback(o.object, 3, Invert), CTAB_OK);
  ASSERT_EQ(CTAB_Execute(o.object, CTAB_EXEC_CALLBACKS), CTAB_OK);
  const std::vector<int32_t> after = ResultLut(o.object);
  ASSERT_EQ(after.size(), before.size());
  ASSERT_EQ(seen.nodes.size(), 27u);
  for (size_t node = 0; node < 27; ++node) {
    EXPECT_EQ(seen.nodes[node], std::vector<int32_t>(before.begin() + node * 3, before.begin() + node * 3 + 3));
    EXPECT_EQ(after[node * 3], before[node * 3]);
    EXPECT_EQ(after[node * 3 + 1], before[node * 3 + 1]);
    EXPECT_EQ(after[node * 3 + 2], 255 - before[node * 3 + 1]);
  }

  // Two channels: the later one sees the earlier one's new value.
  ASSERT_EQ(SetCallback(o.object, 1, Sum), CTAB_OK);
  ASSERT_EQ(SetCallback(o.object, 2, Sum), CTAB_OK);
  ASSERT_EQ(SetCallback(o.object, 3, nullptr), CTAB_OK);
  // The pass starts again from the stored table, not from the previous result, which is why the
  // expectations below are built from the values before the first pass.
  ASSERT_EQ(CTAB_Execute(o.object, CTAB_EXEC_CALLBACKS), CTAB_OK);
  const std::vector<int32_t> summed = ResultLut(o.object);
  for (size_t node = 0; node < 27; ++node) {
    // For a node of 10, 20 and 30 the first channel becomes 60, and the second, seeing that 60,
    // becomes 60 + 20 + 30 = 110. Sums above 255 are stored as 255.
    const int32_t first = std::min(255, before[node * 3] + before[node * 3 + 1] + before[node * 3 + 2]);
    EXPECT_EQ(summed[node * 3], first);
    EXPECT_EQ(summed[node * 3 + 1], std::min(255, first + before[node * 3 + 1] + before[node * 3 + 2]));
  }
}

// A pass without callbacks, or with one that fails, returns the same status and leaves the last
// good result in place. Failing at 0 stops on the first call; failing at 13 stops midway, when
// thirteen answers have already been given.
TEST(CtabCallbackPass, FailuresLeaveTheResult) {
  const Bytes table = Table();
  Seen seen;
  Object o(table, &seen);
  EXPECT_EQ(CTAB_Execute(o.object, CTAB_EXEC_CALLBACKS), CTAB_ERR_MISSING);  // no callback
  ASSERT_EQ(CTAB_Execute(o.object, 0), CTAB_OK);
  Bytes first;
  ASSERT_EQ(Get(o.object, CTAB_PROP_RESULT, &first), CTAB_OK);

  for (int32_t fail_at : {0, 13}) {
    // Resets the count in place, so the owner pointer held by the object stays valid.
    seen = Seen{};
    seen.fail_at = fail_at;
    ASSERT_EQ(SetCallback(o.object, 2, FailAt), CTAB_OK);
    EXPECT_EQ(CTAB_Execute(o.object, CTAB_EXEC_CALLBACKS), CTAB_ERR_MISSING) << fail_at;
    Bytes result;
    ASSERT_EQ(Get(o.object, CTAB_PROP_RESULT, &result), CTAB_OK);
    EXPECT_EQ(result, first) << fail_at;
  }
}
