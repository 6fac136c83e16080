/*
 * Exercises the path from a halftone key and an index text to loaded colour, dot, ink and dither
 * resources, against a host that serves byte arrays by id and counts requests and held resources.
 * A test describes index rows, and the fixture's loader stores them as resource 0, creates a set
 * and runs ResSet_LoadIndex, which picks a row per plane and notes its ids. ResSet_LoadResources
 * then fetches and parses what those ids name, so it has to come second. The default ids of a row
 * match what SetUp registers, so a test changes just the fields it is about. Two further tests
 * work one level below, on the providers that fetch, unpack and cache the bytes.
 */
#include "tone/engine/resources/resource_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tone/engine/engine_fakes.h"
#include "tests/tone/engine/engine_host.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/base/table_cache.h"
#include "tone/engine/resources/color_res.h"
#include "tone/engine/resources/dither_set.h"
#include "tone/engine/resources/dot_resources.h"
#include "tone/engine/resources/resource_provider.h"
#include "tools/resgen/packed_encoder.h"
#include "tools/writers/color_res_builder.h"
#include "tools/writers/halftone_res_builder.h"

namespace {

using engine_test::BlockCount;
using engine_test::EngineHost;
using engine_test::Fakes;
using Bytes = std::vector<uint8_t>;

// Appends a terminating zero, so the ten characters of "index text" become 11 bytes and can be
// read back as a C string.
Bytes ToBytes(const std::string& s) {
  Bytes b(s.begin(), s.end());
  b.push_back(0);
  return b;
}

// An index row keyed like Key() below: media 0, subType 0, ordered dither
// (position 1), 720 x 720, 2 bits; doc is "std", "alt" or "mono".
struct Row {
  // An id of -1 means the row names no such resource. The other defaults are registered in SetUp,
  // so an unchanged row loads without errors.
  int32_t cmm = 100, ink = -1, c_smb = 200, m_smb = 201, smb = -1, b_smb = -1, dither = 300, vinfo = 310;
  std::string ink_set = "0";
  std::string doc = "std";
  int32_t bits = 2;
  // The order of the values must follow the column heads in IndexText, 21 on each side. A default
  // row reads "100 -1 200 201 -1 -1 300 310 0 s4 ordered plain 720 720 std 0 2 100 100 90 90".
  std::string Text() const {
    return std::to_string(cmm) + " " + std::to_string(ink) + " " + std::to_string(c_smb) + " " + std::to_string(m_smb) +
           " " + std::to_string(smb) + " " + std::to_string(b_smb) + " " + std::to_string(dither) + " " +
           std::to_string(vinfo) + " " + ink_set + " s4 ordered plain 720 720 " + doc + " 0 " + std::to_string(bits) +
           " 100 100 90 90\r\n";
  }
};

// The lists after the closing "//" turn names into positions, and the key holds positions.
// "ordered" is second in its list, hence ht_type 1; "std" and "alt" are intents 0 and 1. "mono"
// stands first in a list of its own, so intent 0 means "std" for colour output and "mono" for
// monochrome.
std::string IndexText(const std::vector<Row>& rows) {
  std::string t = "//\r\n-\r\nCMM-ID INK-ID cSMB-ID mSMB-ID SMB-ID bSMB-ID ubec_dither ubec_vinfo ink_set Micro "
                  "Halftone media H-RES V-RES DocType subType OUT_BIT cDbG0 cDbG255 mDbg0 mDbg255\r\n";
  for (const Row& r : rows) t += r.Text();
  return t + "//\r\nnone ordered\r\nplain\r\nstd alt\r\nmono\r\n";
}

// Fields not set here stay 0, which is what selects media "plain" and subType 0. The intent is not
// part of this key: Load passes it separately, one per plane.
QCE_HALFTONE Key(int32_t output_type = 1) {
  QCE_HALFTONE h{};
  h.output_type = output_type;
  h.ht_type = 1;
  h.h_resolution = h.v_resolution = 720;
  h.bit_per_color = 2;
  return h;
}

Bytes ColorResource(int32_t gamma = 100) { return colorres::Builder().Add(colorres::GamaChunk(gamma)).Build(); }

const std::vector<int32_t> kCodes = {1, 2, 3, 0};
// The same value goes in as Dg0 and Dg255, so a test can tell two dot resources apart by reading
// either one back.
Bytes DotResource(int32_t dg) { return htres::SmbResource(htres::EmptySmb(kCodes, 3, dg, dg)); }
Bytes InkResource() { return htres::InkResource({{1, {{0, 0, 255, 255}}}}, 1); }
Bytes KeyedTable() { return htres::KeyedTable(2, {htres::Name("a", 1)}, {}, {{1, 2, 255, 255, {0, 1}}}); }
const Bytes kBroken = {'X', 'X', 'X', 'X'};

class ResourceSetTest : public ::testing::Test {
 protected:
  // The ink set lives in the pool as one block. Tests that expect BlockCount(pool_) to be 1 at
  // their end count exactly this block, so another allocation from the pool here would break them.
  void SetUp() override {
    Fakes() = {};
    QCE_SetError(0);
    pool_ = Pool_Create(host_.Services().allocate, host_.Services().free);
    ink_set_ = InkSet_Create(1, 2, 0, pool_);
    host_.AddResource(100, ColorResource());
    // Registers the dot resource 200 and the dither data 300 and 310 that a default row refers to.
    // The later call adds 201, the monochrome dot resource, whose value 90 differs from the
    // others.
    for (auto& r : htres::SmallHalftoneSet(kCodes, 3, 200, 300, 320, 310)) host_.AddResource(r.first, r.second);
    host_.AddResource(201, DotResource(90));
  }
  void TearDown() override {
    QCE_SetError(0);
    Pool_Destroy(pool_);
  }

  // A set over the index of these rows, with the planes' intents.
  QCE_RESOURCE_SET* Load(const std::vector<Row>& rows, int32_t intent0 = 0, int32_t intent1 = -1,
                         int32_t* result = nullptr, const QCE_HALFTONE& key = Key()) {
    // The index is always stored under id 0, so a later Load in the same test works on the new
    // rows. Sets from earlier calls are separate objects in the same pool.
    host_.AddResource(0, ToBytes(IndexText(rows)));
    QCE_RESOURCE_SET* set = ResSet_Create(&host_.Services(), pool_);
    EXPECT_NE(set, nullptr);
    const int32_t intents[2] = {intent0, intent1};
    int32_t r = ResSet_LoadIndex(set, &key, intents);
    // The result is handed out rather than checked, because several tests load an index that must
    // fail. The set is returned in that case too.
    if (result) *result = r;
    return set;
  }

  EngineHost host_;
  QCE_POOL* pool_ = nullptr;
  QCE_INK_SET* ink_set_ = nullptr;
};

// Follows one provider through a plain, an absent, a packed and a broken resource. Copies belong
// to the provider, so the host's resource is given back as soon as the call returns.
TEST_F(ResourceSetTest, ProviderCachesByIdAlone) {
  QCE_PROVIDER* p = Provider_Create(host_.Services().get_resource, host_.Services().release_resource, &host_,
                                    host_.Services().copy_memory, pool_);
  ASSERT_NE(p, nullptr);
  int32_t size = 0;
  const uint8_t* a = Provider_GetResource(p, 200, kResKindDot, &size);
  ASSERT_NE(a, nullptr);
  // The reported size is that of the resource alone and leaves out the zero bytes that follow it.
  ASSERT_EQ(size, static_cast<int32_t>(DotResource(100).size()));
  for (int i = 0; i < 24; ++i) EXPECT_EQ(a[size + i], 0);  // zero bytes behind the copy
  EXPECT_EQ(Provider_GetResource(p, 200, kResKindColor, nullptr), a);  // the kind is not compared
  EXPECT_EQ(host_.Requests().size(), 1u);
  EXPECT_EQ(host_.HeldResources(), 0);
  // A missing resource is asked for again next time.
  EXPECT_EQ(Provider_GetResource(p, 555, kResKindDot, &size), nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(Provider_GetResource(p, 555, kResKindDot, nullptr), nullptr);
  // One request for 200, whose second call was answered from the cache, plus two for 555, since a
  // failed fetch leaves nothing behind to answer from.
  EXPECT_EQ(host_.Requests().size(), 3u);
  // Packed resources come back unpacked; broken ones are released and refused.
  host_.AddResource(600, resgen::PackResource(Bytes(500, 3)));
  const uint8_t* unpacked = Provider_GetResource(p, 600, kResKindColor, &size);
  ASSERT_NE(unpacked, nullptr);
  EXPECT_EQ(size, 500);
  EXPECT_EQ(unpacked[499], 3);
  Bytes broken = resgen::PackResource(Bytes(500, 3));
  broken[7] = 0xBA;  // transposed, but not a colour resource
  host_.AddResource(601, broken);
  EXPECT_EQ(Provider_GetResource(p, 601, kResKindColor, nullptr), nullptr);
  EXPECT_EQ(host_.HeldResources(), 0);
  EXPECT_EQ(Provider_Destroy(p), 0);
  // Destroying the provider has returned its copies to the pool.
  EXPECT_EQ(BlockCount(pool_), 1);  // the ink set
}

// With the jobs' holds, a packed binary resource is unpacked once and both
// jobs read the same bytes, kept while a job holds them; texts parsed in
// place, plain and broken resources stay each job's own.
TEST_F(ResourceSetTest, ProvidersShareUnpackedResources) {
  const QCE_SERVICES& s = host_.Services();
  host_.AddResource(700, resgen::PackResource(Bytes(5000, 7)));
  host_.AddResource(kResIndexId, resgen::PackResource(ToBytes("index text")));
  Bytes broken = resgen::PackResource(Bytes(500, 3));
  broken[7] = 0xBA;  // transposed, but not a colour resource
  host_.AddResource(701, broken);
  // The cache's counters take no pool or host and so are not tied to this fixture. The test
  // compares with the values it found at the start instead of with fixed numbers.
  const int32_t entries = TableCache_EntryCount();
  // Each provider gets a pool of its own, as two separate jobs would. Equal pointers for resource
  // 700 can then come from the shared cache alone.
  QCE_POOL* other_pool = Pool_Create(s.allocate, s.free);
  ASSERT_NE(other_pool, nullptr);
  QCE_TABLE_HOLD* holds[2] = {nullptr, nullptr};
  QCE_PROVIDER* p[2] = {Provider_Create(s.get_resource, s.release_resource, &host_, s.copy_memory, pool_),
                        Provider_Create(s.get_resource, s.release_resource, &host_, s.copy_memory, other_pool)};
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(p[i], nullptr);
    // The services' allocate and free are passed in, not the pool, because the shared bytes have
    // to outlive the provider that unpacked them. The hold records what this job keeps alive.
    Provider_ShareUnpacked(p[i], s.allocate, s.free, &holds[i]);
  }
  const int64_t builds = TableCache_BuildCount();
  int32_t size[2] = {0, 0};
  const uint8_t* colour[2] = {Provider_GetResource(p[0], 700, kResKindColor, &size[0]),
                              Provider_GetResource(p[1], 700, kResKindColor, &size[1])};
  ASSERT_NE(colour[0], nullptr);
  EXPECT_EQ(colour[1], colour[0]);
  EXPECT_EQ(size[0], 5000);
  EXPECT_EQ(size[1], 5000);
  EXPECT_EQ(colour[0][4999], 7);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(colour[0][5000 + i], 0);
  // Two fetches, one build: the second provider found the finished entry.
  EXPECT_EQ(TableCache_BuildCount(), builds + 1);
  const uint8_t* index[2] = {Provider_GetResource(p[0], kResIndexId, kResKindIndex, nullptr),
                             Provider_GetResource(p[1], kResIndexId, kResKindIndex, nullptr)};
  ASSERT_NE(index[0], nullptr);
  ASSERT_NE(index[1], nullptr);
  EXPECT_NE(index[0], index[1]);
  EXPECT_STREQ(reinterpret_cast<const char*>(index[1]), "index text");
  EXPECT_EQ(Provider_GetResource(p[0], 701, kResKindColor, nullptr), nullptr);
  EXPECT_NE(Provider_GetResource(p[0], 200, kResKindDot, nullptr), Provider_GetResource(p[1], 200, kResKindDot, nullptr));
  EXPECT_EQ(host_.HeldResources(), 0);
  // Of the four ids fetched, just 700 left an entry. The index, the broken 701 and the unpacked
  // dot resource 200 added none.
  EXPECT_EQ(TableCache_EntryCount(), entries + 1);

  // The jobs' starts end: the shared bytes stay while a job holds them.
  EXPECT_EQ(Provider_Destroy(p[0]), 0);
  EXPECT_EQ(Provider_Destroy(p[1]), 0);
  // The second job's hold still covers the entry, so the count stays and the bytes can be read. It
  // drops with the release of the last hold below.
  TableCache_ReleaseAll(&holds[0]);
  EXPECT_EQ(TableCache_EntryCount(), entries + 1);
  EXPECT_EQ(colour[0][4999], 7);
  TableCache_ReleaseAll(&holds[1]);
  EXPECT_EQ(TableCache_EntryCount(), entries);
  EXPECT_EQ(Pool_Destroy(other_pool), 0);
}

// Checks which index columns end up in a plane's entry for colour output, for monochrome output
// and with a second plane.
TEST_F(ResourceSetTest, PlaneRowsAndEntries) {
  Row color;
  color.ink_set = "12";
  Row mono = color;
  mono.doc = "mono";
  mono.cmm = 101;
  QCE_RESOURCE_SET* set = Load({color, mono});
  EXPECT_EQ(ResSet_GetPlaneCount(set), 1);
  EXPECT_EQ(ResSet_GetInkZeroCode(set), 12);
  EXPECT_EQ(set->entries[0]->color_id, 100);
  EXPECT_EQ(set->entries[0]->dot_id, 200);  // cSMB-ID for colour output
  EXPECT_EQ(set->entries[0]->dot2_id, -1);
  EXPECT_EQ(ResSet_GetEntryDg0(set, 0), 100);
  EXPECT_STREQ(ResSet_GetMicroText(set, 0), "s4");
  EXPECT_STREQ(ResSet_GetInkSetText(set, 0), "12");
  EXPECT_EQ(ResSet_GetEntryDg0(set, 1), -1);  // no second plane

  // Monochrome output finds the row by the monochrome document types.
  int32_t r = 0;
  // The same two rows with output type 0: intent 0 is now looked up among the monochrome types,
  // which leads to the row with "mono". The dot id comes from mSMB-ID and the double gamma from
  // the last two columns, 90 instead of 100.
  set = Load({color, mono}, 0, -1, &r, Key(0));
  ASSERT_EQ(r, 0);
  EXPECT_EQ(set->entries[0]->color_id, 101);
  EXPECT_EQ(set->entries[0]->dot_id, 201);  // mSMB-ID
  EXPECT_EQ(ResSet_GetEntryDg255(set, 0), 90);

  // A value in SMB-ID takes precedence over cSMB-ID, so the entry gets 250 and not 200. bSMB-ID
  // fills the second dot id, which is -1 otherwise.
  Row own_dot = color;
  own_dot.smb = 250;
  own_dot.b_smb = 260;
  set = Load({own_dot});
  EXPECT_EQ(set->entries[0]->dot_id, 250);
  EXPECT_EQ(set->entries[0]->dot2_id, 260);

  // A second plane when the other intent differs from the first.
  Row alt = color;
  alt.doc = "alt";
  alt.cmm = 102;
  set = Load({color, alt}, 0, 1, &r);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(ResSet_GetPlaneCount(set), 2);
  EXPECT_EQ(set->entries[1]->color_id, 102);
  // Equal intents need one row and make one plane, although a row for "alt" is present.
  set = Load({color, alt}, 0, 0, &r);
  EXPECT_EQ(ResSet_GetPlaneCount(set), 1);
}

// The return value says what went wrong, 4131 for no match and 4132 for more than one. The last
// error adds the place: 4151 and 4153 tell the first plane from the second.
TEST_F(ResourceSetTest, RowSearchFailures) {
  Row row;
  struct Case {
    const char* name;
    std::vector<Row> rows;
    int32_t intent0, intent1;
    int32_t result, last_error;
  } cases[] = {
      {"no row", {row}, 1, -1, 4131, 4151},
      {"no second-plane row", {row}, 0, 1, 4131, 4153},
      {"two rows", {row, row}, 0, -1, 4132, 4152},
  };
  for (const Case& c : cases) {
    // The last error outlives a call, so it is cleared to keep one case from passing on the code
    // of the case before.
    QCE_SetError(0);
    int32_t r = 0;
    Load(c.rows, c.intent0, c.intent1, &r);
    EXPECT_EQ(r, c.result) << c.name;
    EXPECT_EQ(QCE_GetLastError(nullptr), c.last_error) << c.name;
  }
  // No plane at all: nothing to load.
  int32_t r = 0;
  // Two intents of -1 ask for no plane. Loading the index succeeds, but there is nothing for
  // ResSet_LoadResources to work on and it answers 4112.
  QCE_RESOURCE_SET* set = Load({row}, -1, -1, &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(ResSet_GetPlaneCount(set), 0);
  EXPECT_EQ(ResSet_GetInkZeroCode(set), -1);
  EXPECT_EQ(ResSet_LoadResources(set, ink_set_), 4112);
  // No index, or one that does not parse.
  host_.RemoveResource(0);
  const int32_t intents[2] = {0, -1};
  const QCE_HALFTONE key = Key();
  set = ResSet_Create(&host_.Services(), pool_);
  EXPECT_EQ(ResSet_LoadIndex(set, &key, intents), 4102);
  host_.AddResource(0, ToBytes("no marker\r\n"));
  set = ResSet_Create(&host_.Services(), pool_);
  EXPECT_EQ(ResSet_LoadIndex(set, &key, intents), 4103);
  EXPECT_EQ(ResSet_LoadIndex(nullptr, &key, intents), 4101);
  EXPECT_EQ(ResSet_LoadResources(nullptr, ink_set_), 4111);
  EXPECT_EQ(ResSet_Release(nullptr), 4141);
}

TEST_F(ResourceSetTest, LoadsBothPlanesAndSharesEqualIds) {
  host_.AddResource(102, ColorResource(150));
  host_.AddResource(205, DotResource(80));
  host_.AddResource(400, InkResource());
  // No row names 991. The set asks for the keyed table under this fixed id itself, so registering
  // it is enough for both planes to get it.
  host_.AddResource(991, KeyedTable());
  Row first;
  first.ink = 400;
  // Copying the first row keeps its ink, dither and origin ids. Only the colour and dot ids
  // change, so those two are loaded per plane and the rest are shared.
  Row second = first;
  second.doc = "alt";
  second.cmm = 102;
  second.c_smb = 205;
  QCE_RESOURCE_SET* set = Load({first, second}, 0, 1);
  ASSERT_EQ(ResSet_LoadResources(set, ink_set_), 0);
  EXPECT_NE(ResSet_GetColorRes(set, 0), ResSet_GetColorRes(set, 1));
  EXPECT_EQ(ColorRes_GetGamma(ResSet_GetColorRes(set, 1)), 150);
  EXPECT_NE(ResSet_GetDotRes(set, 0, 0), ResSet_GetDotRes(set, 1, 0));
  EXPECT_EQ(ResSet_GetInkRes(set, 0), ResSet_GetInkRes(set, 1));  // shared
  EXPECT_EQ(ResSet_GetDitherSet(set, 0), ResSet_GetDitherSet(set, 1));
  EXPECT_NE(ResSet_GetKeyedTable(set, 0), nullptr);
  EXPECT_EQ(ResSet_GetKeyedTable(set, 0), ResSet_GetKeyedTable(set, 1));
  // The rows leave bSMB-ID at -1, so there is no second dot resource. Plane 2 in the next check
  // lies past the two loaded planes and also gives null.
  EXPECT_EQ(ResSet_GetDotRes(set, 0, 1), nullptr);
  EXPECT_EQ(ResSet_GetColorRes(set, 2), nullptr);
  EXPECT_EQ(SmbRes_GetDg0(ResSet_GetDotRes(set, 1, 0), 1), 80);
  // Released once each, the shared ones too, and nothing of the set is left.
  EXPECT_EQ(ResSet_Release(set), 0);
  EXPECT_EQ(BlockCount(pool_), 1);
  EXPECT_EQ(host_.HeldResources(), 0);
}

TEST_F(ResourceSetTest, SecondPlaneMustShareInksAndDither) {
  // Resources 401 and 402 have the same content. That the first case is still refused shows that
  // the planes are compared by id.
  host_.AddResource(401, InkResource());
  host_.AddResource(402, InkResource());
  host_.AddResource(301, {1});
  host_.AddResource(311, {1});
  Row first;
  first.ink = 401;
  // Starts from a copy of the first row, so first.ink must be set before the cases are built. The
  // plain function pointer accepts the cases' lambdas because they capture nothing.
  auto second = [&](void (*change)(Row&)) {
    Row r = first;
    r.doc = "alt";
    change(r);
    return r;
  };
  struct Case {
    const char* name;
    Row row;
    int32_t result, last_error;
  } cases[] = {
      {"other ink resource", second([](Row& r) { r.ink = 402; }), 4128, 4154},
      {"no ink resource", second([](Row& r) { r.ink = -1; }), 0, 0},
      {"other dither ids", second([](Row& r) { r.dither = 301; }), 4129, 4154},
      {"other origins", second([](Row& r) { r.vinfo = 311; }), 4129, 4154},
  };
  for (const Case& c : cases) {
    QCE_SetError(0);
    QCE_RESOURCE_SET* set = Load({first, c.row}, 0, 1);
    EXPECT_EQ(ResSet_LoadResources(set, ink_set_), c.result) << c.name;
    EXPECT_EQ(QCE_GetLastError(nullptr), c.last_error) << c.name;
  }
}

// Each case spoils one id of an otherwise loadable row, so the result belongs to that id. A
// resource that can't be fetched and one that can't be parsed have neighbouring codes, such as
// 4114 and 4115 for colour.
TEST_F(ResourceSetTest, FetchAndParseFailures) {
  // The ids ending in 10 exist but don't parse. The cases for resources that can't be fetched use
  // 111, 211, 411 and 399, which are never registered.
  host_.AddResource(110, {'K', 'X'});
  host_.AddResource(210, kBroken);
  host_.AddResource(410, kBroken);
  host_.AddResource(420, InkResource());
  auto with = [](void (*change)(Row&)) {
    Row r;
    change(r);
    return r;
  };
  struct Case {
    const char* name;
    Row row;
    int32_t result;
  } cases[] = {
      {"no colour resource", with([](Row& r) { r.cmm = 111; }), 4114},
      {"broken colour resource", with([](Row& r) { r.cmm = 110; }), 4115},
      {"no dot resource", with([](Row& r) { r.c_smb = 211; }), 4116},
      {"broken dot resource", with([](Row& r) { r.c_smb = 210; }), 4117},
      {"no second dot resource", with([](Row& r) { r.b_smb = 211; }), 4118},
      {"broken second dot resource", with([](Row& r) { r.b_smb = 210; }), 4119},
      {"no ink resource", with([](Row& r) { r.ink = 411; }), 4120},
      {"broken ink resource", with([](Row& r) { r.ink = 410; }), 4121},
      {"no dither resources", with([](Row& r) { r.dither = 399; }), 4122},
      {"ink resource", with([](Row& r) { r.ink = 420; }), 0},
  };
  for (const Case& c : cases) {
    QCE_RESOURCE_SET* set = Load({c.row});
    EXPECT_EQ(ResSet_LoadResources(set, ink_set_), c.result) << c.name;
  }
  // A keyed table is optional, but one that is there must parse.
  QCE_RESOURCE_SET* set = Load({Row()});
  EXPECT_EQ(ResSet_LoadResources(set, ink_set_), 0);
  EXPECT_EQ(ResSet_GetKeyedTable(set, 0), nullptr);
  // Has to wait until here: with a broken 991 in the host, the load just above would fail too,
  // although its row is in order.
  host_.AddResource(991, kBroken);
  set = Load({Row()});
  EXPECT_EQ(ResSet_LoadResources(set, ink_set_), 4124);
}

// Kinds 1 and 2 have policy 1 and the other six 0. A kind outside 0 to 7 gives -1, which can't be
// mistaken for a policy.
TEST_F(ResourceSetTest, SharePolicyByKind) {
  const int32_t expected[] = {0, 1, 1, 0, 0, 0, 0, 0};
  for (int32_t kind = 0; kind < 8; ++kind) EXPECT_EQ(DitherSet_GetSharePolicy(kind), expected[kind]) << kind;
  EXPECT_EQ(DitherSet_GetSharePolicy(8), -1);
  EXPECT_EQ(DitherSet_GetSharePolicy(-1), -1);
}

TEST_F(ResourceSetTest, ProviderNeedsItsServices) {
  // Works on a copy of the services, so clearing the pointer leaves the host as it was for
  // TearDown.
  QCE_SERVICES s = host_.Services();
  s.get_resource = nullptr;
  EXPECT_EQ(ResSet_Create(&s, pool_), nullptr);
  EXPECT_EQ(QCE_GetLastError(nullptr), 9023);
  EXPECT_EQ(Provider_Create(nullptr, s.release_resource, nullptr, s.copy_memory, pool_), nullptr);
  EXPECT_EQ(Provider_Destroy(nullptr), kProviderErrNull);
}

}  // namespace
