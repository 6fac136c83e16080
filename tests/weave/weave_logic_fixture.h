// A pass logic over a resource from the key-256 writer, and the coverage
// of a page worked out from the geometry of its passes: the raster line
// each printing nozzle of each block lands on, per ink.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/weave/weave_fixture.h"
#include "tools/writers/weave_writer.h"
#include "weave/mw_logic.h"
#include "weave/mw_resource.h"

namespace weave_test {

class LogicRig {
 public:
  // Builds the resource and the pass logic; status() tells how it went.
  explicit LogicRig(const weave_writer::Resource& resource, int16_t correction = 0);
  ~LogicRig();
  LogicRig(const LogicRig&) = delete;
  LogicRig& operator=(const LogicRig&) = delete;

  int32_t status() const { return status_; }
  MwResource* resource() { return resource_; }
  MwLogicContext* logic() { return logic_; }
  ResourceServer& server() { return server_; }
  // MwLogicSetInks then MwLogicStartPage(slot 0).
  int32_t StartPage(int32_t page_length, const std::vector<uint8_t>& inks, int32_t* position = nullptr);

 private:
  ResourceServer server_;
  MW_IDENTIFIER id_ = {0, 0};
  MW_OPTION option_ = {};
  MwResource* resource_ = nullptr;
  MwLogicContext* logic_ = nullptr;
  int32_t status_ = 0;
};

struct PageCoverage {
  int32_t passes = 0;
  // Per input ink and raster line: the passes that print it and their
  // masks.
  std::vector<std::vector<int32_t>> count;
  std::vector<std::vector<std::set<int32_t>>> masks;
  int32_t outside = 0;   // printing nozzles that land off the page
  int32_t status = 0;    // of the pass operations
  std::vector<int32_t> positions;

  // The first fault against k passes per line with distinct masks, or "".
  std::string Check(int32_t k) const;
};

// Walks every pass of the page that StartPage planned.
PageCoverage CoverPage(MwLogicContext* logic, int32_t page_length, int32_t inks);

}  // namespace weave_test
