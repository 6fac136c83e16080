/*
 * Compares the call-order state machine with a hand-written table of transitions over the grid of
 * seven states and the event numbers in use. For each pair a machine is walked to the state along
 * a known path, and then Check, Commit and the static NextState must all agree with the table.
 * Further tests try numbers outside the grid and one long job.
 */
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "core/api/call_order_state.h"

namespace {

constexpr int kEvents[] = {0, 2, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16};
// Differs from the states 0 to 6 and from -1, which NextState returns for a refusal.
constexpr int kStay = -2;

// Every allowed (state, event) pair and where it leads; kStay leaves the
// state. Every pair not listed is refused.
const std::map<std::pair<int, int>, int>& Allowed() {
  static const std::map<std::pair<int, int>, int> table = {
      {{0, 0}, 1},
      {{1, 2}, 2}, {{1, 12}, kStay}, {{1, 13}, kStay}, {{1, 14}, kStay}, {{1, 15}, kStay}, {{1, 16}, kStay},
      {{2, 4}, 1}, {{2, 5}, 3}, {{2, 8}, 4},
      {{2, 12}, kStay}, {{2, 13}, kStay}, {{2, 14}, kStay}, {{2, 15}, kStay}, {{2, 16}, kStay},
      {{3, 6}, 2}, {{3, 11}, kStay}, {{3, 12}, kStay}, {{3, 14}, kStay}, {{3, 15}, kStay}, {{3, 16}, kStay},
      {{4, 5}, 5}, {{4, 10}, 2},
      {{4, 12}, kStay}, {{4, 13}, kStay}, {{4, 14}, kStay}, {{4, 15}, kStay}, {{4, 16}, kStay},
      {{5, 6}, 6}, {{5, 11}, kStay}, {{5, 12}, kStay}, {{5, 14}, kStay}, {{5, 15}, kStay}, {{5, 16}, kStay},
      {{6, 9}, 4}, {{6, 10}, 2},
      {{6, 12}, kStay}, {{6, 13}, kStay}, {{6, 14}, kStay}, {{6, 15}, kStay}, {{6, 16}, kStay},
  };
  return table;
}

// Events that bring a fresh machine into each state.
const std::vector<int> kPathTo[7] = {
    {}, {0}, {0, 2}, {0, 2, 5}, {0, 2, 8}, {0, 2, 8, 5}, {0, 2, 8, 5, 6},
};

CCallOrderState InState(int state) {
  CCallOrderState machine;
  for (int event : kPathTo[state]) EXPECT_EQ(machine.Commit(event), KOLO_OK);
  EXPECT_EQ(machine.State(), state);
  return machine;
}

}  // namespace

TEST(CallOrderState, StartsBeingCreated) { EXPECT_EQ(CCallOrderState().State(), 0); }

TEST(CallOrderState, EveryStateAndEvent) {
  for (int state = 0; state < 7; ++state) {
    for (int event : kEvents) {
      auto found = Allowed().find({state, event});
      const bool allowed = found != Allowed().end();
      // State 3 with event 12 is kStay and with event 13 is absent: both end in state 3, but only
      // the first returns KOLO_OK.
      const int next = !allowed ? state : (found->second == kStay ? state : found->second);

      CCallOrderState machine = InState(state);
      EXPECT_EQ(machine.Check(event), allowed ? KOLO_OK : KOLO_ERR_SEQUENCE)
          << "state " << state << " event " << event;
      EXPECT_EQ(machine.State(), state) << "Check never moves";
      EXPECT_EQ(machine.Commit(event), allowed ? KOLO_OK : KOLO_ERR_SEQUENCE)
          << "state " << state << " event " << event;
      EXPECT_EQ(machine.State(), next) << "state " << state << " event " << event;
      EXPECT_EQ(CCallOrderState::NextState(state, event), allowed ? next : -1);
    }
  }
}

TEST(CallOrderState, UnknownEventsAndStatesAreRefused) {
  CCallOrderState machine = InState(2);
  // 1, 3 and 7 are gaps in the event numbering; the others lie outside it.
  for (int event : {-1, 1, 3, 7, 17, 100}) {
    EXPECT_EQ(machine.Check(event), KOLO_ERR_SEQUENCE) << event;
    EXPECT_EQ(machine.Commit(event), KOLO_ERR_SEQUENCE) << event;
  }
  EXPECT_EQ(machine.State(), 2);
  // Event 12 is allowed in states 1 to 6, so the -1 comes from the state.
  EXPECT_EQ(CCallOrderState::NextState(7, 12), -1);
  EXPECT_EQ(CCallOrderState::NextState(-1, 0), -1);
}

// A repeat-mode job: one page, repeats of one page each, then ordinary pages.
TEST(CallOrderState, RepeatModeJob) {
  CCallOrderState machine = InState(2);
  // The states run 4, 5, 5, 6, 4, 5, 6, 4, 5, 6, 2, 3, 2, 1, 2.
  for (int event : {8, 5, 11, 6, 9, 5, 6, 9, 5, 6, 10, 5, 6, 4, 2})
    ASSERT_EQ(machine.Commit(event), KOLO_OK) << event;
  EXPECT_EQ(machine.State(), 2);
  EXPECT_EQ(machine.Commit(0), KOLO_ERR_SEQUENCE);  // creation ends only once
}
