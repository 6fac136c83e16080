/*
 * Creates a resource and a pass logic from written bytes, then walks a planned page to find which
 * raster lines its printing nozzles hit. LogicRig owns both handles, and StartPage must succeed on
 * its context before CoverPage can walk the passes. CoverPage gathers counts and masks per ink and
 * line, which PageCoverage::Check compares with the wanted number of passes.
 */
#include "tests/weave/weave_logic_fixture.h"

#include <sstream>

namespace weave_test {

LogicRig::LogicRig(const weave_writer::Resource& resource, int16_t correction) {
  option_.correction = correction;
  server_.Put(256, weave_writer::OnePiece(resource).bytes);
  status_ = MwResourceCreate(&resource_, &id_, server_.Table(), 0x18);
  if (status_ == 0) status_ = MwLogicCreate(&logic_, &option_, server_.Table(), resource_);
}

LogicRig::~LogicRig() {
  // The logic was created from the resource, so it goes first.
  MwLogicDestroy(logic_);
  MwResourceDestroy(resource_);
}

int32_t LogicRig::StartPage(int32_t page_length, const std::vector<uint8_t>& inks, int32_t* position) {
  int32_t offset = 0;
  int32_t r = MwLogicSetInks(logic_, page_length, static_cast<int32_t>(inks.size()), inks.data(), nullptr, &offset);
  int32_t at = 0;
  if (r == 0) r = MwLogicStartPage(logic_, 0, &at);
  if (position) *position = at;
  return r;
}

PageCoverage CoverPage(MwLogicContext* logic, int32_t page_length, int32_t inks) {
  PageCoverage c;
  c.count.assign(inks, std::vector<int32_t>(page_length, 0));
  c.masks.assign(inks, std::vector<std::set<int32_t>>(page_length));
  const int32_t blocks = logic->logic->block_count;
  // The guard ends the walk after 1048576 passes if no pass reports the end.
  for (int32_t guard = 0; guard < 1 << 20; ++guard) {
    c.status = MwLogicFirstPass(logic);
    if (c.status != 0) return c;
    ++c.passes;
    c.positions.push_back(MwLogicGetFeedPosition(logic));
    for (int32_t k = 0; k < inks; ++k) {
      // Blocks that meet print a joint's lines with complementary masks:
      // one pass prints such a line once.
      std::set<int32_t> lines;
      int32_t mask = 0;
      for (int32_t b = 0; b < blocks; ++b) {
        MwBlockWindow* w = nullptr;
        MwLogicGetBlockWindow(logic, b, k, &w);
        if (b == 0) mask = w->mask;
        // nozzle_count is an end index here, while nozzle_state starts at first_nozzle: with 4 and
        // 10, nozzle 4 reads state 0.
        for (int32_t j = w->first_nozzle; j < w->nozzle_count; ++j) {
          if (w->nozzle_state[j - w->first_nozzle] == 0) continue;
          const int64_t line = static_cast<int64_t>(w->first_line) + static_cast<int64_t>(w->nozzle_pitch) * j;
          if (line < 0 || line >= page_length) {
            ++c.outside;
            continue;
          }
          lines.insert(static_cast<int32_t>(line));
        }
      }
      for (int32_t line : lines) {
        ++c.count[k][line];
        c.masks[k][line].insert(mask);
      }
    }
    int32_t position = 0, end = 0;
    c.status = MwLogicNextPass(logic, &position, &end);
    if (c.status != 0 || end) return c;
  }
  return c;
}

std::string PageCoverage::Check(int32_t k) const {
  std::ostringstream out;
  if (status != 0) out << "status " << status;
  else if (outside != 0) out << outside << " nozzles print off the page";
  for (size_t ink = 0; ink < count.size() && out.str().empty(); ++ink) {
    for (size_t line = 0; line < count[ink].size(); ++line) {
      // Two passes sharing a mask give count 2 but one mask, which fails for k = 2.
      if (count[ink][line] != k || static_cast<int32_t>(masks[ink][line].size()) != k) {
        out << "ink " << ink << " line " << line << ": " << count[ink][line] << " passes, "
            << masks[ink][line].size() << " masks";
        break;
      }
    }
  }
  return out.str();
}

}  // namespace weave_test
