// What the page is handed: the screen packed for drawing. Free of the
// browser, so the tests check it like the rest of the core.
#pragma once

#include <array>
#include <cstdint>

#include "console/screen.h"

namespace chato {

// The screen as the page draws it: two bytes a cell, the character and
// its attribute (text colour, background << 4, blink << 7), row by row.
using PackedScreen = std::array<std::uint8_t, Screen::kColumns * Screen::kRows * 2>;
void PackScreen(const Screen& screen, PackedScreen& out);

}  // namespace chato
