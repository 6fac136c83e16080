// Builds the microweave resource from the input's resources (tests/fuzz/
// weave_resource_bundle.h), served by a stand-in for the resource cache as
// blocks of their exact size, and on success plans a page with the pass
// logic and walks its passes, block windows and queries; then prints a
// short page through the full engine's MW_ operations.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "tests/fuzz/weave_resource_bundle.h"
#include "weave/mw_engine.h"
#include "weave/mw_logic.h"
#include "weave/mw_resource.h"

namespace {

struct Cache {
  std::map<int32_t, std::vector<uint8_t>> resources;
  int32_t lent = 0;
};

void* Get(void* cache, int32_t key, int32_t* size) {
  auto* c = static_cast<Cache*>(cache);
  const auto found = c->resources.find(key);
  if (found == c->resources.end() || found->second.empty()) return nullptr;
  auto* copy = new uint8_t[found->second.size()];
  std::copy(found->second.begin(), found->second.end(), copy);
  *size = static_cast<int32_t>(found->second.size());
  ++c->lent;
  return copy;
}

void Release(void* cache, void* data) {
  --static_cast<Cache*>(cache)->lent;
  delete[] static_cast<uint8_t*>(data);
}

void WalkPage(MwLogicContext* logic, int32_t page_length) {
  const MwLogicTable* table = logic->logic;
  uint8_t codes[32] = {};
  const int32_t inks = table->row_count < 32 ? table->row_count : 32;
  for (int32_t i = 0; i < inks; ++i) codes[i] = table->row_ink_codes[i];
  int32_t offset = 0, position = 0, value = 0, other = 0;
  if (MwLogicSetInks(logic, page_length, inks, codes, nullptr, &offset) != 0) return;
  if (MwLogicStartPage(logic, 0, &position) == 0) {
    MwLogicStartRaster(logic, &value);
    MwLogicPositioningGap(logic, &value);
    MwLogicCorrectLowerPosition(logic, &value, &other);
    MwLogicPageEnd(logic, &value, &other);
    MwLogicBottomStart(logic, &value, &other);
    MwFeedTable* feeds = nullptr;
    MwLogicGetFeedTable(logic, &feeds);
    uint32_t sum = 0;
    for (int32_t pass = 0, end = 0; pass < 256 && !end; ++pass) {
      if (MwLogicFirstPass(logic) != 0) break;
      for (int32_t b = 0; b < table->block_count && b < 8; ++b) {
        for (int32_t k = 0; k < inks && k < 4; ++k) {
          MwBlockWindow* w = nullptr;
          MwLogicGetBlockWindow(logic, b, k, &w);
          for (int32_t j = 0; j < w->nozzle_count - w->first_nozzle; ++j)
            sum += w->nozzle_state[j] + static_cast<uint32_t>(w->nozzle_rule[j] + w->nozzle_step[j]);
        }
      }
      sum += static_cast<uint32_t>(MwLogicLastLine(logic));
      if (MwLogicNextPass(logic, &position, &end) != 0) break;
    }
    if (sum == 0xFFFFFFFFu) MwLogicSetLimits(logic, 0, 0);
  }
  MwLogicReleasePlan(logic);
  MwLogicSetPageLength(logic, page_length + 7);
  MwLogicReplan(logic, 1, 3, &position);
  MwLogicReleasePlan(logic);
}

// The passes the pass logic plans for the engine's page of the head's ink
// codes, or -1.
int64_t PlannedPasses(MwLogicContext* logic, const MwHeadTable* head, int32_t length) {
  const int32_t inks = head->strings_length < 32 ? head->strings_length : 32;
  const int64_t page_lines = static_cast<int64_t>(length) - head->source_value_2 - head->source_value_1;
  if (inks < 1 || page_lines < 1 || page_lines > length) return -1;
  int32_t offset = 0, position = 0;
  int64_t passes = -1;
  if (MwLogicSetInks(logic, static_cast<int32_t>(page_lines), inks, head->strings_b, nullptr, &offset) == 0 &&
      MwLogicStartPage(logic, 0, &position) == 0) {
    passes = 0;
    for (int32_t n : logic->plan.phase_length) passes += n;
  }
  MwLogicReleasePlan(logic);
  return passes;
}

int32_t Sink(void* bytes, const unsigned char*, int32_t length) {
  *static_cast<int64_t*>(bytes) += length;
  return 1;
}

// A page of `lines` lines of the page's inks (the head's ink codes), a
// pattern of dots and white stretches, drawn one or two lines at a time.
void PrintPage(const MW_SERVICES* services, const MW_IDENTIFIER* id, const std::vector<uint8_t>& inks,
               int32_t lines, int32_t job) {
  const int32_t h = 3 + (job >> 4) % 13;
  const int32_t n = static_cast<int32_t>(inks.size());
  const MW_PRINTDATA_INFO info = {h, lines, static_cast<int16_t>(n)};
  const uint8_t shift[32] = {};
  const MW_OPTION option = {0, shift, ((job & 0x40) ? 0x1 : 0) | ((job & 0x8) ? MW_INSTRUCTION_SKIP : 0)};
  MW_VALUE value = {};
  void* engine = nullptr;
  if (MW_StartJob(&engine, id, &info, &option, &value, services) != 0) return;
  if (MW_StartPage(engine, (job >> 1) % 19, inks.data()) == 0) {
    std::vector<uint8_t> buffer(static_cast<size_t>(2) * n * h);
    const int32_t step = 1 + ((job >> 5) & 1);
    int32_t r = 0;
    for (int32_t l = 0; r == 0 && l < lines; l += step) {
      for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = (l / 7 + static_cast<int32_t>(i)) % 5 == 0 ? 0 : static_cast<uint8_t>(l * 31 + i * 7);
      const uint8_t* pointers[2] = {buffer.data(), buffer.data() + static_cast<size_t>(n) * h};
      const MW_RASTERDATA data = {pointers, h, static_cast<int16_t>(l + step <= lines ? step : 1), l};
      r = MW_DrawData(engine, &data);
    }
    MW_EndPage(engine);
  }
  MW_EndJob(engine);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  weave_fuzz::Bundle bundle = weave_fuzz::Decode(data, size);
  Cache cache;
  cache.resources = std::move(bundle.resources);
  MW_SERVICES services;
  MwFillServices(&services);
  services.get_resource = &Get;
  services.release_resource = &Release;
  services.resource_cache = &cache;
  const MW_IDENTIFIER id = {bundle.unit, (bundle.job & 7) % 5};
  const MW_OPTION option = {static_cast<int16_t>(bundle.job & 0x80 ? 50 : 0), nullptr, 0};
  MwResource* resource = nullptr;
  const int32_t instruction = 0x18 | (bundle.job & 0x8 ? 0x4 : 0);
  std::vector<uint8_t> inks;
  bool printable = true;
  if (MwResourceCreate(&resource, &id, &services, instruction) == 0) {
    MwLogicContext* logic = nullptr;
    if (MwLogicCreate(&logic, &option, &services, resource) == 0) {
      WalkPage(logic, 1 + bundle.page_length % 4096);
      // The engine runs every pass of its page: only pages of a few passes
      // keep the target quick.
      const int64_t passes = PlannedPasses(logic, resource->head, 1 + bundle.page_length % 600);
      if (passes < 0 || passes > 64) printable = false;
      MwLogicDestroy(logic);
    }
    const MwHeadTable* head = resource->head;
    for (int32_t i = 0; i < head->strings_length && i < 32; ++i) inks.push_back(head->strings_a[i]);
    // The ring holds band_height lines of every ink: a ring of millions of
    // lines is the resource's to ask for, but not within the target's
    // memory limit.
    if (head->band_height > 2048) printable = false;
    MwResourceDestroy(resource);
  }
  if (!inks.empty() && printable) {
    int64_t bytes = 0;
    MW_RASTER_OUT out = {0, &bytes, Sink};
    services.raster_out_record = &out;
    PrintPage(&services, &id, inks, 1 + bundle.page_length % 600, bundle.job);
  }
  if (cache.lent != 0) __builtin_trap();
  return 0;
}
