#include "console/recording_platform.h"

#include <algorithm>
#include <utility>

#include "console/pc_facts.h"

namespace chato {
namespace {

// A replayed wait for a key is slept in steps this long, so a live key
// pressed meanwhile takes over at once.
constexpr std::uint64_t kWaitStepMs = 50;

}  // namespace

RecordingPlatform::RecordingPlatform(Platform& live, Clock clock) : live_(live), clock_(std::move(clock)) {}

void RecordingPlatform::Replay(Record record, std::uint64_t start_ms) {
  record_ = std::move(record);
  word_ = record_.word;
  replaying_ = !record_.keys.empty() || !record_.readings.empty();
  start_ms_ = start_ms;
  seeking_ = replaying_ && start_ms > 0;
}

void RecordingPlatform::RecordInto(Saved saved) {
  writer_.emplace(word_ ? *word_ : std::string(live_.ProgramArgument(1).view()));
  saved_ = std::move(saved);
}

double RecordingPlatform::ReplayedShare() const {
  if (record_.keys.empty()) return 1.0;
  if (!replaying_ || next_key_ >= record_.keys.size()) return 1.0;
  const std::uint64_t end = record_.keys.back().place.ms;
  return end == 0 ? 1.0 : static_cast<double>(std::min(ms_, end)) / static_cast<double>(end);
}

// Every question about keys or breaks is one look: the place it gets is
// the program's own count, the same in every run that got the same answers.
TimelinePlace RecordingPlatform::Look() { return TimelinePlace{ms_, look_++}; }

void RecordingPlatform::AdvanceTo(std::uint64_t ms) {
  if (ms <= ms_) return;
  ms_ = ms;
  look_ = 0;
  if (seeking_ && ms_ >= start_ms_) EndSeek();
}

bool RecordingPlatform::LiveInterrupts() {
  if (!replaying_) return false;
  if (!live_.KeyWaiting() && !live_.BreakRequested()) return false;
  EndReplay();
  return true;
}

void RecordingPlatform::EndReplay() {
  replaying_ = false;
  if (seeking_) EndSeek();
}

void RecordingPlatform::Consumed() {
  if (next_key_ >= record_.keys.size() && next_reading_ >= record_.readings.size()) replaying_ = false;
  // Nothing recorded lies ahead to run to.
  if (seeking_ && next_key_ >= record_.keys.size()) EndSeek();
}

// The run-ahead is over: what it drew and sounds is shown and heard now.
void RecordingPlatform::EndSeek() {
  seeking_ = false;
  if (unseen_) live_.Present(*unseen_);
  unseen_.reset();
  if (tone_ != 0) live_.ToneOn(tone_);
  live_.Resync();
}

void RecordingPlatform::Keep(TimelinePlace place, std::uint8_t byte) {
  if (writer_ && writer_->AddKey(place, byte) && saved_) saved_(*writer_);
}

void RecordingPlatform::KeepBreak(TimelinePlace place) {
  if (writer_ && writer_->AddBreak(place) && saved_) saved_(*writer_);
}

void RecordingPlatform::Spend(std::uint16_t ms) {
  const bool ahead = seeking_;
  if (!ahead) live_.Pause(ms);
  AdvanceTo(ms_ + ms);
  if (ahead && !seeking_ && ms_ > start_ms_) live_.Pause(static_cast<std::uint16_t>(ms_ - start_ms_));
}

void RecordingPlatform::Present(const Screen& screen) {
  if (seeking_)
    unseen_ = screen;
  else
    live_.Present(screen);
}

void RecordingPlatform::Beep() {
  if (!seeking_) live_.Beep();
}

bool RecordingPlatform::BreakRequested() {
  const TimelinePlace place = Look();
  if (broken_) return true;
  bool now = false;
  if (const RecordedKey* next = Next(); next && next->is_break && next->place <= place) {
    ++next_key_;
    Consumed();
    now = true;
  } else if (!next || LiveInterrupts()) {
    now = live_.BreakRequested();
  }
  if (!now) return false;
  broken_ = true;
  KeepBreak(place);
  return true;
}

bool RecordingPlatform::KeyWaiting() {
  const TimelinePlace place = Look();
  if (KeysLeft() && !LiveInterrupts()) {
    const RecordedKey* next = Next();
    return !next->is_break && next->place <= place;
  }
  const bool waiting = live_.KeyWaiting();
  if (waiting && !seen_) seen_ = place;
  return waiting;
}

std::uint8_t RecordingPlatform::ReadKey() {
  const TimelinePlace place = Look();
  if (!KeysLeft() || LiveInterrupts()) return LiveKey(place);
  const RecordedKey next = *Next();
  if (place < next.place) {
    // The program waits for the key as long as it waited in the record.
    while (ms_ < next.place.ms) {
      Spend(static_cast<std::uint16_t>(std::min(kWaitStepMs, next.place.ms - ms_)));
      if (LiveInterrupts()) {
        const TimelinePlace now = Look();
        // A break with no key: what a live platform's read gives then.
        if (!live_.KeyWaiting()) {
          Keep(now, 0);
          return 0;
        }
        return LiveKey(now);
      }
    }
    look_ = next.place.look + 1;
  }
  ++next_key_;
  Consumed();
  const std::uint8_t byte = next.is_break ? 0 : next.byte;  // a break: the break check follows
  if (!next.is_break) Keep(next.place, byte);
  if (next.is_break) {
    broken_ = true;
    KeepBreak(next.place);
  }
  return byte;
}

std::uint8_t RecordingPlatform::LiveKey(TimelinePlace place) {
  TimelinePlace at = place;
  if (seen_) {
    at = *seen_;
  } else if (!live_.KeyWaiting()) {
    const std::uint64_t start = clock_();
    waiting_live_ = true;
    const std::uint8_t byte = live_.ReadKey();
    waiting_live_ = false;
    // A wait past what a record holds between two keys (a day) is kept
    // as a shorter one: the replay waits less, and the record stays whole.
    const std::uint64_t waited = std::min(clock_() - start, kMaxGapMs / 2);
    if (waited > 0) {
      AdvanceTo(ms_ + waited);
      at = Look();
    }
    seen_.reset();
    Keep(at, byte);
    return byte;
  }
  seen_.reset();
  const std::uint8_t byte = live_.ReadKey();
  Keep(at, byte);
  return byte;
}

void RecordingPlatform::Pause(std::uint16_t ms) { Spend(ms); }

TimeOfDay RecordingPlatform::Now() {
  TimeOfDay t;
  if (replaying_ && next_reading_ < record_.readings.size()) {
    t = guess_.Reading(record_.readings[next_reading_++], ms_);
    Consumed();
  } else {
    t = live_.Now();
  }
  if (writer_ && writer_->AddReading(t, ms_) && saved_) saved_(*writer_);
  return t;
}

void RecordingPlatform::ToneOn(std::uint16_t hz) {
  tone_ = hz;
  if (!seeking_) live_.ToneOn(hz);
}

void RecordingPlatform::ToneOff() {
  tone_ = 0;
  if (!seeking_) live_.ToneOff();
}

void RecordingPlatform::QueryDriveSize(int drive) {
  if (!seeking_) live_.QueryDriveSize(drive);
  AdvanceTo(ms_ + static_cast<std::uint64_t>(pc::kDriveAccess.count()));
}

Text<255> RecordingPlatform::ProgramArgument(int n) {
  if (n == 1 && word_) return Text<255>(*word_);
  return live_.ProgramArgument(n);
}

}  // namespace chato
