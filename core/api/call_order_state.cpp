#include "core/api/call_order_state.h"

namespace {

constexpr int32_t kRefused = -1;
constexpr int32_t kStay = -2;

// One row per state: the next state for each event code 0..16, kStay for an
// event that is allowed and leaves the state, kRefused otherwise.
constexpr int32_t kEventCount = 17;
constexpr int32_t R = kRefused;
constexpr int32_t S = kStay;
constexpr int32_t kTransitions[7][kEventCount] = {
    //  0  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16
    {1, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R},  // 0 being created
    {R, R, 2, R, R, R, R, R, R, R, R, R, S, S, S, S, S},  // 1 ready, no job
    {R, R, R, R, 1, 3, R, R, 4, R, R, R, S, S, S, S, S},  // 2 in a job, no page open
    {R, R, R, R, R, R, 2, R, R, R, R, S, S, R, S, S, S},  // 3 page open
    {R, R, R, R, R, 5, R, R, R, R, 2, R, S, S, S, S, S},  // 4 repeat mode, no page open
    {R, R, R, R, R, R, 6, R, R, R, R, S, S, R, S, S, S},  // 5 page open in repeat mode
    {R, R, R, R, R, R, R, R, R, 4, 2, R, S, S, S, S, S},  // 6 repeat-mode page ended
};

}  // namespace

CCallOrderState::~CCallOrderState() = default;

int32_t CCallOrderState::NextState(int32_t state, int32_t event) {
  if (state < kStateCreating || state > kStateRepeatPageEnded) return kRefused;
  if (event < 0 || event >= kEventCount) return kRefused;
  const int32_t next = kTransitions[state][event];
  return next == kStay ? state : next;
}

KOLO_RESULT CCallOrderState::Check(int32_t event) const {
  return NextState(state_, event) == kRefused ? KOLO_ERR_SEQUENCE : KOLO_OK;
}

KOLO_RESULT CCallOrderState::Commit(int32_t event) {
  const int32_t next = NextState(state_, event);
  if (next == kRefused) return KOLO_ERR_SEQUENCE;
  state_ = next;
  return KOLO_OK;
}
