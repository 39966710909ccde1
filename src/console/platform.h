// The seam: everything the console facade needs from the outside world.
// The real platform drives a terminal and a sound card; the virtual one, in
// the tests, has scripted keys, a virtual clock and a log of tones.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "console/text.h"

namespace chato {

struct TimeOfDay {
  std::uint8_t hours = 0;
  std::uint8_t minutes = 0;
  std::uint8_t seconds = 0;
  std::uint8_t hundredths = 0;
};

// Thrown to leave the program from anywhere; main() restores the terminal
// once and exits with the code.
struct ProgramExit {
  int code;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // The user can look at the screen now: bring the display up to date.
  // Called before every pause, key wait and slow service, never per character.
  virtual void Present(const Screen& screen) = 0;
  // A line the program wrote, whole (code page 850, without its line end),
  // for the subtitles: a track beside the screen, which it never changes.
  // Called when the line is complete (its line end, a wait for the user's
  // answer, the cursor moved away); the platform knows when that is on its
  // timeline. What the user types and what another program prints are no
  // caption. Most platforms show none.
  virtual void Caption(std::string_view line) { (void)line; }
  // The console's short beep (character code 7). Must not hold the program up.
  virtual void Beep() = 0;
  // True once a break (Ctrl+C, SIGINT) has been asked for.
  virtual bool BreakRequested() = 0;

  virtual bool KeyWaiting() = 0;
  // Blocks until a key byte is available. Keys without a character come as
  // two bytes: 0, then the PC scan code.
  virtual std::uint8_t ReadKey() = 0;

  // Waits ms milliseconds on an absolute timeline (never drifting). Keys
  // typed meanwhile stay queued.
  virtual void Pause(std::uint16_t ms) = 0;
  // The timeline restarts from now: called after waits of unknown length
  // (a key, a typed line) so the next pause is not cut short.
  virtual void Resync() = 0;
  virtual TimeOfDay Now() = 0;

  // hz is above 18 here: the facade filters what the speaker ignores.
  virtual void ToneOn(std::uint16_t hz) = 0;
  virtual void ToneOff() = 0;

  // Disk and process services; every failure is silent.
  virtual std::optional<Text<12>> VolumeLabel() = 0;
  virtual void QueryDriveSize(int drive) = 0;
  virtual Text<255> ProgramArgument(int n) = 0;
  virtual Text<67> CurrentDirectory() = 0;
  virtual Text<255> EnvironmentValue(std::string_view name) = 0;
  // Runs the program directly (no shell) and returns what it printed,
  // already in code page 850. Empty on any failure.
  virtual std::string RunProgram(std::string_view path, std::string_view command_line) = 0;

  // A place in the conversation a viewer may want to go back to (the name,
  // a topic, a closing), named for a player's list; nothing on the screen.
  virtual void Chapter(std::string_view /*title*/) {}
};

}  // namespace chato
