// The call-order state machine of an instance: which export may run in
// which state, and where a successful call moves the instance.
#pragma once

#include <cstdint>

#include "common/status.h"

class CCallOrderState {
 public:
  // Events sent by the exports.
  enum Event : int32_t {
    kEventCreated = 0,       // successful end of instance creation
    kEventStartJob = 2,
    kEventEndJob = 4,
    kEventStartPage = 5,
    kEventEndPage = 6,
    kEventStartRepeatMode = 8,
    kEventDoRepeat = 9,
    kEventEndRepeatMode = 10,
    kEventBand = 11,          // KOLO_BandOut, KOLO_BandOut2, KOLO_HtBandOutIA
    kEventGetValue = 12,      // KOLO_GetValue, KOLO_PrvGetValue
    kEventSetValue = 13,      // KOLO_SetValue, KOLO_PrvSetValue
    kEventEnumPmIndex = 14,
    kEventEnumPmInfoId = 15,
    kEventGetPmInfoValue = 16,
  };

  enum State : int32_t {
    kStateCreating = 0,
    kStateReady = 1,             // no job
    kStateInJob = 2,             // no page open
    kStatePageOpen = 3,
    kStateRepeatMode = 4,        // no page open
    kStateRepeatPageOpen = 5,
    kStateRepeatPageEnded = 6,
  };

  CCallOrderState() = default;
  virtual ~CCallOrderState();

  // 0 when the current state allows the event, else 0x01000000. Never moves.
  KOLO_RESULT Check(int32_t event) const;
  // Moves to the event's next state (an event that stays leaves it) and
  // returns 0; 0x01000000 and no move when the event is not allowed.
  KOLO_RESULT Commit(int32_t event);
  int32_t State() const { return state_; }

  // The state an event leads to from a state; -1 when it is refused.
  static int32_t NextState(int32_t state, int32_t event);

 private:
  int32_t state_ = kStateCreating;
};
