// The 80x25 colour text screen: the single source of truth for what the
// user sees. Back ends only translate it; nobody else decides where text lands.
#pragma once

#include <array>
#include <cstdint>

namespace chato {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t fg = 7;  // text colour 0-15
  std::uint8_t bg = 0;  // background 0-7
  bool blink = false;
  friend bool operator==(const Cell&, const Cell&) = default;
};

class Screen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  // Every cell becomes a blank in the current colours; cursor to (1, 1).
  void Clear();
  // Ignored unless 1 <= column <= 80 and 1 <= row <= 25.
  void MoveCursor(int column, int row);
  int Column() const { return column_; }
  int Row() const { return row_; }

  // 0-15 plain, 16 and up blinking (n mod 16). Background untouched.
  void SetTextColour(std::uint8_t n);
  // n mod 8. Text colour and blink untouched.
  void SetBackColour(std::uint8_t n);
  std::uint8_t TextColour() const { return fg_; }
  std::uint8_t BackColour() const { return bg_; }
  bool Blinking() const { return blink_; }

  // One character as the console writes it: 8 back, 10 down, 13 to column 1,
  // anything else (7 included: the caller beeps instead) is a glyph.
  void Put(std::uint8_t ch);

  void SetCursorVisible(bool visible);
  bool CursorVisible() const { return cursor_visible_; }

  const Cell& At(int column, int row) const { return cells_[row - 1][column - 1]; }
  // Kept up to date by every change, so a back end may ask at every wake.
  bool AnyBlinking() const { return blinking_ > 0; }

  // Bumped on every change (cells, cursor), so back ends know when to look.
  std::uint64_t Generation() const { return generation_; }

 private:
  void LineFeed();
  Cell Blank() const { return Cell{' ', fg_, bg_, blink_}; }
  void Store(Cell& at, const Cell& cell);

  std::array<std::array<Cell, kColumns>, kRows> cells_{};
  int column_ = 1;
  int row_ = 1;
  std::uint8_t fg_ = 7;
  std::uint8_t bg_ = 0;
  bool blink_ = false;
  bool cursor_visible_ = true;
  int blinking_ = 0;  // how many cells blink
  std::uint64_t generation_ = 0;
};

}  // namespace chato
