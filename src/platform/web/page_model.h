// What the page is handed: the screen laid out for drawing. Free of the
// browser, so the tests check it like the rest of the core.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/screen.h"

namespace chato {

// The screen as the page draws it, row by row, a few bytes a cell: the
// character, its text colour (0-15), its background (0-7) and whether it
// blinks (0 or 1), each in a byte of its own so that the page reads each as
// it is and decodes nothing.
struct PackedScreen {
  enum Byte : std::uint8_t { kCharacter, kText, kBack, kBlinks, kCellBytes };
  std::array<std::uint8_t, std::size_t{Screen::kColumns} * Screen::kRows * kCellBytes> cells{};
  bool blinking = false;  // some cell blinks: the page keeps its blink timer
};
void PackScreen(const Screen& screen, PackedScreen& out);

}  // namespace chato
