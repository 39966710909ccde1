/*
 * Checks the 80 by 25 text screen: where the cursor goes, which colours a cell gets, and whether
 * the screen can tell that something on it blinks. Characters are put one at a time at the cursor
 * with the colours set beforehand, so each test sets position and colours, writes, then looks at
 * cells or the cursor. Rows and columns count from 1. Scrolling and clearing also paint with the
 * current colours, which is why the order of colour calls and writes matters throughout.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace chato {
namespace {

void Write(Screen& s, std::string_view text) {
  // The cast keeps codes above 127 positive where char is signed; the block 0xDB would otherwise
  // be a negative number.
  for (char c : text) s.Put(static_cast<std::uint8_t>(c));
}

struct CursorCase {
  const char* what;
  int start_column, start_row;
  std::string text;
  // The place expected after the text.
  int column, row;
};

TEST(Screen, CursorMovesAsTheConsoleWrites) {
  // The wrap comes with the character in column 80, not with the next one. So 80 letters already
  // put the cursor on row 2, and the line end moves it on to row 3.
  const CursorCase cases[] = {
      {"plain text moves right", 1, 1, "abc", 4, 1},
      {"writing into column 80 wraps at once", 78, 3, "xyz", 1, 4},
      {"80 characters and a line end leave an empty row", 1, 1, std::string(80, 'a') + "\r\n", 1, 3},
      {"backspace moves left", 5, 2, "\b", 4, 2},
      {"backspace stops at column 1", 1, 2, "\b\b", 1, 2},
      {"line feed keeps the column", 7, 2, "\n", 7, 3},
      {"carriage return goes to column 1", 7, 2, "\r", 1, 2},
      {"a line feed on row 25 scrolls and stays on row 25", 3, 25, "\n", 3, 25},
      {"control codes other than 8, 10, 13 are glyphs", 1, 1, "\x01\x09\x1b", 4, 1},
  };
  for (const auto& c : cases) {
    Screen s;
    s.MoveCursor(c.start_column, c.start_row);
    Write(s, c.text);
    EXPECT_EQ(s.Column(), c.column) << c.what;
    EXPECT_EQ(s.Row(), c.row) << c.what;
  }
}

TEST(Screen, MoveCursorIgnoresPositionsOffTheScreen) {
  Screen s;
  s.MoveCursor(10, 5);
  for (auto [c, r] : {std::pair{0, 5}, {81, 5}, {10, 0}, {10, 26}, {-1, -1}}) s.MoveCursor(c, r);
  EXPECT_EQ(s.Column(), 10);
  EXPECT_EQ(s.Row(), 5);
  s.MoveCursor(80, 25);
  EXPECT_EQ(s.Column(), 80);
  EXPECT_EQ(s.Row(), 25);
}

TEST(Screen, ColourNumbers) {
  Screen s;
  s.SetBackColour(1);
  // 30 is 16 + 14: the 16 turns blinking on and the remainder is the colour. A background has
  // eight colours and no blinking, so 10 becomes 2.
  s.SetTextColour(30);
  EXPECT_EQ(s.TextColour(), 14);
  EXPECT_TRUE(s.Blinking());
  EXPECT_EQ(s.BackColour(), 1);  // untouched by the text colour
  s.SetBackColour(10);
  EXPECT_EQ(s.BackColour(), 2);
  EXPECT_TRUE(s.Blinking());  // untouched by the background
  s.SetTextColour(15);
  EXPECT_FALSE(s.Blinking());
  s.SetTextColour(31);
  EXPECT_EQ(s.TextColour(), 15);
}

TEST(Screen, ScrollingFillsTheNewRowWithTheCurrentColours) {
  Screen s;
  s.SetTextColour(14);
  s.SetBackColour(1);
  s.Clear();
  s.MoveCursor(1, 2);
  Write(s, "second");
  s.MoveCursor(1, 25);
  Write(s, "last");
  s.SetTextColour(31);
  s.SetBackColour(4);
  // On row 25 the line feed moves every row up by one. The rows that move keep their own colours,
  // and only the new bottom row takes colour 15, blinking, on 4.
  Write(s, "\r\n");
  EXPECT_EQ(s.At(1, 1).ch, 's');  // row 2 moved up
  EXPECT_EQ(s.At(1, 24).ch, 'l');
  EXPECT_EQ(s.At(1, 24).bg, 1);
  for (int c = 1; c <= 80; ++c) {
    ASSERT_EQ(s.At(c, 25), (Cell{' ', 15, 4, true})) << "column " << c;
  }
}

TEST(Screen, ClearUsesCurrentColoursAndHomesTheCursor) {
  Screen s;
  s.MoveCursor(40, 12);
  s.SetTextColour(7);
  s.SetBackColour(3);
  s.Clear();
  EXPECT_EQ(s.Column(), 1);
  EXPECT_EQ(s.Row(), 1);
  // The far corner shows that the whole screen was painted, and painted with the colours set
  // before the call.
  EXPECT_EQ(s.At(80, 25), (Cell{' ', 7, 3, false}));
}

TEST(Screen, CharactersTakeTheColoursInForce) {
  Screen s;
  s.SetTextColour(12);
  s.SetBackColour(1);
  Write(s, "A");
  // A new colour affects only what is written later; the A keeps its 12.
  s.SetTextColour(14);
  Write(s, "\xDB");
  EXPECT_EQ(s.At(1, 1), (Cell{'A', 12, 1, false}));
  EXPECT_EQ(s.At(2, 1), (Cell{0xDB, 14, 1, false}));
}

// The blink answer is kept as cells change; it must always agree with a
// look at every cell, through writes, overwrites, scrolls and clears.
TEST(Screen, AnyBlinkingFollowsEveryChange) {
  // The slow but plain answer, which looks at all 2000 cells.
  auto scan = [](const Screen& s) {
    for (int r = 1; r <= Screen::kRows; ++r)
      for (int c = 1; c <= Screen::kColumns; ++c)
        if (s.At(c, r).blink) return true;
    return false;
  };
  struct Step {
    const char* what;
    std::uint8_t colour;
    int column, row;  // 0: the cursor stays
    bool clear;
    std::string text;
    bool blinking;
  };
  // The steps share one screen, so each starts from what the last one left and their order
  // matters. A blank cell in a blinking colour counts as blinking, as the scrolled-in row shows.
  // That row starts on row 25, reaches row 1 after 24 line feeds and leaves with the 25th. After a
  // clear, 1999 letters fill all cells but the one at column 80, row 25.
  const Step steps[] = {
      {"a plain letter", 7, 0, 0, false, "a", false},
      {"a blinking letter", 30, 0, 0, false, "T", true},
      {"a blinking colour alone writes nothing", 31, 0, 0, false, "", true},
      {"overwritten by a plain letter", 14, 0, 0, false, "\bx", false},
      {"a blinking word on the top row", 28, 1, 1, false, "UP", true},
      {"scrolled off the top", 7, 1, 25, false, "\n", false},
      {"a scroll in blinking colours fills the new row", 20, 0, 0, false, "\n", true},
      {"that row scrolled away by plain rows", 7, 0, 0, false, std::string(25, '\n'), false},
      {"a clear in blinking colours", 16, 0, 0, true, "", true},
      {"all but one cell overwritten", 7, 0, 0, false, std::string(1999, 'z'), true},
      {"the last one too", 7, 80, 25, false, "z", false},
      {"one more blinking letter", 16, 0, 0, false, "b", true},
      {"a plain clear", 7, 0, 0, true, "", false},
  };
  Screen s;
  EXPECT_FALSE(s.AnyBlinking());
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // The colour comes before the clear, which paints with it, and the clear before the text,
    // because it sends the cursor home.
    s.SetTextColour(step.colour);
    if (step.column) s.MoveCursor(step.column, step.row);
    if (step.clear) s.Clear();
    Write(s, step.text);
    EXPECT_EQ(s.AnyBlinking(), step.blinking);
    // The table fixes what the answer should be, and the scan catches a kept answer that has
    // drifted from the cells.
    EXPECT_EQ(s.AnyBlinking(), scan(s));
  }
}

}  // namespace
}  // namespace chato
