// The program's timeline when no sound card keeps time: pauses end at
// absolute deadlines (the start plus the sum of the pauses), so a scene of
// a thousand short pauses does not drift by the wake-up latency of each.
#pragma once

#include <chrono>
#include <cstdint>

namespace chato {

using SteadyClock = std::chrono::steady_clock;

class Pacer {
 public:
  // Moves the timeline on by ms and returns when that pause ends.
  SteadyClock::time_point Advance(std::uint16_t ms);
  // Starts the timeline afresh at the next pause (after a wait for a key).
  void Resync() { valid_ = false; }
  // Carries on from a timeline kept elsewhere until now (a sound card that
  // has gone to rest): the next pause starts where that one ended.
  void StartAt(SteadyClock::time_point at) {
    cursor_ = at;
    valid_ = true;
  }

 private:
  // Behind by more than this (descheduled, a blocked write): start from now
  // instead of rushing the next pauses to catch up.
  static constexpr std::chrono::milliseconds kMaxLag{30};
  SteadyClock::time_point cursor_{};
  bool valid_ = false;
};

}  // namespace chato
