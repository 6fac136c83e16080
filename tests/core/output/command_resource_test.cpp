/*
 * Builds small command resource files with comres::Builder, loads them through CommandResource and
 * compares the bytes that Emit sends to a PrintDataWriter with expected lists. The fixture fills a
 * parameter store with known values, and its Load hands that store to the resource, so elements
 * that name a parameter render from it. Record sits at the end of the path as the writer's spool
 * procedure and keeps one entry per call, which lets the tests see that a sequence gives one write
 * or none. Further cases feed damaged files and check that loading refuses them and leaves no
 * groups.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "core/output/command_resource.h"
#include "core/output/print_data_writer.h"
#include "core/params/param_store.h"
#include "tests/support/temp_dir.h"
#include "tools/writers/comres_builder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The shared temporary folder, seen as a path.
struct TempDir {
  // dir must stay declared before path: members are initialised in declaration order, and path
  // reads dir.Path().
  kolo_test::TempDir dir;
  fs::path path{dir.Path()};
};

// Every write the writer makes, one entry per call.
struct Writes {
  std::vector<Bytes> calls;
  // Index of the call to refuse, compared with the number of calls kept so far; -1 never matches,
  // so nothing fails.
  int32_t fail_call = -1;
};

// Returns 1 for success and 0 for failure. A refused call is not stored, so the size does not
// grow; fail_call is cleared for that reason, or every later call would be refused as well.
int32_t Record(void* user, const unsigned char* data, int32_t size) {
  Writes* w = static_cast<Writes*>(user);
  if (static_cast<int32_t>(w->calls.size()) == w->fail_call) {
    w->fail_call = -1;
    return 0;
  }
  w->calls.emplace_back(data, data + size);
  return 1;
}

// Parameter ids of the fixtures.
constexpr int32_t kResX = 0x302;    // 720
constexpr int32_t kResY = 0x303;    // 360
constexpr int32_t kText = 0x105;    // text
constexpr int32_t kBlob = 0x90A;    // byte array
constexpr int32_t kPair = 0x91D;    // {1234, 1}
constexpr int32_t kEmpty = 0x91E;   // integer array without values
constexpr int32_t kFlag = 0x120;    // BOOL 1
constexpr int32_t kUnknown = 0x91F; // never declared

class CommandResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(store_.SetupParamIDTable(), KOLO_OK);
    Declare(kResX, kParamTypeSint32);
    Declare(kResY, kParamTypeSint32);
    Declare(kText, kParamTypeText);
    Declare(kBlob, kParamTypeByteArray);
    Declare(kPair, kParamTypeSint32Array);
    // Declared but given no value, unlike kUnknown, which is not declared at all. The
    // optional-element cases expect different results for the two.
    Declare(kEmpty, kParamTypeSint32Array);
    Declare(kFlag, kParamTypeBool);
    SetInts(kResX, {720});
    SetInts(kResY, {360});
    SetText("AB");
    const uint8_t blob[] = {9, 8, 7};
    ASSERT_EQ(store_.SetValue(kBlob, blob, 3, 0), KOLO_OK);
    SetInts(kPair, {1234, 1});
    SetInts(kFlag, {1});
  }

  // A failed ASSERT returns from this helper only; its caller runs on with the next statement.
  void Declare(int32_t id, PARAM_TYPE type) {
    ASSERT_EQ(store_.RegisterEntry(id, -1, type, kParamAccessReadWrite, nullptr), KOLO_OK);
    ASSERT_EQ(store_.SetCountChecks(id, 0, nullptr, 0, 1), KOLO_OK);
  }
  void SetInts(int32_t id, const std::vector<int32_t>& v) {
    ASSERT_EQ(store_.SetValue(id, v.data(), static_cast<int32_t>(v.size()), 0), KOLO_OK);
  }
  void SetText(const std::string& text) {
    // The size passed counts the terminating zero, 3 for "AB", yet the cases below expect the zero
    // not to be rendered.
    ASSERT_EQ(store_.SetValue(kText, text.c_str(), static_cast<int32_t>(text.size() + 1), 0), KOLO_OK);
  }

  std::string Path(const std::string& name) { return (dir_.path / name).string(); }

  // Every call writes to the same path and loads into the same resource_, so the tests that loop
  // over cases also depend on a load replacing the groups of the one before.
  int32_t Load(const comres::Builder& b) {
    std::string path = Path("c.bin");
    EXPECT_TRUE(b.Write(path));
    return resource_.Load(path.c_str(), &store_, ParamGetValueFunc);
  }

  // Loads the builder's file and emits one group.
  std::vector<Bytes> Emit(const comres::Builder& b, int32_t id, KOLO_RESULT expected = KOLO_OK) {
    EXPECT_EQ(Load(b), 1);
    return EmitLoaded(id, expected);
  }
  // Emits from whatever is loaded already, which lets a test change the store between two
  // emissions. The writer only gets the address of writes, so writes has to live at least as long
  // as the writer.
  std::vector<Bytes> EmitLoaded(int32_t id, KOLO_RESULT expected = KOLO_OK) {
    Writes writes;
    PrintDataWriter writer(KOLO_SPOOL_PLAIN, reinterpret_cast<void*>(Record), &writes);
    EXPECT_EQ(resource_.Emit(id, &writer), expected);
    return writes.calls;
  }

  TempDir dir_;
  CParamStore store_;
  CommandResource resource_;
};

// One sequence and what it renders ({} when it is dropped).
struct SequenceCase {
  const char* name;
  std::function<void(comres::Builder&)> build;
  Bytes expected;
};

// Each case fills one sequence, and a sequence is written whole or not at all: when one element
// cannot render, the literals beside it are lost too. Element indexes in Length and Checksum count
// from 0 and include both ends, and a range that runs past the last element is clipped to the
// elements there are.
std::vector<SequenceCase> ElementCases() {
  // Numbers go out low byte first: 720 is 0x2D0, so one byte gives D0 and two give D0 02. Formats
  // 0 and 1 take one byte, 2 and 3 two, 4 and 5 four, 6 copies bytes and 7 renders nothing. A
  // checksum adds byte values: 0x80 + 0x90 = 0x110, written as 10 01 in two bytes or cut to 10 in
  // one. A checksum's own bytes count for a later one: D0 + 02 + D2 = 0x1A4, cut to A4.
  return {
      {"literal with a number format is copied", [](comres::Builder& b) { b.Literal("AB", 4); }, {'A', 'B'}},
      {"parameter in 1 byte", [](comres::Builder& b) { b.Param(kResX, 0); }, {0xD0}},
      {"parameter in 1 byte, format 1", [](comres::Builder& b) { b.Param(kResX, 1); }, {0xD0}},
      {"parameter in 2 bytes", [](comres::Builder& b) { b.Param(kResX, 2); }, {0xD0, 0x02}},
      {"parameter in 2 bytes, format 3", [](comres::Builder& b) { b.Param(kResY, 3); }, {0x68, 0x01}},
      {"parameter in 4 bytes", [](comres::Builder& b) { b.Param(kResX, 4); }, {0xD0, 0x02, 0, 0}},
      {"parameter in 4 bytes, format 5", [](comres::Builder& b) { b.Param(kPair, 5); }, {0xD2, 0x04, 0, 0}},
      {"boolean parameter", [](comres::Builder& b) { b.Param(kFlag, 0); }, {1}},
      {"byte array as a number is 0", [](comres::Builder& b) { b.Param(kBlob, 4); }, {0, 0, 0, 0}},
      {"text as a number is 0", [](comres::Builder& b) { b.Param(kText, 2); }, {0, 0}},
      {"byte array as bytes", [](comres::Builder& b) { b.Param(kBlob, 6); }, {9, 8, 7}},
      {"integer array as bytes", [](comres::Builder& b) { b.Param(kPair, 6); }, {0xD2, 0x04, 0, 0, 1, 0, 0, 0}},
      {"text padded to its field", [](comres::Builder& b) { b.Param(kText, 6, 5, 1, 0x20); },
       {'A', 'B', ' ', ' ', ' '}},
      {"text without a field", [](comres::Builder& b) { b.Param(kText, 6, 0, 1, 0x20); }, {'A', 'B'}},
      {"short text without the absent flag keeps its length", [](comres::Builder& b) { b.Param(kText, 6, 5); },
       {'A', 'B'}},
      {"bytes longer than the field are cut", [](comres::Builder& b) { b.Param(kBlob, 6, 2); }, {9, 8}},
      {"parameter of another format renders nothing", [](comres::Builder& b) { b.Param(kResX, 7); }, {}},
      {"repeat", [](comres::Builder& b) { b.Repeat({1, 2}, 3); }, {1, 2, 1, 2, 1, 2}},
      {"length of the values after a command",
       [](comres::Builder& b) {
         // The length is element 1 and covers elements 2 and 3, two parameters of two bytes each,
         // so it writes 4 in its own two bytes: 04 00.
         b.Literal(Bytes{0x1B, '(', 'D'}).Length(2, 3, 2).Param(kResX, 2).Param(kResY, 2);
       },
       {0x1B, '(', 'D', 4, 0, 0xD0, 0x02, 0x68, 0x01}},
      {"length skips itself", [](comres::Builder& b) { b.Literal("xy").Length(0, 5, 4); }, {'x', 'y', 2, 0, 0, 0}},
      {"length over 1..3 of two elements sums element 1",
       [](comres::Builder& b) { b.Length(1, 3, 0).Literal("xyz"); },
       {3, 'x', 'y', 'z'}},
      {"length of a computed element is its width",
       [](comres::Builder& b) { b.Length(1, 2, 0).Checksum(2, 2, 4).Literal(Bytes{5}); },
       {5, 5, 0, 0, 0, 5}},
      {"checksum of bytes",
       [](comres::Builder& b) { b.Literal(Bytes{0x80, 0x90}).Checksum(0, 0, 2).Literal(Bytes{0xFF}); },
       {0x80, 0x90, 0x10, 0x01, 0xFF}},
      {"checksum cut to one byte", [](comres::Builder& b) { b.Literal(Bytes{0x80, 0x90}).Checksum(0, 0, 0); },
       {0x80, 0x90, 0x10}},
      {"checksum over a parameter and a checksum",
       [](comres::Builder& b) { b.Param(kResX, 2).Checksum(0, 0, 0).Checksum(0, 1, 0); },
       {0xD0, 0x02, 0xD2, 0xA4}},
      {"computed element of width 0 drops its sequence", [](comres::Builder& b) { b.Literal("a").Length(0, 0, 6); },
       {}},
      {"empty literal drops its sequence", [](comres::Builder& b) { b.Literal(Bytes{}).Literal("a"); }, {}},
      {"repeat count 0 drops its sequence", [](comres::Builder& b) { b.Repeat({1}, 0).Literal("a"); }, {}},
      {"negative repeat count drops its sequence", [](comres::Builder& b) { b.Repeat({1}, -2).Literal("a"); }, {}},
      {"repeat larger than a write drops its sequence",
       [](comres::Builder& b) { b.Repeat({1, 2, 3, 4}, 1 << 30); }, {}},
      {"sum larger than a write drops its sequence",
       [](comres::Builder& b) { b.Repeat({1}, 1 << 30).Repeat({1}, 1 << 30).Literal("a"); }, {}},
      {"missing value drops its sequence", [](comres::Builder& b) { b.Literal("a").Param(kEmpty, 4); }, {}},
      {"missing value with the absent flag alone drops its sequence",
       [](comres::Builder& b) { b.Literal("a").Param(kEmpty, 4, 0, 1); }, {}},
      {"undeclared parameter drops its sequence", [](comres::Builder& b) { b.Param(kUnknown, 6, 4, 1, 0x20); }, {}},
  };
}

// One table serves both versions because none of its cases passes the optional argument, which the
// next test tries with version 101.
TEST_F(CommandResourceTest, EveryElementKindInBothVersions) {
  for (int32_t version : {100, 101}) {
    for (const SequenceCase& c : ElementCases()) {
      SCOPED_TRACE(testing::Message() << "version " << version << ": " << c.name);
      comres::Builder b(version);
      b.Group(CMD_PAGE_START).Sequence();
      c.build(b);
      b.Sequence().Literal("next");  // a dropped sequence leaves the others
      std::vector<Bytes> writes = Emit(b, CMD_PAGE_START);
      EXPECT_EQ(resource_.Version(), version);
      std::vector<Bytes> expected;
      // A dropped sequence makes no call at all, not a call with zero bytes, so it adds no entry
      // to the expected list.
      if (!c.expected.empty()) expected.push_back(c.expected);
      expected.push_back({'n', 'e', 'x', 't'});
      EXPECT_EQ(writes, expected);
    }
  }
}

// The last argument of each Param, Length or Checksum here marks the element optional. Optional
// alone skips an element that has no value; together with the absent flag the missing value is
// written instead, as two zero bytes in format 2 or as three '*' in a field of 3. Neither helps an
// undeclared parameter or a checksum that covers itself: both still drop the whole sequence.
TEST_F(CommandResourceTest, OptionalElementsOfVersion101) {
  struct Case {
    const char* name;
    std::function<void(comres::Builder&)> build;
    Bytes expected;
  } cases[] = {
      {"an optional empty element is skipped", [](comres::Builder& b) { b.Literal("a").Param(kEmpty, 4, 0, 0, 0, 1); },
       {'a'}},
      {"optional and absent flag render a missing number as 0",
       [](comres::Builder& b) { b.Literal("a").Param(kEmpty, 2, 0, 1, 0, 1); }, {'a', 0, 0}},
      {"optional and absent flag pad a missing string",
       [](comres::Builder& b) { b.Param(kEmpty, 6, 3, 1, '*', 1); }, {'*', '*', '*'}},
      {"a value without type still drops its sequence",
       [](comres::Builder& b) { b.Literal("a").Param(kUnknown, 4, 0, 1, 0, 1); }, {}},
      {"an optional zero-width computed element is skipped",
       [](comres::Builder& b) { b.Literal("a").Length(0, 0, 9, 1); }, {'a'}},
      {"optional does not excuse a render failure",
       [](comres::Builder& b) { b.Literal("a").Checksum(1, 1, 0, 1); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    comres::Builder b(101);
    b.Group(CMD_JOB_START).Sequence();
    c.build(b);
    std::vector<Bytes> writes = Emit(b, CMD_JOB_START);
    EXPECT_EQ(writes, c.expected.empty() ? std::vector<Bytes>{} : std::vector<Bytes>{c.expected});
  }
}

// The first sequence sets the absent flag and the second does not. Both must cut the ten letters
// to four, because the flag only decides whether text shorter than its field is padded. The bar
// shows that the next element follows right after the cut.
TEST_F(CommandResourceTest, TextLongerThanItsFieldIsCut) {
  SetText("ABCDEFGHIJ");
  comres::Builder b;
  b.Group(CMD_JOB_START).Sequence().Param(kText, 6, 4, 1, ' ').Literal("|");
  b.Sequence().Param(kText, 6, 4, 0, ' ').Literal("|");
  EXPECT_EQ(Emit(b, CMD_JOB_START), (std::vector<Bytes>{{'A', 'B', 'C', 'D', '|'}, {'A', 'B', 'C', 'D', '|'}}));
}

// Checksums that cover themselves cannot be worked out: their sequence is
// dropped like any sequence that cannot render, and nothing recurses.
TEST_F(CommandResourceTest, ChecksumsCoveringThemselvesDropTheirSequence) {
  comres::Builder b;
  b.Group(CMD_PAGE_END);
  b.Sequence().Literal("a").Checksum(0, 1, 0);                    // itself
  b.Sequence().Checksum(1, 1, 0).Checksum(0, 0, 0);                // each other
  b.Sequence().Checksum(1, 1, 0).Checksum(2, 2, 0).Checksum(0, 0, 0);  // a ring of three
  // Nothing is circular here, so this sequence must still be written: the three before it are
  // dropped one by one and do not end the group.
  b.Sequence().Literal(Bytes{0x0C});
  EXPECT_EQ(Emit(b, CMD_PAGE_END), (std::vector<Bytes>{{0x0C}}));
}

TEST_F(CommandResourceTest, NestedChecksumsStayCheapAndBounded) {
  // Checksum i covers every later element: followed naively that is 2^n
  // renders; each element is summed once instead.
  const int32_t n = 30;
  comres::Builder b;
  b.Group(CMD_JOB_START).Sequence();
  // Elements 0 to 29 are checksums and element 30 is the literal; checksum i covers i + 1 to 30.
  for (int32_t i = 0; i < n; ++i) b.Checksum(i + 1, n, 0);
  b.Literal(Bytes{3, 4});
  std::vector<uint32_t> value(n + 1);
  // The literal's bytes 3 and 4 sum to 7. Working backwards, value[29] is 7, value[28] is 7 + 7 =
  // 14 and value[27] is 28, doubling each time until the cut to one byte: value[24] is 224 and
  // value[23] is 448 & 0xFF = 192.
  value[n] = 7;
  for (int32_t i = n - 1; i >= 0; --i) {
    uint32_t sum = 0;
    for (int32_t j = i + 1; j <= n; ++j) sum += value[j];
    value[i] = sum & 0xFF;
  }
  Bytes expected;
  for (int32_t i = 0; i < n; ++i) expected.push_back(static_cast<uint8_t>(value[i]));
  expected.push_back(3);
  expected.push_back(4);
  // The clock starts before the first emission and is read after the second, so the five seconds
  // bound both resources together.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Emit(b, CMD_JOB_START), (std::vector<Bytes>{expected}));

  // A chain deeper than the nesting bound is refused, not followed.
  comres::Builder deep;
  deep.Group(CMD_JOB_START).Sequence();
  // Each checksum covers just its right-hand neighbour, so the work grows linearly and depth alone
  // is tested. The "ok" sequence shows that the refusal costs only the deep one.
  for (int32_t i = 0; i < 200; ++i) deep.Checksum(i + 1, i + 1, 0);
  deep.Literal("z");
  deep.Sequence().Literal("ok");
  EXPECT_EQ(Emit(deep, CMD_JOB_START), (std::vector<Bytes>{{'o', 'k'}}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(CommandResourceTest, GroupsAreFoundByIdAndReadTheStoreAtEachEmission) {
  comres::Builder b(100);
  b.Group(CMD_JOB_START).Sequence().Param(kResX, 2);
  b.Group(5).Sequence().Literal("five");
  // Emit uses the first group with a matching id, so this literal must not appear in the output
  // below.
  b.Group(CMD_JOB_START).Sequence().Literal("second group of the same id");
  // A sequence count of -3 has to load as a group without sequences; it does not make the file
  // invalid.
  b.Group(CMD_JOB_END).SequenceCount(-3);
  b.Group(CMD_PAGE_END).Sequence().ElementCount(0);
  ASSERT_EQ(Load(b), 1);
  EXPECT_EQ(EmitLoaded(CMD_JOB_START), (std::vector<Bytes>{{0xD0, 0x02}}));
  // Parameters are read when a group is emitted, not when the file is loaded: 1440 is 0x5A0, so
  // the same loaded group now gives A0 05.
  SetInts(kResX, {1440});
  EXPECT_EQ(EmitLoaded(CMD_JOB_START), (std::vector<Bytes>{{0xA0, 0x05}}));
  EXPECT_TRUE(EmitLoaded(CMD_PAGE_START).empty());  // no such group
  EXPECT_TRUE(EmitLoaded(CMD_JOB_END).empty());     // no sequences
  EXPECT_TRUE(EmitLoaded(CMD_PAGE_END).empty());    // an empty sequence writes nothing
  // The five include the duplicate id and the groups that write nothing.
  EXPECT_EQ(resource_.Groups().size(), 5u);
}

TEST_F(CommandResourceTest, AFailingWriteEndsTheGroup) {
  comres::Builder b;
  b.Group(CMD_JOB_START);
  b.Sequence().Literal("one");
  b.Sequence().Literal("two");
  b.Sequence().Literal("three");
  ASSERT_EQ(Load(b), 1);
  Writes writes;
  // Refuses the second write, "two". Record accepts calls again afterwards, so "three" would show
  // up in the list if Emit went on after the failure.
  writes.fail_call = 1;
  PrintDataWriter writer(KOLO_SPOOL_PLAIN, reinterpret_cast<void*>(Record), &writes);
  EXPECT_EQ(resource_.Emit(CMD_JOB_START, &writer), KOLO_ERR_OUTPUT);
  EXPECT_EQ(writes.calls, (std::vector<Bytes>{{'o', 'n', 'e'}}));
}

TEST_F(CommandResourceTest, BrokenFilesAreRefused) {
  using comres::PutInt;
  struct Case {
    const char* name;
    std::function<Bytes()> bytes;
    // Expected IsFileReadable: 0 when the magic or version is rejected, 1 when that header is good
    // and the damage comes after it.
    int32_t readable;
  } cases[] = {
      {"empty file", [] { return Bytes{}; }, 0},
      {"magic cut short", [] { return Bytes{'C', 'O', 'M', 'R', 'E', 'S'}; }, 0},
      {"wrong magic", [] { return comres::Builder().Header("COMRAS_", "101").Bytes(); }, 0},
      {"version 102", [] { return comres::Builder().Header("COMRES_", "102").Bytes(); }, 0},
      {"version -10", [] { return comres::Builder().Header("COMRES_", "-10").Bytes(); }, 0},
      {"version 10x", [] { return comres::Builder().Header("COMRES_", "10x").Bytes(); }, 0},
      {"version cut short", [] { return Bytes{'C', 'O', 'M', 'R', 'E', 'S', '_', '1', '0'}; }, 0},
      {"no group count",
       [] {
         // Seven magic bytes and three version digits make ten, so the cut leaves a complete
         // header with nothing behind it.
         Bytes b = comres::Builder().Bytes();
         b.resize(10);
         return b;
       },
       1},
      {"fewer groups than counted",
       [] { return comres::Builder().GroupCount(3).Group(2).Sequence().Literal("a").Bytes(); }, 1},
      {"a huge group count", [] { return comres::Builder().GroupCount(INT32_MAX).Group(2).Bytes(); }, 1},
      {"a huge element count",
       [] { return comres::Builder().Group(2).Sequence().ElementCount(INT32_MAX).Literal("a").Bytes(); }, 1},
      {"group id -1", [] { return comres::Builder().Group(-1).Sequence().Literal("a").Bytes(); }, 1},
      {"element kind 4", [] { return comres::Builder().Group(2).Sequence().Raw(4, 6, 0, {}).Bytes(); }, 1},
      {"element kind -1", [] { return comres::Builder().Group(2).Sequence().Raw(-1, 6, 0, {}).Bytes(); }, 1},
      {"computed sub-kind 2", [] { return comres::Builder().Group(2).Sequence().Computed(2, 0, 0, 0).Bytes(); }, 1},
      {"literal longer than the file",
       [] {
         // The literal claims 100 bytes, but one follows.
         Bytes body;
         PutInt(&body, 100);
         body.push_back('a');
         return comres::Builder().Group(2).Sequence().Raw(0, 6, 0, body).Bytes();
       },
       1},
      {"negative literal length",
       [] {
         // A negative byte length is refused, unlike negative group and sequence counts, which
         // load as zero.
         Bytes body;
         PutInt(&body, -4);
         return comres::Builder().Group(2).Sequence().Raw(0, 6, 0, body).Bytes();
       },
       1},
      {"repeat bytes longer than the file",
       [] {
         // Added to a 32-bit file position, this length would overflow, so it has to be compared
         // with the bytes that are left.
         Bytes body;
         PutInt(&body, INT32_MAX);
         PutInt(&body, 2);
         return comres::Builder().Group(2).Sequence().Raw(3, 6, 0, body).Bytes();
       },
       1},
      {"parameter element cut short",
       [] {
         Bytes b = comres::Builder().Group(2).Sequence().Param(kResX, 2).Bytes();
         // Everything up to the final byte is valid, so the error is met only in the last field of
         // the last element.
         b.pop_back();
         return b;
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Path("broken.bin");
    Bytes bytes = c.bytes();
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before Load opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(resource_.Load(path.c_str(), &store_, ParamGetValueFunc), 0);
    EXPECT_EQ(resource_.IsFileReadable(), c.readable);
    // Groups read before the damage must be gone too: the file that counts three groups holds one
    // complete group before it ends.
    EXPECT_TRUE(resource_.Groups().empty());
  }
  EXPECT_EQ(resource_.Load(Path("missing.bin").c_str(), &store_, ParamGetValueFunc), 0);
  // A file that is not there still reads as 1; in these cases 0 goes with a rejected header.
  EXPECT_EQ(resource_.IsFileReadable(), 1);
  EXPECT_EQ(resource_.Load(nullptr, &store_, ParamGetValueFunc), 0);
}

TEST_F(CommandResourceTest, CountsOfZeroAndTrailingBytesAreFine) {
  Bytes empty = comres::Builder(100).Bytes();
  Bytes tail = comres::Builder().Group(2).Sequence().Literal("a").Bytes();
  // Bytes behind the last counted group are ignored.
  tail.insert(tail.end(), {1, 2, 3});
  for (const Bytes& bytes : {empty, tail, comres::Builder().GroupCount(-1).Bytes()}) {
    std::string path = Path("ok.bin");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(resource_.Load(path.c_str(), &store_, ParamGetValueFunc), 1);
  }
  // The last file loaded has a group count of -1, taken as zero, so group 2 of the file before it
  // must no longer be found.
  EXPECT_EQ(EmitLoaded(2), std::vector<Bytes>{});
}

TEST_F(CommandResourceTest, SampleResourceFramesJobsAndPages) {
  // Other tests rely on this id being undeclared; the sample resource needs it, and the
  // declaration lasts only for this test's store. With 8268 = 0x204C and 11692 = 0x2DAC, the first
  // page command carries 4C 20 00 00 and AC 2D 00 00, eight bytes in all, as its length field
  // says.
  Declare(0x91F, kParamTypeSint32Array);
  SetInts(0x91E, {8268, 1});
  SetInts(0x91F, {11692, 1});
  std::string path = Path("s4.com");
  ASSERT_TRUE(comres::WriteSampleCommandResource(path));
  ASSERT_EQ(resource_.Load(path.c_str(), &store_, ParamGetValueFunc), 1);
  EXPECT_EQ(EmitLoaded(CMD_JOB_START),
            (std::vector<Bytes>{{0x1B, '@'}, {0x1B, '(', 'D', 4, 0, 0xD0, 0x02, 0x68, 0x01}}));
  EXPECT_EQ(EmitLoaded(CMD_JOB_FIRST_PAGE),
            (std::vector<Bytes>{{0x1B, '(', 'P', 8, 0, 0x4C, 0x20, 0, 0, 0xAC, 0x2D, 0, 0}}));
  EXPECT_EQ(EmitLoaded(CMD_PAGE_START), (std::vector<Bytes>{{0x1B, '(', 'L', 4, 0, 0xD2, 0x04, 0, 0}}));
  EXPECT_EQ(EmitLoaded(CMD_PAGE_END), (std::vector<Bytes>{{0x0C}}));
  EXPECT_EQ(EmitLoaded(CMD_JOB_END), (std::vector<Bytes>{{0x1B, '@'}}));
  // Two builds must give identical bytes, so nothing that varies between calls may enter the
  // sample.
  EXPECT_EQ(comres::SampleCommandResource(), comres::SampleCommandResource());
}

}  // namespace
