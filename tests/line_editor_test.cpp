#include <gtest/gtest.h>

#include "console/pc_facts.h"
#include "scene_test.h"

namespace chato::testing {
namespace {

class LineEditorTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    captions_are_the_programs = false;  // what it writes is the user's typing
  }
  static std::string Read(std::uint8_t capacity = 255) { return std::string(ReadLine(capacity).view()); }
};

TEST_F(LineEditorTest, EditingKeys) {
  struct Case {
    const char* what;
    std::string keys;
    std::string line;
  };
  const Case cases[] = {
      {"typed text", "Mane\r", "Mane"},
      {"backspace erases the last character", "abc\bd\r", "abd"},
      {"ctrl+s erases like backspace", "abc\x13\r", "ab"},
      {"erasing an empty line does nothing", "\b\b\x13x\r", "x"},
      {"esc erases everything",
       "abc\x1b"
       "de\r",
       "de"},
      {"ctrl+a erases everything", "abc\x01z\r", "z"},
      {"other control codes are ignored",
       "a\x02\x07\t\x0c"
       "b\r",
       "ab"},
      {"codes above 127 are stored", "p\xa0o\r", "p\xa0o"},
  };
  for (const Case& c : cases) {
    ClearScreen();
    vp.Type(c.keys);
    EXPECT_EQ(Read(), c.line) << c.what;
    EXPECT_EQ(Row(1), c.line) << c.what;  // echo matches, erased cells are blank
    EXPECT_EQ(CursorColumn(), 1) << c.what;
    EXPECT_EQ(CursorRow(), 2) << c.what;
  }
}

TEST_F(LineEditorTest, TwoPartKeysGiveTheirSecondCode) {
  vp.Type("a");
  vp.Special(kUp);  // 'H'
  vp.Special(kF1);  // ';'
  vp.Special(15);   // shift+tab: a control code, ignored
  vp.Enter();
  EXPECT_EQ(Read(), "aH;");
}

TEST_F(LineEditorTest, HoldsAtMostThePCsLine) {
  vp.Type(std::string(pc::kLineLimit + 4, 'x') + "\b" + "yz\r");
  const std::string line = Read();
  EXPECT_EQ(line, std::string(pc::kLineLimit - 1, 'x') + "y");
}

TEST_F(LineEditorTest, AHugePasteKeepsItsLinesInOrder) {
  // 100 KB of lines from empty to far past the limit, all queued at once:
  // each read takes exactly one line, cut at the limit, and leaves the rest queued.
  vp.record_frames = false;
  std::vector<std::string> typed;
  std::size_t bytes = 0;
  for (int i = 0; bytes < std::size_t{100} * 1024; ++i) {
    std::string line;
    for (int k = 0; k < (i * 37) % 300; ++k) line.push_back(static_cast<char>('!' + (i + k) % 90));
    vp.TypeAt(0, line + "\r");
    bytes += line.size() + 1;
    typed.push_back(std::move(line));
  }
  for (std::size_t i = 0; i < typed.size(); ++i) {
    ASSERT_EQ(Read(), typed[i].substr(0, pc::kLineLimit)) << "line " << i;
  }
  EXPECT_EQ(vp.KeysLeft(), 0u);
}

TEST_F(LineEditorTest, CapacityCutComesBeforeAnyTrimming) {
  vp.Line("     abcdefghijklmnopqrst");
  EXPECT_EQ(Read(18), "     abcdefghijklm");
}

TEST_F(LineEditorTest, CtrlDAndCtrlFRetypeThePreviousLine) {
  vp.Line("hello world");
  Read();
  vp.Type("J\x04\x04");  // J, then 'e' and 'l' from the same positions
  vp.Type("\x06\r");     // the rest
  EXPECT_EQ(Read(), "Jello world");
  vp.Type(std::string(12, 'z') + "\x04\x06\r");  // past its end: nothing
  EXPECT_EQ(Read(), std::string(12, 'z'));
}

TEST_F(LineEditorTest, RetypingStopsAtAControlCharacter) {
  // Only codes 32-255 can be typed, so the previous line never holds a
  // control character; a shorter previous line stops Ctrl+F at its end.
  vp.Line("ab");
  Read();
  vp.Type(
      "\x06\x06"
      "c\r");
  EXPECT_EQ(Read(), "abc");
}

TEST_F(LineEditorTest, EchoWrapsAndErasingUsesTheCurrentColours) {
  MoveCursor(78, 1);
  SetTextColour(kLightRed);
  vp.Type("abcd\b\r");
  EXPECT_EQ(Read(), "abc");
  EXPECT_EQ(Row(1).substr(77), "abc");
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(ConsoleScreen().At(1, 2), (Cell{' ', 12, 1, false}));
  EXPECT_EQ(CursorRow(), 3);
}

}  // namespace
}  // namespace chato::testing
