#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/logger.h"
#include "core/params/param_store.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The shared temporary folder, seen as a path.
struct TempDir {
  kolo_test::TempDir dir;
  fs::path path{dir.Path()};
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The limits of an entry, as a parameter-information record gives them.
struct Checks {
  int32_t kind = 0;
  std::vector<int32_t> ranges;  // minimum, maximum pairs
  std::vector<int32_t> allowed;
  int32_t count_kind = 0;
  std::vector<int32_t> count_ranges;
  int32_t allow_empty = 0;

  Checks& Kind(int32_t k) {
    kind = k;
    return *this;
  }
  Checks& Ranges(std::vector<int32_t> pairs) {
    kind = kCheckRanges;
    ranges = std::move(pairs);
    return *this;
  }
  Checks& Allowed(std::vector<int32_t> list) {
    kind = kCheckAllowedValues;
    allowed = std::move(list);
    return *this;
  }
  Checks& CountRanges(std::vector<int32_t> pairs) {
    count_kind = kCountCheckRanges;
    count_ranges = std::move(pairs);
    return *this;
  }
  Checks& AllowEmpty() {
    allow_empty = 1;
    return *this;
  }
};

class ParamStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(store_.SetupParamIDTable(), KOLO_OK); }

  // Registers an entry as the parameter table does; scalars get value 0.
  void Register(int32_t id, PARAM_TYPE type, const Checks& checks = {},
                PARAM_ACCESS access = kParamAccessReadWrite, const char* name = nullptr) {
    ASSERT_EQ(store_.RegisterEntry(id, -1, type, access, name), KOLO_OK);
    ASSERT_EQ(store_.SetElementChecks(id, checks.kind, checks.ranges.data(),
                                      static_cast<int32_t>(checks.ranges.size() / 2),
                                      checks.allowed.data(),
                                      static_cast<int32_t>(checks.allowed.size())),
              KOLO_OK);
    ASSERT_EQ(store_.SetCountChecks(id, checks.count_kind, checks.count_ranges.data(),
                                    static_cast<int32_t>(checks.count_ranges.size() / 2),
                                    checks.allow_empty),
              KOLO_OK);
  }

  std::vector<int32_t> Ints(int32_t id) {
    int32_t count = 0;
    EXPECT_EQ(store_.GetCount(id, &count, 0), KOLO_OK);
    std::vector<int32_t> v(count > 0 ? count : 0);
    int32_t n = count;
    EXPECT_EQ(store_.GetValue(id, v.data(), &n, 0), KOLO_OK);
    return v;
  }

  CParamStore store_;
};

TEST_F(ParamStoreTest, OnlyTheReservedRangesExist) {
  struct Case {
    int32_t id;
    bool exists;
  } cases[] = {
      {0x100, true},  {0x135, true},  {0x136, false}, {0x92C, true},  {0x92D, false},
      {0x92E, false}, {2350, false},  {0xFFFF, false}, {0x00, false}, {0x0FF, false},
      {0x212, true},  {0x213, false}, {0x660, true},  {0x661, false}, {-1, false},
      {0x10105, false},  // group byte 1 with higher bits set must not alias 0x105
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(store_.FindEntry(c.id) != nullptr, c.exists);
    PARAM_TYPE type = 99;
    EXPECT_EQ(store_.GetType(c.id, &type), c.exists ? KOLO_OK : KOLO_ERR_PARAM_OUTRANGE);
    int32_t count = 0;
    EXPECT_EQ(store_.GetCount(c.id, &count, 0), c.exists ? KOLO_OK : KOLO_ERR_PARAM_OUTRANGE);
  }
  // The group sizes of the reserved table.
  const int32_t sizes[] = {54, 19, 57, 41, 23, 97, 25, 11, 45};
  for (int32_t g = 1; g <= 9; ++g) {
    EXPECT_NE(store_.FindEntry((g << 8) + sizes[g - 1] - 1), nullptr);
    EXPECT_EQ(store_.FindEntry((g << 8) + sizes[g - 1]), nullptr);
  }
}

TEST_F(ParamStoreTest, IdsAtTheLimitAreRefusedByEveryOperation) {
  int32_t v = 1;
  int32_t count = 1;
  void* p = nullptr;
  int32_t lo, hi;
  EXPECT_EQ(store_.SetValue(2350, &v, 1, 0), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(store_.GetValue(2350, &v, &count, 0), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(store_.GetValuePointer(4000, &p, 0), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(store_.SetDefault(2350, &v, 1), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(store_.ResetToDefault(2350, 0), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(store_.GetRangeMinMax(2350, &lo, &hi), KOLO_ERR_PARAM_OUTRANGE);
  // The null-argument tests come first.
  EXPECT_EQ(store_.GetValue(2350, &v, nullptr, 0), KOLO_ERR_PARAM_NOT_SUPPORT);
  EXPECT_EQ(store_.GetType(2350, nullptr), KOLO_ERR_PARAM);
  EXPECT_EQ(store_.GetCount(2350, nullptr, 0), KOLO_ERR_PARAM);
  EXPECT_EQ(store_.GetRangeMinMax(2350, nullptr, &hi), KOLO_ERR_PARAM);
}

TEST_F(ParamStoreTest, SizeQueryProtocol) {
  Register(0x300, kParamTypeSint32Array, Checks().AllowEmpty());
  Register(0x301, kParamTypeSint32);
  ASSERT_EQ(store_.SetValue(0x300, nullptr, 0, 0), KOLO_OK);

  int32_t count = 0;
  EXPECT_EQ(store_.GetValue(0x300, nullptr, &count, 0), KOLO_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(store_.GetValue(0x301, nullptr, &count, 0), KOLO_ERR_BUFFER);
  EXPECT_EQ(count, 1);

  const int32_t values[] = {4, 5, 6};
  ASSERT_EQ(store_.SetValue(0x300, values, 3, 0), KOLO_OK);
  int32_t out[3] = {};
  count = 2;
  EXPECT_EQ(store_.GetValue(0x300, out, &count, 0), KOLO_ERR_BUFFER);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(out[0], 0);  // nothing copied into a short buffer
  count = -1;
  EXPECT_EQ(store_.GetValue(0x300, out, &count, 0), KOLO_ERR_PARAM_OUTRANGE);
  count = 3;
  EXPECT_EQ(store_.GetValue(0x300, out, &count, 0), KOLO_OK);
  EXPECT_EQ(std::vector<int32_t>(out, out + 3), std::vector<int32_t>({4, 5, 6}));

  int32_t scalar[4] = {};
  count = 4;
  int32_t seven = 7;
  ASSERT_EQ(store_.SetValue(0x301, &seven, 1, 0), KOLO_OK);
  EXPECT_EQ(store_.GetValue(0x301, scalar, &count, 0), KOLO_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(scalar[0], 7);
}

TEST_F(ParamStoreTest, ScalarAndArrayValueChecks) {
  Register(0x100, kParamTypeSint32, Checks().Ranges({0, 10, 20, 30}));
  Register(0x101, kParamTypeBool);
  Register(0x200, kParamTypeSint32Array,
           Checks().Allowed({1, 5, 9}).CountRanges({1, 3}));
  Register(0x201, kParamTypeSint32Array, Checks().Kind(kCheckRanges));  // no ranges: nothing passes
  Register(0x202, kParamTypeSint32Array, Checks().Kind(kCheckExistingFile).AllowEmpty());
  Register(0x203, kParamTypeSint32, Checks().Kind(kCheckExistingFile));
  Register(0x204, kParamTypeSint32Array, Checks().CountRanges({}));  // no count ranges

  struct Case {
    int32_t id;
    std::vector<int32_t> values;
    bool null_values;
    int32_t count;
    KOLO_RESULT expected;
  } cases[] = {
      {0x100, {5}, false, 1, KOLO_OK},
      {0x100, {25}, false, 1, KOLO_OK},
      {0x100, {15}, false, 1, KOLO_ERR_PARAM_OUTRANGE},
      {0x100, {5, 5}, false, 2, KOLO_ERR_PARAM_OUTRANGE},
      {0x100, {}, true, 1, KOLO_ERR_PARAM_NOT_SUPPORT},
      {0x100, {5}, false, 0, KOLO_ERR_PARAM_NOT_SUPPORT},
      {0x200, {1, 9}, false, 2, KOLO_OK},
      {0x200, {1, 2}, false, 2, KOLO_ERR_PARAM_OUTRANGE},
      {0x200, {1, 1, 1, 1}, false, 4, KOLO_ERR_PARAM_OUTRANGE},
      {0x200, {}, true, 0, KOLO_ERR_PARAM_OUTRANGE},  // empty not allowed
      {0x200, {1}, false, -1, KOLO_ERR_PARAM_OUTRANGE},
      {0x201, {0}, false, 1, KOLO_ERR_PARAM_OUTRANGE},
      {0x202, {1}, false, 1, KOLO_ERR_INTERNAL},  // a file check on integers
      {0x202, {}, true, 0, KOLO_OK},
      {0x203, {1}, false, 1, KOLO_ERR_INTERNAL},
      {0x204, {1}, false, 1, KOLO_ERR_PARAM_OUTRANGE},
      {0x105, {1}, false, 1, KOLO_ERR_INTERNAL},  // never registered
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.id << " count " << c.count);
    EXPECT_EQ(store_.SetValue(c.id, c.null_values ? nullptr : c.values.data(), c.count, 0),
              c.expected);
    EXPECT_EQ(store_.CheckValue(c.id, c.null_values ? nullptr : c.values.data(), c.count),
              c.expected);
  }

  // A refused value leaves the entry as it was.
  EXPECT_EQ(Ints(0x200), std::vector<int32_t>({1, 9}));
  EXPECT_EQ(Ints(0x100), std::vector<int32_t>({25}));

  int32_t seven = 7;
  ASSERT_EQ(store_.SetValue(0x101, &seven, 1, 0), KOLO_OK);
  EXPECT_EQ(Ints(0x101), std::vector<int32_t>({1}));
  void* value;
  int32_t size, type;
  EXPECT_EQ(ParamGetValueFunc(&store_, 0x101, &value, &size, &type), 1);
  EXPECT_EQ(size, 1);
  EXPECT_EQ(type, kParamTypeBool);
}

TEST_F(ParamStoreTest, ByteArraysCompareUnsignedTextsSigned) {
  Register(0x300, kParamTypeByteArray, Checks().Ranges({0, 255}));
  Register(0x301, kParamTypeText, Checks().Ranges({0, 255}));
  const uint8_t high[] = {0xF0, 0x00};
  EXPECT_EQ(store_.SetValue(0x300, high, 2, 0), KOLO_OK);
  EXPECT_EQ(store_.SetValue(0x301, high, 2, 0), KOLO_ERR_PARAM_OUTRANGE);
}

TEST_F(ParamStoreTest, TextsNeedTheirNulWithinTheCount) {
  Register(0x300, kParamTypeText);
  // Exactly-sized buffers so a read past the count shows under ASan.
  std::vector<char> unterminated = {'a', 'b', 'c', 'd', 'e'};
  EXPECT_EQ(store_.SetValue(0x300, unterminated.data(), 5, 0), KOLO_ERR_PARAM_OUTRANGE);
  for (int nul = 0; nul < 5; ++nul) {
    std::vector<char> text = {'a', 'b', 'c', 'd', 'e'};
    text[nul] = '\0';
    EXPECT_EQ(store_.SetValue(0x300, text.data(), 5, 0), KOLO_OK) << nul;
    int32_t count = 0;
    EXPECT_EQ(store_.GetCount(0x300, &count, 0), KOLO_OK);
    EXPECT_EQ(count, 5);
  }
}

TEST_F(ParamStoreTest, FileNameTextsAreCheckedForTheirNulBeforeTheFileTest) {
  TempDir dir;
  std::string file = (dir.path / "present.bin").string();
  std::ofstream(file) << "x";
  std::string missing = (dir.path / "absent.bin").string();
  Register(0x10C, kParamTypeText, Checks().Kind(kCheckExistingFile));

  EXPECT_EQ(store_.SetValue(0x10C, file.c_str(), static_cast<int32_t>(file.size()) + 1, 0), KOLO_OK);
  EXPECT_EQ(store_.SetValue(0x10C, missing.c_str(), static_cast<int32_t>(missing.size()) + 1, 0),
            KOLO_ERR_FILE_OPEN);
  // The name of an existing file, but its NUL lies outside the count (and
  // outside the buffer): refused without reading past it.
  std::vector<char> cut(file.begin(), file.end());
  EXPECT_EQ(store_.SetValue(0x10C, cut.data(), static_cast<int32_t>(cut.size()), 0),
            KOLO_ERR_PARAM_OUTRANGE);
  // A missing file whose NUL lies just past the count: the count is refused
  // before the name is looked up.
  EXPECT_EQ(store_.SetValue(0x10C, missing.c_str(), static_cast<int32_t>(missing.size()), 0),
            KOLO_ERR_PARAM_OUTRANGE);
}

TEST_F(ParamStoreTest, AccessRightsApplyOnlyWhenChecked) {
  struct Case {
    PARAM_ACCESS access;
    bool readable;
    bool writable;
  } cases[] = {{0, true, true}, {1, true, false}, {2, false, true}, {3, false, false}, {-1, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.access);
    Register(0x400, kParamTypeSint32, Checks(), c.access);
    int32_t v = 3;
    int32_t count = 1;
    void* p = nullptr;
    EXPECT_EQ(store_.SetValue(0x400, &v, 1, 1), c.writable ? KOLO_OK : KOLO_ERR_PARAM_OUTRANGE);
    EXPECT_EQ(store_.GetValue(0x400, &v, &count, 1), c.readable ? KOLO_OK : KOLO_ERR_PARAM_OUTRANGE);
    EXPECT_EQ(store_.GetCount(0x400, &count, 1), c.readable ? KOLO_OK : KOLO_ERR_PARAM_OUTRANGE);
    EXPECT_EQ(store_.GetValuePointer(0x400, &p, 1), c.readable ? KOLO_OK : KOLO_ERR_PARAM_OUTRANGE);
    EXPECT_EQ(store_.ResetToDefault(0x400, 1),
              c.writable ? KOLO_ERR_PARAM_NOT_SUPPORT : KOLO_ERR_PARAM_OUTRANGE);
    // Unchecked paths and the callbacks ignore access.
    EXPECT_EQ(store_.SetValue(0x400, &v, 1, 0), KOLO_OK);
    EXPECT_EQ(store_.GetValue(0x400, &v, &count, 0), KOLO_OK);
    EXPECT_EQ(ParamSetValueFunc(&store_, 0x400, &v, 1), 1);
  }
}

TEST_F(ParamStoreTest, DefaultsAreKeptUncheckedAndRestored) {
  Register(0x600, kParamTypeSint32Array, Checks().Ranges({0, 10}));
  Register(0x601, kParamTypeSint32Array, Checks().AllowEmpty());
  Register(0x602, kParamTypeSint32);
  Register(0x603, kParamTypeText);

  // A default outside the limits is taken as it is.
  const int32_t wide[] = {50, 60};
  ASSERT_EQ(store_.SetDefault(0x600, wide, 2), KOLO_OK);
  const int32_t small[] = {1};
  ASSERT_EQ(store_.SetValue(0x600, small, 1, 0), KOLO_OK);
  ASSERT_EQ(store_.ResetToDefault(0x600, 0), KOLO_OK);
  EXPECT_EQ(Ints(0x600), std::vector<int32_t>({50, 60}));

  // An array without a default becomes empty.
  ASSERT_EQ(store_.SetValue(0x601, small, 1, 0), KOLO_OK);
  ASSERT_EQ(store_.SetDefault(0x601, nullptr, 5), KOLO_OK);
  ASSERT_EQ(store_.ResetToDefault(0x601, 0), KOLO_OK);
  EXPECT_TRUE(Ints(0x601).empty());

  // A scalar without a default keeps its value.
  int32_t nine = 9;
  ASSERT_EQ(store_.SetValue(0x602, &nine, 1, 0), KOLO_OK);
  EXPECT_EQ(store_.ResetToDefault(0x602, 0), KOLO_ERR_PARAM_NOT_SUPPORT);
  EXPECT_EQ(Ints(0x602), std::vector<int32_t>({9}));
  int32_t four = 4;
  ASSERT_EQ(store_.SetDefault(0x602, &four, 1), KOLO_OK);
  ASSERT_EQ(store_.ResetToDefault(0x602, 0), KOLO_OK);
  EXPECT_EQ(Ints(0x602), std::vector<int32_t>({4}));

  // Defaults are counted in the type's elements.
  ASSERT_EQ(store_.SetDefault(0x603, "abc", 4), KOLO_OK);
  ASSERT_EQ(store_.ResetToDefault(0x603, 0), KOLO_OK);
  char text[8] = {};
  int32_t count = 8;
  ASSERT_EQ(store_.GetValue(0x603, text, &count, 0), KOLO_OK);
  EXPECT_EQ(count, 4);
  EXPECT_STREQ(text, "abc");

  EXPECT_EQ(store_.SetDefault(0x603, "abc", -1), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(store_.SetDefault(0x105, &four, 1), KOLO_ERR_INTERNAL);  // never registered
}

TEST_F(ParamStoreTest, ArrayBuffersGrowButNeverShrink) {
  Register(0x900, kParamTypeSint32Array);
  std::vector<int32_t> twenty(20, 7);
  ASSERT_EQ(store_.SetValue(0x900, twenty.data(), 20, 0), KOLO_OK);
  void* before = nullptr;
  int32_t size, type;
  ASSERT_EQ(ParamGetValueFunc(&store_, 0x900, &before, &size, &type), 20);

  std::vector<int32_t> ten(10, 3);
  ASSERT_EQ(store_.SetValue(0x900, ten.data(), 10, 0), KOLO_OK);
  void* after = nullptr;
  EXPECT_EQ(ParamGetValueFunc(&store_, 0x900, &after, &size, &type), 10);
  EXPECT_EQ(after, before);
  EXPECT_EQ(static_cast<int32_t*>(before)[9], 3);

  // Writing through the callback's pointer changes the value in place.
  static_cast<int32_t*>(after)[0] = 42;
  EXPECT_EQ(Ints(0x900)[0], 42);

  std::vector<int32_t> thirty(30, 1);
  ASSERT_EQ(store_.SetValue(0x900, thirty.data(), 30, 0), KOLO_OK);
  EXPECT_EQ(Ints(0x900).size(), 30u);
}

TEST_F(ParamStoreTest, ReadCallback) {
  Register(0x900, kParamTypeSint32Array, Checks().AllowEmpty());
  Register(0x901, kParamTypeByteArray);
  void* value = reinterpret_cast<void*>(1);
  int32_t size = 9, type = 9;

  // Null store or outputs: nothing written.
  EXPECT_EQ(ParamGetValueFunc(nullptr, 0x900, &value, &size, &type), 0);
  EXPECT_EQ(size, 9);
  EXPECT_EQ(ParamGetValueFunc(&store_, 0x900, nullptr, &size, &type), 0);
  EXPECT_EQ(type, 9);

  // Unknown ids and unregistered entries clear the outputs.
  EXPECT_EQ(ParamGetValueFunc(&store_, 0x92D, &value, &size, &type), 0);
  EXPECT_EQ(value, nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(ParamGetValueFunc(&store_, 0x105, &value, &size, &type), 0);

  // An empty array reports its type and element size but no pointer.
  ASSERT_EQ(store_.SetValue(0x900, nullptr, 0, 0), KOLO_OK);
  EXPECT_EQ(ParamGetValueFunc(&store_, 0x900, &value, &size, &type), 0);
  EXPECT_EQ(type, kParamTypeSint32Array);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(value, nullptr);

  const uint8_t bytes[] = {1, 2, 3};
  ASSERT_EQ(store_.SetValue(0x901, bytes, 3, 0), KOLO_OK);
  EXPECT_EQ(ParamGetValueFunc(&store_, 0x901, &value, &size, &type), 3);
  EXPECT_EQ(size, 1);
  EXPECT_EQ(std::memcmp(value, bytes, 3), 0);
}

TEST_F(ParamStoreTest, WriteCallback) {
  Register(0x65A, kParamTypeSint32Array, Checks().Ranges({0, 100}));
  const int32_t good[] = {1, 2};
  const int32_t bad[] = {1, 200};
  EXPECT_EQ(ParamSetValueFunc(&store_, 0x65A, good, 2), 2);
  EXPECT_EQ(ParamSetValueFunc(&store_, 0x65A, bad, 2), 0);
  EXPECT_EQ(ParamSetValueFunc(nullptr, 0x65A, bad, 2), 2);
  EXPECT_EQ(ParamSetValueFunc(&store_, 2350, good, 2), 0);
  EXPECT_EQ(Ints(0x65A), std::vector<int32_t>({1, 2}));
}

TEST_F(ParamStoreTest, AttachBinaryTakesByteArraysOnly) {
  Register(0x631, kParamTypeByteArray);
  Register(0x632, kParamTypeSint32Array);
  Register(0x633, kParamTypeSint32);

  auto* buffer = static_cast<uint8_t*>(std::malloc(6));
  std::memcpy(buffer, "abcdef", 6);
  ASSERT_EQ(store_.AttachBinary(0x631, buffer, 6), KOLO_OK);
  void* value;
  int32_t size, type;
  EXPECT_EQ(ParamGetValueFunc(&store_, 0x631, &value, &size, &type), 6);
  EXPECT_EQ(value, buffer);
  // A second attach frees the first buffer (ASan reports a leak otherwise).
  ASSERT_EQ(store_.AttachBinary(0x631, std::malloc(2), 2), KOLO_OK);

  auto* other = std::malloc(8);
  EXPECT_EQ(store_.AttachBinary(0x632, other, 8), KOLO_ERR_RESOURCE);
  EXPECT_EQ(store_.AttachBinary(0x633, other, 8), KOLO_ERR_RESOURCE);
  EXPECT_EQ(store_.AttachBinary(0x631, nullptr, 8), KOLO_ERR_PARAM);
  EXPECT_EQ(store_.AttachBinary(0x631, other, -1), KOLO_ERR_PARAM);
  EXPECT_EQ(store_.AttachBinary(0x92D, other, 8), KOLO_ERR_PARAM_OUTRANGE);
  std::free(other);  // refused: still the caller's
}

TEST_F(ParamStoreTest, RangeExtremes) {
  Register(0x500, kParamTypeSint32Array, Checks().Ranges({5, 9, -3, 2, 7, 40}));
  Register(0x501, kParamTypeSint32);
  Register(0x502, kParamTypeByteArray, Checks().Ranges({0, 3}));
  int32_t lo = 0, hi = 0;
  EXPECT_EQ(store_.GetRangeMinMax(0x500, &lo, &hi), KOLO_OK);
  EXPECT_EQ(lo, -3);
  EXPECT_EQ(hi, 40);
  EXPECT_EQ(store_.GetRangeMinMax(0x501, &lo, &hi), KOLO_ERR_PARAM_NOT_SUPPORT);  // no ranges
  EXPECT_EQ(store_.GetRangeMinMax(0x502, &lo, &hi), KOLO_ERR_PARAM_NOT_SUPPORT);  // bytes
}

TEST_F(ParamStoreTest, RegistrationCutsLongNamesAndResetsValues) {
  std::string longname(60, 'n');
  ASSERT_EQ(store_.RegisterEntry(0x300, 786, kParamTypeSint32Array, 0, longname.c_str()), KOLO_OK);
  const PARAM_ENTRY* entry = store_.FindEntry(0x300);
  EXPECT_EQ(std::string(entry->name), std::string(49, 'n'));
  EXPECT_EQ(entry->name_length, 50);
  EXPECT_EQ(entry->count, -1);
  EXPECT_EQ(entry->values, nullptr);
  EXPECT_EQ(entry->internal_id, 0x300);
  EXPECT_EQ(entry->public_id, 786);

  ASSERT_EQ(store_.RegisterEntry(0x301, -1, kParamTypeSint32, 0, nullptr), KOLO_OK);
  entry = store_.FindEntry(0x301);
  EXPECT_EQ(entry->name_length, 0);
  EXPECT_EQ(entry->count, 1);
  EXPECT_EQ(entry->values, &entry->scalar_value);

  EXPECT_EQ(store_.RegisterEntry(0x136, -1, kParamTypeSint32, 0, "x"), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(store_.SetElementChecks(0x300, 1, nullptr, 2, nullptr, 0), KOLO_ERR_PARAM);
  EXPECT_EQ(store_.SetCountChecks(0x300, 1, nullptr, -1, 0), KOLO_ERR_PARAM_OUTRANGE);

  // Clearing and reserving again leaves every entry unregistered.
  store_.Clear();
  EXPECT_EQ(store_.FindEntry(0x300), nullptr);
  ASSERT_EQ(store_.SetupParamIDTable(), KOLO_OK);
  EXPECT_EQ(store_.FindEntry(0x300)->internal_id, 0);
}

class ParamDumpTest : public ParamStoreTest {
 protected:
  void SetUp() override {
    ParamStoreTest::SetUp();
    std::string folder = dir_.path.string();
    ASSERT_EQ(logger_.Open(folder.data()), 1);
    path_ = std::string(logger_.FilePrefix()) + "TableInfo.log";
  }
  TempDir dir_;
  CLogger logger_;
  std::string path_;
};

TEST_F(ParamDumpTest, WritesOneLinePerRegisteredEntry) {
  Register(0x101, kParamTypeSint32, Checks(), 0, "PM_INDEX");
  Register(0x102, kParamTypeBool, Checks(), 0, "FLAG");
  Register(0x300, kParamTypeSint32Array, Checks().AllowEmpty(), 0, "");
  Register(0x301, kParamTypeSint32Array, Checks(), 0, "INKS");
  Register(0x510, kParamTypeByteArray, Checks(), 0, std::string(45, 'L').c_str());
  Register(0x511, kParamTypeByteArray);
  Register(0x60E, kParamTypeText, Checks(), 0, "PATH");
  Register(0x60F, kParamTypeText, Checks().AllowEmpty(), 0, "EMPTY");

  int32_t minus = -5;
  ASSERT_EQ(store_.SetValue(0x101, &minus, 1, 0), KOLO_OK);
  int32_t one = 1;
  ASSERT_EQ(store_.SetValue(0x102, &one, 1, 0), KOLO_OK);
  ASSERT_EQ(store_.SetValue(0x300, nullptr, 0, 0), KOLO_OK);
  const int32_t inks[] = {1, -2, 30};
  ASSERT_EQ(store_.SetValue(0x301, inks, 3, 0), KOLO_OK);
  std::vector<uint8_t> bytes(40);
  for (int i = 0; i < 40; ++i) bytes[i] = static_cast<uint8_t>(i + 0xF0);
  ASSERT_EQ(store_.SetValue(0x510, bytes.data(), 40, 0), KOLO_OK);
  const uint8_t few[] = {0xAB, 0x01};
  ASSERT_EQ(store_.SetValue(0x511, few, 2, 0), KOLO_OK);
  ASSERT_EQ(store_.SetValue(0x60E, "/a/b", 5, 0), KOLO_OK);
  ASSERT_EQ(store_.SetValue(0x60F, nullptr, 0, 0), KOLO_OK);

  ASSERT_EQ(store_.DumpTable(&logger_, 0), KOLO_OK);
  std::string hex;
  for (int i = 0; i < 32; ++i) {
    char item[8];
    snprintf(item, sizeof(item), "%02x ", (i + 0xF0) & 0xFF);
    hex += item;
  }
  std::string expected =
      "[ParamID]\n"
      " 101 [SINT32  ] -5 \n"
      " 102 [BOOL    ] KR_TRUE\n"
      " 300 [SINT32* ] NULL\n"
      " 301 [SINT32* ] 1 -2 30 \n"
      " 510 [UINT08* ] " + hex + "... more data exist* [40]\n"
      " 511 [UINT08* ] ab 01 \n"
      " 60e [STR*    ] /a/b\n"
      " 60f [STR*    ] NULL\n";
  EXPECT_EQ(ReadFile(path_), expected);

  // With names; the file is appended to.
  fs::remove(path_);
  ASSERT_EQ(store_.DumpTable(&logger_, 1), KOLO_OK);
  std::string dump = ReadFile(path_);
  std::string pad8 = std::string(41 - 9, ' ');
  EXPECT_NE(dump.find(" 101 PM_INDEX" + pad8 + "[SINT32  ] -5 \n"), std::string::npos) << dump;
  EXPECT_NE(dump.find(" 300 " + std::string(40, ' ') + "[SINT32* ] NULL\n"), std::string::npos);
  EXPECT_NE(dump.find(" 511 " + std::string(41, ' ') + "[UINT08* ] ab 01 \n"), std::string::npos);
  EXPECT_NE(dump.find(" 510 " + std::string(45, 'L') + " [UINT08* ] "), std::string::npos);
}

TEST_F(ParamDumpTest, AlignsIdsAndStopsAtUnknownTypes) {
  // Ids below 0x100 cannot be registered in the reserved table, so a group
  // 0 is reserved for the narrow ids.
  ASSERT_EQ(store_.ReserveGroup(0x000, 0x020), KOLO_OK);
  ASSERT_EQ(store_.RegisterEntry(0x00F, -1, kParamTypeSint32, 0, nullptr), KOLO_OK);
  ASSERT_EQ(store_.RegisterEntry(0x010, -1, kParamTypeSint32, 0, nullptr), KOLO_OK);
  ASSERT_EQ(store_.DumpTable(&logger_, 0), KOLO_OK);
  EXPECT_EQ(ReadFile(path_), "[ParamID]\n   f [SINT32  ] 0 \n  10 [SINT32  ] 0 \n");

  ASSERT_EQ(store_.RegisterEntry(0x100, -1, 5, 0, nullptr), KOLO_OK);
  EXPECT_EQ(store_.DumpTable(&logger_, 0), KOLO_ERR_INTERNAL);
}

TEST(ParamDump, NeedsALoggerWithALogFolder) {
  CParamStore store;
  ASSERT_EQ(store.SetupParamIDTable(), KOLO_OK);
  CLogger logger;
  EXPECT_EQ(store.DumpTable(nullptr, 0), KOLO_ERR_PARAM_NOT_SUPPORT);
  EXPECT_EQ(store.DumpTable(&logger, 0), KOLO_ERR_FILE_OPEN);
  EXPECT_FALSE(fs::exists("TableInfo.log"));
}

}  // namespace
