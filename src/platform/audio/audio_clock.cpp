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
  std::int64_t frame = anchored_ ? anchor_frame_ + Frames((timeline_ms - anchor_ms_) / 1000) : 0;
  const bool late = anchored_ && static_cast<double>(frame) < reading.rendered + kMarginFrames;
  const bool drifted = anchored_ && std::abs(static_cast<double>(frame) / rate_ - ideal) > kDriftSeconds;
  if (!anchored_ || late || (drifted && !sounding)) {
    const std::int64_t earliest =
        std::max(static_cast<std::int64_t>(std::ceil(reading.rendered)) + kMarginFrames, last_);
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

}  // namespace chato
