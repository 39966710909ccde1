// What the browser edition hands its page: the packed screen.
#include "platform/web/page_model.h"

#include <gtest/gtest.h>

namespace chato::testing {
namespace {

TEST(PackScreen, EachCellIsItsCharacterAndItsAttribute) {
  Screen screen;
  screen.SetTextColour(14);
  screen.SetBackColour(1);
  screen.Clear();
  screen.Put('A');
  screen.SetTextColour(30);  // blinking yellow
  screen.SetBackColour(4);
  screen.MoveCursor(79, 25);  // column 80 would scroll
  screen.Put(219);
  PackedScreen packed{};
  PackScreen(screen, packed);
  EXPECT_EQ(packed[0], 'A');
  EXPECT_EQ(packed[1], 0x1E);  // yellow on blue
  EXPECT_EQ(packed[2], ' ');
  EXPECT_EQ(packed[3], 0x1E);
  EXPECT_EQ(packed[packed.size() - 4], 219);
  EXPECT_EQ(packed[packed.size() - 3], 0x80 | 0x40 | 14);  // blink, red back, yellow text
}

}  // namespace
}  // namespace chato::testing
