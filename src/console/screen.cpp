/*
 * Turns a stream of character bytes into an 80x25 grid of coloured cells that scrolls at the
 * bottom. Colour setters affect only cells written or blanked later, so they leave the generation
 * alone. Cell writers keep the blink count in step.
 */
#include "console/screen.h"

#include <algorithm>

namespace chato {

void Screen::Store(Cell& at, const Cell& cell) {
  // Must run before the overwrite, while the old cell's blink can still be subtracted.
  blinking_ += static_cast<int>(cell.blink) - static_cast<int>(at.blink);
  at = cell;
}

void Screen::Clear() {
  for (auto& row : cells_) row.fill(Blank());
  blinking_ = blink_ ? kColumns * kRows : 0;
  column_ = 1;
  row_ = 1;
  ++generation_;
}

void Screen::MoveCursor(int column, int row) {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
  column_ = column;
  row_ = row;
  ++generation_;
}

void Screen::SetTextColour(std::uint8_t n) {
  // For example, 20 gives colour 4, blinking.
  fg_ = n % 16;
  blink_ = n >= 16;
}

void Screen::SetBackColour(std::uint8_t n) { bg_ = n % 8; }

void Screen::LineFeed() {
  if (row_ < kRows) {
    ++row_;
    return;
  }
  // Scroll up one row; the new bottom row takes the current colours.
  for (const Cell& c : cells_[0]) blinking_ -= c.blink;
  std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
  cells_[kRows - 1].fill(Blank());
  if (blink_) blinking_ += kColumns;
}

void Screen::Put(std::uint8_t ch) {
  switch (ch) {
    case 8:
      if (column_ > 1) --column_;
      break;
    case 10: LineFeed(); break;
    case 13: column_ = 1; break;
    default:
      Store(cells_[row_ - 1][column_ - 1], Cell{ch, fg_, bg_, blink_});
      if (column_ < kColumns) {
        ++column_;
      } else {
        // Writing into the last column wraps at once.
        column_ = 1;
        // From (80, 25) this scrolls, leaving the cursor at (1, 25).
        LineFeed();
      }
      break;
  }
  ++generation_;
}

void Screen::SetCursorVisible(bool visible) {
  cursor_visible_ = visible;
  ++generation_;
}

}  // namespace chato
