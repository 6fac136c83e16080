// Whole pages with halftone workers and the spool ring, through
// libkolocore.so with the real kolotone and koloweave on the generated
// sample printer: the stream is the same for any worker count, with and
// without the ring, for any band cut and from run to run; a spool callback
// that fails while the ring's thread delivers is answered by a later call.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/examples/page_e2e_fixture.h"

namespace kolo_page {
namespace {

TEST_F(PageTest, TheStreamIsTheSameForAnyWorkersRingBandCutAndRun) {
  // Bands of 35 lines over several workers leave a line held on a slot
  // other than the first; the short bands after them run on one slot alone.
  const std::vector<int32_t> held_line = {35, 3, 7, 40, 5, 1, 9, 33, 2};
  const std::vector<int32_t> whole_page = {kHeight + 50};
  struct Variant {
    std::vector<int32_t> bands;
    int32_t workers;
    int32_t ring_mb;  // -1 no key, 0 no ring
  };
  // Each worker count, band cut and ring setting at least once; the costly
  // counts (an instance of kolotone each) where they matter most.
  const std::vector<Variant> photo_variants = {
      {{1}, 2, 1},        {{37}, 1, 0},       {{37}, 8, -1},     {{128}, 2, -1},
      {whole_page, 1, 1}, {held_line, 2, -1}, {held_line, 8, 1}, {held_line, 16, -1}};
  const std::vector<Variant> other_variants = {{held_line, 2, 1}};
  const struct {
    int32_t mode;
    int32_t bits;
    const std::vector<Variant>& variants;
  } pages[] = {{kS4PrintModePhoto, 8, photo_variants},
               {kS4PrintModePhoto, 16, other_variants},
               {kS4PrintModeDraft, 8, other_variants}};
  for (const auto& page : pages) {
    Job reference;
    reference.mode = page.mode;
    reference.bits = page.bits;
    const std::string stream = Stream(reference);
    SCOPED_TRACE(Describe(reference));
    ASSERT_EQ(Decode(stream, BitsOfMode(page.mode)).size(), 1u);
    EXPECT_TRUE(Stream(reference) == stream) << "run to run";
    for (const Variant& v : page.variants) {
      Job job = reference;
      job.bands = v.bands;
      job.threads = v.workers;
      job.ring_mb = v.ring_mb;
      EXPECT_TRUE(Stream(job) == stream) << Describe(job);
    }
  }
}

// Through the ring the host's failure reaches the core only when the
// callback thread delivers, so a later call answers it, at the latest
// KOLO_EndJob; its line is in the error log and the instance can be
// deleted.
TEST_F(PageTest, AFailingSpoolCallbackBehindTheRingFailsALaterCall) {
  Job job;
  job.ring_mb = 1;
  const int32_t total = Print(job)->calls;
  ASSERT_GT(total, 6);
  const struct {
    int32_t fail_from_call;
    std::set<std::string> calls;
  } cases[] = {
      {1, {"KOLO_StartJob"}},
      {4, {"KOLO_StartPage"}},
      {5, {"KOLO_BandOut", "KOLO_EndPage"}},  // the raster
      {total - 1, {"KOLO_EndPage"}},          // the form feed
      {total, {"KOLO_EndJob"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("call " + std::to_string(c.fail_from_call));
    ClearLog();
    Host host;
    host.fail_from_call = c.fail_from_call;
    KOLOHANDLE h = Create(Ini(job.threads, job.ring_mb, true), KOLO_SPOOL_PLAIN, &host);
    ASSERT_NE(h, nullptr);
    const Outcome outcome = RunJob(h, job, &host);
    EXPECT_EQ(c.calls.count(outcome.call), 1u) << outcome.call;
    EXPECT_TRUE(outcome.status == KOLO_ERR_OUTPUT || outcome.status == KOLO_ERR_INTERNAL) << outcome.status;
    const std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    const std::string why = Why(h);
    EXPECT_EQ(why.substr(why.find(": ") + 2), lines[0] + "\n");
    // Bytes the ring still took after the failure fail again when they are
    // delivered; deletion then reports that first and succeeds when tried
    // again, as a failed deletion does.
    const KOLO_RESULT deleted = KOLO_DeleteInstance(h);
    if (deleted != kOk) {
      EXPECT_EQ(deleted, KOLO_ERR_OUTPUT);
      EXPECT_EQ(KOLO_DeleteInstance(h), kOk);
    }
  }
}

}  // namespace
}  // namespace kolo_page
