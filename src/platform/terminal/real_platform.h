// The platform of a real run: the terminal for screen and keys, a speaker
// for tones and time, the host for disks and programs.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console/platform.h"
#include "platform/audio/speaker.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal.h"

namespace chato {

class Catalogue;
class HostProgram;

class RealPlatform : public Platform {
 public:
  RealPlatform(Terminal& terminal, Speaker& speaker, std::vector<std::string> words);
  ~RealPlatform() override;
  // Signals are caught from here on; a terminating one ends the program
  // through ProgramExit at the next console operation. False, with the
  // reason in `error`, when what waking on a signal needs cannot be had.
  static bool InstallSignalHandlers(std::string* error = nullptr);
  // Whether the soft blink shows blinking text at `now`: the adapter's
  // phase, counted from the clock's origin.
  static bool BlinkOn(SteadyClock::time_point now);
  // How many signals have asked the program to end so far; one more while
  // the last output waits for a stalled terminal means: leave without it.
  static int EndingSignals();

  // The lines the program writes, translated by `catalogue`, shown under
  // the screen where the terminal has room.
  void ShowSubtitles(const Catalogue& catalogue);

  void Present(const Screen& screen) override;
  void Caption(std::string_view line) override;
  void Beep() override;
  bool BreakRequested() override;
  bool KeyWaiting() override;
  std::uint8_t ReadKey() override;
  void Pause(std::uint16_t ms) override;
  void Resync() override { speaker_.Resync(); }
  TimeOfDay Now() override;
  void ToneOn(std::uint16_t hz) override { speaker_.ToneOn(hz); }
  void ToneOff() override { speaker_.ToneOff(); }
  std::optional<Text<12>> VolumeLabel() override;
  void QueryDriveSize(int drive) override;
  Text<255> ProgramArgument(int n) override;
  Text<67> CurrentDirectory() override;
  Text<255> EnvironmentValue(std::string_view name) override;
  std::string RunProgram(std::string_view path, std::string_view command_line) override;

 private:
  // Waits until the deadline (none: for ever) or until `until` says so,
  // reading keys, following signals and resizes, blinking and writing output
  // meanwhile. `watch` are further descriptors that end a sleep when
  // readable; with `poll_every` the wait also looks again that often.
  void Wait(const SteadyClock::time_point* deadline, const std::function<bool()>& until = {},
            const std::vector<int>& watch = {}, SteadyClock::duration poll_every = {});
  // The parts of a wait: signals first, then the blink, then one sleep
  // until the next thing due (false when nothing could ever end it).
  void HandleSignals();
  void BlinkIfDue(SteadyClock::time_point now);
  SteadyClock::time_point WakeTime(SteadyClock::time_point now,
                                   const SteadyClock::time_point* deadline) const;
  bool Sleep(SteadyClock::time_point now, SteadyClock::time_point wake, const std::vector<int>& watch);
  // Suspend (SIGTSTP): the terminal given back, then stopped; and on again.
  void StopHere();
  void RunOn();
  void ReadInput();
  bool InputReady() const;
  bool KeysOurs() const;
  static void CheckTermination();
  // A break, a terminating signal or a closed terminal: what the caller's
  // checks end the program for.
  bool EndPending() const;

  Terminal& terminal_;
  Speaker& speaker_;
  std::vector<std::string> words_;
  KeyDecoder decoder_;
  std::deque<std::uint8_t> keys_;
  const Screen* screen_ = nullptr;
  SteadyClock::time_point escape_since_{};
  bool hung_up_ = false;
  bool break_typed_ = false;
  bool shown_blink_on_ = true;
  bool input_idle_ = false;         // the last sleep saw no input
  HostProgram* program_ = nullptr;  // the interpreter while it runs
  const Catalogue* subtitles_ = nullptr;
  bool stopped_here_ = false;            // the last stop was ours (SIGTSTP), the terminal given back
  SteadyClock::duration stopped_for_{};  // how long job control has held us, in all
};

}  // namespace chato
