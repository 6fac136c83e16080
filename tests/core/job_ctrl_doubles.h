// Test doubles of the job controller's dependencies: a halftone controller, an
// output stage and raster dump writers that log every call into one script,
// answer what the script says, and keep what they were handed. The stage may
// write bands beside the next one, from the job controller's output thread:
// the script takes calls from both threads.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/halftone/band_submission.h"
#include "core/job/job_ctrl_dependencies.h"

namespace kolo_test {

struct PartsScript {
  // Calls in order, as "halftone.SubmitBand", "stage.StartPage", "dump0.Open HT[0]" ...
  std::vector<std::string> calls;
  // Answers by call name ("halftone.RunThreads"); 0 when not listed.
  std::map<std::string, KOLO_RESULT> results;
  bool make_stage = true;  // false: the factory has no stage to give

  // The halftone controller.
  bool has_first_instance = true;
  BAND_OUTPUT_COUNTS pending{0, 0, 0};  // the output GetOutput reports; none when zero
  bool always_output = false;  // every GetOutput reports a band, whose top counts them
  int32_t outputs = 0;         // bands handed out by GetOutput
  int32_t returned = 0;        // and given back
  int32_t ink_num = 4;
  int32_t ink_codes[KOLO_INK_NUM_MAX] = {200, 201, 202, 203};
  uint8_t order[KOLO_INK_NUM_MAX] = {3, 2, 1, 0};
  // What the last SubmitBand received.
  std::vector<BAND_AREA> areas;
  std::vector<BANDBMP_INFO2> bitmaps;
  std::vector<std::vector<uint8_t*>> planes;  // 20 per bitmap
  int32_t submitted_images = 0;
  int32_t submitted_convs = 0;
  uint8_t raster[64] = {};  // the planes GetOutput hands out

  // The output stage.
  int32_t spool_type = -1;
  bool stage_has_table = false;
  bool stage_has_logger = false;
  bool stage_has_job_info = false;
  std::vector<int32_t> page_setup_flags;
  std::vector<int32_t> stage_page_inks;
  std::vector<uint8_t> stage_page_order;
  int32_t stage_banner = -1;
  int32_t written_rects = 0;
  int32_t written_heads = 0;
  int32_t written_inks = 0;
  const uint8_t* written_plane = nullptr;
  bool beside = false;                     // WritesBandsBeside
  std::vector<int32_t> written_tops;       // rects[0].top of every band written
  std::vector<std::thread::id> write_threads;

  // The dump writers.
  std::vector<int32_t> dump_enabled;
  std::vector<std::string> dump_pages;  // "HT[0] 720x720 100x50 4 inks 1 head 2 bits"

  KOLO_RESULT Result(const std::string& call) const;
  void Log(const std::string& call) {
    std::lock_guard<std::mutex> guard(lock);
    calls.push_back(call);
  }
  mutable std::mutex lock;
  // The calls whose name starts with prefix, in order.
  std::vector<std::string> Calls(const std::string& prefix) const;
};

JobCtrlDependencies FakeDependencies(const std::shared_ptr<PartsScript>& script);

}  // namespace kolo_test
