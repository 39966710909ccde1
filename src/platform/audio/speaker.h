// The speaker as a back end sees it, and the silent one. Free of any sound
// library, so every back end can share it.
#pragma once

#include <cstdint>

#include "platform/audio/timeline.h"

namespace chato {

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
  // The program waits for the user now, for as long as it takes: a speaker
  // with nothing to sound may rest its device meanwhile.
  virtual void Idle() {}
  // Silence for good: no tone may outlive the program. Returns at once.
  virtual void Stop() = 0;
  // After Stop: waits a moment for the device to let go. False if it would
  // not: the sound library is stuck inside it, holding locks that the
  // normal end of a process would wait on, so leave with _exit.
  virtual bool Finish() { return true; }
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
