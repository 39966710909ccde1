// The platform of the browser edition: the page's canvas for the screen,
// its key events for the keyboard, WebAudio for the speaker and the
// browser's clocks for time. The page's side lives in site/chato.js; this
// side only hands it the cells and asks it to wait.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/platform.h"

namespace chato {

// The program's timeline in milliseconds on the page's monotonic clock:
// each pause ends at the end of the one before, so short pauses never add
// up their wake-up latencies. Far behind (a hidden tab's throttled timers)
// it starts again from now, so the program never rushes to catch up.
class Timeline {
 public:
  // The pause of ms from the timeline's position, read from `now`.
  double Advance(double now, std::uint16_t ms);
  // Where tones and beeps land: the end of the last pause, or now.
  double Position(double now) const { return valid_ ? cursor_ : now; }
  void Resync() { valid_ = false; }

  static constexpr double kMaxLagMs = 30;

 private:
  double cursor_ = 0;
  bool valid_ = false;
};

// The screen as the page draws it: two bytes a cell, the character and
// its attribute (text colour, background << 4, blink << 7), row by row.
using PackedScreen = std::array<std::uint8_t, Screen::kColumns * Screen::kRows * 2>;
void PackScreen(const Screen& screen, PackedScreen& out);

class WebPlatform : public Platform {
 public:
  void Present(const Screen& screen) override;
  void Beep() override;
  bool BreakRequested() override;
  bool KeyWaiting() override;
  std::uint8_t ReadKey() override;
  void Pause(std::uint16_t ms) override;
  void Resync() override { timeline_.Resync(); }
  TimeOfDay Now() override;
  void ToneOn(std::uint16_t hz) override;
  void ToneOff() override;
  std::optional<Text<12>> VolumeLabel() override { return std::nullopt; }
  void QueryDriveSize(int drive) override;
  Text<255> ProgramArgument(int n) override;
  Text<67> CurrentDirectory() override;
  Text<255> EnvironmentValue(std::string_view) override { return {}; }
  std::string RunProgram(std::string_view, std::string_view) override { return {}; }

  // A drive that is not there: about what the PC spent asking for it.
  static constexpr std::uint16_t kDriveAccessMs = 300;
  // The directory the prompt shows: where the program would have lived.
  static constexpr const char* kDirectory = "C:\\CHATO";

 private:
  Timeline timeline_;
  PackedScreen packed_{};
};

}  // namespace chato
