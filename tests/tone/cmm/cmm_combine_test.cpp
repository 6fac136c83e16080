// The black-preserving combination of a CMYK-to-CMYK description with its
// auxiliary descriptions, over a fake of the CMYK black handling.
#include <gtest/gtest.h>

#include <vector>

#include "tests/tone/cmm/cmm_black_fake.h"
#include "tests/tone/cmm/cmm_test_support.h"
#include "tone/cmm/cmm_transform.h"

namespace {

// The caller owns the result. A failed build is reported with EXPECT because ASSERT cannot be used
// in a function that returns a value, so the test goes on with whatever pointer came back.
CMM_TRANSFORM* Build(std::vector<CMM_PROFILE_ENTRY> entries, int32_t precision, uint32_t flags) {
  CMM_TRANSFORM_FLAGS f{};
  f.flags = flags;
  CMM_TRANSFORM* t = nullptr;
  EXPECT_EQ(CmmBuildTransform(entries.data(), static_cast<int32_t>(entries.size()), precision, &f, &t), CMM_OK);
  return t;
}

// TearDown destroys main_ alone. The auxiliaries are handed over to CmmCombineBlackPreserving,
// which attaches or frees them; a test that does not combine them has to destroy them itself.
class CmmCombine : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the builds: building main_ with the preserve flag already takes its
    // heaviest node from the fake.
    BlackFake() = CmmBlackFake{};
    main_ = Build({{source_.get(), 1}, {dest_.get(), 1}}, 1, CMM_FLAG_PRESERVE_BLACK);
    a_ = Build({{dest_.get(), 1}}, 2, 0);
    b_ = Build({{dest_.get(), 1}}, 3, 0);
    c_ = Build({{source_.get(), 1}, {dest_.get(), 1}}, 3, 0);
  }
  void TearDown() override { CmmDestroyTransform(main_); }

  // The profiles are members, so they are destroyed after TearDown has released the transform
  // built from them.
  OpenedProfile source_{CmykPrinter(3)};
  OpenedProfile dest_{CmykPrinter(5)};
  CMM_TRANSFORM* main_ = nullptr;
  CMM_TRANSFORM *a_ = nullptr, *b_ = nullptr, *c_ = nullptr;
};

}  // namespace

TEST_F(CmmCombine, BlackPreservingLinkIsSampledWithItsCornersAndHeaviestNode) {
  const CMM_TRANSFORM_STAGE& s = main_->stages[0];
  ASSERT_EQ(s.kind, CMM_KIND_SAMPLED);
  EXPECT_EQ(s.sampled.clut.grid_points[0], 9);  // precision 1 with CMYK input
  // The index below is the K entry of point 16, the last of the 17 corner points of four channels
  // each.
  EXPECT_EQ(s.max_ink.total, BlackFake().max_ink.total);
  // Corner data: K alone at its top through the two CMYK printers.
  EXPECT_NE(s.sampled.cmyk_corner_data[16 * 4 + 3], 0);
  CmmDestroyTransform(a_);
  CmmDestroyTransform(b_);
  CmmDestroyTransform(c_);
}

TEST_F(CmmCombine, AttachesTheAuxiliaryDescriptionsOnSuccess) {
  ASSERT_EQ(CmmCombineBlackPreserving(5, a_, b_, c_, main_, 1), CMM_OK);
  EXPECT_EQ(BlackFake().adjust_calls, 1);
  EXPECT_EQ(BlackFake().last_method, 0);  // any other value is method 0
  EXPECT_EQ(BlackFake().last_src, &a_->stages[0].sampled);
  EXPECT_EQ(BlackFake().last_link, &main_->stages[0].sampled);
  EXPECT_EQ(BlackFake().last_limit, &main_->stages[0].max_ink);
  EXPECT_EQ(BlackFake().last_version, a_->pcs_version);
  EXPECT_EQ(main_->aux_a, a_);
  EXPECT_EQ(main_->aux_b, b_);
  EXPECT_EQ(main_->aux_c, c_);
  EXPECT_EQ(BlackFake().primaries_calls, 0);

  // The engine's preparation of the direct auxiliary runs.
  ASSERT_EQ(CmmPrepareAuxRuns(main_), CMM_OK);
  // The work buffers of b and c exist between prepare and release, and releasing sets the pointer
  // back to null.
  EXPECT_NE(main_->run_b.work, nullptr);
  EXPECT_NE(main_->run_c.work, nullptr);
  EXPECT_EQ(CmmReleaseAuxRuns(main_), CMM_OK);
  EXPECT_EQ(main_->run_b.work, nullptr);
}

TEST_F(CmmCombine, MethodsOneAndTwoPassThrough) {
  ASSERT_EQ(CmmCombineBlackPreserving(2, a_, b_, c_, main_, 1), CMM_OK);
  EXPECT_EQ(BlackFake().last_method, 2);
  // A second pair is needed because main_ already holds a_. Method 1 is content without b and c.
  // Destroying main is enough here, as a has been handed over to it.
  CMM_TRANSFORM* a = Build({{dest_.get(), 1}}, 2, 0);
  CMM_TRANSFORM* main = Build({{source_.get(), 1}, {dest_.get(), 1}}, 1, CMM_FLAG_PRESERVE_BLACK);
  ASSERT_EQ(CmmCombineBlackPreserving(1, a, nullptr, nullptr, main, 1), CMM_OK);
  EXPECT_EQ(BlackFake().last_method, 1);
  CmmDestroyTransform(main);
}

TEST_F(CmmCombine, AFailingAdjustmentFreesTheAuxiliaries) {
  BlackFake().adjust_status = CMM_ERR_SAMPLING_MEMORY;
  // The flags also ask for cyan, yet no primaries call follows: the black step's failure ends the
  // work. The caller gets CMM_ERR_ARGUMENT, not the status of the step.
  EXPECT_EQ(CmmCombineBlackPreserving(0, a_, b_, c_, main_, 1 | CMM_FLAG_PRESERVE_C), CMM_ERR_ARGUMENT);
  EXPECT_EQ(main_->aux_a, nullptr);
  EXPECT_EQ(main_->aux_b, nullptr);
  EXPECT_EQ(main_->aux_c, nullptr);
  EXPECT_EQ(BlackFake().primaries_calls, 0);
}

TEST_F(CmmCombine, PrimariesAloneKeepOnlyTheSourceTable) {
  // Bit 1 is not set, so the black step is skipped. The primaries need a_ as the source table, but
  // without b the auxiliary runs cannot be prepared.
  ASSERT_EQ(CmmCombineBlackPreserving(0, a_, b_, c_, main_, CMM_FLAG_PRESERVE_M | CMM_FLAG_PRESERVE_Y), CMM_OK);
  EXPECT_EQ(BlackFake().adjust_calls, 0);
  EXPECT_EQ(BlackFake().primaries_calls, 1);
  EXPECT_EQ(BlackFake().last_options, CMM_FLAG_PRESERVE_M | CMM_FLAG_PRESERVE_Y);
  EXPECT_EQ(main_->aux_a, a_);
  EXPECT_EQ(main_->aux_b, nullptr);  // freed
  EXPECT_EQ(CmmPrepareAuxRuns(main_), CMM_ERR_ARGUMENT);
}

TEST_F(CmmCombine, FailingPrimariesUndoTheBlackStep) {
  BlackFake().primaries_status = CMM_ERR_1600;
  // Here the black step succeeds first, and the later failure must still detach all three
  // auxiliaries.
  EXPECT_EQ(CmmCombineBlackPreserving(0, a_, b_, c_, main_, 1 | CMM_FLAG_PRESERVE_C), CMM_ERR_ARGUMENT);
  EXPECT_EQ(BlackFake().adjust_calls, 1);
  EXPECT_EQ(main_->aux_a, nullptr);
  EXPECT_EQ(main_->aux_b, nullptr);
  EXPECT_EQ(main_->aux_c, nullptr);
}

TEST_F(CmmCombine, NothingToWorkOnWithoutASampledTable) {
  // Precision 3 leaves this link without a sampled table, so the call fails before it reaches the
  // fake.
  CMM_TRANSFORM* direct = Build({{source_.get(), 1}, {dest_.get(), 1}}, 3, 0);
  EXPECT_EQ(CmmCombineBlackPreserving(0, a_, b_, c_, direct, 1), CMM_ERR_OTHER);
  EXPECT_EQ(direct->aux_a, nullptr);
  EXPECT_EQ(BlackFake().adjust_calls, 0);
  CmmDestroyTransform(direct);
}
