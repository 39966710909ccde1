// Recording and replay over any platform. The program's readings of the
// time of day and its keys (and breaks) are what make one conversation
// differ from another; this platform answers them from a record where it
// has one, and notes every answer it gives in a record of its own. The
// screen, the sound and the disk services always run live.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "console/platform.h"
#include "console/record.h"
#include "console/screen.h"

namespace chato {

class RecordingPlatform final : public Platform {
 public:
  // Live milliseconds, never going back: how long a wait for a key took.
  using Clock = std::function<std::uint64_t()>;
  // Called after every event the record gained, with the whole record.
  using Saved = std::function<void(const RecordWriter&)>;

  RecordingPlatform(Platform& live, Clock clock);

  // Before the run: answer from `record` until it ends (then the live
  // keyboard takes over) or a live key or break ends it early. The program
  // runs ahead silently, without pauses, to `start_ms` of its timeline.
  void Replay(Record record, std::uint64_t start_ms = 0);
  // Before the run, after any Replay: keep a record of everything answered.
  void RecordInto(Saved saved = {});

  bool Replaying() const { return replaying_; }
  const RecordWriter* Writer() const { return writer_ ? &*writer_ : nullptr; }
  TimelinePlace Place() const { return {ms_, look_}; }
  // How far the replay has come, from 0 to 1 at the record's last key.
  double ReplayedShare() const;
  // True while the program waits for a key from the live keyboard.
  bool WaitingForLiveKey() const { return waiting_live_; }

  void Present(const Screen& screen) override;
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
  std::optional<Text<12>> VolumeLabel() override { return live_.VolumeLabel(); }
  void QueryDriveSize(int drive) override;
  Text<255> ProgramArgument(int n) override;
  Text<67> CurrentDirectory() override { return live_.CurrentDirectory(); }
  Text<255> EnvironmentValue(std::string_view name) override { return live_.EnvironmentValue(name); }
  std::string RunProgram(std::string_view path, std::string_view command_line) override {
    return live_.RunProgram(path, command_line);
  }

 private:
  TimelinePlace Look();
  void AdvanceTo(std::uint64_t ms);
  bool KeysLeft() const { return replaying_ && next_key_ < record_.keys.size(); }
  const RecordedKey* Next() const { return KeysLeft() ? &record_.keys[next_key_] : nullptr; }
  // A live key or break ends the replay; true when one did.
  bool LiveInterrupts();
  void EndReplay();
  void Consumed();
  void EndSeek();
  std::uint8_t LiveKey(TimelinePlace place);
  void Keep(TimelinePlace place, std::uint8_t byte);
  void KeepBreak(TimelinePlace place);
  // A pause of the program's: slept live, or run ahead while seeking, the
  // part past the moment to start at then played.
  void Spend(std::uint16_t ms);

  Platform& live_;
  Clock clock_;
  Record record_;
  std::size_t next_key_ = 0;
  std::size_t next_reading_ = 0;
  ClockGuess guess_;
  std::optional<std::string> word_;
  bool replaying_ = false;
  bool seeking_ = false;
  std::uint64_t start_ms_ = 0;
  bool broken_ = false;
  std::uint16_t tone_ = 0;
  std::optional<Screen> unseen_;  // the screen the silent run-ahead last drew

  std::uint64_t ms_ = 0;
  std::uint32_t look_ = 0;
  std::optional<TimelinePlace> seen_;
  bool waiting_live_ = false;  // where the live key now waiting was first seen

  std::optional<RecordWriter> writer_;
  Saved saved_;
};

}  // namespace chato
