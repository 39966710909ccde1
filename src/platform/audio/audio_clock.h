// Where a timeline kept on another clock is heard on a sound device's
// frames, when all the device tells is a reading now and then: the page's
// audio context, whose thread renders on its own. A frame for each tone
// change, so that every boundary lands on its exact frame. Anchored once,
// each later change lands at the anchor plus its distance on the
// timeline, so no tone ever changes its length by a rounding. Anchored
// afresh when a change would come too late for the audio thread, or,
// while no tone sounds, when the two clocks have drifted apart. Pure
// arithmetic; the page passes each reading in.
#pragma once

#include <cstdint>

#include "platform/audio/synth.h"

namespace chato {

// The clocks at one moment: the audio clock (seconds) where the audio
// thread renders at the page's time (milliseconds), and the device's own
// clock (seconds), whose frames it has rendered and a little more.
struct AudioReading {
  double audio_seconds = 0;
  double page_ms = 0;
  double device_seconds = 0;
};

class AudioClock {
 public:
  // Heard this long after the timeline's time, so that every change is
  // posted before the audio thread renders its frame.
  static constexpr double kLeadSeconds = 0.03;
  static constexpr double kDriftSeconds = 0.015;
  // A change due within this many frames of what has been rendered is too
  // late to be sure of its frame.
  static constexpr std::int64_t kMarginFrames = 256;
  // The most the audio thread is believed to render ahead of the device's
  // clock as the page reads it (WebKit's runs tens of milliseconds ahead).
  static constexpr double kAheadLimitSeconds = 0.1;
  // A device that stood this much longer than the lead leaves a backlog
  // better dropped than played late.
  static constexpr double kBacklogSeconds = 0.2;

  explicit AudioClock(int rate = kSampleRate) : rate_(rate) {}

  // The frame on which a change at `timeline_ms` is heard. `sounding`: a
  // tone sounds, whose length a new anchor would change.
  std::int64_t FrameOf(double timeline_ms, const AudioReading& reading, bool sounding);
  // After a rest (the audio clock stood still): anchored at the next change.
  void Restart() { anchored_ = false; }
  // Afresh, for a next run or once a backlog is dropped; what was learnt of
  // the device stays.
  void Reset();
  // The audio thread said it had rendered up to `frame` when the device's
  // clock read `device_seconds`: how far it runs ahead of that clock.
  void Rendered(double frame, double device_seconds);
  // How many changes came too late for the audio thread, so that a tone
  // sounding then was cut or stretched: the page was held up longer than
  // the lead (a busy machine), which no mapping can mend.
  int late_changes() const { return late_changes_; }
  // How long until the last change is heard, from `frame` heard now;
  // negative once past it.
  double MsUntilLast(double frame) const;
  // The device runs again at `device_seconds`, and what was posted while
  // it stood lies further ahead than the backlog allows.
  bool Backlogged(double device_seconds) const;

 private:
  std::int64_t Frames(double seconds) const;

  int rate_;
  bool anchored_ = false;
  double anchor_ms_ = 0;
  std::int64_t anchor_frame_ = 0;
  std::int64_t last_ = 0;
  double ahead_ = 0;  // frames
  int late_changes_ = 0;
};

}  // namespace chato
