#include <gtest/gtest.h>

#include "flow/flow.h"
#include "scene_test.h"

namespace chato::testing {
namespace {

class MainProgramTest : public SceneTest {};

const Lines kMenu{"Sobre o que voce quer conversar?",
                  "",
                  "0 - Futebol",
                  "1 - Mulher",
                  "2 - Comida",
                  "3 - Musica",
                  "4 - Piadas",
                  "5 - Sexo",
                  "6 - Sobre computadores que nao querem trabalhar",
                  "",
                  "[0,1,2,3,4,5,6]?"};

TEST_F(MainProgramTest, TheMenuTakesOnlyTheDigitsZeroToSix) {
  vp.TypeAt(0, "typed ahead");
  vp.Type("a7 \r");
  vp.Special(kUp);
  vp.Type("4");
  TopicMenu();
  EXPECT_EQ(chat.LastKey, '4');
  EXPECT_EQ(NonEmptyTail(), kMenu);  // nothing written on a wrong key
  EXPECT_EQ(CursorRow(), 12);
  const Screen& s = ConsoleScreen();
  EXPECT_EQ(s.At(4, 8), (Cell{' ', 14, 1, false}));
  for (int c = 5; c <= 8; ++c) EXPECT_EQ(s.At(c, 8).fg, 12) << "Sexo in light red";
  EXPECT_EQ(s.At(1, 9).fg, 14);
  EXPECT_EQ(s.TextColour(), 14);
}

TEST_F(MainProgramTest, TheLoopEndsRightAfterTheSixthRequiredTopic) {
  // Five required topics done, food pending: food does not end the loop,
  // the sixth required topic does, and the closing question comes.
  chat.FootballVisited = chat.WomenVisited = chat.JokesVisited = chat.ComputersVisited = chat.MusicVisited =
      true;
  vp.SetTimesOfDay({TimeOfDayDrawing(10, 2), TimeOfDayDrawing(3, 1)});
  vp.Line("Zeca");
  vp.Type("2");            // food
  vp.Type("5");            // the alarm...
  vp.TypeAfter(300, "x");  // ...ended by a key
  EXPECT_THROW(MainProgram(), ScriptExhausted);
  EXPECT_TRUE(chat.SexVisited);
  EXPECT_EQ(Row(1), "Zeca, voce ta ou nao ta gostando da nossa conversa?");
}

}  // namespace
}  // namespace chato::testing
