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

 private:
  // Behind by more than this (descheduled, a blocked write): start from now
  // instead of rushing the next pauses to catch up.
  static constexpr std::chrono::milliseconds kMaxLag{30};
  SteadyClock::time_point cursor_{};
  bool valid_ = false;
};

// The speaker as the platform sees it: tones, the beep, and the timeline
// on which pauses end.
class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void ToneOn(std::uint16_t hz) = 0;
  virtual void ToneOff() = 0;
  // The console's short beep; false where the speaker cannot sound it.
  virtual bool Beep() = 0;
  virtual SteadyClock::time_point Advance(std::uint16_t ms) = 0;
  virtual void Resync() = 0;
  // Silence for good: no tone may outlive the program.
  virtual void Stop() = 0;
};

// No sound device, or --mute: silent, with pauses on the monotonic clock.
class SilentSpeaker : public Speaker {
 public:
  void ToneOn(std::uint16_t) override {}
  void ToneOff() override {}
  bool Beep() override { return false; }
  SteadyClock::time_point Advance(std::uint16_t ms) override { return pacer_.Advance(ms); }
  void Resync() override { pacer_.Resync(); }
  void Stop() override {}

 private:
  Pacer pacer_;
};

}  // namespace chato
