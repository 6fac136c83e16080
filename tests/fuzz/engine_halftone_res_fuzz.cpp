// The halftone resources: the first byte picks the parser, the rest is the
// resource. 0: dot-size (SMB), 1: ink resource, 2: keyed table, 3: a dither
// set, whose kind-5, kind-6 and kind-7 resources are the three parts of the
// rest split at the two 16-bit lengths that start it; a set that builds is
// laid out for the kernels, the export and the device, and dithered.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/fuzz/engine_fuzz_host.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/halftone/ordered_dither.h"
#include "tone/engine/resources/dot_resources.h"
#include "tone/engine/resources/resource_provider.h"
#include "tone/engine/screens/threshold_matrix.h"

namespace {

// Only the ids and origins resources have fixed numbers. GetResource answers any other number with
// the matrix part, so whatever matrix number a dither set asks for, it finds one.
constexpr int32_t kIdsId = 1;
constexpr int32_t kOriginsId = 3;

struct Parts {
  std::vector<uint8_t> ids, matrix, origins;
};

// Returns a fresh heap copy on each call, which ReleaseResource gives back with free, so the
// caller never holds a pointer into Parts.
void* GetResource(void* user_data, int32_t* size, int32_t id, int32_t) {
  const Parts* p = static_cast<const Parts*>(user_data);
  const std::vector<uint8_t>& bytes = id == kIdsId ? p->ids : id == kOriginsId ? p->origins : p->matrix;
  // The extra byte keeps the request above zero for an empty part, where malloc(0) could return
  // null. The copy is skipped then, because data() may be null for an empty vector.
  void* copy = std::malloc(bytes.size() + 1);
  if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
  *size = static_cast<int32_t>(bytes.size());
  return copy;
}

void ReleaseResource(void*, void* data) { std::free(data); }

void WalkSmb(const uint8_t* data, int32_t size, QCE_POOL* pool) {
  QCE_SMB_RES* r = SmbRes_Parse(data, size, FuzzServices().compare_n_characters, pool);
  if (!r) return;
  int64_t sum = 0;
  for (int32_t i = 0; i < r->ink_count; ++i) {
    const int32_t code = r->codes[i];
    const int32_t rows = SmbRes_GetRowCount(r, code);
    sum += SmbRes_GetMaxValue(r, code) + SmbRes_GetDg0(r, code) + SmbRes_GetDg255(r, code);
    // Dots and rows both start at -1 and run one past the end, to exercise the accessors' range
    // handling.
    for (int32_t j = -1; j <= SmbRes_GetDotCount(r, code); ++j) {
      sum += SmbRes_GetDotValue(r, code, j);
      for (int32_t row = -1; row <= rows && row < 1024; ++row) sum += SmbRes_GetTableValue(r, code, j, row);
      // The row loop stops at 1023, so the last row is read separately to reach the end of a
      // longer table.
      sum += SmbRes_GetTableValue(r, code, j, rows - 1);
    }
  }
  if (sum == 1) std::abort();  // keeps the reads
}

void WalkInk(const uint8_t* data, int32_t size, QCE_POOL* pool) {
  QCE_INK_RES* r = InkRes_Parse(data, size, FuzzServices().compare_n_characters, pool);
  if (!r) return;
  QCE_INK_SEGMENT s;
  for (int32_t code = -1; code < 16; ++code)
    for (int32_t c = -1; c <= r->columns; ++c) {
      InkRes_GetSegment(r, &s, code, c);
      // Takes both ends of the byte range, its middle, and 256, which is one step beyond it.
      for (int32_t x : {0, 128, 255, 256}) InkRes_Interpolate(r, code, c, x);
    }
}

void WalkKeyed(const uint8_t* data, int32_t size, QCE_POOL* pool, const QCE_INK_SET* inks) {
  const QCE_STRNCMP_FUNC compare_n = FuzzServices().compare_n_characters;
  QCE_KEYED_TABLE* t = Keyed_Parse(data, size, compare_n, pool);
  if (!t) return;
  Keyed_GetForm(t);
  // Every entry's keys with the names of both lists' first entries.
  const char* names[] = {"", "a", "ab", "printer"};
  // The first byte holds the entry count and entries of eight bytes follow, so entry 2 starts at
  // offset 17. The first two bytes of an entry are the keys for the lookup.
  const uint8_t* e = t->entries + 1;
  for (int32_t i = 0; i < t->entries[0]; ++i, e += 8) {
    for (const char* a : names) {
      for (const char* b : names) {
        int32_t block_size = 0;
        // A lookup that finds nothing is not skipped: its result and size go on to
        // Keyed_GetInkValues like any other.
        const uint8_t* block = Keyed_Find(t, e[0], e[1], a, b, compare_n, &block_size);
        QCE_KEYED_VALUES v;
        for (int32_t code : {0, 1, 3})
          for (int32_t level = -1; level < 4; ++level)
            for (int32_t value_size = 1; value_size <= 3; ++value_size)
              Keyed_GetInkValues(&v, block, block_size, code, level, value_size, inks);
      }
    }
  }
}

void WalkDither(const uint8_t* data, size_t size, QCE_POOL* pool, const QCE_INK_SET* inks) {
  if (size < 4) return;
  const size_t a = data[0] | data[1] << 8;
  const size_t b = data[2] | data[3] << 8;
  data += 4;
  size -= 4;
  // Testing a first keeps size - a from wrapping around. With ten bytes left and a = 4, b may be
  // at most 6.
  if (a > size || b > size - a) return;
  Parts parts{{data, data + a}, {data + a, data + a + b}, {data + a + b, data + size}};
  const QCE_SERVICES& s = FuzzServices();
  // The provider hands &parts back to GetResource on each request, so parts has to live until
  // Provider_Destroy below.
  QCE_PROVIDER* provider = Provider_Create(GetResource, ReleaseResource, &parts, s.copy_memory, pool);
  QCE_DITHER_SET* set = DitherSet_Create(kIdsId, kOriginsId, inks, s.compare_n_characters, provider, pool);
  if (set) {
    // Kept across levels, so that loading a level can see the matrices already loaded for earlier
    // ones. The device array inside the loop starts empty each time instead.
    QCE_MATRIX_SET* levels[kDitherLevelMax] = {};
    int32_t counter = 0;
    for (int32_t level = 0; level < set->level_count; ++level) {
      for (int32_t ink = 0; ink < 4; ++ink) {
        const int32_t w = DitherSet_GetWidth(set, level, ink);
        const int32_t h = DitherSet_GetHeight(set, level, ink);
        // Dimensions come from the input, so at most 64 columns and rows are visited, plus the -1
        // position before them.
        for (int32_t y = -1; y <= h && y < 64; ++y)
          for (int32_t x = -1; x <= w && x < 64; ++x) DitherSet_GetThreshold(set, level, ink, x, y);
        int32_t rank = 0;
        for (int32_t k = 0; k < 4; ++k) DitherSet_GetRankedThreshold(set, level, ink, k, k, 2, 2, &rank);
        DitherSet_GetRankedThreshold(set, level, ink, 1, 3, DitherSet_GetTileWidth(set, level, ink),
                                     DitherSet_GetTileHeight(set, level, ink), &rank);
        ScreenCells_Build(set, level, ink, pool);
        ThresholdMatrix_Build(set, kMatrixRowPairs, 0, 0, level, ink, pool);
      }
      QCE_MATRIX_SET* device[kDitherLevelMax] = {};
      DitherMatrices_Load(set, device, level, &kDeviceMatrixBuild, &counter, inks, pool);
      levels[level] = DitherMatrices_Load(set, levels, level, &kEngineMatrixBuild, &counter, inks, pool);
      QCE_LEVEL_PAIRS* pairs = DitherSet_GetLevelPairs(set, level, inks, pool);
      // Dithering needs both the matrices and the level pairs; without either, the walk goes on to
      // the next level.
      if (!levels[level] || !pairs) continue;
      // Dither one line of every ink through the engine's matrices.
      std::vector<int32_t> values(256 * 3);
      // The remainder keeps values within 0 to 4080. Index 255 gives 4080, and index 256 wraps to
      // 4096 - 4081 = 15.
      for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int32_t>(i * 16 % 4081);
      // The table only points at values, 256 rows of three columns, so the vector has to outlive
      // the dither calls.
      const QCE_LEVEL_TABLE table = {256, 3, {}, values.data()};
      const QCE_LEVEL_TABLE* tables[2] = {&table, &table};
      const QCE_DITHER_CONTEXT* context = DitherContext_Create(1, 1, 2, pool);
      std::vector<uint8_t> line(200), out(50);
      // Steps of five wrap at the byte limit, so index 51 gives 255 and index 52 gives 4.
      for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<uint8_t>(i * 5);
      for (int32_t ink = 0; ink < 4; ++ink)
        DitherContext_Run8(context, out.data(), 0, line.data(), nullptr, 3, 190, ScreenSet_GetEntry(levels[level], ink),
                           LevelPairs_Get(pairs, ink), tables, level * 1000003);
    }
    // Teardown runs against the order of creation: matrices, then the set they were loaded from,
    // then the provider the set was created with.
    DitherMatrices_Free(levels, pool);
    DitherSet_Destroy(set, pool);
  }
  Provider_Destroy(provider);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // At least one byte is needed for the selector, and the cap lets the remaining size fit an
  // int32_t.
  if (size < 1 || size > (1u << 20)) return 0;
  const QCE_SERVICES& s = FuzzServices();
  QCE_POOL* pool = Pool_Create(s.allocate, s.free);
  const QCE_INK_SET* inks = InkSet_Create(1, 2, 0, pool);
  const int32_t rest = static_cast<int32_t>(size - 1);
  // The remainder gives every selector byte a walker, so 7 reaches the dither set just as 3 does.
  switch (data[0] % 4) {
    case 0: WalkSmb(data + 1, rest, pool); break;
    case 1: WalkInk(data + 1, rest, pool); break;
    case 2: WalkKeyed(data + 1, rest, pool, inks); break;
    default: WalkDither(data + 1, size - 1, pool, inks); break;
  }
  // Parsers may leave an error behind when they reject an input, and it would otherwise carry over
  // into the next run.
  QCE_SetError(0);
  Pool_Destroy(pool);
  return 0;
}
