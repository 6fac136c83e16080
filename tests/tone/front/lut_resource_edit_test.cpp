// The edit layer over a resource held in memory and kolocore's parameter
// store: which ids it adjusts, the resource-cache record every layer shares
// (counted layers, the last one frees), the seventeenth id, the refusal
// with the total-ink switch, and the calibration payload.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "common/htif_records.h"
#include "tests/support/ctab_builder.h"
#include "tests/tone/ctab/packed_lut.h"
#include "tests/tone/front/htif_test_support.h"
#include "tone/ctab/byte_buffer.h"
#include "tone/ctab/cmm_row_runner.h"
#include "tone/ctab/color_table_file.h"
#include "tone/ctab/packed_table.h"
#include "tone/ctab/profile_pass.h"
#include "tone/front/ht_param.h"
#include "tone/front/ht_param_ids.h"
#include "tone/front/lut_resource_edit.h"
#include "tone/front/resource_file.h"
#include "tone/ink/ink_limiter.h"
#include "tools/resgen/s4_calibration.h"

namespace {

using htif_test::Page;
using htif_test::Store;
using Bytes = std::vector<uint8_t>;
using ctab_test::LutOf;

// MemoryResource answers this key alone; a Get with another key returns null and counts nothing.
constexpr int32_t kKey = CResourceBase::kResourceKey;
constexpr int32_t kTableId = 100;
constexpr int32_t kOtherId = 5;
const std::vector<int32_t> kInks = {200, 201, 202, 203};

// Values by id; counts what it hands out and gets back.
class MemoryResource : public CResourceBase {
 public:
  KOLO_RESULT Open(const char*, const char*) override { return KOLO_OK; }
  // A miss returns null and leaves both counters and `*size` untouched. On a hit `size` is written
  // without a test, so the caller must pass a real pointer.
  void* Get(int32_t key, int32_t id, int32_t* size) override {
    const auto it = values.find(id);
    if (key != kKey || it == values.end()) return nullptr;
    ++reads[id];
    ++outstanding;
    uint8_t* block = new uint8_t[it->second.size()];
    std::memcpy(block, it->second.data(), it->second.size());
    *size = static_cast<int32_t>(it->second.size());
    return block;
  }
  // Null is ignored and not counted, so `outstanding` falls only for real blocks. The block must
  // come from Get, since it is freed with the matching delete[].
  void Release(void* data) override {
    if (data == nullptr) return;
    delete[] static_cast<uint8_t*>(data);
    --outstanding;
  }
  KOLO_RESULT GetSize(int32_t id, int32_t* size) override {
    *size = static_cast<int32_t>(values[id].size());
    return KOLO_OK;
  }

  std::map<int32_t, Bytes> values;
  std::map<int32_t, int32_t> reads;
  int32_t outstanding = 0;
};

// Copies the bytes, so a comparison can still be made after the block they came from has been
// freed or changed.
Bytes BytesOf(const void* data, int32_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  return Bytes(p, p + size);
}

// Wires a layer to a real parameter store, a counting resource and a real limiter. The tests hold
// their layers as locals, so the layers are destroyed before the store, resource and limiter they
// were given.
class LutResourceEditTest : public ::testing::Test {
 protected:
  static constexpr int32_t kLimit = 100;

  void SetUp() override {
    // Takes out fakes that another test in the same program may have bound, so that the tests here
    // meet none of them.
    htif_test::BindFake(false);
    store.SetInts(ht_param::kPrtInkSetAll, kInks);
    store.SetInts(ht_param::kOutInkSetAll, kInks);
    store.SetBytes(ht_param::kOutputColorOrder, {1, 2, 3, 0});
    // Puts kTableId on an edit list and leaves kOtherId off it; that difference decides which of
    // the two is adjusted and which passes through raw.
    store.SetInts(ht_param::kEditIds[0], {kTableId});
    store.SetInts(ht_param::kTotalInkLimit, {kLimit});
    // Declared as the print-mode information declares it: the record's size,
    // or empty.
    store.SetBytes(ht_param::kResourceCacheRecord, {0});
    // Empties the value just declared, so a test starts without a record and the first layer has
    // to make it.
    store.Unset(ht_param::kResourceCacheRecord);
    const int32_t sizes[2] = {kHtResourceCacheSize, kHtResourceCacheSize};
    // A failure here ends SetUp, and googletest then skips the test body.
    ASSERT_EQ(store.Get()->SetCountChecks(ht_param::kResourceCacheRecord, 1, sizes, 1, 1), KOLO_OK);
    resource.values[kTableId] = table;
    resource.values[kOtherId] = {1, 2, 3};
    const int32_t duty[4] = {1024, 1024, 1024, 1024};
    // Uses the same limit, duty factors and double gamma that Layer() hands to the layer, so
    // MostLimited measures a table by the rule it was adjusted with.
    ASSERT_EQ(limiter.Init(kLimit, duty, kDg, kDg, 4), KOLO_OK);
  }

  // The next call destroys the page behind an earlier result, so use one CHtParam at a time.
  CHtParam Param() {
    // A new page each time, the old one gone, as the host's records go after
    // the call that passed them: the layer keeps nothing of them.
    page = std::make_unique<Page>(&store, KOLO_DATA_TYPE_RGB, std::vector<int32_t>{0, 1, 2}, 3, 10, kInks);
    CHtParam param;
    param.Init(page->Init());
    return param;
  }
  // A layer told what the engine tells it.
  std::unique_ptr<CLutResourceEdit> Layer() {
    // The constructor takes the settings from the parameters; the setters below add what the
    // engine supplies. They run before any GetResource, so that an adjustment finds the order,
    // factors and limiter in place.
    auto layer = std::make_unique<CLutResourceEdit>(&resource, Param());
    const uint8_t order[4] = {1, 2, 3, 0};
    const int32_t duty[12] = {1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024};
    layer->SetColorOrder(4, order);
    layer->SetDoubleGamma(4, kDg, kDg);
    layer->SetMultiDuty(12, duty);
    layer->SetInkLimiter(&limiter);
    return layer;
  }
  // Null when the stored value does not have exactly the record's size, which covers the emptied
  // value after the last layer is gone. The pointer leads to the store's value, so the tests fetch
  // it again after a layer goes.
  const HT_RESOURCE_CACHE* Record() {
    const Bytes bytes = store.Bytes(ht_param::kResourceCacheRecord);
    if (bytes.size() != static_cast<size_t>(kHtResourceCacheSize)) return nullptr;
    void* value = nullptr;
    store.Get()->GetValuePointer(ht_param::kResourceCacheRecord, &value, 0);
    return static_cast<const HT_RESOURCE_CACHE*>(value);
  }
  // The largest change the limiter makes to a node of the table.
  int32_t MostLimited(const std::vector<int32_t>& lut) const {
    int32_t most = 0;
    for (size_t node = 0; node + 4 <= lut.size(); node += 4) {
      int32_t out[4] = {};
      limiter.Apply(4, nullptr, &lut[node], out, nullptr);
      for (int c = 0; c < 4; ++c) most = std::max(most, std::abs(out[c] - lut[node + c]));
    }
    return most;
  }

  const int32_t kDg[4] = {100, 100, 100, 100};
  const Bytes table = kolo_test::SampleRgbToCmykTable(9);
  Store store;
  std::unique_ptr<Page> page;
  MemoryResource resource;
  CInkLimiter limiter;
};

}  // namespace

TEST_F(LutResourceEditTest, ALimitedTableIsAdjustedOnceAndOtherIdsServedRaw) {
  auto layer = Layer();
  int32_t size = 0;
  // Without a place for the size the request is refused before the resource is touched; the read
  // count of 1 further down depends on that.
  EXPECT_EQ(layer->GetResource(kKey, kTableId, nullptr), nullptr);
  void* adjusted = layer->GetResource(kKey, kTableId, &size);
  ASSERT_NE(adjusted, nullptr);
  // Shows that the source table really exceeds the limit; otherwise the next check would pass
  // without any adjustment.
  EXPECT_GT(MostLimited(LutOf(table.data(), static_cast<int32_t>(table.size()))), 8);
  EXPECT_LE(MostLimited(LutOf(adjusted, size)), 1);
  EXPECT_TRUE(layer->IsCached(adjusted));
  int32_t again = 0;
  EXPECT_EQ(layer->GetResource(kKey, kTableId, &again), adjusted);
  EXPECT_EQ(again, size);
  EXPECT_EQ(resource.reads[kTableId], 1);
  // The source block went back once the table was adjusted, so the served pointer is not one of
  // the resource's blocks and must not be passed to its Release.
  EXPECT_EQ(resource.outstanding, 0);

  void* raw = layer->GetResource(kKey, kOtherId, &size);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(BytesOf(raw, size), (Bytes{1, 2, 3}));
  // IsCached tells a caller who frees a block: false here means that the caller has to release it,
  // as the next line does.
  EXPECT_FALSE(layer->IsCached(raw));
  resource.Release(raw);

  const HT_RESOURCE_CACHE* record = Record();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->ink_limit, kLimit);
  EXPECT_EQ(record->total_ink_switch, 0);
  EXPECT_EQ(record->cached_num, 1);
  EXPECT_EQ(record->edit_layers, 1);
  // Matches the twelve duty factors set in Layer(), not the four codes of the colour order.
  EXPECT_EQ(record->settings.ink_num, 12);
  EXPECT_EQ(record->settings.first_1616, kTableId);
  EXPECT_EQ(record->payload, nullptr);
}

TEST_F(LutResourceEditTest, LayersShareTheRecordAndTheLastOneFreesIt) {
  // Runs both orders of destruction, because the table must outlive the layer that adjusted it as
  // well as the one that found it.
  for (bool first_goes_first : {true, false}) {
    auto a = Layer();
    auto b = Layer();
    int32_t size = 0;
    void* table_a = a->GetResource(kKey, kTableId, &size);
    ASSERT_NE(table_a, nullptr);
    // Keeps the contents as well as the address: an equal pointer alone would not show that the
    // table survived the other layer's end.
    const Bytes kept = BytesOf(table_a, size);
    int32_t size_b = 0;
    EXPECT_EQ(b->GetResource(kKey, kTableId, &size_b), table_a);
    EXPECT_EQ(resource.reads[kTableId], 1);
    ASSERT_NE(Record(), nullptr);
    EXPECT_EQ(Record()->edit_layers, 2);

    std::unique_ptr<CLutResourceEdit>& gone = first_goes_first ? a : b;
    std::unique_ptr<CLutResourceEdit>& stays = first_goes_first ? b : a;
    gone.reset();
    ASSERT_NE(Record(), nullptr);
    EXPECT_EQ(Record()->edit_layers, 1);
    void* still = stays->GetResource(kKey, kTableId, &size_b);
    ASSERT_EQ(still, table_a);
    EXPECT_EQ(BytesOf(still, size_b), kept);
    stays.reset();
    EXPECT_EQ(Record(), nullptr);
    EXPECT_TRUE(store.Bytes(ht_param::kResourceCacheRecord).empty());
    // The record is gone, so the next round reads the table anew; without clearing, its count
    // would be 2 instead of 1.
    resource.reads.clear();
  }
  EXPECT_EQ(resource.outstanding, 0);
}

TEST_F(LutResourceEditTest, ASeventeenthIdIsServedAdjustedByItsLayerAlone) {
  std::vector<int32_t> ids;
  // Ids 1 to 17, one more than the record has entries. They include kOtherId, whose three bytes
  // are replaced by a table here; kTableId stays on the first list but is not requested.
  for (int32_t id = 1; id <= kHtCacheEntryMax + 1; ++id) {
    ids.push_back(id);
    resource.values[id] = table;
  }
  store.SetInts(ht_param::kEditIds[1], ids);
  auto layer = Layer();
  std::vector<void*> served;
  for (int32_t id : ids) {
    int32_t size = 0;
    served.push_back(layer->GetResource(kKey, id, &size));
    ASSERT_NE(served.back(), nullptr) << id;
    EXPECT_LE(MostLimited(LutOf(served.back(), size)), 1) << id;
  }
  ASSERT_NE(Record(), nullptr);
  EXPECT_EQ(Record()->cached_num, kHtCacheEntryMax);
  // The table that found no free entry must not have displaced one of the others.
  for (const HT_CACHE_ENTRY& e : Record()->entries) EXPECT_NE(e.table, served.back());
  EXPECT_TRUE(layer->IsCached(served.back()));
  int32_t size = 0;
  EXPECT_EQ(layer->GetResource(kKey, ids.back(), &size), served.back());
  // The layer keeps its private table too: the second request gave the same pointer without
  // another read.
  EXPECT_EQ(resource.reads[ids.back()], 1);
  // A second layer finds the first 16 in the record, and adjusts the
  // seventeenth for itself.
  auto other = Layer();
  EXPECT_EQ(other->GetResource(kKey, ids.front(), &size), served.front());
  void* own = other->GetResource(kKey, ids.back(), &size);
  EXPECT_NE(own, nullptr);
  // Both tables are alive at this point, so different addresses prove two separate copies.
  EXPECT_NE(own, served.back());
  EXPECT_FALSE(layer->IsCached(own));
  // Both layers go before the count is taken, so it covers their private tables as well as the
  // shared ones.
  layer.reset();
  other.reset();
  EXPECT_EQ(resource.outstanding, 0);
}

TEST_F(LutResourceEditTest, WithTheTotalInkSwitchOnEveryEditIsRefused) {
  store.SetInts(ht_param::kTotalInkSwitch, {1});
  store.Unset(ht_param::kTotalInkLimit);
  auto layer = Layer();
  int32_t size = 0;
  EXPECT_EQ(layer->GetResource(kKey, kTableId, &size), nullptr);
  EXPECT_EQ(layer->LastError(), KOLO_ERR_PARAM);
  // The refusal must not hold on to a block it may have read.
  EXPECT_EQ(resource.outstanding, 0);
  // The record exists even though no edit succeeded; it stays with zero entries.
  ASSERT_NE(Record(), nullptr);
  EXPECT_EQ(Record()->cached_num, 0);
  // Ids that are not listed still pass.
  void* raw = layer->GetResource(kKey, kOtherId, &size);
  EXPECT_NE(raw, nullptr);
  resource.Release(raw);
}

TEST_F(LutResourceEditTest, CalibrationDataAloneRunsTheProfilePass) {
  BindProfileRowRunner(RunProfileRowThroughCmm);
  // With no limit set, calibration is the one remaining reason to change the table.
  store.Unset(ht_param::kTotalInkLimit);
  store.SetInts(ht_param::kCalibMatch, {1});
  struct Case {
    Bytes data;
    bool edited;  // else an unedited copy
  } cases[] = {{resgen::S4CalibrationSet().data, true}, {Bytes(800, 'X'), false}};
  for (const Case& c : cases) {
    store.SetBytes(ht_param::kCalibResource, c.data);
    // Made after the data is stored and destroyed at the end of the round, which frees the record.
    // The second case therefore starts without the first one's table or payload.
    auto layer = Layer();
    int32_t size = 0;
    void* served = layer->GetResource(kKey, kTableId, &size);
    ASSERT_NE(served, nullptr);
    EXPECT_TRUE(layer->IsCached(served));
    if (c.edited) {
      EXPECT_NE(LutOf(served, size), LutOf(table.data(), static_cast<int32_t>(table.size())));
      EXPECT_GT(Record()->payload_length, 0);
    } else {
      // Data without a usable payload does not fail the request: the layer still serves and owns a
      // copy, byte for byte the source table.
      EXPECT_EQ(BytesOf(served, size), table);
      EXPECT_EQ(Record()->payload_length, 0);
    }
  }
  // The runner is bound for the whole program, so it is taken out again for the tests that follow.
  BindProfileRowRunner(nullptr);
  EXPECT_EQ(resource.outstanding, 0);
}

TEST_F(LutResourceEditTest, ChangeTestsCompareWithTheSettingsItWasMadeWith) {
  store.SetBytes(ht_param::kCalibResource, Bytes(800, 1));
  store.SetInts(ht_param::kMultiDuty, {1024, 1024, 1024, 1024});
  auto layer = Layer();
  // Made once and used for both rounds: the later answers change because the values are read
  // through the store at the time of the call.
  CHtParam param = Param();
  EXPECT_EQ(layer->CalibChanged(param), 0);
  EXPECT_EQ(layer->LimitChanged(param), 0);
  EXPECT_EQ(layer->Flag820Changed(param), 0);
  store.SetBytes(ht_param::kCalibResource, Bytes(800, 2));
  store.SetInts(ht_param::kTotalInkLimit, {kLimit + 10});
  store.SetInts(ht_param::kTotalInkSwitch, {1});
  EXPECT_EQ(layer->CalibChanged(param), 1);
  EXPECT_EQ(layer->LimitChanged(param), 1);
  EXPECT_EQ(layer->Flag820Changed(param), 1);
  // Limit and switch return to their first values while the calibration data stays changed, so the
  // limit itself can no longer account for LimitChanged.
  store.SetInts(ht_param::kTotalInkLimit, {kLimit});
  store.SetInts(ht_param::kTotalInkSwitch, {0});
  store.SetInts(ht_param::kMultiDuty, {1024, 512, 1024, 1024});
  EXPECT_EQ(layer->LimitChanged(param), 1);  // the duty factors
  EXPECT_EQ(layer->Flag820Changed(param), 1);
}

TEST(CalibrationPayload, TakesOnlyAPayloadInsideTheData) {
  // "KECC" data of `size` bytes with header length h and whole length w.
  const auto kecc = [](int32_t size, int32_t h, int32_t w) {
    // Sizes must be at least 288, since the second length is written to bytes 284 to 287.
    Bytes d(static_cast<size_t>(size), 0);
    std::memcpy(d.data(), "KECC", 4);
    for (int i = 0; i < 4; ++i) {
      // Lowest byte first: 760 is 0x2F8 and gives F8 02 00 00. The unsigned cast gives negative
      // lengths a defined bit pattern, so -8 becomes F8 FF FF FF.
      d[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(h) >> (8 * i));
      d[284 + i] = static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i));
    }
    return d;
  };
  Bytes packed(1000, 0);
  std::memcpy(packed.data(), kPackedTableSignature, 8);
  // A "KECC" payload starts 8 bytes after the header length and ends at the whole length: 760 + 8
  // = 768, and 900 - 768 = 132 bytes. A whole length of 768 leaves nothing and is refused, and
  // 1001 runs one byte past the data. With -8 the offset would be 0 and look valid, so the sign
  // itself must be tested. Packed data is taken whole, from offset 0.
  struct Case {
    const char* what;
    Bytes data;
    int32_t offset;  // of the payload, -1 for none
    int32_t length;
  } cases[] = {
      {"KECC", kecc(1000, 760, 900), 768, 132},
      {"KECC ending at the data's end", kecc(1000, 760, 1000), 768, 232},
      {"packed", packed, 0, 1000},
      {"768 bytes", kecc(768, 100, 700), -1, 0},
      {"other signature", Bytes(1000, 'K'), -1, 0},
      {"negative header length", kecc(1000, -8, 900), -1, 0},
      {"header past the whole length", kecc(1000, 900, 800), -1, 0},
      {"empty payload", kecc(1000, 760, 768), -1, 0},
      {"whole length past the data", kecc(1000, 760, 1001), -1, 0},
      {"huge header length", kecc(1000, 0x7FFFFFF0, 900), -1, 0},
      {"negative whole length", kecc(1000, 760, -1), -1, 0},
  };
  for (const Case& c : cases) {
    // Both outputs start with values no case expects, so the checks prove that a refusal writes
    // null and 0 instead of leaving them alone. The pointer is compared, not read.
    const uint8_t* payload = reinterpret_cast<const uint8_t*>(1);
    int32_t length = -1;
    const bool found = CalibrationPayload(c.data.data(), static_cast<int32_t>(c.data.size()), &payload, &length);
    EXPECT_EQ(found, c.offset >= 0) << c.what;
    // The payload points into the caller's data and is no copy, so it is valid only as long as
    // that data lives.
    EXPECT_EQ(payload, c.offset >= 0 ? c.data.data() + c.offset : nullptr) << c.what;
    EXPECT_EQ(length, c.length) << c.what;
  }
  const uint8_t* payload = nullptr;
  int32_t length = 0;
  EXPECT_FALSE(CalibrationPayload(nullptr, 1000, &payload, &length));
}
