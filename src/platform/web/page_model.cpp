/*
 * Flattens the console's screen into one byte array, row by row, and notes whether some cell
 * blinks.
 */
#include "platform/web/page_model.h"

namespace chato {

void PackScreen(const Screen& screen, PackedScreen& out) {
  std::size_t i = 0;
  // The caller may pass the same PackedScreen again, so a blink left from an earlier screen is
  // cleared first.
  out.blinking = false;
  for (int row = 1; row <= Screen::kRows; ++row)
    for (int column = 1; column <= Screen::kColumns; ++column) {
      const Cell& c = screen.At(column, row);
      out.cells[i + PackedScreen::kCharacter] = c.ch;
      out.cells[i + PackedScreen::kText] = static_cast<std::uint8_t>(c.fg & 15);
      out.cells[i + PackedScreen::kBack] = static_cast<std::uint8_t>(c.bg & 7);
      out.cells[i + PackedScreen::kBlinks] = c.blink ? 1 : 0;
      out.blinking = out.blinking || c.blink;
      i += PackedScreen::kCellBytes;
    }
}

}  // namespace chato
