// What the page is handed: the program's timeline, on which pauses end and
// tones land, and the screen packed for drawing. Free of the browser, so
// the tests check it like the rest of the core.
#pragma once

#include <array>
#include <cstdint>

#include "console/screen.h"

namespace chato {

// The program's timeline in milliseconds on the page's monotonic clock:
// each pause ends at the end of the one before, so short pauses never add
// up their wake-up latencies. Far behind (a hidden tab's throttled timers)
// it starts again from now, so the program never rushes to catch up.
class Timeline {
 public:
  // The pause of ms from the timeline's position, read from `now`.
  double Advance(double now, std::uint16_t ms);
  // Where tones and beeps land: the end of the last pause or, after a
  // wait of unknown length or far behind, now, from which the next pause
  // then runs.
  double Position(double now);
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

}  // namespace chato
