// Test fixtures over the generated print-mode information of the sample
// printer s4: its parameter table loaded as instance creation loads it, and
// page records the print mode accepts, to be varied case by case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/page/prt_info_set.h"
#include "core/params/param_store.h"
#include "core/params/param_table.h"
#include "core/pmi/pm_info_reader.h"
#include "kolo/kolo_records.h"

namespace kolo_test {

// The path of the generated s4.pmi.
std::string S4PmiPath();

// The s4 parameter table with print mode photo selected.
class S4Params {
 public:
  S4Params();
  S4Params(const S4Params&) = delete;
  S4Params& operator=(const S4Params&) = delete;

  // Stores through the table without the access test (the value checks
  // apply); a failure fails the test.
  void Set(int32_t id, const std::vector<int32_t>& values);
  // Overwrites element 0 of an integer value in place, past every check, for
  // print modes that declare what s4 does not.
  void Poke(int32_t id, int32_t value);
  // A CPRTInfoSet wired to this table, with the spool type.
  void Wire(CPRTInfoSet* page, int32_t spool_type = 0);

  CParamStore store;
  CPmInfoReader reader;
  CParamTable table;
};

// Page records with the arrays they point to.
struct TestPage {
  BASE_INFO base{};
  std::vector<IMAGE_INFO> images;
  std::vector<std::vector<int32_t>> channel_codes;  // per image
  std::vector<CONV_INFO> convs;
  std::vector<std::vector<int32_t>> ink_codes;  // per conversion

  // One RGB image of 8-bit samples, 3 bytes a pixel, at 720 x 720 dpi, and
  // one conversion of it to every ink (group code 100).
  static TestPage Rgb(int32_t width = 100, int32_t height = 50);
  void AddImage(const IMAGE_INFO& image, const std::vector<int32_t>& codes);
  void AddConv(int32_t image, const std::vector<int32_t>& inks);
  // Points the records at their arrays again after a vector changed.
  void Link();
  KOLO_RESULT SetInto(CPRTInfoSet& page);
};

}  // namespace kolo_test
