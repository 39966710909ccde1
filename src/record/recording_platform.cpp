#include "record/recording_platform.h"

#include <algorithm>
#include <utility>

#include "console/pc_facts.h"
#include "console/procedures.h"

namespace chato {
namespace {

// A replayed wait for a key is slept in steps this long, so a live key
// pressed meanwhile takes over at once.
constexpr std::uint64_t kWaitStepMs = 50;

bool ForbidsDisks(std::string_view word) { return UpperText(word) == "NODISK"; }

}  // namespace

RecordingPlatform::RecordingPlatform(Platform& live, Clock clock) : live_(live), clock_(std::move(clock)) {}

void RecordingPlatform::Replay(Record record, std::uint64_t start_ms) {
  record_ = std::move(record);
  if (!record_.keys.empty() && record_.keys.back().is_break) record_.keys.pop_back();
  word_ = record_.word;
  // The safety word of whoever replays holds for their machine: the replay
  // shows the recorded run, but the drives are not touched.
  live_forbids_disks_ = ForbidsDisks(live_.ProgramArgument(1).view());
  replaying_ = !record_.keys.empty() || !record_.readings.empty() || !record_.answers.empty();
  answers_from_record_ = replaying_;
  start_ms_ = start_ms;
  seeking_ = replaying_ && start_ms > 0;
}

void RecordingPlatform::Survey(Record record, std::uint64_t stop_ms) {
  Replay(std::move(record), UINT64_MAX);
  seeking_ = true;
  surveying_ = true;
  survey_stop_ms_ = stop_ms;
}

void RecordingPlatform::EndSurvey() {
  last_screen_ = unseen_;
  throw ProgramExit{0};
}

void RecordingPlatform::TakeOver() {
  if (replaying_) EndReplay();
}

void RecordingPlatform::Chapter(std::string_view title) {
  chapters_.push_back({ms_, std::string(title)});
  live_.Chapter(title);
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
TimelinePlace RecordingPlatform::CountLook() { return TimelinePlace{ms_, look_++}; }

void RecordingPlatform::AdvanceTo(std::uint64_t ms) {
  if (ms <= ms_) return;
  ms_ = ms;
  look_ = 0;
  if (surveying_ && ms_ >= survey_stop_ms_) EndSurvey();
  if (seeking_ && ms_ >= start_ms_) EndRunAhead();
}

bool RecordingPlatform::LiveTakesOver() {
  if (!replaying_) return false;
  if (live_.KeyWaiting()) {
    EndReplay();
    return true;
  }
  if (!live_.BreakRequested()) return false;
  cut_short_ = true;
  EndReplay();
  return true;
}

void RecordingPlatform::EndReplay() {
  replaying_ = false;
  // From here the run is the live visitor's: so is the machine.
  answers_from_record_ = false;
  if (seeking_) EndRunAhead();
}

void RecordingPlatform::AfterRecordedEvent() {
  if (next_key_ >= record_.keys.size() && next_reading_ >= record_.readings.size()) replaying_ = false;
  // Nothing recorded lies ahead to run to.
  if (seeking_ && !surveying_ && next_key_ >= record_.keys.size()) EndRunAhead();
}

// The run-ahead is over: what it drew and sounds is shown and heard now.
void RecordingPlatform::EndRunAhead() {
  seeking_ = false;
  if (unseen_) live_.Present(*unseen_);
  unseen_.reset();
  if (tone_ != 0) live_.ToneOn(tone_);
  live_.Resync();
}

// What a record is saved for is to replace the one before only by one that
// holds as much: while a replay runs, the new record is a part of the old
// one, and it is saved once the replay is over (run out or taken over by a
// live key). A break that cuts the replay short saves nothing.
void RecordingPlatform::Saw(bool added) {
  if (added && saved_ && !replaying_ && !cut_short_) saved_(*writer_);
}

void RecordingPlatform::NoteKey(TimelinePlace place, std::uint8_t byte) {
  if (writer_) Saw(writer_->AddKey(place, byte));
}

void RecordingPlatform::NoteBreak(TimelinePlace place) {
  if (writer_) Saw(writer_->AddBreak(place));
}

void RecordingPlatform::NoteAnswer(const RecordedAnswer& answer) {
  if (writer_) Saw(writer_->AddAnswer(answer));
}

void RecordingPlatform::SpendPause(std::uint16_t ms) {
  const bool ahead = seeking_;
  if (!ahead) LivePause(ms);
  AdvanceTo(ms_ + ms);
  if (ahead && !seeking_ && ms_ > start_ms_) LivePause(static_cast<std::uint16_t>(ms_ - start_ms_));
}

// Played faster while the replay lasts; the viewer's own run at its pace.
void RecordingPlatform::LivePause(std::uint16_t ms) {
  if (replaying_ && speed_ > 1) ms = static_cast<std::uint16_t>(ms / speed_);
  if (ms > 0) live_.Pause(ms);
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
  const TimelinePlace place = CountLook();
  if (broken_) return true;
  bool now = false;
  if (const RecordedKey* next = NextKey(); next && next->is_break && next->place <= place) {
    ++next_key_;
    AfterRecordedEvent();
    now = true;
  } else if (!next || LiveTakesOver()) {
    now = live_.BreakRequested();
  }
  if (!now) return false;
  broken_ = true;
  NoteBreak(place);
  return true;
}

bool RecordingPlatform::KeyWaiting() {
  const TimelinePlace place = CountLook();
  if (surveying_ && !KeysLeft()) EndSurvey();
  if (KeysLeft() && !LiveTakesOver()) {
    const RecordedKey* next = NextKey();
    return !next->is_break && next->place <= place;
  }
  const bool waiting = live_.KeyWaiting();
  if (waiting && !seen_) seen_ = place;
  return waiting;
}

std::uint8_t RecordingPlatform::ReadKey() {
  const TimelinePlace place = CountLook();
  if (!KeysLeft() || LiveTakesOver()) return LiveKey(place);
  const RecordedKey next = *NextKey();
  if (place < next.place) {
    // The program waits for the key as long as it waited in the record,
    // or as long as the idle limit lets it.
    const std::uint64_t waiting_since = ms_;
    while (ms_ < next.place.ms) {
      if (idle_limit_ms_ > 0 && !seeking_ && ms_ - waiting_since >= idle_limit_ms_) {
        AdvanceTo(next.place.ms);
        break;
      }
      SpendPause(static_cast<std::uint16_t>(std::min(kWaitStepMs, next.place.ms - ms_)));
      if (LiveTakesOver()) {
        const TimelinePlace now = CountLook();
        // A break with no key: what a live platform's read gives then.
        if (!live_.KeyWaiting()) {
          NoteKey(now, 0);
          return 0;
        }
        return LiveKey(now);
      }
    }
    look_ = next.place.look + 1;
  }
  ++next_key_;
  AfterRecordedEvent();
  const std::uint8_t byte = next.is_break ? 0 : next.byte;  // a break: the break check follows
  if (!next.is_break) NoteKey(next.place, byte);
  if (next.is_break) {
    broken_ = true;
    NoteBreak(next.place);
  }
  return byte;
}

std::uint8_t RecordingPlatform::LiveKey(TimelinePlace place) {
  // The record has run out: so has the survey, where the keyboard would be.
  if (surveying_) EndSurvey();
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
      at = CountLook();
    }
    seen_.reset();
    NoteKey(at, byte);
    return byte;
  }
  seen_.reset();
  const std::uint8_t byte = live_.ReadKey();
  NoteKey(at, byte);
  return byte;
}

void RecordingPlatform::Pause(std::uint16_t ms) { SpendPause(ms); }

TimeOfDay RecordingPlatform::Now() {
  TimeOfDay t;
  if (replaying_ && next_reading_ < record_.readings.size()) {
    t = guess_.Reading(record_.readings[next_reading_++], ms_);
    AfterRecordedEvent();
  } else {
    t = live_.Now();
  }
  if (writer_) Saw(writer_->AddReading(t, ms_));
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
  if (!seeking_ && !live_forbids_disks_) live_.QueryDriveSize(drive);
  AdvanceTo(ms_ + static_cast<std::uint64_t>(pc::kDriveAccess.count()));
}

Text<255> RecordingPlatform::ProgramArgument(int n) {
  if (n == 1 && word_) return Text<255>(*word_);
  return live_.ProgramArgument(n);
}

// ---- The machine's answers ---------------------------------------------------
// Given from the record while the replay follows it, so a run replays with
// the recorded computer's name, folder and interpreter wherever it is
// watched; asked of the live machine otherwise. Either way they are noted.

const RecordedAnswer* RecordingPlatform::RecordedAnswerOf(AnswerKind kind, AnswerKind or_kind,
                                                          std::string_view prefix) {
  if (!answers_from_record_ || next_answer_ >= record_.answers.size()) return nullptr;
  const RecordedAnswer& next = record_.answers[next_answer_];
  if ((next.kind != kind && next.kind != or_kind) || !next.text.starts_with(prefix)) return nullptr;
  ++next_answer_;
  return &next;
}

std::optional<Text<12>> RecordingPlatform::VolumeLabel() {
  std::optional<Text<12>> label;
  if (const RecordedAnswer* a = RecordedAnswerOf(AnswerKind::kVolumeLabel, AnswerKind::kNoVolumeLabel)) {
    if (a->kind == AnswerKind::kVolumeLabel) label = Text<12>(a->text);
  } else {
    label = live_.VolumeLabel();
  }
  NoteAnswer(label ? RecordedAnswer{AnswerKind::kVolumeLabel, std::string(label->view())}
                   : RecordedAnswer{AnswerKind::kNoVolumeLabel, {}});
  return label;
}

Text<67> RecordingPlatform::CurrentDirectory() {
  const RecordedAnswer* a = RecordedAnswerOf(AnswerKind::kCurrentDirectory, AnswerKind::kCurrentDirectory);
  const Text<67> folder = a ? Text<67>(a->text) : live_.CurrentDirectory();
  NoteAnswer({AnswerKind::kCurrentDirectory, std::string(folder.view())});
  return folder;
}

Text<255> RecordingPlatform::EnvironmentValue(std::string_view name) {
  const std::string prefix = std::string(name) + '\0';
  const RecordedAnswer* a = RecordedAnswerOf(AnswerKind::kEnvironment, AnswerKind::kEnvironment, prefix);
  Text<255> value;
  if (a)
    value = Text<255>(std::string_view(a->text).substr(prefix.size()));
  else
    value = live_.EnvironmentValue(name);
  NoteAnswer({AnswerKind::kEnvironment, prefix + std::string(value.view())});
  return value;
}

std::string RecordingPlatform::RunProgram(std::string_view path, std::string_view command_line) {
  // A replayed interpreter is not run again: what it printed is in the record.
  const RecordedAnswer* a = RecordedAnswerOf(AnswerKind::kProgramOutput, AnswerKind::kProgramOutput);
  std::string output = a ? a->text : live_.RunProgram(path, command_line);
  if (output.size() > kMaxAnswerBytes) output.resize(kMaxAnswerBytes);
  NoteAnswer({AnswerKind::kProgramOutput, output});
  return output;
}

}  // namespace chato
