// What the browser edition hands its page: the screen, a cell at a time.
#include "platform/web/page_model.h"

#include <gtest/gtest.h>

#include <array>

namespace chato::testing {
namespace {

std::array<int, 4> CellAt(const PackedScreen& packed, int column, int row) {
  const std::size_t at =
      (std::size_t(row - 1) * Screen::kColumns + std::size_t(column - 1)) * PackedScreen::kCellBytes;
  return {packed.cells[at + PackedScreen::kCharacter], packed.cells[at + PackedScreen::kText],
          packed.cells[at + PackedScreen::kBack], packed.cells[at + PackedScreen::kBlinks]};
}

TEST(PackScreen, EachCellIsItsCharacterColoursAndBlink) {
  Screen screen;
  screen.SetTextColour(14);
  screen.SetBackColour(1);
  screen.Clear();
  screen.Put('A');
  PackedScreen packed;
  PackScreen(screen, packed);
  EXPECT_EQ(CellAt(packed, 1, 1), (std::array{int{'A'}, 14, 1, 0}));  // yellow on blue
  EXPECT_EQ(CellAt(packed, 2, 1), (std::array{int{' '}, 14, 1, 0}));
  EXPECT_FALSE(packed.blinking);

  screen.SetTextColour(30);  // blinking yellow
  screen.SetBackColour(4);
  screen.MoveCursor(79, 25);  // column 80 would scroll
  screen.Put(219);
  PackScreen(screen, packed);
  EXPECT_EQ(CellAt(packed, 79, 25), (std::array{219, 14, 4, 1}));  // blinks, yellow on red
  EXPECT_EQ(CellAt(packed, 1, 1), (std::array{int{'A'}, 14, 1, 0}));
  EXPECT_TRUE(packed.blinking);

  // Cleared again: nothing blinks any more, and the page may stop its timer.
  screen.SetTextColour(7);
  screen.SetBackColour(0);
  screen.Clear();
  PackScreen(screen, packed);
  EXPECT_EQ(CellAt(packed, 79, 25), (std::array{int{' '}, 7, 0, 0}));
  EXPECT_FALSE(packed.blinking);
}

}  // namespace
}  // namespace chato::testing
