// The page's speaker as the program sees it: where each tone change is
// heard on the page's audio clock, worked out here from the reading of the
// browser's clocks the page leaves before it lets the program run, so that
// a change crosses to the page once, with its frame, and the page only
// forwards it to the audio thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/audio/audio_clock.h"

namespace chato {

class PageSpeaker {
 public:
  // The page's reading of its clocks, in AudioReading's order (the audio
  // clock in seconds, the page's time in ms, the context's own time in
  // seconds): it writes them here before the program goes on.
  double* Reading() { return reading_.data(); }
  AudioClock& Clock() { return clock_; }

  // The frame a change to `hz` at `timeline_ms` is heard on; nothing for
  // a tone off while none sounds, which changes nothing.
  std::optional<std::int64_t> Tone(double timeline_ms, std::uint16_t hz);
  // The frame the console's beep at `timeline_ms` is heard on.
  std::int64_t Beep(double timeline_ms);
  // Afresh (a next run, a backlog dropped); `silenced`: no tone sounds
  // from here (a run's end), or the one in force sounds on.
  void Reset(bool silenced);

 private:
  std::int64_t FrameOf(double timeline_ms);

  AudioClock clock_;
  std::array<double, 3> reading_{};
  bool tone_on_ = false;
};

}  // namespace chato
