// Whole pages with halftone workers and the spool ring, through
// libkolocore.so with the real kolotone and koloweave on the generated
// sample printer: the stream is the same for any worker count, with and
// without the ring, for any band cut and from run to run; a spool callback
// that fails while the ring's thread delivers is answered by a later call;
// without the ring a band written beside the next reaches the callback on
// the host's thread during the next call, which answers its failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <thread>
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

// Without the ring every spool call comes from the host's thread, also for a
// band written beside the next on the output thread. A refused call is the
// answer of the call it came in (output failure, its line in the error log);
// the bytes that band still held are dropped, none is sent twice, and the
// bands and pages after it reach the host as they would have.
TEST_F(PageTest, ABandWrittenBesideReachesTheHostOnItsThreadWhichAnswersItsFailure) {
  for (int32_t workers : {1, 8}) {
    Job job;
    job.threads = workers;
    job.bands = {16};
    job.pages = 2;
    const std::unique_ptr<Host> reference = Print(job);
    SCOPED_TRACE(Describe(job));
    EXPECT_EQ(reference->threads, std::set<std::thread::id>{std::this_thread::get_id()});
    // The first raster header: of the first weave band of 128 lines, which
    // the band holding line 128 writes beside the next band.
    const std::vector<std::string>& blocks = reference->blocks;
    const auto raster = std::find_if(blocks.begin(), blocks.end(),
                                     [](const std::string& b) { return b.rfind("\x1b\x69", 0) == 0; });
    ASSERT_NE(raster, blocks.end());
    const size_t failing = static_cast<size_t>(raster - blocks.begin());

    ClearLog();
    Host host;
    host.fail_from_call = static_cast<int32_t>(failing) + 1;
    host.fail_once = true;
    job.keep_going = true;
    KOLOHANDLE h = Create(Ini(job.threads, job.ring_mb, true), KOLO_SPOOL_PLAIN, &host);
    ASSERT_NE(h, nullptr);
    const Outcome outcome = RunJob(h, job, &host);
    EXPECT_EQ(outcome.call, "KOLO_BandOut");
    EXPECT_EQ(outcome.status, KOLO_ERR_OUTPUT);
    const std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Spool function failed");
    EXPECT_EQ(host.threads, std::set<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(KOLO_DeleteInstance(h), kOk);

    // What arrived: the blocks before the refused one, then the reference's
    // from some later block on.
    const std::vector<std::string>& got = host.blocks;
    ASSERT_GE(got.size(), failing);
    ASSERT_LT(got.size(), blocks.size());
    EXPECT_TRUE(std::equal(blocks.begin(), blocks.begin() + static_cast<ptrdiff_t>(failing), got.begin()));
    const size_t tail = got.size() - failing;
    EXPECT_TRUE(std::equal(got.begin() + static_cast<ptrdiff_t>(failing), got.end(),
                           blocks.end() - static_cast<ptrdiff_t>(tail)));
    // The dropped blocks are that band's: the second page arrives whole.
    EXPECT_GT(tail, blocks.size() / 2);
  }
}

}  // namespace
}  // namespace kolo_page
