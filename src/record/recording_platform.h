// Recording and replay over any platform. The program's readings of the
// time of day, the machine's answers and its keys (and breaks) are what
// make one conversation differ from another; this platform answers them
// from a record where it has one, and notes every answer it gives in a
// record of its own. The screen and the sound always run live.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/platform.h"
#include "console/screen.h"
#include "record/format.h"

namespace chato {

// A place the conversation came to that a viewer may jump to.
struct ReplayChapter {
  std::uint64_t ms = 0;
  std::string title;
  friend bool operator==(const ReplayChapter&, const ReplayChapter&) = default;
};

class RecordingPlatform final : public Platform {
 public:
  // Live milliseconds, never going back: how long a wait for a key took.
  using Clock = std::function<std::uint64_t()>;
  // Called with the whole record after every event it gained, once it
  // holds at least the record replayed.
  using Saved = std::function<void(const RecordWriter&)>;

  RecordingPlatform(Platform& live, Clock clock);

  // Before the run: answer from `record` until it ends (then the live
  // keyboard takes over) or a live key or break ends it early. The program
  // runs ahead silently, without pauses, to `start_ms` of its timeline.
  // A break the record ends with (the Ctrl+C that stopped its recording)
  // is not replayed: there the keyboard is the viewer's.
  void Replay(Record record, std::uint64_t start_ms = 0);
  // Before the run, instead of Replay: the record runs ahead silently, and
  // the run ends (with code 0) where the record runs out (where the program
  // would wait for the keyboard) or at `stop_ms`, whichever comes first.
  // Chapters(), Place() and LastScreen() then tell its outline, its length
  // and the screen as it stood.
  void Survey(Record record, std::uint64_t stop_ms = UINT64_MAX);
  // The replay's pauses and waits, live, take 1/`times` of their time.
  void SetSpeed(std::uint32_t times) { speed_ = times > 0 ? times : 1; }
  // A recorded wait for a key longer than this is shortened to it (0: none).
  void SetIdleLimit(std::uint64_t ms) { idle_limit_ms_ = ms; }
  // The viewer takes over: from here every key and answer is live.
  void TakeOver();
  // Before the run, after any Replay: keep a record of everything answered.
  void RecordInto(Saved saved = {});

  bool Replaying() const { return replaying_; }
  const RecordWriter* Writer() const { return writer_ ? &*writer_ : nullptr; }
  TimelinePlace Place() const { return {ms_, look_}; }
  // How far the replay has come, from 0 to 1 at the record's last key.
  double ReplayedShare() const;
  // True while the program waits for a key from the live keyboard.
  bool WaitingForLiveKey() const { return waiting_live_; }
  // The chapters the program named so far, where on its timeline.
  const std::vector<ReplayChapter>& Chapters() const { return chapters_; }
  // The screen as it stood when a survey ended.
  const std::optional<Screen>& LastScreen() const { return last_screen_; }

  void Present(const Screen& screen) override;
  // The subtitles go with what is shown: none while running ahead.
  void Caption(std::string_view line) override {
    if (!seeking_) live_.Caption(line);
  }
  void Beep() override;
  bool BreakRequested() override;
  bool KeyWaiting() override;
  std::uint8_t ReadKey() override;
  void Pause(std::uint16_t ms) override;
  void Resync() override { live_.Resync(); }
  TimeOfDay Now() override;
  void ToneOn(std::uint16_t hz) override;
  void ToneOff() override;
  std::optional<Text<12>> VolumeLabel() override;
  void QueryDriveSize(int drive) override;
  Text<255> ProgramArgument(int n) override;
  Text<67> CurrentDirectory() override;
  Text<255> EnvironmentValue(std::string_view name) override;
  std::string RunProgram(std::string_view path, std::string_view command_line) override;
  void Chapter(std::string_view title) override;

 private:
  // The place of this question about keys or breaks, counted.
  TimelinePlace CountLook();
  void AdvanceTo(std::uint64_t ms);
  bool KeysLeft() const { return replaying_ && next_key_ < record_.keys.size(); }
  const RecordedKey* NextKey() const { return KeysLeft() ? &record_.keys[next_key_] : nullptr; }
  // A live key or break ends the replay; true when one did.
  bool LiveTakesOver();
  void EndReplay();
  // After a recorded key or reading was used: the replay ends with the last.
  void AfterRecordedEvent();
  void EndRunAhead();
  std::uint8_t LiveKey(TimelinePlace place);
  void Saw(bool added);
  void NoteKey(TimelinePlace place, std::uint8_t byte);
  void NoteBreak(TimelinePlace place);
  void NoteAnswer(const RecordedAnswer& answer);
  // The recorded answer of this kind (its text beginning with `prefix`),
  // next in the record, if the replay still follows the recorded run.
  const RecordedAnswer* RecordedAnswerOf(AnswerKind kind, AnswerKind or_kind, std::string_view prefix = {});
  // A pause of the program's: slept live, or run ahead while seeking, the
  // part past the moment to start at then played.
  void SpendPause(std::uint16_t ms);
  void LivePause(std::uint16_t ms);
  [[noreturn]] void EndSurvey();

  Platform& live_;
  Clock clock_;
  Record record_;
  std::size_t next_key_ = 0;
  std::size_t next_reading_ = 0;
  std::size_t next_answer_ = 0;
  ClockGuess guess_;
  std::optional<std::string> word_;
  bool replaying_ = false;
  bool answers_from_record_ = false;  // until a live key takes over
  bool live_forbids_disks_ = false;   // the word given now keeps the drives out, whatever the record's
  bool seeking_ = false;
  bool surveying_ = false;
  std::uint64_t survey_stop_ms_ = UINT64_MAX;
  std::uint32_t speed_ = 1;
  std::uint64_t idle_limit_ms_ = 0;
  std::vector<ReplayChapter> chapters_;
  std::optional<Screen> last_screen_;
  std::uint64_t start_ms_ = 0;
  bool broken_ = false;
  bool cut_short_ = false;  // a live break ended the replay before its end
  std::uint16_t tone_ = 0;
  std::optional<Screen> unseen_;  // the screen the silent run-ahead last drew

  std::uint64_t ms_ = 0;
  std::uint32_t look_ = 0;
  std::optional<TimelinePlace> seen_;  // where the live key now waiting was first seen
  bool waiting_live_ = false;

  std::optional<RecordWriter> writer_;
  Saved saved_;
};

}  // namespace chato
