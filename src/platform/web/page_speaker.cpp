/*
 * Puts tone changes and beeps on frames of the audio clock; Tone and Reset keep the flag of
 * whether a tone sounds.
 */
#include "platform/web/page_speaker.h"

namespace chato {

std::int64_t PageSpeaker::FrameOf(double timeline_ms) {
  return clock_.FrameOf(timeline_ms, {reading_[0], reading_[1], reading_[2]}, tone_on_);
}

std::optional<std::int64_t> PageSpeaker::Tone(double timeline_ms, std::uint16_t hz) {
  if (hz == 0 && !tone_on_) return std::nullopt;
  // Asked before the flag changes: the clock gets the state up to this change.
  const std::int64_t frame = FrameOf(timeline_ms);
  tone_on_ = hz != 0;
  return frame;
}

std::int64_t PageSpeaker::Beep(double timeline_ms) { return FrameOf(timeline_ms); }

void PageSpeaker::Reset(bool silenced) {
  clock_.Reset();
  if (silenced) tone_on_ = false;
}

}  // namespace chato
