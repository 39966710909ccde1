// The platform of a real run: the terminal for screen and keys, a speaker
// for tones and time, the host for disks and programs.
#pragma once

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "platform/audio/speaker.h"
#include "console/platform.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal.h"

namespace chato {

class RealPlatform : public Platform {
 public:
  RealPlatform(Terminal& terminal, Speaker& speaker, std::vector<std::string> words);
  ~RealPlatform() override;
  // Signals are caught from here on; a terminating one ends the program
  // through ProgramExit at the next console operation.
  static void InstallSignalHandlers();

  void Present(const Screen& screen) override;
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
  // Waits until the deadline (or, with none, until a key is queued),
  // reading keys, following resizes and blinking meanwhile.
  void Wait(const SteadyClock::time_point* deadline, bool until_key);
  void ReadInput();
  void CheckTermination();
  bool BlinkOn(SteadyClock::time_point now) const;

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
};

}  // namespace chato
