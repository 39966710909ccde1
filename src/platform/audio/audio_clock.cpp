/*
 * Turns timeline milliseconds into device frames that never run backwards between resets. FrameOf
 * measures from its anchor, or sets a new one from the reading's clock offset plus the lead.
 * Rendered supplies the head start that decides whether a change is late. MsUntilLast and
 * Backlogged measure from the last frame handed out.
 */
#include "platform/audio/audio_clock.h"

#include <algorithm>
#include <cmath>

namespace chato {

std::int64_t AudioClock::Frames(double seconds) const {
  return static_cast<std::int64_t>(std::llround(seconds * rate_));
}

std::int64_t AudioClock::FrameOf(double timeline_ms, const AudioReading& reading, bool sounding) {
  const double offset = reading.audio_seconds - reading.page_ms / 1000;
  const double ideal = timeline_ms / 1000 + offset + kLeadSeconds;
  const double rendered = reading.device_seconds * rate_ + ahead_;
  // At 48000 Hz, an anchor of frame 48000 at 1000 ms puts a change at 1250 ms on frame 60000.
  std::int64_t frame = anchored_ ? anchor_frame_ + Frames((timeline_ms - anchor_ms_) / 1000) : 0;
  const bool late = anchored_ && static_cast<double>(frame) < rendered + kMarginFrames;
  const bool drifted = anchored_ && std::abs(static_cast<double>(frame) / rate_ - ideal) > kDriftSeconds;
  if (late) ++late_changes_;
  if (!anchored_ || late || (drifted && !sounding)) {
    const std::int64_t earliest =
        std::max(static_cast<std::int64_t>(std::ceil(rendered)) + kMarginFrames, last_);
    anchored_ = true;
    anchor_ms_ = timeline_ms;
    anchor_frame_ = std::max(Frames(ideal), earliest);
    frame = anchor_frame_;
  }
  // Never before a change already made: the synth takes them in order.
  frame = std::max(frame, last_);
  last_ = frame;
  return frame;
}

void AudioClock::Reset() {
  anchored_ = false;
  last_ = 0;
}

void AudioClock::Rendered(double frame, double device_seconds) {
  // Only ever grows, up to the limit (4800 frames at 48000 Hz), so one low reading cannot loosen
  // the lateness test.
  ahead_ = std::max(ahead_, std::min(frame - device_seconds * rate_, kAheadLimitSeconds * rate_));
}

double AudioClock::MsUntilLast(double frame) const {
  return (static_cast<double>(last_) - frame) * 1000 / rate_;
}

bool AudioClock::Backlogged(double device_seconds) const {
  return static_cast<double>(last_) - device_seconds * rate_ > kBacklogSeconds * rate_;
}

}  // namespace chato
